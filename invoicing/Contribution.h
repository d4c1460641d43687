#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "invoicing/PaymentPeriods.h"
#include "members/Groepen.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

class Database;
class tpclsysteemvar;

// What one member owes for one contribution invoice: the share of its yearly contribution for
// its payment period, the entry fee when it joined after the run's cut-off date, and the short
// text that tells how the amount was reached. All tables and switches hold yearly amounts.
namespace contribution {

struct Amounts
{
    Money yearly; // CONTRIB
    Money fee;    // INSCHRIJFG
};

// The tables and switches a run works with, read once when the run starts.
class Rules
{
public:
    // Amount codes in the order of their table; a code is found whatever its case, the first
    // of codes that differ only in case winning.
    void addAmountCode(const QString& code, const Amounts& amounts);
    const Amounts* amountCode(const QString& code) const;
    bool hasAmountCodes() const { return !m_codes.isEmpty(); }

    // Age bands by their lower bound (whole years).
    void addAgeGroup(int from, const Amounts& amounts);
    const QMap<int, Amounts>& ageGroups() const { return m_ageGroups; }
    // The band of an age: the highest bound at most the age, else the lowest band. Null without
    // bands.
    std::pair<int, const Amounts*> ageGroupFor(int age) const;

    bool ageSwitch = false;       // Diversen/LeeftijdsContributie
    bool groupsAfterAge = false;  // Diversen/GroepenContributie
    bool groupsAfterCode = false; // Diversen/GroepenBContributie
    bool useGroups = false;       // Diversen/UseGroepen

    // Age contributions apply when switched on and the age table has a row.
    bool ageRuleActive() const { return ageSwitch && !m_ageGroups.isEmpty(); }
    // Some amount code, or (with the age rule) some age band, has a non-zero entry fee.
    bool entryFeesActive() const;
    // Whether the calculation needs the groups of the members at all.
    bool needsGroups() const { return useGroups && (groupsAfterAge || groupsAfterCode); }

private:
    QHash<QString, Amounts> m_codes; // by upper-case code
    QMap<int, Amounts> m_ageGroups;
    bool m_codeFees = false;
};

// The member fields the calculation reads, and the member's groups with a contribution.
struct Member
{
    Money ownAmount;    // CONTRIBUTIE (null reads 0)
    QString amountCode; // BEDRAGCODE
    QDate born;         // GEBOREN (invalid when empty)
    QDate memberSince;  // LID_SINDS (invalid when empty)
    QString period;     // BETAALPER
    QList<members::Lidgroep> groups;
};

// The run's own values.
struct Parameters
{
    QDate ageDate; // the age on this date chooses the age band
    QDate feeDate; // members who joined after this date pay the entry fee
    Money surcharge;
};

// The outcome for one member.
struct Line
{
    bool invoice = false; // the member gets a line in this run
    Money base;           // share of the period, surcharge included
    Money fee;            // entry fee, 0 when none is due
    QString text;         // how the amount was reached
    Money yearly;         // the yearly amount the share was taken of
    // The member has no payment period (empty, or a letter that is none of the four): it gets
    // no line and the run reports it.
    bool noPeriod = false;
};

// Whole years on the reference date; an empty birth date counts as 1 January 1900.
int ageOn(const QDate& born, const QDate& reference);

// The contribution of one member. A period count that is not a whole number of at least 1 is
// refused with a message naming the period.
Result<Line> calculate(const Member& member, const Rules& rules, const Parameters& parameters,
                       const PaymentPeriods& periods);

// A run with one fixed amount for everybody: no period share, no surcharge, no entry fee.
Line fixedAmount(Money amount, const QString& text);

// The amount codes, age bands and switches as stored.
Result<Rules> loadRules(Database& db, const tpclsysteemvar& settings);

// The dates a run proposes: the age date of the previous run (Contributie/StartDatum) and the
// entry-fee cut-off (Contributie/InschrijfDatum), each at least 1 January of this year.
Parameters proposedParameters(const tpclsysteemvar& settings, const QDate& today);

// After a run that was not cancelled: the age date it used (with the age rule) and today as the
// next cut-off (with entry fees), so that a later run charges only members who joined since.
Status rememberRun(tpclsysteemvar& settings, const Rules& rules, const Parameters& parameters,
                   const QDate& today);

} // namespace contribution
