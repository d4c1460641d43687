#pragma once

#include "core/Database.h"
#include "core/Money.h"
#include "core/Progress.h"
#include "core/Result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class tpclsysteemvar;

// Groups of members (a team, a course, a section) with a yearly contribution that is added to
// the contribution of each member in the group. The groups are written through SP_GROEPEN_*,
// the memberships through SP_GROEPREL_ADD and SP_GROEPREL_DEL.
namespace members {

struct Groep
{
    QString code;
    QString contactpersoon;
    QString trainer;
    QString telefoon;
    QString locatie1;
    QString locatie2;
    QString tijden;
    Money contributie;
    QString vrijveld;
};

// "De groepscode mag niet leeg zijn." for a blank code; the range message for a contribution
// outside -99999,99 .. 999999,99.
Status groepregels(const Groep& groep);

Result<QList<Groep>> groepen(Database& db);
Status groepToevoegen(Database& db, const Groep& groep);
// The group with the old code gets the new values, its code included; its memberships follow.
Status groepWijzigen(Database& db, const QString& oudeCode, const Groep& groep);
// Removes the group and every membership in it.
Status groepVerwijderen(Database& db, const QString& code);
Result<bool> zijnErGroepen(Database& db);
// Diversen/UseGroepen: whether any group exists.
Status schrijfUseGroepen(Database& db, tpclsysteemvar& settings);

struct Lidgroep
{
    QString code;
    Money contributie;
};
// The groups of a member (SP_GROEPEN_PER_LID), ordered by code.
Result<QList<Lidgroep>> groepenPerLid(Database& db, qint32 recordId);

// For every group of the member whose contribution is not zero: adds it to `bedrag` and appends
// the trimmed code and "/" to `omschrijving`.
void getgroepsdata(Database& db, qint32 recordId, Money& bedrag, QString& omschrijving);

// The groups of one member while the user ticks them. The ticks live here and nowhere else; only
// the differences from what was stored are written, so two workstations assigning groups at the
// same time do not mix their choices.
class Groepstoewijzing
{
public:
    Status laad(Database& db, qint32 recordId);

    qint32 recordId() const { return m_recordId; }
    // Every group, ordered by code.
    const QStringList& codes() const { return m_codes; }
    bool aangevinkt(const QString& code) const { return m_aan.contains(code); }
    void zet(const QString& code, bool aan);
    void wissel(const QString& code) { zet(code, !aangevinkt(code)); }
    // Whether a tick was toggled (even back again).
    bool gewijzigd() const { return m_gewijzigd; }
    QStringList toegevoegd() const;
    QStringList verwijderd() const;

    // Writes the differences in one transaction; gives the number of memberships changed.
    Result<int> opslaan(Database& db);

private:
    qint32 m_recordId = 0;
    QStringList m_codes;
    QSet<QString> m_opgeslagen;
    QSet<QString> m_aan;
    bool m_gewijzigd = false;
};

// The bulk action on a member selection: put every member in a group, take every member out of
// one, or out of all groups. Gives the number of members visited (changed or not); a cancel
// stops between members.
enum class Groepsactie { Indelen, Verwijderen, UitAlleGroepen };
// The action as the question and the progress window name it: "indelen bij de groep A",
// "verwijderen uit de groep A", "uit alle groepen verwijderen".
QString groepsactieTekst(Groepsactie actie, const QString& code);
Result<int> groepssamenstelling(Database& db, const QList<qint32>& recordIds, Groepsactie actie,
                                const QString& code, Progress& progress = Progress::none());

} // namespace members
