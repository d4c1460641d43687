/*
 * Checks how one member's contribution line is built from the rule tables, and how the same
 * calculation runs over a scratch database. The data-driven rules test passes
 * contribution::calculate a member, a fixture of amount codes and age bands switched on by
 * letters, and fixed dates. It then compares the invoice flag, the divided base, the undivided fee
 * and the explanation text. Separate slots cover payment periods: broken yearly counts, members
 * without a period, and letter changes saved to and loaded from the settings store. The database
 * slots add codes, bands and a group through stored procedures, insert members through
 * MemberWriter, and check the listing and its totals, the overview rows, and how renaming or
 * deleting an amount code rewrites member records.
 */
#include "core/Procedures.h"
#include "invoicing/Contribution.h"
#include "invoicing/ContributionListing.h"
#include "invoicing/ContributionOverview.h"
#include "members/MemberWriter.h"
#include "tests/members/MemberTestSupport.h"

#include <QTest>
#include <functional>

using contribution::Amounts;

// The contribution of one member: where the yearly amount comes from, the entry fee, the groups,
// the share of the payment period and the text that explains it.
class TestContribution : public QObject
{
    Q_OBJECT
private slots:
    // Table for rules(): each row gives the fixture switches, the member's fields, the run dates
    // and the expected invoice flag, base, fee and text.
    void rules_data();
    void rules();
    // A broken yearly count for the member's own period must turn calculate into an error, not a
    // zero amount.
    void periodCountRefusesTheRun();
    void emptyPeriodIsNoPeriod();
    void proposedAndRememberedDates();
    void periodSettings();

    // Over a database: the same rules from the tables, the listing and the overview.
    void listingOverTheDatabase();
    // Renaming or deleting an amount code through its procedures must rewrite the code stored on
    // members, in any letter case.
    void amountCodeMaintenanceReachesTheMembers();
};

namespace {

// Parses a decimal literal into Money and dereferences the result unchecked, so every caller here
// passes a well-formed amount such as "120.00" or "-200.00".
Money euro(const char* text)
{
    return *Money::fromDecimalString(QString::fromLatin1(text));
}

// The tables of a small association: three amount codes, four age bands.
contribution::Rules fixture(const QString& switches)
{
    // Each amount code and age band gets a pair: the yearly amount first, then the entry fee. Only
    // ABC and B carry a fee of 25.00. KW, MD, HALF and DRIE exist for the rounding rows, whose
    // yearly amounts do not divide evenly by 4 or 12. Age bands are keyed by their lowest age, so
    // 0, 13, 18 and 65 cover every age from zero up.
    contribution::Rules r;
    r.addAmountCode(QStringLiteral("ABC"), {euro("120.00"), euro("25.00")});
    r.addAmountCode(QStringLiteral("B"), {euro("100.00"), euro("25.00")});
    r.addAmountCode(QStringLiteral("NUL"), {euro("0.00"), euro("0.00")});
    r.addAmountCode(QStringLiteral("KW"), {euro("20.10"), euro("0.00")});
    r.addAmountCode(QStringLiteral("MD"), {euro("24.90"), euro("0.00")});
    r.addAmountCode(QStringLiteral("HALF"), {euro("1.50"), euro("0.00")});
    r.addAmountCode(QStringLiteral("DRIE"), {euro("4.50"), euro("0.00")});
    r.addAgeGroup(0, {euro("50.00"), euro("10.00")});
    r.addAgeGroup(13, {euro("80.00"), euro("0.00")});
    r.addAgeGroup(18, {euro("150.00"), euro("25.00")});
    r.addAgeGroup(65, {euro("0.00"), euro("25.00")});
    // Each letter sets one flag on its own, in any order, so "LGBU", "UB" and "" are all valid;
    // the empty string leaves every flag off.
    r.ageSwitch = switches.contains(u'L');
    r.groupsAfterAge = switches.contains(u'G');
    r.groupsAfterCode = switches.contains(u'B');
    r.useGroups = switches.contains(u'U');
    return r;
}

// Builds group assignments from a comma list. Empty entries are skipped, so "" yields no groups,
// and a code missing from the table gets a default-constructed Money from QHash::value.
QList<members::Lidgroep> groups(const QString& codes)
{
    // Group amounts are added to the yearly amount before it is divided. KORTING is negative so
    // that a discount can push the total below zero.
    const QHash<QString, Money> all = {{QStringLiteral("JEUGD"), euro("30.00")},
                                       {QStringLiteral("ZAAL"), euro("20.10")},
                                       {QStringLiteral("GRATIS"), euro("0.00")},
                                       {QStringLiteral("KORTING"), euro("-200.00")}};
    QList<members::Lidgroep> out;
    for (const QString& c : codes.split(u',', Qt::SkipEmptyParts))
        out.append({c, all.value(c)});
    return out;
}

QDate day(const char* text)
{
    // An empty string gives a null QDate, which the rows use for no birth date, no join date and
    // the default age date; any other text must be an ISO date such as "2023-06-02".
    return text[0] ? QDate::fromString(QLatin1String(text), Qt::ISODate) : QDate();
}

} // namespace

void TestContribution::rules_data()
{
    QTest::addColumn<QString>("switches"); // L age rule, G groups after age, B after code, U in use
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("born");
    QTest::addColumn<QString>("since");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("ageDate");
    QTest::addColumn<QString>("surcharge");
    QTest::addColumn<bool>("invoice");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("text");

    // Cut-off date of the entry fee: 1 June 2023; age date 1 January 2024 unless given.
    QTest::newRow("own amount per quarter, fee and groups ignored")
        << "LGBU"
        << "120.00"
        << "ABC"
        << ""
        << "2023-07-01"
        << "K"
        << "JEUGD"
        << ""
        << "0" << true << "30.00"
        << "0.00"
        << "Bedrag uit veld CONTRIBUTIE";
    // The row above shows that an own amount wins over the code, the fee and the groups: 120.00
    // per quarter is 30.00. Here 100.00 / 12 = 8.33, and the surcharge 1.50 is added after the
    // division, which gives 9.83.
    QTest::newRow("own amount per month with surcharge") << ""
                                                         << "100.00"
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "M"
                                                         << ""
                                                         << ""
                                                         << "1.50" << true << "9.83"
                                                         << "0.00"
                                                         << "Bedrag uit veld CONTRIBUTIE";
    // "abc" is matched as ABC: 120.00 + JEUGD 30.00 + ZAAL 20.10 = 170.10 for a yearly period.
    // Joining on 2023-07-01 is after the cut-off, so the code's fee 25.00 applies and appears in
    // the text with a decimal comma.
    QTest::newRow("amount code in lower case, fee, groups after the code")
        << "UB"
        << "0"
        << "abc"
        << ""
        << "2023-07-01"
        << "J"
        << "JEUGD,ZAAL"
        << ""
        << "0" << true << "170.10"
        << "25.00"
        << "ABC+ Inschr 25,00JEUGD/ZAAL";
    // The same sum with code B: 100.00 + 30.00 + 20.10 = 150.10, and the text starts with B.
    QTest::newRow("code B with fee and groups JEUGD and ZAAL") << "UB"
                                                               << "0"
                                                               << "B"
                                                               << ""
                                                               << "2023-07-01"
                                                               << "J"
                                                               << "JEUGD,ZAAL"
                                                               << ""
                                                               << "0" << true << "150.10"
                                                               << "25.00"
                                                               << "B+ Inschr 25,00JEUGD/ZAAL";
    // The switches UG lack B, so JEUGD is not added to code B's 100.00, and the text holds only
    // the code and a space.
    QTest::newRow("groups after the code need the switch") << "UG"
                                                           << "0"
                                                           << "B"
                                                           << ""
                                                           << ""
                                                           << "J"
                                                           << "JEUGD"
                                                           << ""
                                                           << "0" << true << "100.00"
                                                           << "0.00"
                                                           << "B ";
    // The cut-off is exclusive: joining exactly on 2023-06-01 charges no fee, while the next row,
    // one day later, charges 25.00.
    QTest::newRow("joined on the cut-off date: no fee") << ""
                                                        << "0"
                                                        << "ABC"
                                                        << ""
                                                        << "2023-06-01"
                                                        << "J"
                                                        << ""
                                                        << ""
                                                        << "0" << true << "120.00"
                                                        << "0.00"
                                                        << "ABC ";
    QTest::newRow("joined the day after the cut-off: fee") << ""
                                                           << "0"
                                                           << "ABC"
                                                           << ""
                                                           << "2023-06-02"
                                                           << "J"
                                                           << ""
                                                           << ""
                                                           << "0" << true << "120.00"
                                                           << "25.00"
                                                           << "ABC+ Inschr 25,00";
    // With no join date the fee is not charged, even though ABC carries one.
    QTest::newRow("no join date: no fee") << ""
                                          << "0"
                                          << "ABC"
                                          << ""
                                          << ""
                                          << "J"
                                          << ""
                                          << ""
                                          << "0" << true << "120.00"
                                          << "0.00"
                                          << "ABC ";
    // NUL exists with 0.00, so it is used instead of the age band although the age rule is on; a
    // born-1990 member would otherwise get band 18. The zero base leaves invoice false.
    QTest::newRow("code with zero amount is still the code") << "L"
                                                             << "0"
                                                             << "NUL"
                                                             << "1990-01-01"
                                                             << ""
                                                             << "J"
                                                             << ""
                                                             << ""
                                                             << "0" << false << "0.00"
                                                             << "0.00"
                                                             << "NUL ";
    // XYZ is not a code, so the age rule takes over. Born 2006-01-02 with age date 2024-01-01
    // gives age 17, one day short of 18, so band 13 at 80.00 applies.
    QTest::newRow("unknown code: age band the day before the 18th birthday")
        << "L"
        << "0"
        << "XYZ"
        << "2006-01-02"
        << ""
        << "J"
        << ""
        << ""
        << "0" << true << "80.00"
        << "0.00"
        << "Vanaf 13 jaar ";
    // No code and born 2006-01-01, so the member is exactly 18 on the age date. Band 18 gives
    // 150.00 and its fee 25.00, since joining on 2023-12-01 is after the cut-off.
    QTest::newRow("age band on the 18th birthday, with fee") << "L"
                                                             << "0"
                                                             << ""
                                                             << "2006-01-01"
                                                             << "2023-12-01"
                                                             << "J"
                                                             << ""
                                                             << ""
                                                             << "0" << true << "150.00"
                                                             << "25.00"
                                                             << "Vanaf 18 jaar+ Inschr 25,00";
    // Counted as born in 1900, the member is 124 on 2024-01-01 and falls in band 65 with 0.00. The
    // expected fee field is 0.00 and invoice is false, while the text still names the band's fee
    // of 25,00.
    QTest::newRow(
        "no birth date counts as 1900: highest band, zero amount, fee alone bills nothing")
        << "L"
        << "0"
        << ""
        << ""
        << "2023-12-01"
        << "J"
        << ""
        << ""
        << "0" << false << "0.00"
        << "0.00"
        << "+ Inschr 25,00";
    // Born after the age date, the age is taken as 0, not negative, so band 0 gives 50.00.
    QTest::newRow("born after the age date: age 0, lowest band") << "L"
                                                                 << "0"
                                                                 << ""
                                                                 << "2024-05-01"
                                                                 << ""
                                                                 << "J"
                                                                 << ""
                                                                 << ""
                                                                 << "0" << true << "50.00"
                                                                 << "0.00"
                                                                 << "Vanaf 0 jaar ";
    // Born 2008-02-29, the member is still 15 on 2024-02-28, the day before the leap-year
    // birthday. Band 13 applies on either side of that birthday, so the row checks that a leap-day
    // birth date calculates without error.
    QTest::newRow("born 29 February, age date 28 February") << "L"
                                                            << "0"
                                                            << ""
                                                            << "2008-02-29"
                                                            << ""
                                                            << "J"
                                                            << ""
                                                            << "2024-02-28"
                                                            << "0" << true << "80.00"
                                                            << "0.00"
                                                            << "Vanaf 13 jaar ";
    // Without L and without a code, the base is the groups alone: JEUGD 30.00 + GRATIS 0.00 =
    // 30.00. The zero group is left out of the text, so no slash follows JEUGD.
    QTest::newRow("no age rule: groups alone, no trailing slash") << "UG"
                                                                  << "0"
                                                                  << ""
                                                                  << "2006-01-01"
                                                                  << ""
                                                                  << "J"
                                                                  << "JEUGD,GRATIS"
                                                                  << ""
                                                                  << "0" << true << "30.00"
                                                                  << "0.00"
                                                                  << "JEUGD";
    // Born 2010-03-01, the member is 13 on the age date. Band 13 gives 80.00, plus 30.00 + 20.10 =
    // 130.10 for the year, halved for period H to 65.05.
    QTest::newRow("groups after the age band") << "LUG"
                                               << "0"
                                               << ""
                                               << "2010-03-01"
                                               << ""
                                               << "H"
                                               << "JEUGD,ZAAL"
                                               << ""
                                               << "0" << true << "65.05"
                                               << "0.00"
                                               << "Vanaf 13 jaar JEUGD/ZAAL";
    // 80.00 - 200.00 is negative. The expected base is 0.00 with invoice false, and the group
    // still appears in the text.
    QTest::newRow("discount larger than the band: nothing") << "LUG"
                                                            << "0"
                                                            << ""
                                                            << "2010-03-01"
                                                            << ""
                                                            << "J"
                                                            << "KORTING"
                                                            << ""
                                                            << "0" << false << "0.00"
                                                            << "0.00"
                                                            << "Vanaf 13 jaar KORTING";
    // Without U, the group amounts and names are ignored even though G is set.
    QTest::newRow("groups not in use") << "LG"
                                       << "0"
                                       << ""
                                       << "2010-03-01"
                                       << ""
                                       << "J"
                                       << "JEUGD"
                                       << ""
                                       << "0" << true << "80.00"
                                       << "0.00"
                                       << "Vanaf 13 jaar ";
    // This row and the next three divide KW's 20.10 by period: J keeps 20.10, H gives 10.05, and K
    // gives 5.025 before rounding.
    QTest::newRow("year") << ""
                          << "0"
                          << "KW"
                          << ""
                          << ""
                          << "J"
                          << ""
                          << ""
                          << "0" << true << "20.10"
                          << "0.00"
                          << "KW ";
    QTest::newRow("half year") << ""
                               << "0"
                               << "KW"
                               << ""
                               << ""
                               << "H"
                               << ""
                               << ""
                               << "0" << true << "10.05"
                               << "0.00"
                               << "KW ";
    // 5.025 rounds to the even cent, 5.02, not up to 5.03.
    QTest::newRow("20,10 per quarter is 5,02 (half to even)") << ""
                                                              << "0"
                                                              << "KW"
                                                              << ""
                                                              << ""
                                                              << "K"
                                                              << ""
                                                              << ""
                                                              << "0" << true << "5.02"
                                                              << "0.00"
                                                              << "KW ";
    // 24.90 / 12 = 2.075, which rounds to the even cent 2.08.
    QTest::newRow("24,90 per month is 2,08 (half to even)") << ""
                                                            << "0"
                                                            << "MD"
                                                            << ""
                                                            << ""
                                                            << "M"
                                                            << ""
                                                            << ""
                                                            << "0" << true << "2.08"
                                                            << "0.00"
                                                            << "MD ";
    // 1.50 / 12 = 0.125, which rounds to the even cent 0.12.
    QTest::newRow("1,50 per month is 0,12") << ""
                                            << "0"
                                            << "HALF"
                                            << ""
                                            << ""
                                            << "M"
                                            << ""
                                            << ""
                                            << "0" << true << "0.12"
                                            << "0.00"
                                            << "HALF ";
    // 4.50 / 12 = 0.375, which rounds to the even cent 0.38.
    QTest::newRow("4,50 per month is 0,38") << ""
                                            << "0"
                                            << "DRIE"
                                            << ""
                                            << ""
                                            << "M"
                                            << ""
                                            << ""
                                            << "0" << true << "0.38"
                                            << "0.00"
                                            << "DRIE ";
    // ABC 120.00 / 4 = 30.00, plus the surcharge 2.00, gives 32.00, while the fee 25.00 stays
    // whole. Joining on 2024-01-01 is after the cut-off.
    QTest::newRow("surcharge is not divided, fee is not divided") << ""
                                                                  << "0"
                                                                  << "ABC"
                                                                  << ""
                                                                  << "2024-01-01"
                                                                  << "K"
                                                                  << ""
                                                                  << ""
                                                                  << "2.00" << true << "32.00"
                                                                  << "25.00"
                                                                  << "ABC+ Inschr 25,00";
}

void TestContribution::rules()
{
    QFETCH(QString, switches);
    QFETCH(QString, own);
    QFETCH(QString, code);
    QFETCH(QString, born);
    QFETCH(QString, since);
    QFETCH(QString, period);
    QFETCH(QString, groups);
    QFETCH(QString, ageDate);
    QFETCH(QString, surcharge);
    QFETCH(bool, invoice);
    QFETCH(QString, base);
    QFETCH(QString, fee);
    QFETCH(QString, text);

    contribution::Member m;
    // Own amounts are parsed from the row, so "0" is the value that leaves the code or the age
    // band to decide.
    m.ownAmount = *Money::fromDecimalString(own);
    m.amountCode = code;
    m.born = day(born.toLatin1().constData());
    m.memberSince = day(since.toLatin1().constData());
    m.period = period;
    // The global qualifier is needed because the local QString named groups hides the helper.
    m.groups = ::groups(groups);
    contribution::Parameters p;
    // An empty ageDate column means 2024-01-01. The fee cut-off of 2023-06-01 is the same for
    // every row.
    p.ageDate = ageDate.isEmpty() ? QDate(2024, 1, 1) : day(ageDate.toLatin1().constData());
    p.feeDate = QDate(2023, 6, 1);
    p.surcharge = *Money::fromDecimalString(surcharge);

    // The fixture is rebuilt for each row from its switch letters, and the default periods supply
    // J, H, K and M with their yearly counts.
    auto line = contribution::calculate(m, fixture(switches), p, PaymentPeriods::defaults());
    // ok() is checked first because the result is dereferenced with -> below.
    QVERIFY(line.ok());
    QCOMPARE(line->invoice, invoice);
    // Amounts compare as plain decimal strings with a point, while the text uses a decimal comma.
    QCOMPARE(line->base.toPlainString(), base);
    QCOMPARE(line->fee.toPlainString(), fee);
    QCOMPARE(line->text, text);
}

void TestContribution::periodCountRefusesTheRun()
{
    // period(3) is K, because the default letters JHKM are numbered from 1.
    PaymentPeriods periods = PaymentPeriods::defaults();
    contribution::Member m;
    m.amountCode = QStringLiteral("ABC");
    m.period = QStringLiteral("K");
    // Zero, a non-number, an empty string and a negative count must each be refused. The same
    // PaymentPeriods is overwritten on each pass, so each pass tests exactly one bad value.
    for (const char* bad : {"0", "x", "", "-4"}) {
        periods.period(3).perYear = QString::fromLatin1(bad);
        // The member pays quarterly, so its own count is the broken one. The error's message id
        // must contain that period's name text.
        auto line = contribution::calculate(m, fixture({}), {}, periods);
        QVERIFY2(!line.ok(), bad);
        QVERIFY(line.error().messageId.contains(QStringLiteral("Kwartaal")));
        // The run checks its periods before it starts; other periods do not stop it.
        QVERIFY(!periods.checkCounts(QStringLiteral("K")).ok());
        // checkCounts takes only the run's letters. J and M stay valid, so a broken K does not
        // block a run without it.
        QVERIFY(periods.checkCounts(QStringLiteral("JM")).ok());
    }
}

void TestContribution::emptyPeriodIsNoPeriod()
{
    const PaymentPeriods periods = PaymentPeriods::defaults();
    // numberOf returns a letter's 1-based position, and 0 for an empty or unknown letter; M is
    // fourth in JHKM.
    QCOMPARE(periods.numberOf(QString()), 0);
    QCOMPARE(periods.numberOf(QStringLiteral("X")), 0);
    QCOMPARE(periods.numberOf(QStringLiteral("M")), 4);
    contribution::Member m;
    m.ownAmount = euro("12.00");
    // An own amount of 12.00 but no period: calculate still succeeds, with no invoice and noPeriod
    // set, so the member can be reported instead of failing the run.
    auto line = contribution::calculate(m, fixture({}), {}, periods);
    QVERIFY(line.ok());
    QVERIFY(!line->invoice);
    QVERIFY(line->noPeriod);
}

void TestContribution::proposedAndRememberedDates()
{
    MemberFixture f;
    REQUIRE_SCRATCH(f.scratch);
    QVERIFY(f.open().ok());
    tpclsysteemvar& s = *f.settings;
    // A fixed today keeps the proposed dates independent of the clock.
    const QDate today(2025, 3, 15);
    // Nothing stored, or a date before this year: 1 January of this year.
    auto p = contribution::proposedParameters(s, today);
    QCOMPARE(p.ageDate, QDate(2025, 1, 1));
    // Settings hold dates as dd-MM-yyyy text. The stored age date 01-09-2024 lies before 2025, so
    // the proposal stays at 1 January, while the fee date 01-02-2025 is used as it stands.
    QVERIFY(s.write(QStringLiteral("Contributie"), QStringLiteral("StartDatum"),
                    QStringLiteral("01-09-2024"))
                .ok());
    QVERIFY(s.write(QStringLiteral("Contributie"), QStringLiteral("InschrijfDatum"),
                    QStringLiteral("01-02-2025"))
                .ok());
    p = contribution::proposedParameters(s, today);
    QCOMPARE(p.ageDate, QDate(2025, 1, 1));
    QCOMPARE(p.feeDate, QDate(2025, 2, 1));

    // rememberRun stores the run's age date, 2025-04-01, and stores today, 15-03-2025, as the fee
    // date rather than p.feeDate, 2025-02-01.
    contribution::Rules r = fixture(QStringLiteral("L"));
    p.ageDate = QDate(2025, 4, 1);
    QVERIFY(contribution::rememberRun(s, r, p, today).ok());
    QCOMPARE(s.getsysvar(QStringLiteral("Contributie"), QStringLiteral("StartDatum")),
             QStringLiteral("01-04-2025"));
    QCOMPARE(s.getsysvar(QStringLiteral("Contributie"), QStringLiteral("InschrijfDatum")),
             QStringLiteral("15-03-2025"));
}

void TestContribution::periodSettings()
{
    MemberFixture f;
    REQUIRE_SCRATCH(f.scratch);
    QVERIFY(f.open().ok());
    tpclsysteemvar& s = *f.settings;
    // load reads the periods from the settings. With nothing changed they are the defaults, JHKM.
    const PaymentPeriods before = PaymentPeriods::load(s);
    QCOMPARE(before.letterString(), QStringLiteral("JHKM"));
    QCOMPARE(before.period(2).name, QStringLiteral("Half jaar"));
    // A screen default that points at K, stored in quotes, so the check below can see save rewrite
    // it.
    QVERIFY(s.write(QStringLiteral("SchermStandaard"), QStringLiteral("BETAALPER_STANDAARD"),
                    QStringLiteral("\"K\"")));
    // The copy changes period 3 from K to Q with 3 per year. save receives the old set, and the
    // screen default that named K at position 3 is expected to read Q afterwards.
    PaymentPeriods after = before;
    after.period(3).letter = QStringLiteral("Q");
    after.period(3).perYear = QStringLiteral("3");
    QVERIFY(after.checkLetters().ok());
    QVERIFY(after.save(s, before).ok());
    const PaymentPeriods read = PaymentPeriods::load(s);
    QCOMPARE(read.letterString(), QStringLiteral("JHQM"));
    // perYear's result is dereferenced; the stored "3" reads back as the integer 3.
    QCOMPARE(*read.perYear(3), 3);
    // The screens' standard period follows the letter at its position, still in quotes.
    QCOMPARE(s.getsysvar(QStringLiteral("SchermStandaard"), QStringLiteral("BETAALPER_STANDAARD")),
             QStringLiteral("\"Q\""));
    // Giving period 4 the letter J duplicates period 1, which checkLetters refuses. This change is
    // only checked on the copy and is never saved.
    after.period(4).letter = QStringLiteral("J");
    QVERIFY(!after.checkLetters().ok());
}

namespace {

// Turns the procedure result into a Status, empty on success and carrying the error otherwise, so
// QVERIFY can test it directly.
Status call(Database& db, const char* procedure, const QVariantList& values)
{
    auto r = procedures::call(db, QString::fromLatin1(procedure), values);
    return r ? Status() : Status(r.error());
}

// Inserts a sample member through MemberWriter and returns the RECORD_ID the record holds
// afterwards, or 0 when the insert fails, so QVERIFY(member(...)) catches a failed insert. fill
// runs after the defaults and sets the fields a test depends on.
qint32 member(Database& db, const QString& naam, const QString& lidnr,
              const std::function<void(MemberRecord&)>& fill)
{
    MemberRecord r = voorbeeldlid(naam);
    // LIDNR is stored right-justified to 10 characters, and the listing is expected to return it
    // trimmed, as "1".
    r.setValue(QStringLiteral("LIDNR"), lidnr.rightJustified(10));
    r.setValue(QStringLiteral("STRAAT"), QStringLiteral("Straat ") + naam);
    fill(r);
    MemberWriter w(db);
    if (!w.insert(r).ok())
        return 0;
    return r.integer(QStringLiteral("RECORD_ID"));
}

} // namespace

void TestContribution::listingOverTheDatabase()
{
    MemberFixture f;
    REQUIRE_SCRATCH(f.scratch);
    QVERIFY(f.open().ok());
    Database& db = f.db;
    tpclsysteemvar& s = *f.settings;
    // The same ABC as the fixture: 120.00 a year with a 25.00 fee.
    QVERIFY(call(db, "SP_BEDRCODE_ADD",
                 {QStringLiteral("ABC"), euro("120.00").toVariant(), euro("25.00").toVariant()}));
    // The arguments are the fee, then the yearly amount, then the age. No band 0 is added, so only
    // bands 13 and 18 exist here.
    QVERIFY(call(db, "SP_LFTGROEP_ADD", {euro("0.00").toVariant(), euro("80.00").toVariant(), 13}));
    QVERIFY(
        call(db, "SP_LFTGROEP_ADD", {euro("25.00").toVariant(), euro("150.00").toVariant(), 18}));
    members::Groep jeugd;
    jeugd.code = QStringLiteral("JEUGD");
    jeugd.contributie = euro("30.00");
    QVERIFY(members::groepToevoegen(db, jeugd).ok());
    // These three settings, each stored as "1", are what the expectations below depend on: age
    // bands, groups added after the code, and groups in use.
    for (const auto& [veld, waarde] :
         {std::pair{"LeeftijdsContributie", "1"}, std::pair{"GroepenBContributie", "1"},
          std::pair{"UseGroepen", "1"}})
        QVERIFY(s.write(QStringLiteral("Diversen"), QLatin1String(veld), QLatin1String(waarde)));

    // Aap has a lowercase code, pays quarterly, joined on 2024-02-01 after the fee date
    // 2024-01-01, and gets JEUGD below. That gives (120.00 + 30.00) / 4 = 37.50 plus the fee
    // 25.00.
    const qint32 code = member(db, QStringLiteral("Aap"), QStringLiteral("1"), [](MemberRecord& r) {
        r.setValue(QStringLiteral("BEDRAGCODE"), QStringLiteral("abc"));
        r.setValue(QStringLiteral("BETAALPER"), QStringLiteral("K"));
        r.setValue(QStringLiteral("LID_SINDS"), QDate(2024, 2, 1));
    });
    QVERIFY(code);
    // Groups are assigned in a separate load, set and save step, keyed by the new record id.
    members::Groepstoewijzing t;
    QVERIFY(t.laad(db, code).ok());
    t.zet(QStringLiteral("JEUGD"), true);
    QVERIFY(t.opslaan(db).ok());
    // Beer has no code and is 17 on 2024-01-01, so band 13 applies: 80.00 / 12 = 6.67 per month.
    QVERIFY(member(db, QStringLiteral("Beer"), QStringLiteral("2"), [](MemberRecord& r) {
        r.setValue(QStringLiteral("GEBOREN"), QDate(2006, 1, 2));
        r.setValue(QStringLiteral("BETAALPER"), QStringLiteral("M"));
    }));
    // Cavia has an own amount but an empty period, so it is expected in noPeriod rather than in
    // the lines.
    QVERIFY(member(db, QStringLiteral("Cavia"), QStringLiteral("3"), [](MemberRecord& r) {
        r.setValue(QStringLiteral("CONTRIBUTIE"), euro("60.00").toVariant());
        r.setValue(QStringLiteral("BETAALPER"), QStringLiteral(""));
    }));
    // Das has HISTORIE set to -1 and must not appear anywhere in the listing.
    QVERIFY(member(db, QStringLiteral("Das"), QStringLiteral("4"), [](MemberRecord& r) {
        r.setValue(QStringLiteral("CONTRIBUTIE"), euro("60.00").toVariant());
        r.setValue(QStringLiteral("BETAALPER"), QStringLiteral("H"));
        r.setValue(QStringLiteral("HISTORIE"), -1);
    }));

    contribution::ListingRequest request;
    request.selection = members::MaakLedenSelectSQL(db, true);
    request.parameters.ageDate = QDate(2024, 1, 1);
    request.parameters.feeDate = QDate(2024, 1, 1);
    auto listing = contribution::listContributions(db, s, request);
    QVERIFY2(listing.ok(), qPrintable(listing.ok() ? QString() : listing.error().messageId));
    QCOMPARE(listing->lines.size(), 2);
    const contribution::ListedMember& aap = listing->lines[0];
    QCOMPARE(aap.lidnr, QStringLiteral("1"));
    QCOMPARE(aap.name, QStringLiteral("Aap, J. van"));
    QCOMPARE(aap.line.base, euro("37.50"));
    QCOMPARE(aap.line.fee, euro("25.00"));
    QCOMPARE(aap.line.text, QStringLiteral("ABC+ Inschr 25,00JEUGD"));
    QCOMPARE(listing->lines[1].line.base, euro("6.67"));
    QCOMPARE(listing->lines[1].line.text, QStringLiteral("Vanaf 13 jaar "));
    // The member without a period is told, the history member is not read at all.
    QCOMPARE(listing->noPeriod.size(), 1);
    QCOMPARE(listing->noPeriod.first().lidnr, QStringLiteral("3"));
    // 37.50 + 6.67 = 44.17, and the fee total is Aap's 25.00 alone.
    QCOMPARE(listing->totalBase, euro("44.17"));
    QCOMPARE(listing->totalFee, euro("25.00"));

    // Only quarterly members in the run: the monthly one is outside it, and a quarterly member
    // still pays a quarter of the year.
    request.runLetters = QStringLiteral("K");
    // With only K in the run, Beer, who pays monthly, is counted in outsideRun instead of listed,
    // while Aap still gets the quarterly 37.50.
    listing = contribution::listContributions(db, s, request);
    QVERIFY(listing.ok());
    QCOMPARE(listing->lines.size(), 1);
    QCOMPARE(listing->lines[0].line.base, euro("37.50"));
    QCOMPARE(listing->outsideRun, 1);

    // A letter that is no period, or a count that is no number, refuses before reading.
    request.runLetters = QStringLiteral("Q");
    // Q is not a period letter, so the listing fails as a whole.
    QVERIFY(!contribution::listContributions(db, s, request).ok());
    // Clears the run letters, then stores a non-numeric count for period 4, M. The listing must
    // then refuse, and its message id must contain that period's name text.
    request.runLetters.clear();
    QVERIFY(
        s.write(QStringLiteral("Diversen"), QStringLiteral("PeriodeAant4"), QStringLiteral("nul")));
    listing = contribution::listContributions(db, s, request);
    QVERIFY(!listing.ok());
    QVERIFY(listing.error().messageId.contains(QStringLiteral("Maand")));

    // The overview lists every source of an amount, age bands in the order of their ages.
    auto rows = contribution::overview(db);
    QVERIFY(rows.ok());
    QCOMPARE(rows->size(), 4);
    QCOMPARE(rows->at(0).description, QStringLiteral("ABC"));
    QCOMPARE(rows->at(1).description, QStringLiteral("Vanaf 13 jaar"));
    QCOMPARE(rows->at(2).description, QStringLiteral("Vanaf 18 jaar"));
    QCOMPARE(rows->at(2).fee, euro("25.00"));
    QCOMPARE(rows->at(3).kind, QStringLiteral("Groep"));
    // overviewText renders the rows as a text that starts with its heading.
    QVERIFY(contribution::overviewText(*rows).startsWith(QStringLiteral("CONTRIBUTIEOVERZICHT")));
}

void TestContribution::amountCodeMaintenanceReachesTheMembers()
{
    MemberFixture f;
    REQUIRE_SCRATCH(f.scratch);
    QVERIFY(f.open().ok());
    Database& db = f.db;
    // ABC without a fee. Two members follow: one holds the code exactly, the other in lower case.
    QVERIFY(call(db, "SP_BEDRCODE_ADD",
                 {QStringLiteral("ABC"), euro("120.00").toVariant(), euro("0").toVariant()}));
    const qint32 exact =
        member(db, QStringLiteral("Aap"), QStringLiteral("1"), [](MemberRecord& r) {
            r.setValue(QStringLiteral("BEDRAGCODE"), QStringLiteral("ABC"));
        });
    const qint32 lower =
        member(db, QStringLiteral("Beer"), QStringLiteral("2"), [](MemberRecord& r) {
            r.setValue(QStringLiteral("BEDRAGCODE"), QStringLiteral("abc"));
        });
    // Reads a member's code straight from LEDEN. The result is dereferenced unchecked, so the row
    // must exist.
    auto codeOf = [&db](qint32 id) {
        return db.selectValue({"select BEDRAGCODE from LEDEN where RECORD_ID = ?", {id}})
            ->toString();
    };
    // A member that wrote the code in another case followed it to the contribution; it follows
    // a rename too.
    QVERIFY(call(db, "SP_BEDRCODE_UPD",
                 {QStringLiteral("XYZ"), euro("130.00").toVariant(), euro("0").toVariant(),
                  QStringLiteral("ABC")}));
    // SP_BEDRCODE_UPD takes the new code and its amounts, with the old code last. Renaming ABC to
    // XYZ rewrites both members, including the one that held abc.
    QCOMPARE(codeOf(exact), QStringLiteral("XYZ"));
    QCOMPARE(codeOf(lower), QStringLiteral("XYZ"));
    // Deleting XYZ leaves both members with an empty code.
    QVERIFY(call(db, "SP_BEDRCODE_DEL", {QStringLiteral("XYZ")}));
    QCOMPARE(codeOf(exact), QString());
    QCOMPARE(codeOf(lower), QString());
}

// QTEST_GUILESS_MAIN supplies a main with a QCoreApplication, so the slots run without a GUI. The
// moc include provides the meta-object code for this class, which is declared in the .cpp itself.
QTEST_GUILESS_MAIN(TestContribution)
#include "test_contribution.moc"
