#pragma once

#include "core/Progress.h"
#include "invoicing/Contribution.h"
#include "members/MemberSelect.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class Database;
class tpclsysteemvar;

// What every member of a selection will pay in a contribution run, member by member, without
// writing anything: the calculation the invoice run makes, over the same tables and settings.
namespace contribution {

struct ListedMember
{
    qint32 recordId = 0;
    QString lidnr;
    QString name; // "Jansen, J. van"
    QString period;
    Line line;
    // The address and household, for the invoice run's household invoicing.
    QString postcode;
    QString number; // NUMMER: house number with its suffix
    bool head = false;
    bool coResident = false;
    QString iban; // BGNUMMER
    QString paymentMethod;
    QString initials;
    QString prefix;
    QString surname;
};

struct Listing
{
    QList<ListedMember> lines;    // members with an invoice line, in the order read
    QList<ListedMember> noPeriod; // members without a payment period: skipped
    int outsideRun = 0;           // members of a period the run does not include
    int nothingDue = 0;           // members whose yearly amount is 0 or less
    Money totalBase;
    Money totalFee;
    Rules rules;
    PaymentPeriods periods;
};

// The members the listing reads: the active members (or history in history mode), narrowed by
// the conditions of `selection` (a member select of the member register: its source and
// conditions are used, its select list is not).
struct ListingRequest
{
    MemberSelect selection;
    // The letters of the periods the run includes; empty: all four.
    QString runLetters;
    Parameters parameters;
    // A fixed-amount run: every member gets this line, whatever its period.
    std::optional<Line> fixed;
    // Postcode, house number, head of the household first (the invoice run's walk), instead of
    // by name.
    bool addressOrder = false;
};

// Refused before anything is read when a period of the run has a count that is not a whole
// number of at least 1, or when a letter of the run is no period.
Result<Listing> listContributions(Database& db, const tpclsysteemvar& settings,
                                  const ListingRequest& request,
                                  Progress& progress = Progress::none());

// Every membership of a group with a contribution, per member.
Result<QHash<qint32, QList<members::Lidgroep>>> groupsOfAll(Database& db);

// The statement the listing reads its members with (for comparing it with a bare read).
SqlStatement listingStatement(const ListingRequest& request);

// The member select of the register restricted to one member number (normalised the way the
// register stores it).
MemberSelect memberByNumber(Database& db, const QString& lidnr, bool alphanumeric);

} // namespace contribution
