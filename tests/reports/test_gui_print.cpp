/*
 * Exercises the reporting dialogs against a freshly built installation: the print dialog into
 * preview and into PDF, the layout dialog for lists and for labels, the combination-page settings,
 * the print status window, the print options page and the printer choice. initTestCase fixes the
 * clock. init creates an Installation, fills its main database through members::vulVereniging, and
 * installs a ScriptedMessageService; that service supplies queued answers and paths and records
 * every message text shown. Modal dialogs are driven with guitest::onNextModal, whose callback has
 * run by the time the click that opens the dialog returns, as the seen flag in
 * printDialogToPreview checks. cleanup releases the messages, then the installation, then clears
 * the procedures cache.
 */
#include "app/Session.h"
#include "core/Clock.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/TdmSysteem.h"
#include "members/MemberGenerator.h"
#include "members/TdmLeden.h"
#include "reports/MemberPrint.h"
#include "reports/PrinterSetting.h"
#include "reports/TdmReport.h"
#include "reports/ui/PrintOptionsPage.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/TCombiDlg.h"
#include "reports/ui/TInstRepDlg.h"
#include "reports/ui/TMyPrevDlg.h"
#include "reports/ui/TPrintDlg.h"
#include "reports/ui/TPrintingDlg.h"
#include "tests/app/GuiHelpers.h"
#include "tests/app/Installation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using reports::LayoutSource;
using testsupport::Installation;

class TestGuiPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void printDialogToPreview();
    void printDialogToPdf();
    void layoutDialogLists();
    void layoutDialogLabels();
    void combiDialog();
    void statusWindowAsksBeforeCancelling();
    void printOptionsPage();
    void singleLabelAndMissingPrinter();

private:
    // Both are recreated for each test function. Tests queue answers with setNextAnswer or
    // setNextPath before the click that shows a message, and read what was shown through lastText,
    // texts and shown.
    std::unique_ptr<Installation> inst;
    std::unique_ptr<ScriptedMessageService> answers;
};

void TestGuiPrint::initTestCase()
{
    // Fixing the clock keeps dates and date-dependent selections the same on every run.
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 0)));
}

void TestGuiPrint::init()
{
    inst = std::make_unique<Installation>();
    REQUIRE_INSTALLATION(*inst);
    QVERIFY(members::vulVereniging(inst->main(), 120, 4).ok());
    answers = std::make_unique<ScriptedMessageService>();
}

void TestGuiPrint::cleanup()
{
    answers.reset();
    inst.reset();
    // The cache is cleared only after the installation is destroyed, so the next init starts from
    // an empty cache.
    procedures::clearCache();
}

void TestGuiPrint::printDialogToPreview()
{
    TPrintDlg dlg(inst->session.leden(), inst->session.systeem().systeemvar(),
                  TPrintDlg::Mode::MemberList);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // MemberList mode; the expected title includes the member state in parentheses.
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Afdrukken ledenlijst (Actief)"));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("SelectieFT"))->text(),
             QStringLiteral("Alle leden"));
    auto* layouts = dlg.findChild<QComboBox*>(QStringLiteral("LayOutCB"));
    QCOMPARE(layouts->itemText(0), QStringLiteral("Ledenlijst"));
    QCOMPARE(layouts->itemText(1), QStringLiteral("Telefoonlijst"));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("PaginaSprongFT"))->text(),
             QStringLiteral("van Naam"));
    // Choosing another order rewrites the page-break label from the ordering field. The name order
    // is selected again afterwards so the preview is ordered by name.
    dlg.findChild<QRadioButton*>(QStringLiteral("PostcodeRB"))->setChecked(true);
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("PaginaSprongFT"))->text(),
             QStringLiteral("van Postcode"));
    dlg.findChild<QRadioButton*>(QStringLiteral("NaamRB"))->setChecked(true);
    // With ProefCB off the whole list is printed rather than a single proof page, which is why the
    // preview must have at least two pages.
    dlg.findChild<QCheckBox*>(QStringLiteral("ProefCB"))->setChecked(false);
    // SchermRB is checked by default, so OK opens the preview dialog handled by the callback
    // below.
    QVERIFY(dlg.findChild<QRadioButton*>(QStringLiteral("SchermRB"))->isChecked());

    int pages = 0;
    bool seen = false;
    guitest::onNextModal(
        [&](QWidget* w) {
            auto* preview = qobject_cast<TMyPrevDlg*>(w);
            QVERIFY(preview);
            seen = true;
            auto* label = preview->findChild<QLabel*>(QStringLiteral("PaginaFT"));
            // The label reads "Pagina current/total". The prefix is cut off and the rest is split
            // on '/'; for example "Pagina 1/5" gives "1" and "5".
            const QStringList parts =
                label->text().mid(QStringLiteral("Pagina ").size()).split(u'/');
            QCOMPARE(parts.value(0), QStringLiteral("1"));
            pages = parts.value(1).toInt();
            QVERIFY(pages >= 2);
            // On page 1 the previous-page button is disabled.
            QVERIFY(!preview->findChild<QPushButton*>(QStringLiteral("VorigePB"))->isEnabled());
            QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("VolgendePB")),
                              Qt::LeftButton);
            QCOMPARE(label->text(), QStringLiteral("Pagina 2/%1").arg(pages));
            QCOMPARE(preview->currentPage(), 2);
            const int zoom = preview->zoom();
            QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("ZoomInPB")),
                              Qt::LeftButton);
            // Each zoom-in click adds 10 to zoom(). Two zoom-out clicks after one zoom-in must
            // leave the page narrower than it was at the zoomed-in width.
            QCOMPARE(preview->zoom(), zoom + 10);
            auto* page = preview->findChild<QWidget*>(QStringLiteral("PreviewPage"));
            const int wide = page->width();
            QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("ZoomOutPB")),
                              Qt::LeftButton);
            QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("ZoomOutPB")),
                              Qt::LeftButton);
            QVERIFY(page->width() < wide);
            auto* box = preview->findChild<QSpinBox*>(QStringLiteral("PaginaSE"));
            // Setting the spin box to the last page updates the label and disables the next-page
            // button.
            box->setValue(pages);
            QCOMPARE(label->text(), QStringLiteral("Pagina %1/%1").arg(pages));
            QVERIFY(!preview->findChild<QPushButton*>(QStringLiteral("VolgendePB"))->isEnabled());
            QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("HelePaginaPB")),
                              Qt::LeftButton);
            // The whole-page button scales the page so that it fits the height of the scroll
            // area's viewport.
            QVERIFY(page->height() <= preview->findChild<QScrollArea*>()->viewport()->height());
            // Escape closes the preview, which ends its modal loop and lets the click on OK
            // return.
            QTest::keyClick(preview, Qt::Key_Escape);
        },
        &dlg);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("OkPB")), Qt::LeftButton);
    QVERIFY(seen);
    // No message box may appear during the print. If one does, the recorded texts are printed with
    // the failure.
    QVERIFY2(answers->shown().empty(), qPrintable(answers->texts().join(u'\n')));
    // The zoom used is kept for the next preview.
    QVERIFY(!inst->session.systeem()
                 .systeemvar()
                 .getsysvar(QStringLiteral("Diversen"), QStringLiteral("Zoomfactor"))
                 .isEmpty());
    QVERIFY(dlg.isVisible()); // the dialog stays for another print
}

void TestGuiPrint::printDialogToPdf()
{
    TPrintDlg dlg(inst->session.leden(), inst->session.systeem().systeemvar(),
                  TPrintDlg::Mode::Labels);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Afdrukken etiketten"));
    // In label mode the orientation check box is disabled.
    QVERIFY(!dlg.findChild<QCheckBox*>(QStringLiteral("OrientationCB"))->isEnabled());
    QCOMPARE(dlg.findChild<QCheckBox*>(QStringLiteral("VakjesCB"))->text(),
             QStringLiteral("&Kaders ook afdrukken op papier"));
    auto* pdf = dlg.findChild<QRadioButton*>(QStringLiteral("PdfRB"));
    auto* path = dlg.findChild<QLineEdit*>(QStringLiteral("PdfSLE"));
    // The PDF path box is enabled only while the PDF radio button is checked.
    QVERIFY(!path->isEnabled());
    pdf->setChecked(true);
    QVERIFY(path->isEnabled());
    dlg.findChild<QCheckBox*>(QStringLiteral("ProefCB"))->setChecked(false);
    // Without a file name OK asks for one.
    const QString file = inst->db.folder() + QStringLiteral("/etiketten");
    // The scripted service returns this path when the dialog asks for a file. The dialog adds
    // ".pdf" itself, as the next check shows.
    answers->setNextPath(file);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("OkPB")), Qt::LeftButton);
    QCOMPARE(path->text(), file + QStringLiteral(".pdf"));
    // QTRY_VERIFY keeps polling until the file exists.
    QTRY_VERIFY(QFileInfo::exists(file + QStringLiteral(".pdf")));
    QProcess info;
    // The external pdfinfo program reads the page count; the test depends on it being installed
    // and on the PATH.
    info.start(QStringLiteral("pdfinfo"), {file + QStringLiteral(".pdf")});
    QVERIFY(info.waitForFinished(60000));
    auto active = inst->main().selectValue({"select count(*) from LEDEN where HISTORIE = 0"});
    const QString pdfinfo = QString::fromUtf8(info.readAllStandardOutput());
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfinfo);
    // Integer division rounded up to whole sheets of 24. For example, 100 active members give (100
    // + 23) / 24 = 5 pages.
    QCOMPARE(pages.captured(1).toInt(), (active->toInt() + 23) / 24);
    // The only message says where the file went.
    QCOMPARE(answers->texts(),
             QStringList{QStringLiteral("Het PDF-bestand is opgeslagen als\n") +
                         QDir::toNativeSeparators(file + QStringLiteral(".pdf"))});
}

void TestGuiPrint::layoutDialogLists()
{
    // The third argument 0 opens the list layouts; layoutDialogLabels passes 1 and gets the label
    // layouts.
    TInstRepDlg dlg(inst->session.report(), inst->session.leden(), 0);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Instellen ledenlijsten"));
    auto* list = dlg.findChild<QListWidget*>(QStringLiteral("LijstenLB"));
    // The installation starts with two list layouts, and LEDENLIJST is selected first.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("LEDENLIJST"));

    // A new list with an apostrophe in its name, through the name box.
    guitest::onNextModal(
        [](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("NaamSLE"));
            QVERIFY(edit);
            QTest::keyClicks(edit, QStringLiteral("Leden 's-Hertogenbosch"));
            QTest::keyClick(edit, Qt::Key_Return);
        },
        &dlg);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("ToevoegenPB")), Qt::LeftButton);
    // Adding a layout switches to page 1 and titles the window with the name in upper case,
    // apostrophe kept.
    QCOMPARE(dlg.page(), 1);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("LEDEN 'S-HERTOGENBOSCH"));

    // A fixed text with a euro sign; its length becomes the letters.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("RijToevoegenPB")),
                      Qt::LeftButton);
    auto* veld = dlg.findChild<QComboBox*>(QStringLiteral("VeldCB"));
    QCOMPARE(veld->itemText(veld->count() - 1), QStringLiteral("Vaste tekst"));
    veld->setCurrentIndex(veld->count() - 1);
    // activated is emitted by hand because QComboBox emits it only on user interaction, not on
    // setCurrentIndex.
    emit veld->activated(veld->count() - 1);
    auto* tekst = dlg.findChild<QLineEdit*>(QStringLiteral("VasteTekstSLE"));
    QVERIFY(tekst->isVisible());
    tekst->setText(QStringLiteral("Bedrag in €"));
    // The letter count follows the length of the text: "Bedrag in €" has 11 characters, and the
    // euro sign counts as one.
    QCOMPARE(dlg.findChild<QSpinBox*>(QStringLiteral("LettersSE"))->value(), 11);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("RijOkPB")), Qt::LeftButton);
    // An amount column offers totals.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("RijToevoegenPB")),
                      Qt::LeftButton);
    const int openstaand = veld->findText(QStringLiteral("Openstaand bedrag"));
    veld->setCurrentIndex(openstaand);
    // Choosing an amount field makes TotalCB available and fills the heading box with the field's
    // display name.
    emit veld->activated(openstaand);
    auto* total = dlg.findChild<QCheckBox*>(QStringLiteral("TotalCB"));
    QVERIFY(total->isVisibleTo(&dlg));
    total->setChecked(true);
    QCOMPARE(dlg.findChild<QLineEdit*>(QStringLiteral("KopSLE"))->text(),
             QStringLiteral("Openstaand bedrag"));
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("RijOkPB")), Qt::LeftButton);

    // The rows are read back from the database. The fixed text is stored inside double quotes, and
    // the amount column is stored as Tabel.DEBET with volgnr 2 and both total and isbedrag set.
    auto rows = reports::layoutRows(inst->main(), LayoutSource::Lijsten,
                                    QStringLiteral("LEDEN 'S-HERTOGENBOSCH"));
    QCOMPARE(rows->size(), 2);
    QCOMPARE(rows->at(0).expressie, QStringLiteral("\"Bedrag in €\""));
    QCOMPARE(rows->at(0).letters, 11);
    QCOMPARE(rows->at(1).volgnr, 2);
    QCOMPARE(rows->at(1).expressie, QStringLiteral("Tabel.DEBET"));
    QVERIFY(rows->at(1).total && rows->at(1).isbedrag);
    QCOMPARE(dlg.findChild<QTableView*>(QStringLiteral("VeldenGrid"))->model()->rowCount(), 2);

    // Deleting a field asks first.
    answers->setNextAnswer(MessageService::Answer::Yes);
    // Row 0 is the fixed text. The Yes queued above answers the question that RijVerwijderenPB
    // asks.
    dlg.findChild<QTableView*>(QStringLiteral("VeldenGrid"))->selectRow(0);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("RijVerwijderenPB")),
                      Qt::LeftButton);
    QCOMPARE(answers->lastText(),
             QStringLiteral("Moet het veld \"Vaste tekst\" worden verwijderd?"));
    QCOMPARE(reports::layoutRows(inst->main(), LayoutSource::Lijsten,
                                 QStringLiteral("LEDEN 'S-HERTOGENBOSCH"))
                 ->size(),
             1);

    // On page 1, RijOkPB returns to the layout list, which now has three entries with the new
    // layout current.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("RijOkPB")), Qt::LeftButton);
    QCOMPARE(dlg.page(), 0);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("LEDEN 'S-HERTOGENBOSCH"));

    // Copy onto a name that exists: told, and the list read again.
    guitest::onNextModal(
        [](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("NaamSLE"));
            QTest::keyClicks(edit, QStringLiteral("ledenlijst"));
            QTest::keyClick(edit, Qt::Key_Return);
        },
        &dlg);
    // "ledenlijst" clashes with the existing LEDENLIJST even though the case differs. The copy is
    // refused with a message and the count stays at 3.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("KopierenPB")), Qt::LeftButton);
    QVERIFY(answers->lastText().contains(QStringLiteral("bestaat al")));
    QCOMPARE(list->count(), 3);

    answers->setNextAnswer(MessageService::Answer::Yes);
    // With Yes queued, the current layout (the new one) is deleted together with all its stored
    // rows.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("VerwijderenPB")), Qt::LeftButton);
    QCOMPARE(list->count(), 2);
    QVERIFY(reports::layoutRows(inst->main(), LayoutSource::Lijsten,
                                QStringLiteral("LEDEN 'S-HERTOGENBOSCH"))
                ->isEmpty());
}

void TestGuiPrint::layoutDialogLabels()
{
    // A barcode field of 20 letters is set back to 18 when the layout is closed.
    auto rows = reports::layoutRows(inst->main(), LayoutSource::Etiketten,
                                    QStringLiteral("ADRESETIKET 3 X 8"));
    // The last row of the label layout is taken as the barcode field. Its letters are raised to 20
    // and written back before the dialog opens.
    reports::LayoutRow kix = rows->last();
    kix.letters = 20;
    QVERIFY(reports::writeRow(inst->main(), LayoutSource::Etiketten, kix, false).ok());

    TInstRepDlg dlg(inst->session.report(), inst->session.leden(), 1);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Instellen etiketten"));
    // openLayout goes straight to page 1. In a label layout the row-change button is hidden and
    // the sheet button is shown.
    dlg.openLayout(QStringLiteral("ADRESETIKET 3 X 8"));
    QVERIFY(!dlg.findChild<QPushButton*>(QStringLiteral("RijWijzigenPB"))->isVisible());
    QVERIFY(dlg.findChild<QPushButton*>(QStringLiteral("PaginaPB"))->isVisible());

    // The sheet page checks the geometry.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("PaginaPB")), Qt::LeftButton);
    QCOMPARE(dlg.page(), 2);
    // The sheet page shows the 3 columns of the 3 X 8 layout.
    QCOMPARE(dlg.findChild<QSpinBox*>(QStringLiteral("BanenME"))->value(), 3);
    auto* breedte = dlg.findChild<QDoubleSpinBox*>(QStringLiteral("EBreedteME"));
    breedte->setValue(7.5);
    // Three 7.5 cm columns do not fit the paper, so saveSheet refuses and the message names the
    // paper width, 21,00.
    QVERIFY(!dlg.saveSheet());
    QVERIFY(answers->lastText().contains(QStringLiteral("21,00")));
    breedte->setValue(6.9);
    dlg.findChild<QDoubleSpinBox*>(QStringLiteral("LinksME"))->setValue(0.05);
    // A width of 6.9 fits, but a left margin of 0.05 reaches into the strip the printer cannot
    // print. The question that follows is answered No, so nothing is saved; the next save is
    // answered Yes and goes back to page 1.
    answers->setNextAnswer(MessageService::Answer::No); // outside the printable area: not saved
    QVERIFY(!dlg.saveSheet());
    answers->setNextAnswer(MessageService::Answer::Yes);
    QVERIFY(dlg.saveSheet());
    QCOMPARE(dlg.page(), 1);
    const auto saved = reports::layoutRows(inst->main(), LayoutSource::Etiketten,
                                           QStringLiteral("ADRESETIKET 3 X 8"));
    // Every row of the layout stores the sheet geometry, so each row must now hold the new width.
    for (const reports::LayoutRow& r : *saved)
        QCOMPARE(r.sheet.baanbreed, 6.9);

    // Earlier messages are cleared so that the count below sees only what closing shows.
    answers->clear();
    // Closing runs the barcode check: one message reports the change from 20 back to the fixed 18,
    // and 18 is stored.
    QVERIFY(dlg.closeLayout());
    QCOMPARE(answers->shown().size(), size_t(1));
    QVERIFY(answers->lastText().contains(QStringLiteral("vaste lengte van 18 tekens")));
    QVERIFY(answers->lastText().contains(QStringLiteral("gewijzigd in 20 tekens")));
    QCOMPARE(reports::layoutRows(inst->main(), LayoutSource::Etiketten,
                                 QStringLiteral("ADRESETIKET 3 X 8"))
                 ->last()
                 .letters,
             18);
}

void TestGuiPrint::combiDialog()
{
    tpclsysteemvar& settings = inst->session.systeem().systeemvar();
    TCombiDlg dlg(settings, reports::tcombimode::cmdonatie);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Instellen combinatieola's voor donaties"));
    // The stored top of 5.0 fails the donation page check. The first save shows one message, moves
    // the top to 3.73 and returns false; the second save stores the value as text under
    // D_TekstTop.
    QCOMPARE(dlg.findChild<QDoubleSpinBox*>(QStringLiteral("TekstTopSpE"))->value(), 5.0);
    QVERIFY(!dlg.save());
    QCOMPARE(answers->shown().size(), size_t(1));
    QCOMPARE(dlg.findChild<QDoubleSpinBox*>(QStringLiteral("TekstTopSpE"))->value(), 3.73);
    QVERIFY(dlg.save());
    QCOMPARE(settings.getsysvar(QStringLiteral("CombinatieOla"), QStringLiteral("D_TekstTop")),
             QStringLiteral("3.73"));
    // readPage reads the stored setting back as a number.
    QCOMPARE(reports::readPage(settings, reports::tcombimode::cmdonatie).TekstTop, 3.73);
}

void TestGuiPrint::statusWindowAsksBeforeCancelling()
{
    TPrintingDlg status;
    status.start(QStringLiteral("Samenstellen"), 100, true);
    QCOMPARE(status.windowTitle(), QStringLiteral("Afdrukstatus"));
    auto* cancel = status.findChild<QPushButton*>(QStringLiteral("AfbrekenPB"));
    // Every click on AfbrekenPB asks first. No keeps the run going, and Yes marks it as cancelled.
    answers->setNextAnswer(MessageService::Answer::No);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(answers->lastText(), QStringLiteral("Wilt u \"Samenstellen\" afbreken?"));
    QVERIFY(!status.cancelled());
    answers->setNextAnswer(MessageService::Answer::Yes);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(status.cancelled());
    // step still updates the status text after the run has been cancelled.
    status.step(12, QStringLiteral("Teller 12"));
    QCOMPARE(status.findChild<QLabel*>(QStringLiteral("StatusFT"))->text(),
             QStringLiteral("Teller 12"));
}

void TestGuiPrint::printOptionsPage()
{
    PrintJob job;
    // A landscape job shows OrientationCB already checked in the options page.
    job.llandscape = true;
    // The callback runs when ask shows its page below. It checks the preset state, chooses PDF
    // with boxes, and confirms with OK.
    guitest::onNextModal([](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Afdrukken van consistentiefouten"));
        QVERIFY(w->findChild<QRadioButton*>(QStringLiteral("PrinterRB"))->isChecked());
        QVERIFY(w->findChild<QCheckBox*>(QStringLiteral("OrientationCB"))->isChecked());
        QVERIFY(!w->findChild<QCheckBox*>(QStringLiteral("ProefCB"))->isEnabled());
        w->findChild<QRadioButton*>(QStringLiteral("PdfRB"))->setChecked(true);
        w->findChild<QCheckBox*>(QStringLiteral("VakjesCB"))->setChecked(true);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("OkPB")), Qt::LeftButton);
    });
    printoptions::Fixed vast;
    // With proofPage set in the Fixed options, ProefCB is disabled and the job comes back with
    // lproefpag false.
    vast.proofPage = true;
    QVERIFY(
        printoptions::ask(nullptr, QStringLiteral("Afdrukken van consistentiefouten"), job, vast));
    QCOMPARE(job.nprintmode, PrintJob::Output::Pdf);
    QVERIFY(job.lvakjes && job.llandscape && !job.lproefpag);
    // Escape cancels the page, so ask returns false; this call relies on the default Fixed
    // argument.
    guitest::onNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    QVERIFY(!printoptions::ask(nullptr, QStringLiteral("Afdrukken"), job));
}

void TestGuiPrint::singleLabelAndMissingPrinter()
{
    // Picks the RECORD_ID of one active member.
    auto id = inst->main().selectValue({"select first 1 RECORD_ID from LEDEN where HISTORIE = 0"});
    TPrintDlg dlg(inst->session.leden(), inst->session.systeem().systeemvar(),
                  TPrintDlg::Mode::Labels);
    // A single member changes the dialog: it gets its own title, the printer combo is shown, the
    // selection button is hidden, proof printing is off, and the order group is disabled.
    dlg.setSingleMember(id->toInt());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Afdrukken etiket huidige lidkaart"));
    QVERIFY(dlg.findChild<QComboBox*>(QStringLiteral("PrinterCB"))->isVisible());
    QVERIFY(!dlg.findChild<QPushButton*>(QStringLiteral("SelectiePB"))->isVisible());
    QVERIFY(!dlg.findChild<QCheckBox*>(QStringLiteral("ProefCB"))->isChecked());
    QVERIFY(!dlg.findChild<QGroupBox*>(QStringLiteral("VolgordeRBG"))->isEnabled());
    // options() carries the member's record id, so rendering produces exactly one label on one
    // page.
    const reports::MemberPrintOptions o = dlg.options();
    QCOMPARE(o.recordId, std::optional<qint32>(id->toInt()));
    auto doc =
        reports::renderMembers(inst->session.leden(), inst->session.systeem().systeemvar(), o);
    QVERIFY(doc.ok());
    QCOMPARE(doc->pageCount(), 1);
    // Counts the text items on that single page.
    int names = 0;
    for (const PageItem& i : doc->pages[0].items)
        names += i.kind == PageItem::Kind::Text ? 1 : 0;
    QVERIFY(names >= 2 && names <= 3); // one label: name, address, postcode and place

    // A printer the settings name but this workstation lacks: the job says which it uses.
    tpclsysteemvar& settings = inst->session.systeem().systeemvar();
    // With false the name goes into the shared settings, and chosenPrinter returns it while no
    // local choice exists.
    QVERIFY(reports::savePrinter(settings, inst->session.config().iniPath,
                                 QStringLiteral("Kantoor"), false)
                .ok());
    QCOMPARE(reports::chosenPrinter(settings, inst->session.config().iniPath),
             QStringLiteral("Kantoor"));
    // Only the content of the message is checked, not which printer programPrinter falls back to.
    const reportprinter::Choice k = reportprinter::programPrinter();
    QVERIFY(
        k.message.contains(QStringLiteral("De printer Kantoor is op deze werkplek niet aanwezig")));
    // This workstation's own choice, kept in Tolvane.ini, goes before the shared one.
    QVERIFY(reports::savePrinter(settings, inst->session.config().iniPath, QStringLiteral("Label"),
                                 true)
                .ok());
    QCOMPARE(reports::chosenPrinter(settings, inst->session.config().iniPath),
             QStringLiteral("Label"));
    // Saving locally leaves the shared PRINTERNAAM untouched.
    QCOMPARE(settings.getsysvar(QStringLiteral("PRINTER"), QStringLiteral("PRINTERNAAM")),
             QStringLiteral("Kantoor"));
    // After an empty shared name is saved, chosenPrinter returns an empty string, even though
    // "Label" was saved locally before.
    QVERIFY(reports::savePrinter(settings, inst->session.config().iniPath, QString(), false).ok());
    QCOMPARE(reports::chosenPrinter(settings, inst->session.config().iniPath), QString());
}

QTEST_MAIN(TestGuiPrint)
#include "test_gui_print.moc"
