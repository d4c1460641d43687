/*
 * Runs the bulk-operations dialog in several of its modes, the dialog for removing cancellations
 * and the changed-records exchange window against a scratch member database, acting through their
 * widgets and checking the files, settings and rows they produce. Each test gets a new fixture and
 * a new scripted message service in init, with one seeded member, and cleanup releases both.
 * Questions are answered by queuing setNextAnswer or setNextPath before the click that raises
 * them. Nested dialogs are handled by onNextModal handlers registered from inside the outer
 * handler, each before the OK click that opens the next. Extra screenshots go to the folder
 * TOLVANE_SHOTS names, when that variable is set.
 */
#include "MemberTestSupport.h"

#include "core/Clock.h"
#include "core/MessageService.h"
#include "members/ChangedRecords.h"
#include "members/MemberWriter.h"
#include "members/ui/TDatumEdit.h"
#include "members/ui/TDelOpzegDlg.h"
#include "members/ui/TSelOptDlg.h"
#include "members/ui/TfrmBeheerGewijzigdeRecords.h"
#include "reports/TdmReport.h"
#include "tests/app/GuiHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// The bulk window driven as a user drives it: the field picker and the export it starts, the
// collective change, the group composition, the ledger export's period, the refusal of a future
// date when removing cancellations; and the options of the changed-records exchange.
class TestGuiSelOptDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportPageWritesTheChosenFields();
    void collectiveChangeAsksAndWrites();
    void removingCancellationsRefusesAFutureDate();
    void groupCompositionPage();
    void ledgerMutationsAskPeriodAndAccounts();
    void exchangeWindowAsksItsOptions();
    void exchangeWindowPrintsContentsAndRefusals();

private:
    // The scratch database, data module and settings each test works on; recreated for every test.
    std::unique_ptr<MemberFixture> f;
    // Scripted answers and the record of shown messages; the dialogs' messages arrive here, since
    // the tests read them back.
    std::unique_ptr<ScriptedMessageService> messages;
    // One temporary folder for the whole test object, so files from earlier tests stay in it.
    QTemporaryDir folder;
    // RECORD_ID of the member seeded in init.
    qint32 member = 0;
};

void TestGuiSelOptDlg::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    messages = std::make_unique<ScriptedMessageService>();
    MemberRecord r = voorbeeldlid(QStringLiteral("Jansen"));
    // LIDNR is stored right-justified in ten characters: '12' becomes eight spaces followed by
    // '12'.
    r.setValue(QStringLiteral("LIDNR"), QStringLiteral("12").rightJustified(10));
    MemberWriter w(f->db);
    QVERIFY(w.insert(r).ok());
    member = r.integer(QStringLiteral("RECORD_ID"));
}

void TestGuiSelOptDlg::cleanup()
{
    // The message service goes first, before the fixture it was created after.
    messages.reset();
    f.reset();
}

void TestGuiSelOptDlg::exportPageWritesTheChosenFields()
{
    TSelOptDlg dlg(*f->dm, *f->settings, TSelOptDlg::Mode::soexporteren);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Exporteren Leden"));
    auto* ok = dlg.findChild<QPushButton*>("btnOK");
    auto* file = dlg.findChild<QLineEdit*>("edtBestand");
    auto* available = dlg.findChild<QListWidget*>("lbBeschikbaar");
    auto* chosen = dlg.findChild<QListWidget*>("lbExportvelden");
    QVERIFY(ok && file && available && chosen);
    // OK needs both a file name and at least one field, and the back button starts disabled.
    QVERIFY(!ok->isEnabled());
    QVERIFY(!dlg.findChild<QPushButton*>("btnTerug")->isEnabled());

    const QString path = folder.filePath("leden.csv");
    QTest::keyClicks(file, path);
    QVERIFY(!ok->isEnabled()); // no field yet
    // Changing the format changes the extension.
    QTest::mouseClick(dlg.findChild<QRadioButton*>("rbXLS"), Qt::LeftButton);
    QCOMPARE(file->text(), folder.filePath("leden.xls"));
    QTest::mouseClick(dlg.findChild<QRadioButton*>("rbCSV"), Qt::LeftButton);
    QCOMPARE(file->text(), path);

    // Selects exactly one available field by its label and moves it across with btnNaar.
    const auto pick = [&](const QString& label) {
        const auto items = available->findItems(label, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        available->clearSelection();
        items.first()->setSelected(true);
        QTest::mouseClick(dlg.findChild<QPushButton*>("btnNaar"), Qt::LeftButton);
    };
    pick(QStringLiteral("Lidnr."));
    pick(QStringLiteral("Naam"));
    QCOMPARE(chosen->count(), 2);
    // After a field is moved, the focus returns to the list of available fields.
    QVERIFY(available->hasFocus());
    QVERIFY(ok->isEnabled());

    // The Yes is queued for the question that OK raises.
    messages->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // One member with the two chosen fields, separated by a semicolon and ended by CRLF; the
    // member number comes out as 12, without its padding.
    QCOMPARE(csv.readAll(), QByteArray("12;Jansen\r\n"));
    QVERIFY2(messages->lastText().contains(QStringLiteral("Aantal geëxporteerde records: 1")),
             qPrintable(messages->texts().join(u'|')));

    // A picture to look at.
    TSelOptDlg shot(*f->dm, *f->settings, TSelOptDlg::Mode::soExportNotas);
    shot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shot));
    shot.grab().save(folder.filePath("export.png"));
    if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
        shot.grab().save(qEnvironmentVariable("TOLVANE_SHOTS") + "/TSelOptDlg-export.png");
}

void TestGuiSelOptDlg::collectiveChangeAsksAndWrites()
{
    TSelOptDlg dlg(*f->dm, *f->settings, TSelOptDlg::Mode::socollectiefwijzigen);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* fields = dlg.findChild<QListWidget*>("VeldenLB");
    auto* ok = dlg.findChild<QPushButton*>("btnOK");
    QVERIFY(fields && ok);
    // OK stays disabled until a field is chosen.
    QVERIFY(!ok->isEnabled());
    // The payment method is a choice between cash and direct debit.
    for (int i = 0; i < fields->count(); ++i)
        if (fields->item(i)->text().startsWith(QStringLiteral("Betaalw")))
            fields->setCurrentRow(i);
    QVERIFY(ok->isEnabled());
    QVERIFY(dlg.findChild<QWidget*>("rgWaarde")->isVisible());
    if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
        dlg.grab().save(qEnvironmentVariable("TOLVANE_SHOTS") + "/TSelOptDlg-wijzigen.png");
    // Yes confirms the change; with no value picked by the test, the member's BETAALWIJZE is
    // expected to read 'K'.
    messages->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QVERIFY2(messages->texts().join(u'|').contains(QStringLiteral("Collectief wijzigen van ")),
             qPrintable(messages->texts().join(u'|')));
    auto v = f->db.selectValue({"select BETAALWIJZE from LEDEN where RECORD_ID = ?", {member}});
    QVERIFY(v.ok());
    QCOMPARE(v->toString(), QStringLiteral("K"));
}

void TestGuiSelOptDlg::removingCancellationsRefusesAFutureDate()
{
    TDelOpzegDlg dlg(*f->dm);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* history = dlg.findChild<QCheckBox*>("chkHistorie");
    // The history option starts checked and visible.
    QVERIFY(history && history->isChecked() && history->isVisible());
    if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
        dlg.grab().save(qEnvironmentVariable("TOLVANE_SHOTS") + "/TDelOpzegDlg.png");
    // A date three days after Clock::today() must be refused with a message while the dialog stays
    // open.
    dlg.findChild<TDatumEdit*>("edtDatum")->setWaarde(Clock::today().addDays(3));
    QTest::mouseClick(dlg.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(messages->lastText(), QStringLiteral("Datum mag niet in de toekomst liggen."));
    QVERIFY(dlg.isVisible());
}

void TestGuiSelOptDlg::groupCompositionPage()
{
    // Two groups inserted directly; the combo lists JEUGD first.
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE) values ('JEUGD')"}).ok());
    QVERIFY(f->db.execute({"insert into GROEPEN (GROEPSCODE) values ('ZAAL')"}).ok());
    TSelOptDlg dlg(*f->dm, *f->settings, TSelOptDlg::Mode::sogroepssamenstelling);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Groepssamenstelling"));
    // Each mode carries its own help context: 553 here, 551 for the ledger export.
    QCOMPARE(dlg.helpContext(), 553);
    auto* groups = dlg.findChild<QComboBox*>("GroepenCB");
    QVERIFY(groups);
    QCOMPARE(groups->count(), 2);
    QCOMPARE(groups->currentText(), QStringLiteral("JEUGD"));
    // "Out of all groups" needs no group; back to the others, the first one is chosen again.
    QTest::mouseClick(dlg.findChild<QRadioButton*>("rbUitAlleGroepen"), Qt::LeftButton);
    QVERIFY(!groups->isEnabled());
    QCOMPARE(groups->currentIndex(), -1);
    QTest::mouseClick(dlg.findChild<QRadioButton*>("rbIndelen"), Qt::LeftButton);
    QVERIFY(groups->isEnabled());
    QCOMPARE(groups->currentText(), QStringLiteral("JEUGD"));
    // Index 1 picks ZAAL, the group named in the question below.
    groups->setCurrentIndex(1);
    if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
        dlg.grab().save(qEnvironmentVariable("TOLVANE_SHOTS") + "/TSelOptDlg-groepen.png");

    // No: nothing changes and the window stays; Yes: the member joins ZAAL.
    messages->setNextAnswer(MessageService::Answer::No);
    QTest::mouseClick(dlg.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(messages->lastText(),
             QStringLiteral("De leden van de huidige selectie indelen bij de groep ZAAL?"));
    QVERIFY(dlg.isVisible());
    // After No there are no membership rows at all.
    QCOMPARE(f->db.selectValue({"select count(*) from GROEPREL"})->toInt(), 0);
    messages->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(dlg.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QVERIFY2(messages->lastText().endsWith(QStringLiteral("Aantal verwerkte records: 1")),
             qPrintable(messages->lastText()));
    auto in = f->db.selectValue({"select GROEPSCODE from GROEPREL where RECORD_ID = ?", {member}});
    QVERIFY(in.ok());
    // GROEPSCODE may come back padded, hence the trim.
    QCOMPARE(in->toString().trimmed(), QStringLiteral("ZAAL"));
}

void TestGuiSelOptDlg::ledgerMutationsAskPeriodAndAccounts()
{
    // Accounts are taken in IREKNR order; at least two are needed for the case on another account.
    auto accounts = f->db.select({"select REKNR from DEBIBOEK order by IREKNR"});
    QVERIFY(accounts.ok() && accounts->size() >= 2);
    const QString first = accounts->first().value(0).toString().trimmed();
    const QString second = accounts->at(1).value(0).toString().trimmed();
    // Three mutations of 10 each: only the one on 1 March this year on the first account lies in
    // the period and account range chosen below.
    const int year = Clock::today().year();
    // In the period on the first account, outside the period, and on another account.
    for (const auto& [account, date] :
         {std::pair{first, QDate(year, 3, 1)}, std::pair{first, QDate(year - 1, 12, 31)},
          std::pair{second, QDate(year, 3, 2)}})
        QVERIFY(f->db
                    .execute({"insert into DEBITMUT (GRBKNR, MUTDATUM, BEDRAG, DEB_KRED) "
                              "values (?, ?, 10, 'D')",
                              {account, date}})
                    .ok());

    // The ledger mode takes the export kind as an extra argument; nullptr is passed for the
    // argument before it.
    TSelOptDlg dlg(*f->dm, *f->settings, TSelOptDlg::Mode::soExportBoekhouding, nullptr,
                   ledgerexport::Kind::Grootboekmutaties);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Exporteren van grootboekmutaties"));
    QCOMPARE(dlg.helpContext(), 551);
    // The ledger export has no member selection.
    QVERIFY(!dlg.findChild<QWidget*>("gbLedenselectie")->isVisible());
    auto* from = dlg.findChild<TDatumEdit*>("edtBegindatum");
    auto* until = dlg.findChild<TDatumEdit*>("edtEinddatum");
    auto* firstAccount = dlg.findChild<QComboBox*>("cbVanRekening");
    auto* lastAccount = dlg.findChild<QComboBox*>("cbTotRekening");
    QVERIFY(from && until && firstAccount && lastAccount);
    // The 'from' combo lists every account that the query returned.
    QCOMPARE(firstAccount->count(), accounts->size());
    if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
        dlg.grab().save(qEnvironmentVariable("TOLVANE_SHOTS") + "/TSelOptDlg-mutaties.png");
    auto* ok = dlg.findChild<QPushButton*>("btnOK");
    // OK stays disabled until a file name is typed.
    QVERIFY(!ok->isEnabled());
    const QString path = folder.filePath("mutaties.csv");
    QTest::keyClicks(dlg.findChild<QLineEdit*>("edtBestand"), path);
    QVERIFY(ok->isEnabled());

    // A period that ends before it starts is refused and the window stays.
    from->setWaarde(QDate(year, 12, 31));
    until->setWaarde(QDate(year, 1, 1));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(messages->lastText(), QStringLiteral("De begindatum ligt na de einddatum."));
    QVERIFY(dlg.isVisible());

    from->setWaarde(QDate(year, 1, 1));
    until->setWaarde(QDate(year, 12, 31));
    // Index 0 in both combos limits the export to the first account.
    firstAccount->setCurrentIndex(0);
    lastAccount->setCurrentIndex(0);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QVERIFY2(messages->lastText().endsWith(QStringLiteral("Aantal geëxporteerde records: 1")),
             qPrintable(messages->texts().join(u'|')));
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // One CRLF means one line: the 1 March mutation; last year's mutation and the one on the
    // second account are left out.
    QCOMPARE(csv.readAll().count("\r\n"), 1);
}

void TestGuiSelOptDlg::exchangeWindowAsksItsOptions()
{
    TfrmBeheerGewijzigdeRecords window(*f->dm, *f->settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Opens the create page with btnAanmaken, sets the folder, 'all records' and compression, then
    // presses OK; the handler is tied to window.
    const auto writeWith = [&](const QString& map, bool compress) {
        guitest::onNextModal(
            [&](QWidget* page) {
                QCOMPARE(page->windowTitle(),
                         QStringLiteral("Aanmaken bestand met gewijzigde records"));
                // The create page starts on 'changed records only'.
                QVERIFY(page->findChild<QRadioButton*>("rbGewijzigdeRecords")->isChecked());
                page->findChild<QLineEdit*>("edtMap")->setText(map);
                page->findChild<QRadioButton*>("rbAlleRecords")->setChecked(true);
                page->findChild<QCheckBox*>("cbCompressie")->setChecked(compress);
                if (qEnvironmentVariableIsSet("TOLVANE_SHOTS"))
                    page->grab().save(qEnvironmentVariable("TOLVANE_SHOTS") +
                                      "/Uitwisseling-aanmaken.png");
                QTest::mouseClick(page->findChild<QPushButton*>("OkPB"), Qt::LeftButton);
            },
            &window);
        QTest::mouseClick(window.findChild<QPushButton*>("btnAanmaken"), Qt::LeftButton);
    };
    // A folder that does not exist: nothing written, nothing stored.
    writeWith(folder.filePath("nergens"), true);
    QCOMPARE(messages->lastText(), QStringLiteral("Directory bestaat niet."));
    // The refused run stored nothing, so compression is still off in the settings.
    QVERIFY(!f->settings->readsysbool("Compressie", "Wyz"));

    // The folder exists, so the one member is written and the options are stored: compression on,
    // and the folder under Paden.
    writeWith(folder.path(), true);
    QVERIFY2(messages->lastText().endsWith(QStringLiteral("Aantal verwerkte records: 1")),
             qPrintable(messages->texts().join(u'|')));
    QVERIFY(f->settings->readsysbool("Compressie", "Wyz"));
    QCOMPARE(f->settings->readsysstring("Paden", "Wyz"), folder.path());
    // Only .xml files are counted, because the shared folder also holds files from earlier tests.
    const QStringList files = QDir(folder.path()).entryList({"*.xml"});
    QCOMPARE(files.size(), 1);

    // Reading: the page's actions, then the file; processing only.
    messages->setNextAnswer(MessageService::Answer::Yes);
    messages->setNextPath(folder.filePath(files.first()));
    guitest::onNextModal(
        [&](QWidget* page) {
            QCOMPARE(page->windowTitle(), QStringLiteral("Inlezen bestand met gewijzigde records"));
            // The read page offers the folder stored by the write, shown with native separators.
            QCOMPARE(page->findChild<QLineEdit*>("edtMap")->text(),
                     QDir::toNativeSeparators(folder.path()));
            // Printing starts off and processing starts on.
            QVERIFY(!page->findChild<QCheckBox*>("cbAfdrukken")->isChecked());
            QVERIFY(page->findChild<QCheckBox*>("cbVerwerken")->isChecked());
            QTest::mouseClick(page->findChild<QPushButton*>("OkPB"), Qt::LeftButton);
        },
        &window);
    QTest::mouseClick(window.findChild<QPushButton*>("btnInlezen"), Qt::LeftButton);
    QVERIFY2(messages->lastText().endsWith(QStringLiteral("Aantal verwerkte records: 1")),
             qPrintable(messages->texts().join(u'|')));
}

namespace {

// The text of a PDF as pdftotext reads it.
QString pdfText(const QString& path)
{
    QProcess p;
    // -layout keeps the page layout, and '-' sends the text to standard output, which is read
    // after waiting at most 60 seconds.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    // When pdftotext does not start, the output is empty and the content checks fail.
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

void TestGuiSelOptDlg::exchangeWindowPrintsContentsAndRefusals()
{
    // Writes the exchange file directly, with all records, into the temporary folder, without
    // using the window.
    members::exchange::WriteOptions w;
    w.folder = folder.path();
    w.allRecords = true;
    auto written = members::exchange::writeFile(*f->dm, w);
    QVERIFY(written.ok());
    // Renamed here meanwhile: the file's change of that member is refused.
    QVERIFY(f->db.execute({"update LEDEN set NAAM = 'Anders' where RECORD_ID = ?", {member}}).ok());

    // The prints find their layouts through the layout module, as in the program.
    TdmReport layouts(f->db);
    TfrmBeheerGewijzigdeRecords window(*f->dm, *f->settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString contents = folder.filePath(QStringLiteral("inhoud.pdf"));
    const QString refusals = folder.filePath(QStringLiteral("fouten.pdf"));
    // Collects the titles of the two print dialogs in the order they open.
    QStringList seen;
    messages->setNextAnswer(MessageService::Answer::Yes);
    // This first path answer picks the file to read; the handlers below queue the PDF paths for
    // each print.
    messages->setNextPath(written->path);
    guitest::onNextModal(
        [&](QWidget* page) {
            page->findChild<QCheckBox*>("cbAfdrukken")->setChecked(true);
            // The contents, printed before the file is processed.
            guitest::onNextModal(
                [&](QWidget* print) {
                    seen << print->windowTitle();
                    print->findChild<QRadioButton*>("PdfRB")->setChecked(true);
                    print->findChild<QCheckBox*>("ProefCB")->setChecked(false);
                    // The PDF path for the contents print is queued just before its OK is pressed.
                    messages->setNextPath(contents);
                    // Then the refused member, after processing.
                    guitest::onNextModal(
                        [&](QWidget* options) {
                            seen << options->windowTitle();
                            options->findChild<QRadioButton*>("PdfRB")->setChecked(true);
                            messages->setNextPath(refusals);
                            QTest::mouseClick(options->findChild<QPushButton*>("OkPB"),
                                              Qt::LeftButton);
                        },
                        print);
                    QTest::mouseClick(print->findChild<QPushButton*>("OkPB"), Qt::LeftButton);
                },
                page);
            QTest::mouseClick(page->findChild<QPushButton*>("OkPB"), Qt::LeftButton);
        },
        &window);
    QTest::mouseClick(window.findChild<QPushButton*>("btnInlezen"), Qt::LeftButton);
    // The order shows that the contents print comes before the print of refusals.
    QTRY_COMPARE(seen, (QStringList{QStringLiteral("Afdrukken wijzigingenbestand"),
                                    QStringLiteral("Afdrukken van fouten in importbestand")}));
    QTRY_VERIFY(QFileInfo::exists(contents) && QFileInfo::exists(refusals));
    QVERIFY2(pdfText(contents).contains(QStringLiteral("Jansen")), qPrintable(pdfText(contents)));
    const QString errors = pdfText(refusals);
    QVERIFY2(errors.contains(QStringLiteral("FOUTEN IN IMPORTBESTAND")), qPrintable(errors));
    // The refusal names NAAM, the column changed in the database after the file was written.
    QVERIFY2(errors.contains(QStringLiteral("NAAM")), qPrintable(errors));
    // Reading also reports that records with errors were not processed.
    QVERIFY2(messages->texts().join(u'|').contains(QStringLiteral("Records met fouten zijn niet "
                                                                  "verwerkt.")),
             qPrintable(messages->texts().join(u'|')));
}

// Creates the QApplication that the dialogs need and runs every test slot.
QTEST_MAIN(TestGuiSelOptDlg)
#include "test_gui_seloptdlg.moc"
