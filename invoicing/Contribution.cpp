/*
 * Works out a member's contribution line, in the order own CONTRIBUTIE amount, then amount code,
 * then age band, with group amounts and the entry fee added on. `loadRules` fills the `Rules` from
 * V_BEDRAGCODES, V_LEEFTIJDGROEP and the Diversen settings. `proposedParameters` suggests the
 * reference dates, and `calculate` then turns each member into a `Line`. After a run,
 * `rememberRun` stores the dates, so the next proposal's fee date is the last run's day.
 */
#include "invoicing/Contribution.h"

#include "core/Database.h"
#include "core/Formats.h"
#include "core/tpclsysteemvar.h"

#include <algorithm>

namespace contribution {

namespace {

const QString kDiversen = QStringLiteral("Diversen");
const QString kContributie = QStringLiteral("Contributie");

// Packs month and day into one comparable number, e.g. 15 June gives 615 and 1 January gives 101.
int monthDay(const QDate& d)
{
    return d.month() * 100 + d.day();
}

// The entry fee is due when fees are in use at all, the candidate is not zero and the member
// joined after the cut-off date (a member without a join date never pays it).
void entryFee(const Rules& rules, const Member& member, const Parameters& parameters, Money fee,
              Line& line)
{
    if (!rules.entryFeesActive() || fee.isZero())
        return;
    if (!member.memberSince.isValid() || !parameters.feeDate.isValid() ||
        member.memberSince <= parameters.feeDate)
        return;
    line.fee = fee;
    line.text = line.text.trimmed() + QStringLiteral("+ Inschr ") + fee.toString();
}

void addGroups(const Member& member, Line& line)
{
    // Only groups with a non-zero amount add to the yearly amount. Each adds its code plus "/",
    // and `calculate` chops the last "/".
    for (const members::Lidgroep& g : member.groups) {
        if (g.contributie.isZero())
            continue;
        line.yearly += g.contributie;
        line.text += g.code.trimmed() + u'/';
    }
}

QDate storedDate(const tpclsysteemvar& settings, const QString& veld, const QDate& floor)
{
    const auto d = formats::parseDate(settings.getsysvar(kContributie, veld).trimmed());
    // Falls back to the floor when the stored value is missing, unparsable or earlier than the
    // floor, so a date from a past year becomes 1 January of this one.
    return d && d->isValid() && *d >= floor ? *d : floor;
}

} // namespace

void Rules::addAmountCode(const QString& code, const Amounts& amounts)
{
    const QString key = code.trimmed().toUpper();
    // Keys are trimmed and uppercased, and the first row for a key wins, so a later duplicate such
    // as " jun" after "JUN" is ignored.
    if (!m_codes.contains(key))
        m_codes.insert(key, amounts);
    // Once any code carries an entry fee, the flag stays set for good.
    m_codeFees = m_codeFees || !amounts.fee.isZero();
}

const Amounts* Rules::amountCode(const QString& code) const
{
    const auto it = m_codes.constFind(code.trimmed().toUpper());
    return it == m_codes.constEnd() ? nullptr : &it.value();
}

void Rules::addAgeGroup(int from, const Amounts& amounts)
{
    m_ageGroups.insert(from, amounts);
}

std::pair<int, const Amounts*> Rules::ageGroupFor(int age) const
{
    if (m_ageGroups.isEmpty())
        return {0, nullptr};
    // upperBound finds the first band starting above the age, and the band before it is the one
    // that applies. With bands 0, 18 and 65, age 30 gives 65, then steps back to 18.
    auto it = m_ageGroups.upperBound(age);
    // An age below the lowest band's start still gets that lowest band.
    if (it == m_ageGroups.constBegin())
        return {it.key(), &it.value()};
    --it;
    return {it.key(), &it.value()};
}

bool Rules::entryFeesActive() const
{
    // Code fees count even without the age rule, while band fees only count when the age rule is
    // on.
    if (m_codeFees)
        return true;
    if (!ageRuleActive())
        return false;
    for (const Amounts& a : m_ageGroups)
        if (!a.fee.isZero())
            return true;
    return false;
}

int ageOn(const QDate& born, const QDate& reference)
{
    // A missing birth date counts as 1 January 1900.
    const QDate b = born.isValid() ? born : QDate(1900, 1, 1);
    int age = std::max(0, reference.year() - b.year());
    // The age drops by one when the birthday has not come yet. Born 15 June 2010 and measured on 1
    // January 2024 gives 14, and 101 < 615 makes it 13.
    if (age > 0 && monthDay(reference) < monthDay(b))
        --age;
    return age;
}

Result<Line> calculate(const Member& member, const Rules& rules, const Parameters& parameters,
                       const PaymentPeriods& periods)
{
    Line line;
    if (member.ownAmount > Money()) {
        line.yearly = member.ownAmount;
        line.text = QStringLiteral("Bedrag uit veld CONTRIBUTIE");
    } else if (const QString code = member.amountCode.trimmed().toUpper();
               !code.isEmpty() && rules.amountCode(code)) {
        const Amounts& a = *rules.amountCode(code);
        line.yearly = a.yearly;
        line.text = code + u' ';
        entryFee(rules, member, parameters, a.fee, line);
        if (rules.useGroups && rules.groupsAfterCode)
            addGroups(member, line);
    } else {
        if (rules.ageRuleActive()) {
            const auto [from, band] = rules.ageGroupFor(ageOn(member.born, parameters.ageDate));
            if (!band->yearly.isZero()) {
                line.yearly = band->yearly;
                line.text = QStringLiteral("Vanaf %1 jaar ").arg(from);
            }
            // The fee is set even when the band has no yearly amount, but the zero-amount exit
            // below clears it again.
            entryFee(rules, member, parameters, band->fee, line);
        }
        if (rules.useGroups && rules.groupsAfterAge)
            addGroups(member, line);
    }
    if (line.text.endsWith(u'/'))
        line.text.chop(1);

    // Without a positive yearly amount there is no invoice and no entry fee.
    if (line.yearly <= Money()) {
        line.fee = Money();
        return line;
    }
    const int number = periods.numberOf(member.period);
    // A member whose period matches no payment period gets no invoice and is flagged instead.
    if (number == 0) {
        line.noPeriod = true;
        line.fee = Money();
        return line;
    }
    auto perYear = periods.perYear(number);
    if (!perYear)
        return perYear.error();
    // The yearly amount is scaled to one instalment and the surcharge added, e.g. 120 with 4
    // payments a year gives 30 plus the surcharge.
    line.base = line.yearly.scaled(1, *perYear) + parameters.surcharge;
    line.invoice = true;
    return line;
}

Line fixedAmount(Money amount, const QString& text)
{
    Line line;
    line.invoice = true;
    line.base = amount;
    line.yearly = amount;
    line.text = text;
    return line;
}

Result<Rules> loadRules(Database& db, const tpclsysteemvar& settings)
{
    Rules rules;
    auto codes = db.select({"select BEDRAGCODE, CONTRIB, INSCHRIJFG from V_BEDRAGCODES "
                            "order by BEDRAGCODE"});
    if (!codes)
        return codes.error();
    // Empty or unreadable amounts count as zero.
    for (const QSqlRecord& r : *codes)
        rules.addAmountCode(r.value(0).toString(),
                            {Money::fromVariant(r.value(1)).value_or(Money()),
                             Money::fromVariant(r.value(2)).value_or(Money())});
    auto bands = db.select({"select VANAF, CONTRIB, INSCHRIJFG from V_LEEFTIJDGROEP "
                            "order by VANAF"});
    if (!bands)
        return bands.error();
    for (const QSqlRecord& r : *bands)
        rules.addAgeGroup(r.value(0).toInt(), {Money::fromVariant(r.value(1)).value_or(Money()),
                                               Money::fromVariant(r.value(2)).value_or(Money())});
    rules.ageSwitch = settings.readsysbool(kDiversen, QStringLiteral("LeeftijdsContributie"));
    rules.groupsAfterAge = settings.readsysbool(kDiversen, QStringLiteral("GroepenContributie"));
    rules.groupsAfterCode = settings.readsysbool(kDiversen, QStringLiteral("GroepenBContributie"));
    rules.useGroups = settings.readsysbool(kDiversen, QStringLiteral("UseGroepen"));
    return rules;
}

Parameters proposedParameters(const tpclsysteemvar& settings, const QDate& today)
{
    const QDate newYear(today.year(), 1, 1);
    Parameters p;
    p.ageDate = storedDate(settings, QStringLiteral("StartDatum"), newYear);
    p.feeDate = storedDate(settings, QStringLiteral("InschrijfDatum"), newYear);
    return p;
}

Status rememberRun(tpclsysteemvar& settings, const Rules& rules, const Parameters& parameters,
                   const QDate& today)
{
    if (rules.ageRuleActive())
        if (const Status s = settings.write(kContributie, QStringLiteral("StartDatum"),
                                            formats::date(parameters.ageDate));
            !s)
            return s;
    if (rules.entryFeesActive())
        return settings.write(kContributie, QStringLiteral("InschrijfDatum"), formats::date(today));
    return {};
}

} // namespace contribution
