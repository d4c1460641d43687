/*
 * Writes workbooks with XlsWriter, turns them into bytes or a file, and reads them back with
 * XlsReader to check that values, styles, sheet names and limits survive the trip. Most slots
 * build one sheet, call readBack and compare cell by cell. The data-driven slots pair each input
 * with what must come back, which is not always the input itself: empty text, dates before 1900
 * and cleaned sheet names change on the way. Two slots test the biff8 date helpers directly. The
 * last slot saves to disk to check that a failed save leaves the earlier file in place.
 */
#include "spreadsheet/Biff8.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

#include <QTest>

// What the writer writes, the reader reads back as it was given.
class TestXlsRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void styles();
    void moneyAndDates();
    void manyStringsAcrossContinueRecords();
    void rowsBeyondOneSheet();
    void sheetNames_data();
    void sheetNames();
    void cellSetTwiceKeepsTheLast();
    void refusesWhatDoesNotFit_data();
    void refusesWhatDoesNotFit();
    void dateSerials_data();
    void dateSerials();
    void dateFormats_data();
    void dateFormats();
    void saveReplacesTheFile();
};

namespace {

// Serialises the writer and parses the bytes again under a made-up file name. Either failure calls
// qFatal, which ends the whole test run rather than one slot, so a broken writer or reader cannot
// pass as a mere mismatch of values.
XlsWorkbook readBack(const XlsWriter& writer)
{
    auto bytes = writer.toBytes();
    if (!bytes)
        qFatal("write failed: %s", qPrintable(bytes.error().messageId));
    auto book = XlsReader::readBytes(*bytes, QStringLiteral("test.xls"));
    if (!book)
        qFatal("read failed: %s", qPrintable(book.error().detail));
    return *book;
}

} // namespace

// Each row gives a value and what the reader must return for it. Most come back unchanged; the
// rest record a deliberate conversion.
void TestXlsRoundTrip::values_data()
{
    QTest::addColumn<XlsValue>("value");
    QTest::addColumn<XlsValue>("expected");
    const XlsValue none;
    QTest::newRow("empty") << none << none;
    // Empty text is written as no cell at all, so it reads back as the empty value and the cell
    // count in values() drops to two.
    QTest::newRow("empty text makes no cell") << XlsValue::text({}) << none;
    QTest::newRow("short text") << XlsValue::text("Jansen") << XlsValue::text("Jansen");
    // 32767 characters is the longest text allowed in one cell; refusesWhatDoesNotFit checks that
    // one more character is refused.
    const QString longText =
        QStringLiteral("Lorem ipsum; dolor \"sit\" amet. ").repeated(1000).left(32767);
    QTest::newRow("longest text") << XlsValue::text(longText) << XlsValue::text(longText);
    // Greek and Chinese characters need two bytes each, so this text of 26000 characters is stored
    // as wide text far larger than one BIFF8 record.
    const QString wideLong = QStringLiteral("Ελληνικά 中文 ").repeated(2000);
    QTest::newRow("long text of wide characters")
        << XlsValue::text(wideLong) << XlsValue::text(wideLong);
    QTest::newRow("semicolon and quotes")
        << XlsValue::text("a;b \"c\" 'd'") << XlsValue::text("a;b \"c\" 'd'");
    QTest::newRow("line breaks and tab") << XlsValue::text("regel 1\r\nregel 2\tverder")
                                         << XlsValue::text("regel 1\r\nregel 2\tverder");
    const QString unicode = QStringLiteral("Zoë Ørsted – Łódź, Ελλάδα, 東京, عربى, 🎾");
    QTest::newRow("unicode") << XlsValue::text(unicode) << XlsValue::text(unicode);
    QTest::newRow("latin-1 accents")
        << XlsValue::text("Crème brûlée à €5") << XlsValue::text("Crème brûlée à €5");
    QTest::newRow("zero") << XlsValue::number(0) << XlsValue::number(0);
    QTest::newRow("negative") << XlsValue::number(-17) << XlsValue::number(-17);
    QTest::newRow("1234.5") << XlsValue::number(1234.5) << XlsValue::number(1234.5);
    QTest::newRow("cents") << XlsValue::number(-0.07) << XlsValue::number(-0.07);
    // 2^53 − 1 is the largest integer a double holds exactly.
    QTest::newRow("large integer")
        << XlsValue::number(9007199254740991.0) << XlsValue::number(9007199254740991.0);
    // 2^29 is one past the largest integer of the 30-bit signed RK form of BIFF8, so it must come
    // back intact although it does not fit that form.
    QTest::newRow("beyond rk integers")
        << XlsValue::number(536870912) << XlsValue::number(536870912);
    QTest::newRow("third") << XlsValue::number(1.0 / 3) << XlsValue::number(1.0 / 3);
    QTest::newRow("tiny") << XlsValue::number(1e-300) << XlsValue::number(1e-300);
    QTest::newRow("first day") << XlsValue::date(QDate(1900, 1, 1))
                               << XlsValue::date(QDate(1900, 1, 1));
    // These rows straddle serial 60, which the 1900 date system gives to 29-02-1900; dateSerials
    // checks the serials themselves.
    QTest::newRow("day before 1-3-1900")
        << XlsValue::date(QDate(1900, 2, 28)) << XlsValue::date(QDate(1900, 2, 28));
    QTest::newRow("1-3-1900") << XlsValue::date(QDate(1900, 3, 1))
                              << XlsValue::date(QDate(1900, 3, 1));
    QTest::newRow("leap day") << XlsValue::date(QDate(2024, 2, 29))
                              << XlsValue::date(QDate(2024, 2, 29));
    // This is the last date the serials reach, 2958465 in dateSerials.
    QTest::newRow("last day") << XlsValue::date(QDate(9999, 12, 31))
                              << XlsValue::date(QDate(9999, 12, 31));
    QTest::newRow("date and time") << XlsValue::date(QDate(2023, 6, 30), QTime(23, 59, 58, 500))
                                   << XlsValue::date(QDate(2023, 6, 30), QTime(23, 59, 58, 500));
    // A spreadsheet has no dates before 1900: the date stays readable as text.
    QTest::newRow("before 1900") << XlsValue::date(QDate(1899, 12, 31))
                                 << XlsValue::text("31-12-1899");
    QTest::newRow("true") << XlsValue::boolean(true) << XlsValue::boolean(true);
    QTest::newRow("false") << XlsValue::boolean(false) << XlsValue::boolean(false);
    QTest::newRow("error") << XlsValue::error(0x2A) << XlsValue::error(0x2A);
}

// Puts the value at (1,1) between a text before it and a text after it, so a value that spills or
// shifts would disturb the neighbours as well. With an empty expectation only the two neighbours
// remain, hence a count of 2 instead of 3.
void TestXlsRoundTrip::values()
{
    QFETCH(XlsValue, value);
    QFETCH(XlsValue, expected);
    XlsWriter writer;
    XlsWriter::Sheet& sheet = writer.addSheet("Waarden");
    sheet.setText(0, 0, "vooraf");
    sheet.setValue(1, 1, value);
    sheet.setText(2, 2, "achteraf");
    const XlsWorkbook book = readBack(writer);
    QCOMPARE(book.sheets.size(), 1);
    const XlsSheet& read = book.sheets.first();
    QCOMPARE(read.value(1, 1), expected);
    QCOMPARE(read.value(0, 0), XlsValue::text("vooraf"));
    QCOMPARE(read.value(2, 2), XlsValue::text("achteraf"));
    QCOMPARE(read.cellCount(), expected.isEmpty() ? 2 : 3);
}

// The four styles differ in bold, fill and number format, and each must come back equal as a
// whole. The blank cell at (1,3) carries only a fill, so it must read as the empty value.
void TestXlsRoundTrip::styles()
{
    XlsWriter writer;
    XlsWriter::Sheet& sheet = writer.addSheet("Opmaak");
    const XlsStyle header{.bold = true};
    const XlsStyle green{.fill = xls::palette::green};
    const XlsStyle yellowAmount{.numberFormat = "#,##0.00", .fill = xls::palette::yellow};
    const XlsStyle red{.numberFormat = "0.000", .fill = xls::palette::red, .bold = true};
    sheet.setText(0, 0, "Naam", header);
    sheet.setText(1, 0, "gelijk", green);
    sheet.setNumber(1, 1, 12.5, yellowAmount);
    sheet.setNumber(1, 2, 3.25, red);
    sheet.setBlank(1, 3, green);
    sheet.setColumnWidth(0, 30);
    const XlsSheet read = readBack(writer).sheets.first();
    QCOMPARE(read.style(0, 0), header);
    QCOMPARE(read.style(1, 0), green);
    QCOMPARE(read.style(1, 1), yellowAmount);
    QCOMPARE(read.style(1, 2), red);
    QCOMPARE(read.value(1, 3), XlsValue());
    QCOMPARE(read.lastColumn(), 2); // a fill alone is no value
}

// Amounts go in as cents and must come back to the same cent through the money number format. They
// include amounts such as 29 and 115 cents, whose values in euros have no exact binary double, and
// 99999999999 cents at the large end.
void TestXlsRoundTrip::moneyAndDates()
{
    XlsWriter writer;
    XlsWriter::Sheet& sheet = writer.addSheet("Incasso");
    const QList<qint64> amounts = {0, 1, -1, 12345, 28, 29, 57, 115, -100001, 99999999999};
    for (int i = 0; i < amounts.size(); ++i)
        sheet.setMoney(i, 0, Money::fromCents(amounts[i]));
    sheet.setDate(0, 1, QDate(2024, 3, 1));
    // An invalid QDate writes no cell, which the isEmpty check below confirms.
    sheet.setDate(1, 1, QDate());
    const XlsSheet read = readBack(writer).sheets.first();
    for (int i = 0; i < amounts.size(); ++i) {
        QCOMPARE(read.style(i, 0).numberFormat, xls::moneyFormat);
        const auto money = read.value(i, 0).toMoney();
        QVERIFY(money.has_value());
        QCOMPARE(money->cents(), amounts[i]);
    }
    QCOMPARE(read.value(0, 1), XlsValue::date(QDate(2024, 3, 1)));
    QCOMPARE(read.style(0, 1).numberFormat, xls::dateFormat);
    QVERIFY(read.value(1, 1).isEmpty());
    // Text shaped like an amount gives no money.
    QVERIFY(!XlsValue::text("12,50").toMoney().has_value());
}

void TestXlsRoundTrip::manyStringsAcrossContinueRecords()
{
    // Enough distinct strings of mixed widths and lengths that the string table is split over
    // many CONTINUE records at every kind of boundary.
    XlsWriter writer;
    // There are 6000 texts, ten to a row, which fill rows 0 to 599. The run of repeated letters is
    // 0 to 36 long. Å keeps a text within Latin-1, while Ωμέγα forces two bytes per character.
    // Every 997th text (0, 997, …, 5982, seven in all) gets 9000 more characters, so that single
    // string is longer than one record.
    XlsWriter::Sheet& sheet = writer.addSheet("Teksten");
    QStringList texts;
    for (int i = 0; i < 6000; ++i) {
        QString t = QStringLiteral("lid %1 ").arg(i) + QString(i % 37, QChar(u'a' + i % 26));
        if (i % 3 == 0)
            t += QStringLiteral(" Åse");
        if (i % 5 == 0)
            t += QStringLiteral(" Ωμέγα");
        if (i % 997 == 0)
            t += QString(9000, u'x');
        texts.append(t);
        sheet.setText(i / 10, i % 10, t);
    }
    const XlsSheet read = readBack(writer).sheets.first();
    // The number in each text makes all 6000 texts distinct, so the count must equal the number
    // written.
    QCOMPARE(read.cellCount(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(read.value(i / 10, i % 10).text(), texts[i]);
}

// A header in row 0 plus 139999 numbered rows cannot fit one BIFF8 sheet of 65536 rows. The writer
// therefore continues in "Leden (2)" and "Leden (3)", each starting with the header row repeated
// by setRepeatedRows(1). The data rows split as 65535 + 65535 + 8929 = 139999, so next ends at
// 140000 and the first part ends at row 65535.
void TestXlsRoundTrip::rowsBeyondOneSheet()
{
    XlsWriter writer;
    XlsWriter::Sheet& sheet = writer.addSheet("Leden");
    sheet.setRepeatedRows(1);
    sheet.setText(0, 0, "Nummer");
    sheet.setText(0, 1, "Naam");
    const int rows = 140000;
    for (int r = 1; r < rows; ++r) {
        sheet.setNumber(r, 0, r);
        sheet.setText(r, 1, QStringLiteral("Naam %1").arg(r % 100));
    }
    writer.addSheet("Overzicht").setText(0, 0, "klaar");
    // On the writer's side rowCount still counts every row; the split shows in sheetNames.
    QCOMPARE(sheet.rowCount(), rows);
    const QStringList expected = {"Leden", "Leden (2)", "Leden (3)", "Overzicht"};
    QCOMPARE(writer.sheetNames(), expected);

    const XlsWorkbook book = readBack(writer);
    QCOMPARE(book.sheetNames(), expected);
    // Every row comes back exactly once, in order, each sheet under its own header.
    int next = 1;
    for (int s = 0; s < 3; ++s) {
        const XlsSheet& part = book.sheets.at(s);
        QCOMPARE(part.value(0, 0), XlsValue::text("Nummer"));
        QCOMPARE(part.firstRow(), 0);
        for (int r = 1; r <= part.lastRow(); ++r) {
            QCOMPARE(part.value(r, 0), XlsValue::number(next));
            ++next;
        }
    }
    QCOMPARE(next, rows);
    QCOMPARE(book.sheets.at(0).lastRow(), 65535);
    QCOMPARE(book.sheets.at(3).value(0, 0), XlsValue::text("klaar"));
}

void TestXlsRoundTrip::sheetNames_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("plain") << QStringList{"Leden", "Nota's"} << QStringList{"Leden", "Nota's"};
    QTest::newRow("forbidden characters")
        << QStringList{"a/b\\c?d*e[f]g:h"} << QStringList{"a_b_c_d_e_f_g_h"};
    QTest::newRow("too long") << QStringList{QString(40, u'x')} << QStringList{QString(31, u'x')};
    QTest::newRow("same name twice")
        << QStringList{"Leden", "leden"} << QStringList{"Leden", "leden (2)"};
    QTest::newRow("empty") << QStringList{""} << QStringList{"Blad"};
    QTest::newRow("quotes at the ends") << QStringList{"'Leden'"} << QStringList{"Leden"};
}

// The cleaned names must be what the writer reports and also what the reader finds in the bytes.
void TestXlsRoundTrip::sheetNames()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, written);
    XlsWriter writer;
    for (const QString& name : given)
        writer.addSheet(name).setText(0, 0, name);
    QCOMPARE(writer.sheetNames(), written);
    QCOMPARE(readBack(writer).sheetNames(), written);
}

// Setting a cell again replaces it, either with another type (text to number at column 5) or with
// empty text, which removes the cell at column 7. The cells are also set out of column order.
void TestXlsRoundTrip::cellSetTwiceKeepsTheLast()
{
    XlsWriter writer;
    XlsWriter::Sheet& sheet = writer.addSheet("Blad");
    sheet.setText(0, 5, "eerst");
    sheet.setText(0, 2, "links");
    sheet.setNumber(0, 5, 7);
    sheet.setText(0, 7, "weg");
    sheet.setText(0, 7, "");
    const XlsSheet read = readBack(writer).sheets.first();
    QCOMPARE(read.cellCount(), 2);
    QCOMPARE(read.value(0, 5), XlsValue::number(7));
    QCOMPARE(read.value(0, 2), XlsValue::text("links"));
}

// Each row breaks one limit. Column 256 is past columns 0 to 255, -1 lies before them, fill 57 is
// named as no colour, and 32768 is one character more than a cell's text may have.
void TestXlsRoundTrip::refusesWhatDoesNotFit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("textLength");
    QTest::newRow("column 257") << 256 << 0 << 1;
    QTest::newRow("negative column") << -1 << 0 << 1;
    QTest::newRow("no such colour") << 0 << 57 << 1;
    QTest::newRow("text too long for a cell") << 0 << 0 << 32768;
}

// The whole write must fail with a message id rather than drop or clip the cell.
void TestXlsRoundTrip::refusesWhatDoesNotFit()
{
    QFETCH(int, column);
    QFETCH(int, fill);
    QFETCH(int, textLength);
    XlsWriter writer;
    writer.addSheet("Blad").setText(0, column, QString(textLength, u'a'), {.fill = fill});
    const auto bytes = writer.toBytes();
    QVERIFY(!bytes.ok());
    QVERIFY(!bytes.error().messageId.isEmpty());
}

// These are serials of the 1900 system. Day 1 is 1-1-1900, and 1-3-1900 is 61 rather than 60
// because serial 60 stands for 29-02-1900.
void TestXlsRoundTrip::dateSerials_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("serial");
    QTest::newRow("1-1-1900") << QDate(1900, 1, 1) << 1.0;
    QTest::newRow("28-2-1900") << QDate(1900, 2, 28) << 59.0;
    QTest::newRow("1-3-1900") << QDate(1900, 3, 1) << 61.0;
    QTest::newRow("31-12-1999") << QDate(1999, 12, 31) << 36525.0;
    QTest::newRow("1-1-2024") << QDate(2024, 1, 1) << 45292.0;
    QTest::newRow("31-12-9999") << QDate(9999, 12, 31) << 2958465.0;
}

void TestXlsRoundTrip::dateSerials()
{
    QFETCH(QDate, date);
    QFETCH(double, serial);
    QCOMPARE(biff8::serialFromDate(date), std::optional<double>(serial));
    // The second argument chooses the 1904 system; a whole serial gives a date with an invalid
    // time.
    const auto back = biff8::dateFromSerial(serial, false);
    QVERIFY(back.has_value());
    QCOMPARE(back->first, date);
    QVERIFY(!back->second.isValid());
    // 29-02-1900 never was, and day 0 is no date either.
    QVERIFY(!biff8::dateFromSerial(60, false));
    QVERIFY(!biff8::dateFromSerial(0, false));
    // In the 1904 system serial 0 is a real date, 1-1-1904.
    QCOMPARE(biff8::dateFromSerial(0, true)->first, QDate(1904, 1, 1));
    // The fraction .75 of a day is 18 hours, so 45292.75 gives 18:00.
    QCOMPARE(biff8::dateFromSerial(45292.75, false)->second, QTime(18, 0));
}

// A format counts as a date only when it shows date or time parts. A d inside quotes or after a
// backslash is literal text, and a bracketed colour or locale does not count, while [h] does.
void TestXlsRoundTrip::dateFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("isDate");
    QTest::newRow("general") << "General" << false;
    QTest::newRow("amount") << "0.00" << false;
    QTest::newRow("thousands") << "#,##0.00" << false;
    QTest::newRow("red negative") << "0.00;[Red]-0.00" << false;
    QTest::newRow("quoted unit") << "0 \"dagen\"" << false;
    QTest::newRow("escaped d") << "0\\d" << false;
    QTest::newRow("currency") << "[$€-413] #,##0.00" << false;
    QTest::newRow("text") << "@" << false;
    QTest::newRow("dutch date") << "dd-mm-yyyy" << true;
    QTest::newRow("us date") << "m/d/yy" << true;
    QTest::newRow("time") << "h:mm" << true;
    QTest::newRow("elapsed hours") << "[h]:mm:ss" << true;
    QTest::newRow("colour then date") << "[Blue]d-mmm-yy" << true;
}

void TestXlsRoundTrip::dateFormats()
{
    QFETCH(QString, format);
    QFETCH(bool, isDate);
    QCOMPARE(biff8::isDateFormat(format), isDate);
}

// The file first holds three bytes that are no workbook, so finding a workbook at the path
// afterwards shows that save replaced it.
void TestXlsRoundTrip::saveReplacesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("uitvoer.xls");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("oud");
    }
    XlsWriter writer;
    writer.addSheet("Blad").setText(0, 0, "nieuw");
    QVERIFY(writer.save(path).ok());
    const auto book = XlsReader::read(path);
    QVERIFY(book.ok());
    QCOMPARE(book->sheets.first().value(0, 0), XlsValue::text("nieuw"));
    // A workbook that cannot be written leaves the old file alone.
    XlsWriter broken;
    broken.addSheet("Blad").setText(0, 300, "buiten");
    QVERIFY(!broken.save(path).ok());
    QVERIFY(XlsReader::isWorkbook(path));
    // Saving into a folder that does not exist fails.
    QVERIFY(!writer.save(dir.filePath("geen/map/uitvoer.xls")).ok());
}

QTEST_GUILESS_MAIN(TestXlsRoundTrip)
#include "test_xlsroundtrip.moc"
