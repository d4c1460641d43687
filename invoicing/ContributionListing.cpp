/*
 * Builds the contribution listing of a member selection without writing anything.
 * listContributions first checks the run's period letters and counts, then loads the rules and,
 * only when the rules use groups, every member's contribution groups in one query through
 * groupsOfAll. It then walks the rows of listingStatement and passes each member to calculate.
 * Each member ends up in the lines, in the members without a period, or in one of the counts, and
 * the totals are summed as it goes. The row callback reads columns by position, so
 * listingStatement's column list and the indexes in listContributions must stay in step.
 */
#include "invoicing/ContributionListing.h"

#include "core/Database.h"
#include "members/MemberRules.h"

#include <QHash>
#include <optional>

namespace contribution {

namespace {

// The old program wrote 30-12-1899 for "no date".
QDate dateOf(const QVariant& v)
{
    const QDate d = v.toDate();
    // Anything that is no date, and any date on or before 30-12-1899, becomes an invalid QDate,
    // which the Member fields take as empty.
    return d.isValid() && d > QDate(1899, 12, 30) ? d : QDate();
}

} // namespace

// Every membership of a group with a contribution, per member, in the order of the groups'
// codes (the order SP_GROEPEN_PER_LID gives one member's groups in).
Result<QHash<qint32, QList<members::Lidgroep>>> groupsOfAll(Database& db)
{
    // One query for all members instead of one per member. Because rows are appended in read
    // order, the order by RECORD_ID, GROEPSCODE leaves each member's list sorted by group code.
    QHash<qint32, QList<members::Lidgroep>> out;
    const Status s = db.forEachRow(
        {"select R.RECORD_ID, G.GROEPSCODE, G.CONTRIB from GROEPREL R "
         "join GROEPEN G on (G.GROEPSCODE = R.GROEPSCODE) "
         "where G.CONTRIB <> 0 order by R.RECORD_ID, G.GROEPSCODE"},
        [&out](const QSqlRecord& r) {
            // A CONTRIB that does not read as Money is stored as a default Money.
            out[r.value(0).toInt()].append(
                {r.value(1).toString(), Money::fromVariant(r.value(2)).value_or(Money())});
            // Returning true keeps the walk going; the listing's callback returns false to stop
            // it.
            return true;
        });
    if (!s)
        return s.error();
    return out;
}

SqlStatement listingStatement(const ListingRequest& request)
{
    // The order of this list fixes the positions r.value(0) to r.value(15) that listContributions
    // reads. Adding or moving a column means renumbering them there.
    MemberSelect select;
    for (const char* column :
         {"RECORD_ID", "LIDNR", "NAAM", "VOORLETTERS", "TUSSENVOEGSEL", "CONTRIBUTIE", "BEDRAGCODE",
          "GEBOREN", "LID_SINDS", "BETAALPER", "POSTCODE", "NUMMER", "HOOFDBEW", "MEDEBEW",
          "BGNUMMER", "BETAALWIJZE"})
        (void)select.addItem(QStringLiteral("L.\"%1\"").arg(QLatin1String(column)),
                             QString::fromLatin1(column));
    // Only the source and conditions of the request's selection are taken; its select list is
    // replaced by the columns above.
    select.setFrom(request.selection.from());
    for (const SqlCondition& c : request.selection.conditions())
        select.addCondition(c);
    // Always accepted: the columns are those of the list above.
    (void)select.setOrder(request.addressOrder
                              ? QStringLiteral("POSTCODE;NUMMER;HOOFDBEW;RECORD_ID")
                              : QStringLiteral("NAAM;VOORLETTERS;RECORD_ID"));
    return select.statement();
}

Result<Listing> listContributions(Database& db, const tpclsysteemvar& settings,
                                  const ListingRequest& request, Progress& progress)
{
    Listing listing;
    listing.periods = PaymentPeriods::load(settings);
    const QString letters = request.runLetters;
    // numberOf gives 0 for a letter that is no period. For example, a run of "MX" where X is
    // unknown is refused before the rules or any member are read.
    for (const QChar c : letters)
        if (listing.periods.numberOf(QString(c)) == 0)
            return UserError::text(QStringLiteral("%1 is geen betaalperiode; de betaalperioden "
                                                  "zijn %2.")
                                       .arg(c)
                                       .arg(listing.periods.letterString()));
    // The count check is skipped for a fixed-amount run, since its line takes no period share.
    if (const Status s = request.fixed ? Status() : listing.periods.checkCounts(letters); !s)
        return s.error();
    auto rules = loadRules(db, settings);
    if (!rules)
        return rules.error();
    listing.rules = std::move(*rules);

    QHash<qint32, QList<members::Lidgroep>> groups;
    // Without groups in the rules, every member gets an empty group list.
    if (listing.rules.needsGroups()) {
        auto all = groupsOfAll(db);
        if (!all)
            return all.error();
        groups = std::move(*all);
    }

    // The progress is stepped, and cancelling is checked, only every 1000 rows, so a cancel takes
    // effect at the next multiple of 1000.
    progress.start(QStringLiteral("Contributies berekenen"), 0, true);
    int visited = 0;
    // Carries a cancellation or a calculation refusal out of the callback. It is checked before
    // read's status, so the caller gets the reason the walk stopped.
    std::optional<UserError> failure;
    const Status read = db.forEachRow(listingStatement(request), [&](const QSqlRecord& r) {
        if (++visited % 1000 == 0) {
            progress.step(visited);
            if (progress.cancelled()) {
                failure = UserError::text(QStringLiteral("De berekening is afgebroken."));
                return false;
            }
        }
        ListedMember m;
        m.recordId = r.value(0).toInt();
        m.lidnr = r.value(1).toString().trimmed();
        m.name = members::maaknaam(1, r.value(2).toString(), r.value(3).toString(), QString(),
                                   r.value(4).toString());
        m.period = r.value(9).toString();
        m.postcode = r.value(10).toString().trimmed();
        m.number = r.value(11).toString().trimmed();
        m.head = r.value(12).toInt() != 0;
        m.coResident = r.value(13).toInt() != 0;
        m.iban = r.value(14).toString().trimmed();
        m.paymentMethod = r.value(15).toString().trimmed();
        m.surname = r.value(2).toString();
        m.initials = r.value(3).toString();
        m.prefix = r.value(4).toString();
        // A fixed run lists every member, even one without a valid period, and never counts it as
        // outside the run or as owing nothing. Only totalBase grows, because a fixed line has no
        // fee.
        if (request.fixed) {
            m.line = *request.fixed;
            listing.totalBase += m.line.base;
            listing.lines.append(std::move(m));
            return true;
        }
        const int number = listing.periods.numberOf(m.period);
        // An empty or unknown period letter puts the member in noPeriod; it is not calculated.
        if (number == 0) {
            listing.noPeriod.append(m);
            return true;
        }
        // An empty run letter string includes all periods; otherwise a member of another period is
        // only counted.
        if (!letters.isEmpty() && !letters.contains(listing.periods.period(number).letter)) {
            ++listing.outsideRun;
            return true;
        }
        Member member;
        member.ownAmount = Money::fromVariant(r.value(5)).value_or(Money());
        member.amountCode = r.value(6).toString();
        member.born = dateOf(r.value(7));
        member.memberSince = dateOf(r.value(8));
        member.period = m.period;
        // value() gives an empty list for a member without groups.
        member.groups = groups.value(m.recordId);
        auto line = calculate(member, listing.rules, request.parameters, listing.periods);
        // One refused calculation stops the whole listing.
        if (!line) {
            failure = line.error();
            return false;
        }
        m.line = std::move(*line);
        // A member with invoice unset is counted in nothingDue and left out of the lines and
        // totals.
        if (!m.line.invoice) {
            ++listing.nothingDue;
            return true;
        }
        listing.totalBase += m.line.base;
        listing.totalFee += m.line.fee;
        listing.lines.append(std::move(m));
        return true;
    });
    // Runs whether the walk finished, was cancelled or failed.
    progress.finish();
    if (failure)
        return *failure;
    if (!read)
        return read.error();
    return listing;
}

MemberSelect memberByNumber(Database& db, const QString& lidnr, bool alphanumeric)
{
    MemberSelect s = members::MaakLedenSelectSQL(db, true);
    // The number is normalised first, so the condition matches the form the register stores.
    s.addCondition(
        QStringLiteral("L.\"LIDNR\" = ?"),
        {members::normaliseerlidnummer(lidnr, alphanumeric ? members::Lidnummers::Alfanumeriek
                                                           : members::Lidnummers::Numeriek)});
    return s;
}

} // namespace contribution
