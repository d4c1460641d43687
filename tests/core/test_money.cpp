/*
 * Table-driven checks of Money, an amount held as a qint64 count of cents, and of the rounding and
 * formats helpers it works with. The cases cover parsing dot-decimal strings with half-to-even
 * rounding beyond two decimals, and display with dot thousands and a decimal comma. They also
 * cover scaling by a fraction, round trips through QVariant as the database driver returns them,
 * and the layouts' display-format strings. Each *_data function adds rows that the slot of the
 * same name reads back with QFETCH.
 */
#include "core/Formats.h"
#include "core/Money.h"
#include "core/Rounding.h"

#include <QTest>

class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void decimalStrings_data();
    void decimalStrings();
    void display_data();
    void display();
    void scaledRoundsHalfToEven_data();
    void scaledRoundsHalfToEven();
    void fromDatabaseDoubles();
    void rounding();
    void formats();
    void displayFormats_data();
    void displayFormats();
};

void TestMoney::decimalStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // The column holds the expected cents and is read only for rows marked valid.
    QTest::addColumn<qint64>("cents");
    QTest::newRow("whole") << "12" << true << qint64(1200);
    QTest::newRow("two decimals") << "1234.56" << true << qint64(123456);
    QTest::newRow("one decimal") << "12.5" << true << qint64(1250);
    QTest::newRow("negative") << "-0.01" << true << qint64(-1);
    // 0.125 is 12.5 cents, an exact tie, so it goes to the even 12; 0.135 is 13.5 cents and goes
    // to 14; 0.1251 is above the tie and becomes 13.
    QTest::newRow("half to even down") << "0.125" << true << qint64(12);
    QTest::newRow("half to even up") << "0.135" << true << qint64(14);
    QTest::newRow("above half") << "0.1251" << true << qint64(13);
    QTest::newRow("negative half") << "-0.125" << true << qint64(-12);
    QTest::newRow("leading dot") << ".5" << true << qint64(50);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    // Only a dot is accepted as decimal sign in this form; the comma form belongs to Money::parse.
    QTest::newRow("comma") << "12,50" << false << qint64(0);
    // Twenty digits already exceed the qint64 range even before scaling to cents, so the string
    // must be refused.
    QTest::newRow("huge") << "99999999999999999999" << false << qint64(0);
}

void TestMoney::decimalStrings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, cents);
    const auto m = Money::fromDecimalString(text);
    QCOMPARE(m.has_value(), valid);
    if (valid)
        QCOMPARE(m->cents(), cents);
}

void TestMoney::display_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("plain");
    // shown uses a dot for thousands and a comma for decimals; plain has no grouping and a decimal
    // dot.
    QTest::newRow("zero") << qint64(0) << "0,00"
                          << "0.00";
    QTest::newRow("thousands") << qint64(123456) << "1.234,56"
                               << "1234.56";
    QTest::newRow("millions") << qint64(123456789) << "1.234.567,89"
                              << "1234567.89";
    QTest::newRow("negative") << qint64(-100001) << "-1.000,01"
                              << "-1000.01";
    QTest::newRow("cents only") << qint64(-5) << "-0,05"
                                << "-0.05";
}

void TestMoney::display()
{
    QFETCH(qint64, cents);
    QFETCH(QString, shown);
    QFETCH(QString, plain);
    const Money m = Money::fromCents(cents);
    QCOMPARE(m.toString(), shown);
    QCOMPARE(m.toPlainString(), plain);
    // Each printed form must parse back to the same cents: the plain form through
    // fromDecimalString, the shown form through parse.
    QCOMPARE(Money::fromDecimalString(plain)->cents(), cents);
    QCOMPARE(Money::parse(shown)->cents(), cents);
    // Independent of the row: formatting an absent amount gives an empty string.
    QCOMPARE(money::format(std::nullopt), QString());
}

void TestMoney::scaledRoundsHalfToEven_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("num");
    QTest::addColumn<qint64>("den");
    QTest::addColumn<qint64>("expected");
    // 10000 × 1 / 12 = 833.33 cents, which rounds to 833.
    QTest::newRow("year over 12 months") << qint64(10000) << qint64(1) << qint64(12) << qint64(833);
    QTest::newRow("exact half even") << qint64(5) << qint64(1) << qint64(2) << qint64(2);
    // 15 / 2 = 7.5 sits on the tie, so it goes to the even 8, while 5 / 2 = 2.5 in the row above
    // goes down to 2.
    QTest::newRow("exact half odd") << qint64(15) << qint64(1) << qint64(2) << qint64(8);
    QTest::newRow("negative half") << qint64(-15) << qint64(1) << qint64(2) << qint64(-8);
    QTest::newRow("vat 21 of 121") << qint64(12100) << qint64(21) << qint64(121) << qint64(2100);
    // 1000 × 21 / 121 = 173.55 cents, rounded to 174; the row above divides exactly, giving 2100.
    QTest::newRow("vat of odd amount") << qint64(1000) << qint64(21) << qint64(121) << qint64(174);
}

void TestMoney::scaledRoundsHalfToEven()
{
    QFETCH(qint64, cents);
    QFETCH(qint64, num);
    QFETCH(qint64, den);
    QFETCH(qint64, expected);
    QCOMPARE(Money::fromCents(cents).scaled(num, den).cents(), expected);
}

void TestMoney::fromDatabaseDoubles()
{
    // The driver gives decimals as doubles; every cent amount comes back exactly.
    for (qint64 c : {qint64(1), qint64(10), qint64(123456), qint64(-99999), qint64(100000000001),
                     qint64(29), qint64(57), qint64(115)}) {
        const Money m = Money::fromCents(c);
        QCOMPARE(Money::fromVariant(m.toVariant())->cents(), c);
    }
    // A null variant gives no amount, and a string variant is read like a decimal string.
    QVERIFY(!Money::fromVariant(QVariant()).has_value());
    QCOMPARE(Money::fromVariant(QVariant(QStringLiteral("12.34")))->cents(), qint64(1234));
}

void TestMoney::rounding()
{
    // The value has 3 decimals and is brought to 2: 12.345 is a tie and stays at the even 1234,
    // while 12.355 goes up to 1236.
    QCOMPARE(rounding::halfEven(12345, 3, 2), qint64(1234));
    QCOMPARE(rounding::halfEven(12355, 3, 2), qint64(1236));
    // Truncation drops the digit toward zero: -12.399 becomes -12.39.
    QCOMPARE(rounding::truncate(-12399, 3, 2), qint64(-1239));
    // Round up: truncated toward zero plus one step when anything was cut, also below zero.
    QCOMPARE(rounding::up(12301, 3, 2), qint64(1231));
    QCOMPARE(rounding::up(12300, 3, 2), qint64(1230));
    QCOMPARE(rounding::up(-12301, 3, 2), qint64(-1229));
    // power returns base to the exponent as an optional; 1000 to the 30th is far beyond qint64, so
    // the result is empty.
    QCOMPARE(rounding::power(2, 10), std::optional<qint64>(1024));
    QCOMPARE(rounding::power(5, 0), std::optional<qint64>(1));
    QCOMPARE(rounding::power(2, 31), std::optional<qint64>(0));
    QCOMPARE(rounding::power(1000, 30), std::optional<qint64>());
}

void TestMoney::formats()
{
    // Dates show as day-month-year with dashes, SQL dates as year-month-day, and times without
    // seconds.
    QCOMPARE(formats::date(QDate(2024, 2, 1)), QStringLiteral("01-02-2024"));
    QCOMPARE(formats::sqlDate(QDate(2024, 2, 1)), QStringLiteral("2024-02-01"));
    QCOMPARE(formats::time(QTime(9, 5, 7)), QStringLiteral("09:05"));
    QCOMPARE(formats::number(1234567, true), QStringLiteral("1.234.567"));
    // 123.456 with three decimals is shown with two, rounded to 123,46 with a decimal comma.
    QCOMPARE(formats::decimal(123456, 3, 2, true), QStringLiteral("123,46"));
    QCOMPARE(formats::decimal(-5, 0, 2), QStringLiteral("-5,00"));
    // 2023 is no leap year, so 29 February fails; unpadded day and month with slashes are
    // accepted.
    QCOMPARE(formats::parseDate(u"29-02-2023"), std::optional<QDate>());
    QCOMPARE(formats::parseDate(u"1/2/2024"), std::optional<QDate>(QDate(2024, 2, 1)));
}

// The layouts' display formats, with the cases of the usual format table (decimal comma).
void TestMoney::displayFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("shown");
    // Sections separated by ; apply to positive, negative and zero amounts. A 0 forces a digit
    // while a # prints one only when needed, so "#.##" shows 50 cents as ",5" and zero as nothing.
    // A comma in the format asks for thousand grouping, and text in double quotes is copied as is.
    const QList<std::tuple<const char*, qint64, const char*>> cases = {
        {"0", 123400, "1234"},
        {"0", -123400, "-1234"},
        {"0", 50, "0"},
        {"0", 0, "0"},
        {"0.00", 123400, "1234,00"},
        {"0.00", 50, "0,50"},
        {"0.00", 0, "0,00"},
        {"#.##", 123400, "1234"},
        {"#.##", -123400, "-1234"},
        {"#.##", 50, ",5"},
        {"#.##", 0, ""},
        {"#,##0.00", 123400, "1.234,00"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", 12345678900, "123.456.789,00"},
        {"#,##0.00;(#,##0.00)", -123400, "(1.234,00)"},
        {"#,##0.00;;Nul", 0, "Nul"},
        {"#,##0.00;;Nul", -123400, "-1.234,00"},
        // The contribution: no sign for a negative, empty for zero.
        {"#.00;#.00;#.##", 123456, "1234,56"},
        {"#.00;#.00;#.##", -5, ",05"},
        {"#.00;#.00;#.##", 0, ""},
        {"#########", 1200, "12"},
        {"#########", 0, ""},
        // Decimals beyond the format's are rounded half to even.
        {"0.0", 125, "1,2"},
        {"0.0", 135, "1,4"},
        {"0", 250, "2"},
        {"\"EUR \"0.00", 1995, "EUR 19,95"},
    };
    // The row name combines format and amount, so rows that share a format still get distinct
    // names.
    for (const auto& [format, cents, shown] : cases)
        QTest::addRow("%s %lld", format, static_cast<long long>(cents))
            << QString::fromUtf8(format) << cents << QString::fromUtf8(shown);
}

void TestMoney::displayFormats()
{
    QFETCH(QString, format);
    QFETCH(qint64, cents);
    QFETCH(QString, shown);
    // The 2 tells formatted that the amount is in cents, that is, with two implied decimals.
    QCOMPARE(formats::formatted(format, cents, 2), shown);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
