#pragma once

#include "core/Database.h"
#include "core/Progress.h"
#include "core/Result.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class MemberRecord;

// Co-residents: the members who share an address. Of the members at one address in one history
// state exactly one is the main resident (HOOFDBEW not 0) and, when there are two or more, every
// one of them carries MEDEBEW -1. Invoicing puts a household on one invoice by these two fields,
// so every path that moves, adds, cancels or transfers a member recalculates the addresses it
// touched.
namespace members {

// An address as the co-resident statuses see it: postcode, house number and suffix (without
// regard to case), in one history state.
struct Bewonersadres
{
    QString postcode;
    QVariant huisnummer; // null when the member has none
    QString toevoeging;
    int historie = 0; // 0 active, -1 history

    bool operator==(const Bewonersadres& o) const
    {
        return postcode == o.postcode && huisnummer == o.huisnummer &&
               toevoeging.compare(o.toevoeging, Qt::CaseInsensitive) == 0 && historie == o.historie;
    }
    // Members without a house number or without a postcode cannot be told to share an address:
    // each of them is a household of its own.
    bool isVolledig() const;
};

Bewonersadres bewonersadresVan(const MemberRecord& record);

// One member at an address, as the choice of the main resident needs it.
struct Bewoner
{
    qint32 recordId = 0;
    int hoofdbew = 0;
    int medebew = 0;
    QDate opzegdatum; // invalid when not cancelled
    QDate geboren;    // invalid when unknown
};

struct Bewonersstatus
{
    qint32 recordId = 0;
    int hoofdbew = 0;
    int medebew = 0;
    bool operator==(const Bewonersstatus& o) const = default;
};

// The statuses of the members of one address, in the order given. The main resident is, among
// active members, first one without a cancellation date (else the earliest), then one just
// chosen (-3), one chosen earlier (-2), the current main resident (-1), anyone; ties go to the
// oldest member, members without a birth date last, then the lowest key. A choice of the user
// is kept (-2) while the household has two or more members.
QList<Bewonersstatus> bewonersstatus(const QList<Bewoner>& leden, int historie);

// Recalculates HOOFDBEW and MEDEBEW of every member at the address: one read, and the members
// whose statuses change written, all in one transaction.
Status herberekenbewoners(Database& db, const Bewonersadres& adres);

// The same for every address of the database (after an import, or to repair); gives the number of
// members whose statuses changed. Addresses are written a batch at a time.
Result<int> herberekenalleadressen(Database& db, Progress& progress = Progress::none());

// The other members at an address, the main resident first: RECORD_ID, STRAAT, TELEFOON,
// BGNUMMER, HOOFDBEW, MEDEBEW, OPZEGDATUM, BONDSLID, GEWIJZIGD.
Result<QList<QSqlRecord>> medebewoners(Database& db, const Bewonersadres& adres,
                                       qint32 behalve = 0);

// Every member at an address with what the main-resident chooser shows: RECORD_ID, LIDNR,
// VOORLETTERS, TUSSENVOEGSEL, NAAM, GEBOREN, HOOFDBEW.
Result<QList<QSqlRecord>> ledenOpAdres(Database& db, const Bewonersadres& adres);

// The address fields the card snapshots when an edit starts (tadresdata).
struct Adresgegevens
{
    QString straat;
    QVariant huisnummer;
    QString toevoeging;
    QString nummer;
    QString postcode;
    QString plaats;
    QString telefoon;

    static Adresgegevens van(const MemberRecord& record);
    // Street, house number, suffix, postcode, place and telephone all equal.
    bool zelfdeAdres(const Adresgegevens& o) const;
    // House number, suffix (any case), postcode and telephone equal: only the street, the place
    // or the case of the suffix changed.
    bool zelfdeSleutel(const Adresgegevens& o) const;
};

// Gives the co-residents at the old address the new address of their household, each with the
// change status the exchange needs (a pending new or ended member stays pending), and
// recalculates the old and the new address; all in one transaction. Gives the number moved.
Result<int> verhuismedebewoners(Database& db, const Bewonersadres& oud, const Adresgegevens& nieuw,
                                qint32 verhuisder);

} // namespace members
