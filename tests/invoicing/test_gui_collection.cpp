/*
 * Drives the collection dialog against a test installation: it stores the collection IBAN, BIC and
 * creditor id, adds one member with a mandate, an IBAN and sequence type R plus one invoice of
 * 25.00, then checks the three tab pages and their controls. Pressing OK on the first page with
 * two scripted Yes answers makes a test file; the test expects three files in the chosen folder, a
 * prompt naming one item, and no DEBITMUT rows or paid NOTA rows afterwards.
 */
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Clock.h"
#include "core/MessageService.h"
#include "invoicing/ui/TVerwNotaDlg.h"
#include "tests/app/Installation.h"
#include "tests/bookkeeping/LedgerTestSupport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestGuiCollection : public QObject
{
    Q_OBJECT

private slots:
    void pagesAndATestFile();
};

// The three pages, and a test file from the first: its files written, the database unchanged.
void TestGuiCollection::pagesAndATestFile()
{
    testsupport::Installation inst;
    REQUIRE_INSTALLATION(inst);
    ScriptedMessageService answers;
    TdmSysteem& sys = inst.session.systeem();
    using L = TdmSysteem::Licentie;
    QVERIFY(sys.setLicentie(L::RekNrLic, QStringLiteral("NL91ABNA0417164300")));
    QVERIFY(sys.setLicentie(L::BIC1, QStringLiteral("ABNANL2A")));
    QVERIFY(sys.setLicentie(L::CredID, QStringLiteral("NL69ZZZ123456780000")));
    QVERIFY(
        inst.main()
            .execute({"insert into LEDEN (RECORD_ID, LIDNR, NAAM, VOORLETTERS, STRAAT, "
                      "HUISNUMMER, NUMMER, POSTCODE, PLAATS, BETAALWIJZE, BGNUMMER, "
                      "MANDATE_ID, DATE_SGN, SEQUENCE_TP, LANDCODE_ID, HISTORIE) values "
                      "(1234500001, '         1', 'Jansen', 'P.', 'Laan', 1, '1', '1234 AB', "
                      "'Ergens', 'I', 'NL44RABO0123456789', 'M-1', '2020-03-01', 'R', 'NL', 0)"})
            .ok());
    // invoice.member is the RECORD_ID of the inserted member, which ties the 2500-cent invoice to
    // that member.
    TestInvoice invoice;
    invoice.member = QStringLiteral("1234500001");
    invoice.base = Money::fromCents(2500);
    QVERIFY(makeInvoice(inst.session.boekhouding().ledger(), invoice).ok());

    QTemporaryDir folder;
    TVerwNotaDlg dlg(inst.session);
    dlg.show();
    auto* pages = dlg.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    QVERIFY(pages);
    // For a look at the window: TOLVANE_SCREENSHOTS=MAP saves each page as a picture.
    if (const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOTS"); !shots.isEmpty())
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            dlg.grab().save(QDir(shots).filePath(QStringLiteral("TVerwNotaDlg-%1.png").arg(i)));
        }
    // The captions carry & mnemonics, so tabText returns them with the ampersand.
    QCOMPARE(pages->tabText(0), QStringLiteral("&Incassobestand"));
    QCOMPARE(pages->tabText(1), QStringLiteral("&Kaskwitanties"));
    QCOMPARE(pages->tabText(2), QStringLiteral("&Notafacturen"));
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("OkPB"));
    auto* exportFile = dlg.findChild<QLineEdit*>(QStringLiteral("ExportFileSLE"));
    QVERIFY(ok && exportFile);
    QVERIFY(exportFile->isReadOnly());
    // On the second page the export path is empty and the test-page check box is enabled; on the
    // first page that check box is disabled.
    pages->setCurrentIndex(1);
    QVERIFY(exportFile->text().isEmpty());
    QVERIFY(dlg.findChild<QCheckBox*>(QStringLiteral("ProefpaginaCB"))->isEnabled());
    pages->setCurrentIndex(0);
    QVERIFY(!dlg.findChild<QCheckBox*>(QStringLiteral("ProefpaginaCB"))->isEnabled());
    // setText works despite read-only, which only blocks typing by the user.
    exportFile->setText(folder.path());
    dlg.findChild<QCheckBox*>(QStringLiteral("VerwerkingsLijstCB"))->setChecked(false);
    dlg.findChild<QDateEdit*>(QStringLiteral("dtRCUR"))
        ->setDate(QDate(Clock::today().year(), 6, 1));
    auto* description = dlg.findChild<QLineEdit*>(QStringLiteral("EdOmschrijvingRCUR"));
    // The description field allows 17 characters, the same limit the writer's refusal names.
    QCOMPARE(description->maxLength(), 17);

    // Queued answers are used in order: the first confirms the count and total, the second chooses
    // a test file. QTRY_COMPARE then polls until the dialog reports Accepted.
    answers.setNextAnswer(MessageService::Answer::Yes); // the count and total
    answers.setNextAnswer(MessageService::Answer::Yes); // a test file
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 3);
    QVERIFY(answers.texts().join(u'\n').contains(QStringLiteral("Aantal posten: 1")));
    // Both counts at zero show the test file left the database unchanged: no DEBITMUT rows and no
    // NOTA row with BETAALD non-zero.
    QCOMPARE(countRows(inst.main(), "select count(*) from DEBITMUT"), 0);
    QCOMPARE(countRows(inst.main(), "select count(*) from NOTA where BETAALD <> 0"), 0);
}

QTEST_MAIN(TestGuiCollection)
#include "test_gui_collection.moc"
