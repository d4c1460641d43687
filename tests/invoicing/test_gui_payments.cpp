/*
 * Exercises TBetaalDlg offscreen on its receipts page and its bank-file page, and renders the
 * bank-file check lists without a dialog, over a scratch database with one member and two
 * invoices. init records the association's account number as a licence, then makes a donation of
 * 0.00 with reference 1 and an invoice of 25.00 with reference 1234567, keeping their ids in
 * donation and invoice. paid reads BETAALD back for either. Keys are sent to the focused widget so
 * the grid's editors receive them as a user types, and the ScriptedMessageService answers the
 * dialog's questions and records its messages.
 */
#include "app/Session.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/MessageService.h"
#include "core/TdmSysteem.h"
#include "invoicing/BankFile.h"
#include "invoicing/ui/TBetaalDlg.h"
#include "invoicing/ui/TDiskNrsDlg.h"
#include "reports/ListRun.h"
#include "tests/app/GuiHelpers.h"
#include "tests/bookkeeping/LedgerTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <tuple>

using testsupport::ScratchDatabase;

// The payments window offscreen: receipts typed into the grid, and a bank file checked and
// processed from its page.
class TestGuiPayments : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void receiptsGrid();
    void bankFilePage();
    void withoutOwnAccount();
    void printedLists();

private:
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<Session> session;
    std::unique_ptr<ScriptedMessageService> answers;
    // Filled in init from the ids makeInvoice returns; read back through paid.
    QString donation, invoice; // the ids nieuwenota gave
    // Returns the stored BETAALD, or -1 cent when no invoice has this id, which differs from the
    // zero of an unpaid invoice.
    Money paid(const QString& id);
};

namespace {

template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("missing widget %s", name);
    return c;
}

// Keys as the user types them: the first starts editing, the rest go to the editor.
void type(QTableWidget* grid, const QString& text)
{
    // Once the first key opens an editor, focus moves there, so later keys go to the editor
    // instead of the grid.
    for (QChar ch : text) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        QTest::keyClick(target, ch.toLatin1());
    }
}

// A click on the button's indicator: its middle may lie beyond a short caption.
void clickRadio(QWidget* dlg, const char* name)
{
    auto* b = dlg->findChild<QRadioButton*>(QLatin1String(name));
    QVERIFY2(b, name);
    // Clicks 8 pixels from the left at half the height, where the indicator is, rather than in the
    // middle of the button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

void tab(QTableWidget* grid)
{
    // Tab goes to the open editor when there is one, which commits its text before the cursor
    // moves.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, Qt::Key_Tab);
}

QString cell(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    // "<leeg>" marks a missing item, so it differs from an item whose text is empty.
    return item ? item->text() : QStringLiteral("<leeg>");
}

} // namespace

void TestGuiPayments::init()
{
    scratch = std::make_unique<ScratchDatabase>();
    REQUIRE_SCRATCH(*scratch);
    session = std::make_unique<Session>();
    QVERIFY(session->start(scratch->writeIni()));
    answers = std::make_unique<ScriptedMessageService>();
    Database& db = session->boekhouding().database();
    // Without this account number prepare refuses, as withoutOwnAccount shows.
    QVERIFY(session->systeem().setLicentie(TdmSysteem::Licentie::RekNrLic,
                                           QStringLiteral("NL91ABNA0417164300")));
    // Both invoices belong to member 1, whose name the grid shows as "Jansen, J.".
    QVERIFY(db.execute({"insert into LEDEN (RECORD_ID, LIDNR, NAAM, VOORLETTERS) values "
                        "(1, '1', 'Jansen', 'J.')"}));
    // A donation (amount 0, reference 1) and an ordinary invoice (1234567).
    for (const auto& [id, amount, reference] :
         {std::tuple{&donation, "0.00", 1}, std::tuple{&invoice, "25.00", 1234567}}) {
        TestInvoice inv;
        inv.member = QStringLiteral("1");
        inv.base = euros(amount);
        auto made = makeInvoice(session->boekhouding().ledger(), inv, reference);
        // On failure the resolved error message is the test's failure text.
        QVERIFY2(made, qPrintable(made ? QString() : messages::resolve(made.error())));
        *id = made->id;
    }
}

void TestGuiPayments::cleanup()
{
    // No window to close here; the dialogs live on the test's stack.
    answers.reset();
    session.reset();
    scratch.reset();
    procedures::clearCache();
}

Money TestGuiPayments::paid(const QString& id)
{
    auto v = session->boekhouding().database().selectValue(
        {"select BETAALD from NOTA where NOTA_RECID = ?", {id}});
    return v ? Money::fromVariant(*v).value_or(Money()) : Money::fromCents(-1);
}

void TestGuiPayments::receiptsGrid()
{
    TBetaalDlg dlg(*session, TBetaalDlg::Page::Receipts);
    // prepare must succeed before the dialog is shown.
    QVERIFY(dlg.prepare());
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Ontvangsten invoeren met betalingskenmerk"));
    auto* grid = child<QTableWidget>(&dlg, "BetaalSGrid");
    auto* totals = child<QLabel>(&dlg, "TotaalPanel");
    QVERIFY(grid && totals);
    grid->setFocus();
    // The lowest stored reference is proposed.
    QCOMPARE(cell(grid, 0, 0), QStringLiteral("1"));

    // The donation: its amount is for the user to type.
    tab(grid);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->currentIndex().column(), 1);
    QCOMPARE(cell(grid, 0, 2), QStringLiteral("Jansen, J."));
    type(grid, QStringLiteral("12,5"));
    tab(grid);
    // "12,5" is shown as 12,50; committing the amount adds a row with the next reference, 2.
    QCOMPARE(cell(grid, 0, 1), QStringLiteral("12,50"));
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(cell(grid, 1, 0), QStringLiteral("2")); // the next reference proposed
    QCOMPARE(grid->currentIndex().row(), 1);

    // An ordinary invoice fills amount and name and moves to the next row.
    type(grid, QStringLiteral("1234567"));
    tab(grid);
    QCOMPARE(cell(grid, 1, 1), QStringLiteral("25,00"));
    QCOMPARE(cell(grid, 1, 2), QStringLiteral("Jansen, J."));
    // The row after 1234567 proposes 1234568, one higher.
    QCOMPARE(cell(grid, 2, 0), QStringLiteral("1234568"));
    // Two entries, 12,50 plus 25,00 gives 37,50.
    QCOMPARE(totals->text(), QStringLiteral("Aantal posten: 2       Totaalbedrag: 37,50"));

    // Not found: told, the reference goes up by one, the cursor stays.
    answers->clear();
    // 1234568 has no invoice: a message is shown, the proposal moves to 1234569, the row stays and
    // no amount is filled in.
    tab(grid);
    QVERIFY(!answers->texts().isEmpty());
    QCOMPARE(cell(grid, 2, 0), QStringLiteral("1234569"));
    QCOMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(cell(grid, 2, 1), QString());
    // Too large a reference.
    answers->clear();
    // Eight digits is refused where the seven of 1234567 was accepted.
    type(grid, QStringLiteral("12345678"));
    tab(grid);
    QVERIFY(answers->lastText().contains(QStringLiteral("te groot")));

    // No processing list, so nothing is printed when OK is pressed.
    child<QCheckBox>(&dlg, "VerwerkingsLijstCB")->setChecked(false);
    answers->setNextAnswer(MessageService::Answer::Yes); // "Betalingen verwerken"
    QTest::mouseClick(child<QPushButton>(&dlg, "OKBtn"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The typed 12,50 is booked on the donation and the full 25,00 on the invoice; ledgerProblem
    // finds nothing wrong with the books.
    QCOMPARE(paid(donation), euros("12.50"));
    QCOMPARE(paid(invoice), euros("25.00"));
    QCOMPARE(ledgerProblem(session->boekhouding().database()), QString());
}

void TestGuiPayments::bankFilePage()
{
    const QString sta = testsupport::dataDir() + QStringLiteral("/bankfiles/afschrift.sta");
    {
        // The first dialog lives in its own scope, so it is destroyed before the second opens on
        // the same file.
        TBetaalDlg dlg(*session, TBetaalDlg::Page::BankFile);
        QVERIFY(dlg.prepare());
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Bestand met ontvangsten verwerken"));
        auto* file = child<QLineEdit>(&dlg, "DirEdit");
        QVERIFY(file->text().endsWith(QStringLiteral("/GMU02"))); // the usual name
        // Choosing MT940 puts its usual name in the box.
        clickRadio(&dlg, "Soort1");
        QVERIFY(file->text().endsWith(QStringLiteral("/MT940.swi")));
        // The chooser names the file; the content decides the kind.
        clickRadio(&dlg, "SoortHerkennen");
        // The path handed to the file chooser is the one the browse button puts in the box.
        answers->setNextPath(sta);
        QTest::mouseClick(child<QWidget>(&dlg, "ZoekPadBtn"), Qt::LeftButton);
        QCOMPARE(file->text(), sta);

        // Check: the report, and the dialog stays open.
        answers->clear();
        // With the check action, OK reports the 5 payments found, keeps the dialog open and books
        // nothing, so the invoice is still unpaid.
        QTest::mouseClick(child<QPushButton>(&dlg, "OKBtn"), Qt::LeftButton);
        QVERIFY2(
            answers->texts().join(u'\n').contains(QStringLiteral("Aantal betalingen gevonden: 5")),
            qPrintable(answers->texts().join(u'\n')));
        QVERIFY(dlg.isVisible());
        QCOMPARE(paid(invoice), Money());

        // Process.
        clickRadio(&dlg, "Actie2");
        QVERIFY(child<QCheckBox>(&dlg, "VerwerkingsLijstCB")->isEnabled());
        child<QCheckBox>(&dlg, "VerwerkingsLijstCB")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(&dlg, "OKBtn"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(paid(invoice), euros("25.00"));
    }
    // The same file again: told, shown the register, asked; No books nothing.
    TBetaalDlg again(*session, TBetaalDlg::Page::BankFile);
    QVERIFY(again.prepare());
    again.show();
    child<QLineEdit>(&again, "DirEdit")->setText(sta);
    clickRadio(&again, "Actie2");
    // Counted before the second attempt, so the check below shows nothing was booked.
    const int before =
        countRows(session->boekhouding().database(), "select count(*) from DEBITMUT");
    answers->clear();
    bool registerShown = false;
    guitest::onNextModal([&](QWidget* w) {
        // For a look at the window: TOLVANE_SCREENSHOTS=MAP saves it as a picture.
        if (const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOTS"); !shots.isEmpty())
            w->grab().save(QDir(shots).filePath(QStringLiteral("TDiskNrsDlg.png")));
        // The register passes only when it is TDiskNrsDlg with one row, the statement processed
        // above.
        registerShown = w->objectName() == u"TDiskNrsDlg" &&
                        child<QTableView>(w, "DiskNrsGrid")->model()->rowCount() == 1;
        // The find frame of the lists: typing the statement's number finds it.
        auto* find = child<QLineEdit>(w, "edtZoek");
        auto* order = child<QComboBox>(w, "cmbFieldName");
        if (find && order) {
            order->setCurrentIndex(order->findText(QStringLiteral("Afschrift")));
            QTest::keyClicks(find, QStringLiteral("0"));
            // Typing "0" with the Afschrift order selected must land on that single row.
            registerShown =
                registerShown && child<QTableView>(w, "DiskNrsGrid")->currentIndex().row() == 0;
        } else {
            registerShown = false;
        }
        // Accepting the register lets the dialog go on to its question.
        static_cast<QDialog*>(w)->accept();
    });
    // No leaves DEBITMUT as it was and keeps the dialog open.
    answers->setNextAnswer(MessageService::Answer::No); // "Toch verwerken"
    QTest::mouseClick(child<QPushButton>(&again, "OKBtn"), Qt::LeftButton);
    QVERIFY(registerShown);
    QVERIFY(answers->texts().join(u'\n').contains(QStringLiteral("al verwerkt")));
    QCOMPARE(countRows(session->boekhouding().database(), "select count(*) from DEBITMUT"), before);
    QVERIFY(again.isVisible());
}

// The three lists render on their system layouts with the fields of the check list.
void TestGuiPayments::printedLists()
{
    QFile sta(testsupport::dataDir() + QStringLiteral("/bankfiles/afschrift.sta"));
    QVERIFY(sta.open(QIODevice::ReadOnly));
    // The statement file is read and checked against the association's account number without
    // opening a dialog.
    auto check = payments::checkBankFile(
        session->boekhouding().ledger(), *bankfile::read(sta.readAll()),
        QStringLiteral("NL91ABNA0417164300"), QStringLiteral("afschrift.sta"));
    QVERIFY(check);
    for (const char* list : {"VERWERKINGSLIJST ONTVANGSTEN", "VERWERKINGSLIJST BETAALBESTAND",
                             "INHOUD BETAALBESTAND"}) {
        // Both the booked rows and the rows not booked go into every list.
        TableRecords records = payments::listRecords(check->rows + check->notBooked);
        PrintJob job =
            payments::listJob(QString::fromLatin1(list), {check->headerText, check->accountText});
        job.association = QStringLiteral("Testvereniging");
        auto doc = reports::renderList(session->boekhouding().database(), job, records);
        QVERIFY2(doc, list);
        // Each of the three names gives a document with at least one page.
        QVERIFY(doc->pageCount() >= 1);
    }
    // The header names only the file, not its folder.
    QCOMPARE(check->headerText, QStringLiteral("Bestand: afschrift.sta"));
    QCOMPARE(check->accountText, QStringLiteral("Bankreknr: NL91ABNA0417164300"));
}

void TestGuiPayments::withoutOwnAccount()
{
    // An empty account number makes prepare refuse and name the missing association account in its
    // message.
    QVERIFY(session->systeem().setLicentie(TdmSysteem::Licentie::RekNrLic, QString()));
    TBetaalDlg dlg(*session, TBetaalDlg::Page::BankFile);
    QVERIFY(!dlg.prepare());
    QVERIFY(answers->lastText().contains(QStringLiteral("rekeningnummer van de vereniging")));
}

QTEST_MAIN(TestGuiPayments)
#include "test_gui_payments.moc"
