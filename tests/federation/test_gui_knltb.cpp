/*
 * Drives the federation export, import and control windows offscreen against a member database
 * opened fresh for each test, clicking their buttons and reading their widgets by object name.
 * init opens the fixture, a scripted message service and a temporary folder, and fixes the clock;
 * cleanup restores the clock and drops the service and fixture. The folder and file choosers used
 * here are answered from the path queued with setNextPath, and the last message shown is read back
 * with lastText. A test therefore queues its answer before the click that asks for it.
 */
#include "FederationTestSupport.h"

#include "core/Clock.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/Windows1252.h"
#include "federation/FederationSettings.h"
#include "federation/ui/TdlgKNLTBControle.h"
#include "federation/ui/TfrmKNLTBExport.h"
#include "federation/ui/TfrmKNLTBImport.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

using namespace federationtest;

// The three federation windows offscreen: what they allow, what they run and what they show.
class TestGuiKNLTB : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportWindow();
    void importWindow();
    void controlWindow();

private:
    // Holds the member database the windows read and write; recreated by init and released in
    // cleanup.
    std::unique_ptr<MemberFixture> f;
    // Supplies the paths the choosers return and records the texts the windows show.
    std::unique_ptr<ScriptedMessageService> answers;
    // Not reset in cleanup; the next init replaces it, and destroying the old QTemporaryDir
    // removes its directory.
    std::unique_ptr<QTemporaryDir> folder;
};

void TestGuiKNLTB::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    answers = std::make_unique<ScriptedMessageService>();
    folder = std::make_unique<QTemporaryDir>();
    // Fixing the time makes the export file name in exportWindow predictable, so it can be
    // compared exactly.
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(9, 30, 5)));
}

void TestGuiKNLTB::cleanup()
{
    // Restored first so that tests run later see the real time again.
    Clock::reset();
    answers.reset();
    f.reset();
    procedures::clearCache();
}

void TestGuiKNLTB::exportWindow()
{
    // The member starts with change status 12, which the export in this test turns into 10.
    const qint32 id = addMember(f->db, federationMember("Jansen", "1234567"), 12);
    // The start folder does not exist, so the window opens with its export button disabled.
    TfrmKNLTBExport window(f->db, *f->settings, QStringLiteral("01234"),
                           folder->filePath("bestaat-niet"));
    window.show();
    auto* edit = window.findChild<QLineEdit*>("edtExportMap");
    auto* exportButton = window.findChild<QPushButton*>("btnExporteren");
    auto* warning = window.findChild<QLabel*>("lblWaarschuwing");
    QVERIFY(edit && exportButton && warning);
    // A member number of seven characters cannot go to the federation.
    QVERIFY(warning->isVisible());
    QVERIFY(!exportButton->isEnabled());
    // Clearing the box and typing an existing folder enables the button, showing the disabled
    // state came from the missing folder.
    edit->clear();
    QTest::keyClicks(edit, folder->path());
    QVERIFY(exportButton->isEnabled());

    QTest::mouseClick(exportButton, Qt::LeftButton);
    QVERIFY2(answers->lastText().startsWith(QStringLiteral("1 records geexporteerd: ")),
             qPrintable(answers->lastText()));
    // The file name joins the association number with the fixed clock's date and time.
    QVERIFY(QFile::exists(folder->filePath("Exp01234_20240301_093005.txt")));
    // A successful export moves the member's status from 12 to 10.
    QCOMPARE(changeStatus(f->db, id), 10);

    // The folder chooser answers through the message service; closing keeps the folder.
    answers->setNextPath(folder->filePath("andere"));
    // The queued folder is created before the click, so it exists when the window takes it.
    QDir().mkpath(folder->filePath("andere"));
    QTest::mouseClick(window.findChild<QToolButton*>("btnBrowse"), Qt::LeftButton);
    QCOMPARE(edit->text(), folder->filePath("andere"));
    QTest::mouseClick(window.findChild<QPushButton*>("btnSluiten"), Qt::LeftButton);
    // exportFolder returns the folder stored on closing instead of the fallback passed to it.
    QCOMPARE(federation::exportFolder(*f->settings, "/elders"), folder->filePath("andere"));
}

void TestGuiKNLTB::importWindow()
{
    // Status 0 here, unlike the export test's 12.
    const qint32 id = addMember(f->db, federationMember("Jansen", "1"), 0);
    TfrmKNLTBImport window(f->db, QStringLiteral("01234"), folder->path());
    window.show();
    auto* edit = window.findChild<QLineEdit*>("edtImportBestand");
    auto* importButton = window.findChild<QPushButton*>("btnImporteren");
    QVERIFY(edit && importButton);
    // The box is prefilled with Ret plus the association number plus .txt inside the start folder.
    QCOMPARE(edit->text(), folder->filePath("Ret01234.txt"));
    // Disabled because that file does not exist yet.
    QVERIFY(!importButton->isEnabled());

    QFile file(folder->filePath("Ret01234.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Twenty-three tab-separated fields, the layout TKNLTBImport::read expects; the street is
    // field 8 and the sex code is field 18.
    const QStringList fields = {
        "01234", "12345679", "2",        "Jansen", "Jan", "", "J.", "Dorpsstraat",
        "7",     "",         "3702AB",   "ZEIST",  "NL",  "", "",   "",
        "",      "1",        "05031970", "5",      "6",   "", "1"};
    // The line is written in Windows-1252 and ends with CR LF.
    file.write(cp1252::encode(fields.join(u'\t')) + "\r\n");
    file.close();
    // The box is read again as it is typed in.
    edit->setText(edit->text() + u' ');
    // QLineEdit only signals a change when the text differs, so adding and removing a space makes
    // the window look at the path again now that the file exists.
    edit->setText(edit->text().trimmed());
    QVERIFY(importButton->isEnabled());
    QTest::mouseClick(importButton, Qt::LeftButton);
    QCOMPARE(answers->lastText(),
             QStringLiteral("KNLTB import afgerond. \n1 records verwerkt.\n0 records afgekeurd."));
    QVERIFY(window.membersChanged());
    // The street from field 8 of the return line was written to the member.
    QCOMPARE(column(f->db, id, "STRAAT").toString(), QStringLiteral("Dorpsstraat"));
}

void TestGuiKNLTB::controlWindow()
{
    const qint32 id = addMember(f->db, federationMember("Jansen", "1"), 0);
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet("Leden");
    // The first row holds the headings; the columns after it are read by these names.
    const QStringList headings = {"BONDSNUMMER", "ACHTERNAAM (LID)", "WOONADRES: STRAAT (LID)",
                                  "WOONADRES: HUISNR. (LID)", "WOONADRES: POSTCODE (LID)"};
    for (int c = 0; c < headings.size(); ++c)
        sheet.setText(0, c, headings[c]);
    // This row's street differs from the member's record, so it becomes a difference row.
    sheet.setNumber(1, 0, 12345679);
    sheet.setText(1, 1, "Jansen");
    sheet.setText(1, 2, "Dorpsweg");
    sheet.setNumber(1, 3, 12);
    sheet.setText(1, 4, "3701 AB");
    // A federation number the database lacks, so this row is shown as unknown.
    sheet.setNumber(2, 0, 23456787);
    sheet.setText(2, 1, "Vreemd");
    sheet.setText(2, 2, "Weg");
    sheet.setNumber(2, 3, 1);
    sheet.setText(2, 4, "1234 AB");
    const QString workbook = folder->filePath("KNLTB leden.xls");
    QVERIFY(book.save(workbook).ok());

    TdlgKNLTBControle window(f->db, *f->settings, folder->path());
    window.show();
    // While open, the dialog is what instance() returns.
    QCOMPARE(TdlgKNLTBControle::instance(), &window);
    auto* checkButton = window.findChild<QPushButton*>("btnControleren");
    auto* exportButton = window.findChild<QPushButton*>("btnExporteren");
    QVERIFY(checkButton && exportButton);
    // Both buttons stay disabled until a workbook has been read.
    QVERIFY(!checkButton->isEnabled());
    QVERIFY(!exportButton->isEnabled());

    // Choosing the file starts the control at once.
    answers->setNextPath(workbook);
    QTest::mouseClick(window.findChild<QToolButton*>("btnBrowse"), Qt::LeftButton);
    auto* grid = window.findChild<QTableView*>("grdBond");
    // One grid row per data row of the sheet; the heading row is not counted, and both counters
    // show 2.
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(window.findChild<QLineEdit*>("edtOpTeHalen")->text(), QStringLiteral("2"));
    QCOMPARE(window.findChild<QLineEdit*>("edtOpgehaald")->text(), QStringLiteral("2"));
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Verschil"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("Onbekend"));
    // The status cell and the differing cells are coloured; equal cells are not.
    QVERIFY(grid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(grid->model()->index(0, 7).data(Qt::BackgroundRole).isValid());  // street
    QVERIFY(!grid->model()->index(0, 3).data(Qt::BackgroundRole).isValid()); // name
    // The list has no initials: they are not compared.
    QVERIFY(!grid->model()->index(0, 4).data(Qt::BackgroundRole).isValid());
    // The tooltip of the differing street cell carries the other value, Kerkstraat, against the
    // sheet's Dorpsweg.
    QVERIFY(grid->model()->index(0, 7).data(Qt::ToolTipRole).toString().contains(u"Kerkstraat"));

    // Selecting a known member tells the member card; an unknown one does not.
    QSignalSpy chosen(&window, &TdlgKNLTBControle::memberChosen);
    // The unknown row is selected first, so the single emission below comes from the known row
    // alone.
    grid->setCurrentIndex(grid->model()->index(1, 2));
    grid->setCurrentIndex(grid->model()->index(0, 2));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().value<qint32>(), id);

    // Saved as a workbook, with ".xls" added.
    QVERIFY(exportButton->isEnabled());
    // Given without an extension; the window saves it as vergelijking.xls.
    answers->setNextPath(folder->filePath("vergelijking"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QVERIFY(XlsReader::isWorkbook(folder->filePath("vergelijking.xls")));

    // A file that is no workbook is told, and the last comparison stays.
    QFile none(folder->filePath("geen.xls"));
    QVERIFY(none.open(QIODevice::WriteOnly));
    none.write("tekst");
    none.close();
    answers->setNextPath(none.fileName());
    QTest::mouseClick(window.findChild<QToolButton*>("btnBrowse"), Qt::LeftButton);
    QCOMPARE(answers->lastText(),
             QStringLiteral("Het opgegeven bestand is geen geldig Excel bestand!"));
    // The rejected file leaves the earlier two-row comparison in the grid.
    QCOMPARE(grid->model()->rowCount(), 2);
}

QTEST_MAIN(TestGuiKNLTB)
#include "test_gui_knltb.moc"
