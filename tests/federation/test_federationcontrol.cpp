/*
 * Checks, end to end, the comparison of a federation member sheet against the register. Each data
 * row of comparison() has an outside spreadsheet program write the same three-row sheet.
 * compareWorkbook turns that sheet into OK, Different and Unknown rows, and saveComparison writes
 * the result as a workbook. XlsReader and, when present, both outside tools must then agree on the
 * text and fill of the same cells. init builds a fresh scratch database with two federation
 * members and one history record before every test, cleanup drops it, and unusableWorkbooks and
 * commandLine cover failing input and the command-line entry.
 */
#include "FederationTestSupport.h"

#include "core/Clock.h"
#include "federation/FederationControl.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"
#include "tests/spreadsheet/ExternalTools.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace federationtest;

// The federation's member list beside the register: a sheet written by another program, the
// three outcomes, and the comparison as other programs read it back with its colours.
class TestFederationControl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void comparison_data();
    void comparison();
    void unusableWorkbooks();
    void commandLine();

private:
    // Holds the scratch database and its settings; reset in cleanup so every test starts from a
    // new database.
    std::unique_ptr<MemberFixture> f;
    // Receives the written sheets, logs and saved comparisons; init replaces it before each test.
    std::unique_ptr<QTemporaryDir> folder;
    // Record ids set in init; the matched rows' recordId is checked against them.
    qint32 jansen = 0;
    qint32 pietersen = 0;
    Result<federation::Comparison> compareWorkbook(const QString& workbook);
    QString federationList(const QString& program, QString* failure);
};

namespace {

// Seventeen headings in the order of each row's values; unusableWorkbooks shows that a heading the
// reader does not know stops the reading.
const QStringList headings = {"BONDSNUMMER",
                              "LIDNUMMER BIJ VERENIGING",
                              "ACHTERNAAM (LID)",
                              "VOORLETTERS (LID)",
                              "TUSSENVOEGSELS (LID)",
                              "ROEPNAAM (LID)",
                              "WOONADRES: STRAAT (LID)",
                              "WOONADRES: HUISNR. (LID)",
                              "WOONADRES: POSTCODE (LID)",
                              "WOONADRES: PLAATS (LID)",
                              "WOONADRES: LANDCODE (LID)",
                              "GESLACHT (LID)",
                              "GEBOORTEDATUM (LID)",
                              "SPEELSTERKTE ENKEL (LID)",
                              "SPEELSTERKTE DUBBEL (LID)",
                              "PASTYPE",
                              "JUNIOR / SENIOR (LID)"};

// The three rows: Jansen as the register has him (with spaces around his name); Pietersen
// under a federation number the register does not know and in another street (found by his
// member number); a stranger.
const QList<QVariantList> rows = {
    {12345679, 1, " Jansen ", "J.", "van", "Jan", "Kerkstraat", 12, "3701AB", "ZEIST", "NL", "Man",
     QDate(1970, 3, 5), 5, 6, "Digitaal", "Senior"},
    {23456787, 2, "Pietersen", "J.", "van", "Jan", "Laan", 12, "3701AB", "ZEIST", "NL", "Man",
     QDate(1970, 3, 5), 5, 6, "Digitaal", "Senior"},
    {23456795, 999, "Vreemd", "X.", "", "", "Weg", 1, "1234AB", "ERGENS", "NL", "Vrouw",
     QDate(1980, 1, 1), 9, 9, "", "Senior"},
};

} // namespace

void TestFederationControl::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    folder = std::make_unique<QTemporaryDir>();
    // Jansen's federation number is the 12345679 that both the first sheet row and the history
    // record below carry.
    jansen = addMember(f->db, federationMember("Jansen", "1"), 0);
    // Pietersen is registered under 10000003, while the sheet has 23456787 for member number 2, so
    // only his member number can find him.
    pietersen = addMember(f->db, federationMember("Pietersen", "2", 10000003), 0);
    QVERIFY(jansen && pietersen);
    // A history member with Jansen's number is never the one compared with.
    MemberRecord old = federationMember("Jansen", "", 12345679);
    // A blank ten-character member number and HISTORIE -1 set this record apart; the first sheet
    // row must still resolve to jansen and not to it.
    old.setValue("LIDNR", QString(10, u' '));
    old.setValue("HISTORIE", -1);
    QVERIFY(addMember(f->db, old, 0));
}

void TestFederationControl::cleanup()
{
    // Destroying the fixture closes the database before the next init.
    f.reset();
}

QString TestFederationControl::federationList(const QString& program, QString* failure)
{
    // Has the named outside program write headings and rows into the temporary folder, with a base
    // name per program so the data rows never share a file. An empty result means failure, with
    // the reason in *failure.
    return externaltools::writeWorkbook(program, folder->path(), QStringLiteral("bond-") + program,
                                        headings, rows, failure);
}

// Builds the sheet reader's options from the database and settings first; an error there is
// returned unchanged and no comparison runs.
Result<federation::Comparison> TestFederationControl::compareWorkbook(const QString& workbook)
{
    auto options = members::MemberSheetReader::options(f->db, *f->settings);
    if (!options)
        return options.error();
    return federation::compareWorkbook(f->db, workbook, *options);
}

void TestFederationControl::comparison_data()
{
    // One row per outside writer: the same sheet written by either program must compare alike.
    QTest::addColumn<QString>("program");
    QTest::newRow("npm xlsx") << "xlsx";
    QTest::newRow("LibreOffice") << "libreoffice";
}

void TestFederationControl::comparison()
{
    QFETCH(QString, program);
    QString failure;
    const QString workbook = federationList(program, &failure);
    // Only a missing tool skips the row; any other write failure fails it through the QVERIFY2
    // below.
    if (workbook.isEmpty() && externaltools::toolMissing(failure))
        QSKIP(qPrintable(failure));
    QVERIFY2(!workbook.isEmpty(), qPrintable(failure));

    const auto v = compareWorkbook(workbook);
    // The message carries the error's id and detail only when the comparison failed.
    QVERIFY2(v.ok(), qPrintable(v ? QString() : v.error().messageId + v.error().detail));
    // Three data rows are counted, read and compared; the heading row is not among them.
    QCOMPARE(v->rowsInSheet, 3);
    QCOMPARE(v->rowsRead, 3);
    QCOMPARE(v->rows.size(), 3);
    // The run leaves a log file with suffix log beside its output.
    QVERIFY(QFile::exists(v->logFile));
    QCOMPARE(QFileInfo(v->logFile).suffix(), QStringLiteral("log"));

    // " Jansen " matches the register after trimming, so his row is OK, names his record, and its
    // first federation cell holds the status text.
    const federation::ComparisonRow& same = v->rows[0];
    QCOMPARE(same.status, federation::ControlStatus::OK);
    QCOMPARE(same.federation[0], QStringLiteral("OK"));
    QCOMPARE(same.recordId, jansen);

    const federation::ComparisonRow& different = v->rows[1];
    QCOMPARE(different.status, federation::ControlStatus::Different);
    QCOMPARE(different.recordId, pietersen);
    // Collects the indices of the columns flagged as differing; for Pietersen only the federation
    // number and the street differ.
    QList<int> differing;
    for (int c = 0; c < different.differs.size(); ++c)
        if (different.differs[c])
            differing << c;
    QCOMPARE(differing, (QList<int>{1, 7})); // BONDSNR and STRAAT
    // own holds the register's values in the same column layout, so index 7 keeps Kerkstraat where
    // the sheet says Laan.
    QCOMPARE(different.own[7], QStringLiteral("Kerkstraat"));

    const federation::ComparisonRow& unknown = v->rows[2];
    // The stranger matches no record, which shows as recordId 0.
    QCOMPARE(unknown.status, federation::ControlStatus::Unknown);
    QCOMPARE(unknown.recordId, 0);

    // The comparison as a workbook, read back by both other programs and by ours.
    const QString saved = folder->filePath("vergelijking-" + program + ".xls");
    QVERIFY(federation::saveComparison(*v, saved).ok());
    // One expected cell: row and column counted from 0, the shown text, and the fill as an RGB hex
    // string.
    struct Cell
    {
        int r;
        int c;
        QString text;
        QString fill; // RGB, empty for none
    };
    // Row 0 holds headings; column 0 of each data row carries the status, green for OK, yellow for
    // Verschil and red for Onbekend. Differing cells are yellow and show the sheet's value
    // (23456787, Laan), while equal cells such as the names and the stranger's street stay
    // unfilled.
    const QList<Cell> expected = {{0, 0, "STATUS", ""},         {0, 7, "STRAAT", ""},
                                  {1, 0, "OK", "008000"},       {1, 3, "Jansen", ""},
                                  {2, 0, "Verschil", "FFFF00"}, {2, 1, "23456787", "FFFF00"},
                                  {2, 7, "Laan", "FFFF00"},     {2, 3, "Pietersen", ""},
                                  {3, 0, "Onbekend", "FF0000"}, {3, 7, "Weg", ""}};

    const auto book = XlsReader::read(saved);
    QVERIFY(book.ok());
    const XlsSheet& sheet = book->sheets.first();
    // Row 3 is the last data row and column 21 the last column, so the saved sheet is 22 columns
    // wide, wider than the 17 headings.
    QCOMPARE(sheet.lastRow(), 3);
    QCOMPARE(sheet.lastColumn(), 21);
    // Maps the expected RGB text to the palette index XlsReader reports as fill; no fill maps to
    // 0.
    const QHash<QString, int> palette = {{"", 0},
                                         {"008000", xls::palette::green},
                                         {"FFFF00", xls::palette::yellow},
                                         {"FF0000", xls::palette::red}};
    for (const Cell& c : expected) {
        QCOMPARE(sheet.value(c.r, c.c).toString(), c.text);
        QCOMPARE(sheet.style(c.r, c.c).fill, palette.value(c.fill));
    }

    // xlsxMissing returns an empty string when the tool is present; otherwise this part is left
    // out.
    if (externaltools::xlsxMissing().isEmpty()) {
        QString error;
        const QByteArray json = externaltools::runXlsxTool({"dump", saved}, &error);
        QVERIFY2(!json.isEmpty(), qPrintable(error));
        // Indexes the dumped cells by (row, column); a cell absent from the dump yields an empty
        // object, and so empty text and fill.
        QHash<QPair<int, int>, QJsonObject> cells;
        const QJsonArray sheets = QJsonDocument::fromJson(json).object().value("sheets").toArray();
        for (const QJsonValue cell : sheets.at(0).toObject().value("cells").toArray())
            cells.insert({cell["r"].toInt(), cell["c"].toInt()}, cell.toObject());
        for (const Cell& c : expected) {
            QCOMPARE(cells.value({c.r, c.c}).value("v").toString(), c.text);
            QCOMPARE(cells.value({c.r, c.c}).value("fill").toString(), c.fill);
        }
    }
    // The same check through a conversion to a flat ODF spreadsheet, using a profile folder inside
    // the temporary folder.
    if (externaltools::libreOfficeMissing().isEmpty()) {
        QString error;
        QVERIFY2(externaltools::libreOfficeConvert({saved}, "fods", folder->filePath("fods"),
                                                   folder->filePath("profiel"), &error),
                 qPrintable(error));
        // The converted file keeps the saved base name with suffix fods in the fods subfolder; the
        // sheet is looked up by its name.
        const externaltools::FodsSheet fods =
            externaltools::readFods(folder->filePath("fods/vergelijking-" + program + ".fods"),
                                    QStringLiteral("Controle KNLTB leden"));
        for (const Cell& c : expected) {
            QCOMPARE(fods.texts.value({c.r, c.c}), c.text);
            QCOMPARE(fods.fills.value({c.r, c.c}), c.fill);
        }
    }
}

void TestFederationControl::unusableWorkbooks()
{
    // Not a workbook at all.
    const QString text = folder->filePath("geen.xls");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Dit is geen werkmap");
    file.close();
    // Plain text is refused outright with the not-a-workbook message id, rather than producing a
    // stopped result.
    const auto none = compareWorkbook(text);
    QVERIFY(!none.ok());
    QCOMPARE(none.error().messageId, federation::notAWorkbookText());

    // A heading nobody knows stops the reading; the log says why.
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet("Leden");
    sheet.setText(0, 0, "ACHTERNAAM (LID)");
    sheet.setText(0, 1, "SCHOENMAAT");
    sheet.setText(1, 0, "Jansen");
    sheet.setNumber(1, 1, 44);
    const QString unknown = folder->filePath("onbekend.xls");
    QVERIFY(book.save(unknown).ok());
    const auto stopped = compareWorkbook(unknown);
    // An unknown heading does not fail the call: the result is ok, with stopped set.
    QVERIFY(stopped.ok());
    QVERIFY(stopped->stopped);
    // The log takes the workbook's base name with suffix log, in the same folder.
    QFile log(folder->filePath("onbekend.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Rij 1 Fout: Kolom SCHOENMAAT wordt niet herkend!"));

    // An empty sheet.
    XlsWriter empty;
    empty.addSheet("Leden");
    const QString emptyPath = folder->filePath("leeg.xls");
    QVERIFY(empty.save(emptyPath).ok());
    // A sheet without any cells also ends ok but stopped.
    const auto nothing = compareWorkbook(emptyPath);
    QVERIFY(nothing.ok());
    QVERIFY(nothing->stopped);
}

void TestFederationControl::commandLine()
{
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet("Leden");
    // Only five headings; columns the sheet lacks are not compared, so Jansen still comes out OK.
    sheet.setText(0, 0, "BONDSNUMMER");
    sheet.setText(0, 1, "ACHTERNAAM (LID)");
    sheet.setText(0, 2, "WOONADRES: STRAAT (LID)");
    sheet.setText(0, 3, "WOONADRES: HUISNR. (LID)");
    sheet.setText(0, 4, "WOONADRES: POSTCODE (LID)");
    sheet.setNumber(1, 0, 12345679);
    sheet.setText(1, 1, "Jansen");
    sheet.setText(1, 2, "Kerkstraat");
    sheet.setNumber(1, 3, 12);
    sheet.setText(1, 4, "3701 AB");
    const QString workbook = folder->filePath("lijst.xls");
    QVERIFY(book.save(workbook).ok());
    const QString saved = folder->filePath("uit.xls");

    f->db.close(); // one process at a time on an embedded database
    // The CLI opens the scratch database itself; --xls names where the comparison is saved.
    const CliOutcome cli = federationCli(f->scratch, {"control", workbook, "--xls", saved});
    QVERIFY(f->db.open(f->scratch.where(), f->scratch.credentials()).ok());
    QCOMPARE(cli.code, 0);
    // The list has no initials, telephone or e-mail: those are not compared.
    QVERIFY2(cli.out.contains("Aantal op te halen records: 1\nAantal opgehaalde records: 1\n"
                              "OK: 1, Verschil: 0, Onbekend: 0"),
             qPrintable(cli.out + cli.err));
    // The output names the saved file, and that file must be an xls workbook.
    QVERIFY(cli.out.contains(saved));
    QVERIFY(XlsReader::isWorkbook(saved));
}

QTEST_GUILESS_MAIN(TestFederationControl)
#include "test_federationcontrol.moc"
