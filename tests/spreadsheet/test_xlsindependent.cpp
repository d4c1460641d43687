/*
 * Checks our spreadsheet files against two independent programs, in both directions. initTestCase
 * writes one sample workbook with XlsWriter into a temporary folder. The xlsx package and
 * LibreOffice then read that sample through ExternalTools, and XlsReader reads fixtures and fresh
 * files that those programs write. expectedCells is the one table of what each written cell must
 * become, and both reading checks use it. A test whose program is not installed skips the program,
 * or drops its fresh file, while the stored fixtures are read either way.
 */
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"
#include "tests/spreadsheet/ExternalTools.h"
#include "tests/support/ScratchDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Our files as other spreadsheet programs read them, and their files as we read them.
class TestXlsIndependent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void xlsxReadsOurWorkbook();
    void libreOfficeReadsOurWorkbook();
    void weReadLibreOfficeWorkbooks();
    void weReadXlsxWorkbooks_data();
    void weReadXlsxWorkbooks();

private:
    // Holds the sample and every converted file until the test case ends. The sample is written
    // once and shared by all the tests.
    QTemporaryDir m_dir;
    QString m_ours;
};

namespace {

const QString membersSheet = QStringLiteral("Leden");
const QString secondSheet = QStringLiteral("Bond – ñ");

// One cell of the workbook we write, and how the other programs must show it.
struct Expected
{
    int row;
    int column;
    QString xlsxType; // "s" text, "n" number (dates too)
    QVariant value;   // text or number as stored
    QString format;   // number format, empty for general
    QString fill;     // RGB of the fill, empty for none
    QString shown;    // the text LibreOffice shows
};

// Rows and columns count from 0 and match the calls in writeSample. Money is written in cents and
// stored as the amount, so 123450 cents becomes 1234.5 with the format 0.00. Dates are stored as
// day numbers, so 29-02-2024 is day 45351. Row 0 lists only the first two headings.
QList<Expected> expectedCells()
{
    return {
        {0, 0, "s", "Naam", {}, {}, "Naam"},
        {0, 1, "s", "Bedrag", {}, {}, "Bedrag"},
        {1, 0, "s", "Jansen; \"Piet\"", {}, {}, "Jansen; \"Piet\""},
        {1, 1, "n", 1234.5, "0.00", {}, "1234.50"},
        {1, 2, "n", 45351.0, "dd-mm-yyyy", {}, "29-02-2024"},
        {1, 3, "n", 0.0, {}, {}, "0"},
        {1, 4, "s", "gelijk", {}, "008000", "gelijk"},
        {2, 0, "s", "Zoë Ørsted – 東京", {}, {}, "Zoë Ørsted – 東京"},
        {2, 1, "n", -0.07, "0.00", {}, "-0.07"},
        {2, 2, "n", 61.0, "dd-mm-yyyy", {}, "01-03-1900"},
        {2, 3, "n", -17.0, {}, {}, "-17"},
        {2, 4, "s", "afwijkend", {}, "FFFF00", "afwijkend"},
        {3, 0, "s", "regel 1\nregel 2", {}, {}, "regel 1\nregel 2"},
        {3, 1, "n", 0.0, "0.00", {}, "0.00"},
        {3, 2, "n", 40179.0, "dd-mm-yyyy", {}, "01-01-2010"},
        {3, 3, "n", 1234.5, {}, {}, "1234.5"},
        {3, 4, "s", "ontbreekt", {}, "FF0000", "ontbreekt"},
        // Day 15 is 15-01-1900 by the file format's count, which keeps the 29-02-1900 that never
        // was. LibreOffice counts on from 30-12-1899 for every day and so shows the dates before
        // 1-3-1900 one day early, in Excel's own files too.
        {4, 2, "n", 15.0, "dd-mm-yyyy", {}, "14-01-1900"},
    };
}

// Fills Leden with bold headings and with text holding quotes, a semicolon, a line break and
// non-Latin characters, along with money, dates, numbers and three fills. It also writes a second
// sheet with one number. A failed QVERIFY here returns only from this helper, so initTestCase
// carries on after it.
void writeSample(const QString& path)
{
    XlsWriter writer;
    XlsWriter::Sheet& sheet = writer.addSheet(membersSheet);
    const XlsStyle bold{.bold = true};
    const QStringList headers = {"Naam", "Bedrag", "Datum", "Aantal", "Status"};
    for (int c = 0; c < headers.size(); ++c)
        sheet.setText(0, c, headers[c], bold);
    sheet.setColumnWidth(0, 30);
    sheet.setText(1, 0, "Jansen; \"Piet\"");
    sheet.setMoney(1, 1, Money::fromCents(123450));
    sheet.setDate(1, 2, QDate(2024, 2, 29));
    sheet.setNumber(1, 3, 0);
    sheet.setText(1, 4, "gelijk", {.fill = xls::palette::green});
    sheet.setText(2, 0, "Zoë Ørsted – 東京");
    sheet.setMoney(2, 1, Money::fromCents(-7));
    sheet.setDate(2, 2, QDate(1900, 3, 1));
    sheet.setNumber(2, 3, -17);
    sheet.setText(2, 4, "afwijkend", {.fill = xls::palette::yellow});
    sheet.setText(3, 0, "regel 1\nregel 2");
    sheet.setMoney(3, 1, Money());
    sheet.setDate(3, 2, QDate(2010, 1, 1));
    sheet.setNumber(3, 3, 1234.5);
    sheet.setText(3, 4, "ontbreekt", {.fill = xls::palette::red});
    // A date before 1-3-1900, alone in its row, for the day-count case in expectedCells.
    sheet.setDate(4, 2, QDate(1900, 1, 15));
    // The dash and ñ in this name check that sheet names come through as Unicode. The sheet's only
    // cell is at row 1, column 1.
    XlsWriter::Sheet& second = writer.addSheet(secondSheet);
    second.setNumber(1, 1, 3);
    QVERIFY(writer.save(path).ok());
}

} // namespace

void TestXlsIndependent::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ours = m_dir.filePath("leden.xls");
    writeSample(m_ours);
}

void TestXlsIndependent::xlsxReadsOurWorkbook()
{
    if (const QString missing = externaltools::xlsxMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QString error;
    const QByteArray json = externaltools::runXlsxTool({"dump", m_ours}, &error);
    QVERIFY2(!json.isEmpty(), qPrintable(error));
    // The tool's JSON holds a sheets array of names and cells. Each cell carries its row r, column
    // c, type t, value v, format z, fill and shown text w.
    const QJsonArray sheets = QJsonDocument::fromJson(json).object().value("sheets").toArray();
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(0).toObject().value("name").toString(), membersSheet);
    QCOMPARE(sheets.at(1).toObject().value("name").toString(), secondSheet);

    // Keyed by (row, column), so each expected cell is found whatever order the tool lists the
    // cells in.
    QHash<QPair<int, int>, QJsonObject> cells;
    for (const QJsonValue c : sheets.at(0).toObject().value("cells").toArray()) {
        const QJsonObject o = c.toObject();
        cells.insert({o.value("r").toInt(), o.value("c").toInt()}, o);
    }
    for (const Expected& e : expectedCells()) {
        const QString where = QStringLiteral("cel %1,%2").arg(e.row).arg(e.column);
        QVERIFY2(cells.contains({e.row, e.column}), qPrintable(where));
        const QJsonObject cell = cells.value({e.row, e.column});
        QCOMPARE(cell.value("t").toString(), e.xlsxType);
        if (e.xlsxType == u"s")
            QCOMPARE(cell.value("v").toString(), e.value.toString());
        else
            QCOMPARE(cell.value("v").toDouble(), e.value.toDouble());
        const QString format = cell.value("z").toString();
        // The package reports a cell with no format as General, and expectedCells writes that as
        // empty.
        QCOMPARE(format == u"General" ? QString() : format, e.format);
        QCOMPARE(cell.value("fill").toString(), e.fill);
    }
    // A date shows as the date it was, before and after 1-3-1900.
    QCOMPARE(cells.value({1, 2}).value("w").toString(), QStringLiteral("29-02-2024"));
    QCOMPARE(cells.value({2, 2}).value("w").toString(), QStringLiteral("01-03-1900"));
    // Day 15 shows here as 15-01-1900, one day later than the 14-01-1900 that expectedCells gives
    // for LibreOffice.
    QCOMPARE(cells.value({4, 2}).value("w").toString(), QStringLiteral("15-01-1900"));
}

void TestXlsIndependent::libreOfficeReadsOurWorkbook()
{
    if (const QString missing = externaltools::libreOfficeMissing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    // Both conversions share one profile folder inside the temporary folder, so it is removed with
    // the rest.
    const QString profile = m_dir.filePath("profiel");
    QString error;
    // Every sheet to its own file, UTF-8, the cells as shown (so with their number formats).
    QVERIFY2(externaltools::libreOfficeConvert(
                 {m_ours},
                 "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true,false,false,-1",
                 m_dir.filePath("csv"), profile, &error),
             qPrintable(error));
    // The flat OpenDocument copy supplies the fills and column widths, which the CSV cannot carry.
    QVERIFY2(externaltools::libreOfficeConvert({m_ours}, "fods", m_dir.filePath("fods"), profile,
                                               &error),
             qPrintable(error));

    // Each sheet's CSV is named after the workbook and the sheet, which gives leden-Leden here.
    const QList<QStringList> rows = externaltools::readCsv(m_dir.filePath("csv/leden-Leden.csv"));
    QVERIFY2(rows.size() >= 4, "LibreOffice gaf geen blad Leden");
    // value() gives an empty string past the end of a row or the list, so a missing cell fails the
    // comparison instead of indexing out of range.
    for (const Expected& e : expectedCells())
        QCOMPARE(rows.value(e.row).value(e.column), e.shown);
    const QList<QStringList> second =
        externaltools::readCsv(m_dir.filePath("csv/leden-" + secondSheet + ".csv"));
    QCOMPARE(second.value(1).value(1), QStringLiteral("3"));

    const externaltools::FodsSheet fods =
        externaltools::readFods(m_dir.filePath("fods/leden.fods"), membersSheet);
    for (const Expected& e : expectedCells())
        QCOMPARE(fods.fills.value({e.row, e.column}), e.fill);
    // Column A was made 30 characters wide, the others keep the default of 8.
    QVERIFY(fods.columnWidths.size() >= 2);
    // The widths are 30 and 8 characters, a ratio of 3.75, so the test asks only for more than
    // three times. That leaves room for rounding in centimetres.
    QVERIFY2(
        fods.columnWidths[0] > 3 * fods.columnWidths[1],
        qPrintable(
            QStringLiteral("%1 cm, %2 cm").arg(fods.columnWidths[0]).arg(fods.columnWidths[1])));
}

void TestXlsIndependent::weReadLibreOfficeWorkbooks()
{
    // The stored fixture is always read. A second file, converted now from the fixture's .fods
    // source, is added only when LibreOffice is installed, and both files must give the same
    // cells.
    QStringList files = {testsupport::dataDir() + "/spreadsheet/libreoffice.xls"};
    if (externaltools::libreOfficeMissing().isEmpty()) {
        // And one written now, by the LibreOffice the test command installed.
        QString error;
        QVERIFY2(externaltools::libreOfficeConvert(
                     {testsupport::dataDir() + "/spreadsheet/libreoffice-source.fods"},
                     "xls:MS Excel 97", m_dir.filePath("lo"), m_dir.filePath("profiel"), &error),
                 qPrintable(error));
        files.append(m_dir.filePath("lo/libreoffice-source.xls"));
    }
    for (const QString& file : files) {
        const auto book = XlsReader::read(file);
        QVERIFY2(book.ok(), qPrintable(file + ": " + (book ? QString() : book.error().detail)));
        QCOMPARE(book->sheetNames(), QStringList({"Formules", "Leeg"}));
        const XlsSheet& s = book->sheets.first();
        // Rows and columns count from 0, so lastRow 4 and lastColumn 3 make the range A1:D5 that
        // xls dump reports for this fixture. Cell (4, 3) is its D5, which the dump shows as
        // #DIV/0!.
        QCOMPARE(s.lastRow(), 4);
        QCOMPARE(s.lastColumn(), 3);
        QCOMPARE(s.value(1, 0), XlsValue::text("Zoë Ørsted – 東京"));
        QCOMPARE(s.value(1, 1), XlsValue::number(12.5));
        QCOMPARE(s.style(1, 1).numberFormat, QStringLiteral("0.00"));
        QCOMPARE(s.value(1, 2), XlsValue::date(QDate(2024, 2, 29)));
        QCOMPARE(s.value(1, 3), XlsValue::number(25)); // a formula's result
        // Long enough to go on over CONTINUE records in the string table.
        QCOMPARE(s.value(2, 0), XlsValue::text(QStringLiteral("Ωμέγα ").repeated(1500)));
        // Read as money, -0.07 becomes -7 cents.
        QCOMPARE(s.value(2, 1).toMoney(), std::optional<Money>(Money::fromCents(-7)));
        QCOMPARE(s.value(2, 2), XlsValue::date(QDate(1900, 3, 1)));
        QCOMPARE(s.value(2, 3), XlsValue::number(-0.07 * 100));
        QCOMPARE(s.value(3, 0), XlsValue::text("a;b \"c\""));
        QCOMPARE(s.value(3, 1), XlsValue::number(0));
        QCOMPARE(s.value(3, 3), XlsValue::boolean(true));
        QCOMPARE(s.value(4, 0), XlsValue::text("geel"));
        QCOMPARE(s.style(4, 0).fill, xls::palette::yellow);
        QCOMPARE(s.value(4, 1), XlsValue::number(123456789012.0));
        QCOMPARE(s.value(4, 3), XlsValue::error(0x07));
        QVERIFY(book->sheets.at(1).isEmpty());
    }
}

void TestXlsIndependent::weReadXlsxWorkbooks_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("option");
    // Two fixtures from the xlsx package: one keeps its texts inside the cells, the other in a
    // shared string table. The tool's write command makes the shared-table form when it is given
    // sst.
    QTest::newRow("inline texts") << "sheetjs.xls"
                                  << "";
    QTest::newRow("shared strings") << "sheetjs-sst.xls"
                                    << "sst";
}

void TestXlsIndependent::weReadXlsxWorkbooks()
{
    QFETCH(QString, fixture);
    QFETCH(QString, option);
    QStringList files = {testsupport::dataDir() + "/spreadsheet/" + fixture};
    if (externaltools::xlsxMissing().isEmpty()) {
        const QString fresh = m_dir.filePath("nieuw-" + fixture);
        QString error;
        QStringList args = {"write", fresh};
        if (!option.isEmpty())
            args.append(option);
        // Only the error shows that a write failed; the tool's output is not used here.
        externaltools::runXlsxTool(args, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        files.append(fresh);
    }
    for (const QString& file : files) {
        const auto book = XlsReader::read(file);
        QVERIFY2(book.ok(), qPrintable(file + ": " + (book ? QString() : book.error().detail)));
        QCOMPARE(book->sheetNames(), QStringList({"Gegevens", "Tweede blad"}));
        const XlsSheet& s = book->sheets.first();
        QCOMPARE(s.value(0, 0), XlsValue::text("Naam"));
        QCOMPARE(s.value(0, 3), XlsValue::error(0x07));
        QCOMPARE(s.value(1, 0), XlsValue::text("Zoë Ørsted – 東京"));
        QCOMPARE(s.value(1, 1), XlsValue::number(1234.5));
        QCOMPARE(s.value(1, 2), XlsValue::boolean(true));
        QCOMPARE(s.value(1, 3), XlsValue::date(QDate(2024, 2, 29)));
        QCOMPARE(s.value(2, 0), XlsValue::text("a;b \"c\""));
        QCOMPARE(s.value(2, 1), XlsValue::number(-0.07));
        QCOMPARE(s.value(2, 2), XlsValue::boolean(false));
        QCOMPARE(s.value(3, 0), XlsValue::text("lang " + QString(200, u'x')));
        QCOMPARE(s.value(3, 1), XlsValue::number(123456789012.0));
        QVERIFY(s.value(3, 2).isEmpty());
        const XlsSheet& second = book->sheets.at(1);
        QCOMPARE(second.lastRow(), 2);
        QCOMPARE(second.value(2, 0), XlsValue::number(3));
    }
}

QTEST_GUILESS_MAIN(TestXlsIndependent)
#include "test_xlsindependent.moc"
