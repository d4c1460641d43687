/*
 * Drives the ledger's settings, payment and year-closing dialogs offscreen on a Session over a
 * fresh scratch database for each test function. init builds the scratch database, starts the
 * session on its ini and creates the scripted message service; cleanup removes them in the reverse
 * order and clears the procedure cache. Messages the dialogs show are recorded by answers, which
 * the tests read through lastText() and texts(), and its next answer is set before a question is
 * asked. Modal dialogs are filled in by callbacks registered with guitest::onNextModal before the
 * call that opens them. Results are checked in the database through the session's connection and
 * with ledgerProblem.
 */
#include "LedgerTestSupport.h"

#include "app/Session.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/AccountChooser.h"
#include "bookkeeping/ui/LedgerDialogs.h"
#include "bookkeeping/ui/TBTWCodesDlg.h"
#include "bookkeeping/ui/TBoekStdDlg.h"
#include "bookkeeping/ui/TBoekhoudDlg.h"
#include "bookkeeping/ui/TConsistentieDlg.h"
#include "core/TdmSysteem.h"
#include "members/ui/TDatumEdit.h"
#include "tests/app/GuiHelpers.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using testsupport::ScratchDatabase;

// The ledger settings screens offscreen: what may be deleted, how numbers are stored, which VAT
// codes may change, which standard accounts are locked, and the consistency check's repair.
class TestGuiLedger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void accountScreen();
    void vatCodeScreen();
    void standardAccounts();
    void consistencyScreen();
    void paymentPage();
    void yearClosingPage();

private:
    std::unique_ptr<ScratchDatabase> scratch;
    // Started on the scratch database's ini, so it is reset before the scratch database in
    // cleanup.
    std::unique_ptr<Session> session;
    std::unique_ptr<ScriptedMessageService> answers;
    TdmBoekhouding& dm() { return session->boekhouding(); }
};

namespace {

// Finds a widget by object name. A missing one is logged by name and comes back as null.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("missing widget %s", name);
    return c;
}

// Fails the test when the button is missing or disabled, so a click never falls silently on a
// disabled button. QVERIFY returns from click only, but the failure is still recorded for the
// running test.
void click(QWidget* w, const char* name)
{
    auto* b = child<QAbstractButton>(w, name);
    QVERIFY(b);
    QVERIFY2(b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

void TestGuiLedger::init()
{
    scratch = std::make_unique<ScratchDatabase>();
    REQUIRE_SCRATCH(*scratch);
    session = std::make_unique<Session>();
    QVERIFY(session->start(scratch->writeIni()));
    answers = std::make_unique<ScriptedMessageService>();
}

void TestGuiLedger::cleanup()
{
    answers.reset();
    session.reset();
    scratch.reset();
    procedures::clearCache();
}

void TestGuiLedger::accountScreen()
{
    TBoekhoudDlg dlg(dm());
    dlg.open();
    dlg.show();
    // Waits until the window is really shown, so focus and key events reach the dialog's widgets.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    CachedDataset& accounts = dm().Grootboek();
    auto* del = child<QToolButton>(&dlg, "DelSpB");
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Grootboekrekeningen"));

    // A fixed account cannot even be chosen for deletion.
    QVERIFY(accounts.locate(QStringLiteral("REKNR"), QStringLiteral("1300")));
    QVERIFY(!del->isEnabled());
    // One named by a setting is refused with RekNrInUse.
    QVERIFY(accounts.locate(QStringLiteral("REKNR"), QStringLiteral("8020")));
    click(&dlg, "DelSpB");
    QVERIFY(answers->lastText().contains(QStringLiteral("in gebruik")));
    QVERIFY(accounts.locate(QStringLiteral("REKNR"), QStringLiteral("8020")));

    // A new account: " 0400" is stored as 400; a neutral account gets no VAT code.
    click(&dlg, "AddSpB");
    QVERIFY(dlg.isEditing());
    QVERIFY(!del->isEnabled());
    auto* number = child<QLineEdit>(&dlg, "EditREKNR");
    auto* description = child<QLineEdit>(&dlg, "EditOMSCHR");
    // Waits because focus moves to the number field only after the add has taken effect.
    QTRY_VERIFY(number->hasFocus());
    QTest::keyClicks(number, QStringLiteral(" 0400"));
    // The number is normalised when the field is left: " 0400" becomes "400".
    QTest::keyClick(number, Qt::Key_Tab);
    QCOMPARE(number->text(), QStringLiteral("400"));
    QTest::keyClicks(description, QStringLiteral("Kantine"));
    click(&dlg, "PBOpslaan");
    QVERIFY(!dlg.isEditing());
    auto row = session->systeem().dbleden().selectFirst(
        {"select OMSCHR, B_V, SOORT, BTW_CODE, DEBET from DEBIBOEK where REKNR = '400'"});
    QVERIFY(row->has_value());
    QCOMPARE((*row)->value(0).toString(), QStringLiteral("Kantine"));
    // A new account defaults to V for B_V, N for SOORT and VAT code 0. The dataset's current row
    // follows the saved account.
    QCOMPARE((*row)->value(1).toString(), QStringLiteral("V"));
    QCOMPARE((*row)->value(2).toString(), QStringLiteral("N"));
    QCOMPARE((*row)->value(3).toInt(), 0);
    QCOMPARE(accounts.value(QStringLiteral("REKNR")).toString().trimmed(), QStringLiteral("400"));

    // Editing keeps the number and the balance-or-result kind; Esc cancels the edit only.
    click(&dlg, "EditSpB");
    QVERIFY(number->isReadOnly());
    QVERIFY(!child<QRadioButton>(&dlg, "BalansRB")->isEnabled());
    QVERIFY(child<QRadioButton>(&dlg, "KostenRB")->isEnabled());
    QTest::keyClicks(description, QStringLiteral(" en bar"));
    QVERIFY(child<QPushButton>(&dlg, "PBHerstel")->isEnabled());
    // Escape cancels the edit only, restoring "Kantine", and leaves the dialog open.
    QTest::keyClick(description, Qt::Key_Escape);
    QVERIFY(!dlg.isEditing());
    QVERIFY(dlg.isVisible());
    QCOMPARE(description->text(), QStringLiteral("Kantine"));

    // An account with a mutation, even one reversed to a balance of 0,00, stays.
    ledger::Posting p;
    p.account = QStringLiteral("400");
    p.counterAccount = QStringLiteral("1000");
    p.side = ledger::debit;
    p.date = QDate(2025, 1, 1);
    p.amount = euros("0.01");
    p.mirrored = true;
    QVERIFY(dm().ledger().boekmutatie(p));
    p.side = ledger::credit;
    QVERIFY(dm().ledger().boekmutatie(p));
    QVERIFY(accounts.locate(QStringLiteral("REKNR"), QStringLiteral("400")));
    answers->clear();
    click(&dlg, "DelSpB");
    QVERIFY(answers->lastText().contains(QStringLiteral("in gebruik")));

    // Its mutations on the third page, with the account in the caption.
    dlg.tabs()->setCurrentIndex(2);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Mutaties op rekeningnummer 400"));
    QCOMPARE(child<QTableView>(&dlg, "DBGrid1")->model()->rowCount(), 2);
    QVERIFY(!del->isEnabled());
    dlg.tabs()->setCurrentIndex(0);

    // An unused account goes after the question.
    QVERIFY(session->systeem().dbleden().execute(
        {"insert into DEBIBOEK (REKNR, OMSCHR, B_V, SOORT) values ('4400', 'Reiskosten', 'V', "
         "'K')"}));
    // The row was inserted directly in the database, so the cached dataset must be refreshed
    // before locate can find 4400.
    QVERIFY(accounts.refresh());
    QVERIFY(accounts.locate(QStringLiteral("REKNR"), QStringLiteral("4400")));
    // Answers the delete question with Yes. The question names the account's description, and the
    // row is then gone.
    answers->setNextAnswer(MessageService::Answer::Yes);
    click(&dlg, "DelSpB");
    QVERIFY(
        answers->texts().join(u'\n').contains(QStringLiteral("Rekening Reiskosten verwijderen")));
    QCOMPARE(countRows(session->systeem().dbleden(),
                       "select count(*) from DEBIBOEK where REKNR = '4400'"),
             0);
    dlg.reject();
}

void TestGuiLedger::vatCodeScreen()
{
    TBTWCodesDlg dlg(dm());
    dlg.open();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("BTWcodes"));
    CachedDataset& codes = dm().BTWCodes();
    // The first code is 0, and deleting it is refused as "geen BTW-code".
    QCOMPARE(codes.value(QStringLiteral("CODE")).toInt(), 0);
    click(&dlg, "DelSpB");
    QVERIFY(answers->lastText().contains(QStringLiteral("geen BTW-code")));

    // A new code may not take the number of an existing one.
    click(&dlg, "AddSpB");
    auto* code = child<QLineEdit>(&dlg, "EditCODE");
    QTRY_VERIFY(code->hasFocus());
    QTest::keyClicks(code, QStringLiteral("1"));
    // Code 1 already exists, so leaving the field shows a message and focus returns to it. Code 5
    // is then accepted.
    QTest::keyClick(code, Qt::Key_Tab);
    QVERIFY(answers->lastText().contains(QStringLiteral("BTWCode")));
    QTRY_VERIFY(code->hasFocus());
    code->setText(QStringLiteral("5"));
    QTest::keyClick(code, Qt::Key_Tab);
    child<QLineEdit>(&dlg, "EditOMSCHR")->setText(QStringLiteral("Nul excl"));
    child<QLineEdit>(&dlg, "EditPERC")->setText(QStringLiteral("6,5"));
    child<QRadioButton>(&dlg, "ExclusiefRB")->setChecked(true);
    // With a percentage the account is required.
    click(&dlg, "PBOpslaan");
    QVERIFY(dlg.isEditing());
    child<AccountChooser>(&dlg, "RekNrInkLUC")->setAccount(QStringLiteral("1500"));
    click(&dlg, "PBOpslaan");
    QVERIFY(!dlg.isEditing());
    auto row = session->systeem().dbleden().selectFirst(
        {"select INCL_EXCL, PERC, OMZ_REKNR from BTWCODES where CODE = 5"});
    QVERIFY(row->has_value());
    QCOMPARE((*row)->value(0).toString(), QStringLiteral("E"));
    QCOMPARE(Money::fromVariant((*row)->value(1)), euros("6.50"));
    QCOMPARE((*row)->value(2).toString(), QStringLiteral("1500"));

    // Editing changes the description only.
    click(&dlg, "EditSpB");
    // While editing, the percentage is read-only and the account chooser is disabled.
    QVERIFY(child<QLineEdit>(&dlg, "EditPERC")->isReadOnly());
    QVERIFY(!child<AccountChooser>(&dlg, "RekNrInkLUC")->isEnabled());
    child<QLineEdit>(&dlg, "EditOMSCHR")->setText(QStringLiteral("Zes en half"));
    click(&dlg, "PBOpslaan");
    QCOMPARE(session->systeem()
                 .dbleden()
                 .selectValue({"select OMSCHR from BTWCODES where CODE = 5"})
                 ->toString(),
             QStringLiteral("Zes en half"));

    // While any invoice exists no code may go.
    TestInvoice inv;
    inv.base = euros("1.00");
    // The invoice uses only code 0, yet code 5 still cannot be deleted while it exists.
    QVERIFY(addInvoice(session->systeem().dbleden(), inv));
    answers->clear();
    click(&dlg, "DelSpB");
    QVERIFY(answers->lastText().contains(QStringLiteral("in gebruik")));
    QVERIFY(*ledger::vatCodeExists(session->systeem().dbleden(), 5));
    dlg.reject();
}

void TestGuiLedger::standardAccounts()
{
    {
        // Confirmed with OK inside a block, so the dialog is gone before the settings are read
        // below.
        TBoekStdDlg dlg(dm());
        dlg.open();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Set: locked. The debtors account may still move: no invoices and nothing on it.
        for (const char* key : {"Bank1RekNr", "Bank2RekNr", "BetalingenRekNr", "CrediteurenRekNr"})
            QVERIFY2(!dlg.chooser(QString::fromLatin1(key))->isEnabled(), key);
        QVERIFY(dlg.chooser(QStringLiteral("DebiteurenRekNr"))->isEnabled());
        AccountChooser* contribution = dlg.chooser(QStringLiteral("ContributieRekNr"));
        QCOMPARE(contribution->account(), QStringLiteral("8000"));
        contribution->setAccount(QStringLiteral("8100"));
        // The Delete key clears a choice.
        AccountChooser* rounding = dlg.chooser(QStringLiteral("AfrondingenRekNr"));
        rounding->setFocus();
        // Clearing the rounding account stores it empty, while the untouched creditors account
        // keeps 1600.
        QTest::keyClick(rounding, Qt::Key_Delete);
        QVERIFY(!rounding->hasChoice());
        click(&dlg, "OkPB");
    }
    tpclsysteemvar& settings = session->systeem().systeemvar();
    QCOMPARE(ledger::standardAccount(settings, QStringLiteral("ContributieRekNr")),
             QStringLiteral("8100"));
    QVERIFY(ledger::standardAccount(settings, QStringLiteral("AfrondingenRekNr")).isEmpty());
    QCOMPARE(ledger::standardAccount(settings, QStringLiteral("CrediteurenRekNr")),
             QStringLiteral("1600"));

    // With an invoice the debtors account is locked once set.
    TestInvoice inv;
    inv.base = euros("1.00");
    // After an invoice exists, a newly opened dialog has the debtors account locked.
    QVERIFY(addInvoice(session->systeem().dbleden(), inv));
    TBoekStdDlg again(dm());
    again.open();
    QVERIFY(!again.chooser(QStringLiteral("DebiteurenRekNr"))->isEnabled());

    // Bank accounts kept under the older names are carried over, never over a set account.
    const QString cat = QStringLiteral("Boekhouding");
    // Bank2 is emptied and both older names hold 1101, the first with spaces. Opening the dialog
    // fills only the empty Bank2, trimmed, and Bank1 keeps 1100.
    QVERIFY(settings.write(cat, QStringLiteral("Bank2RekNr"), QString()));
    QVERIFY(settings.write(cat, QStringLiteral("PostbankReknr"), QStringLiteral(" 1101 ")));
    QVERIFY(settings.write(cat, QStringLiteral("RaboBankReknr"), QStringLiteral("1101")));
    TBoekStdDlg carried(dm());
    carried.open();
    QCOMPARE(ledger::standardAccount(settings, QStringLiteral("Bank2RekNr")),
             QStringLiteral("1101"));
    QCOMPARE(ledger::standardAccount(settings, QStringLiteral("Bank1RekNr")),
             QStringLiteral("1100"));
}

void TestGuiLedger::consistencyScreen()
{
    Database& db = session->systeem().dbleden();
    TestInvoice inv;
    inv.base = euros("40.00");
    QVERIFY(addInvoice(db, inv));
    // Posts the 40,00 invoice, then adds 1 to the credit total of 8000 so exactly one account is
    // out of step with its mutations.
    QVERIFY(dm().ledger().boeknotaopid(inv.id, QStringLiteral("Test"), true, QDate(2025, 1, 1)));
    QVERIFY(db.execute({"update DEBIBOEK set KREDIT = KREDIT + 1 where REKNR = '8000'"}));

    TConsistentieDlg dlg(dm());
    dlg.open();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Repair stays disabled until a check has run.
    QVERIFY(!child<QPushButton>(&dlg, "RepairPB")->isEnabled());
    click(&dlg, "StartPB");
    // The check ends by proposing a repair, with one wrong row in the model and printing enabled.
    QVERIFY(answers->lastText().contains(QStringLiteral("Herstellen")));
    int wrong = 0;
    for (const ledger::ConsistencyRow& r : dlg.model().rows())
        wrong += r.wrong ? 1 : 0;
    QCOMPARE(wrong, 1);
    QVERIFY(child<QPushButton>(&dlg, "PrintPB")->isEnabled());
    // Yes confirms the repair. Afterwards the button is disabled, ledgerProblem finds nothing, and
    // a new run reports no errors.
    answers->setNextAnswer(MessageService::Answer::Yes);
    click(&dlg, "RepairPB");
    QVERIFY(!child<QPushButton>(&dlg, "RepairPB")->isEnabled());
    QCOMPARE(ledgerProblem(db), QString());
    click(&dlg, "StartPB");
    QVERIFY(answers->lastText().contains(QStringLiteral("Geen fouten")));
}

void TestGuiLedger::paymentPage()
{
    Database& db = session->systeem().dbleden();
    TestInvoice inv;
    inv.base = euros("50.00");
    QVERIFY(addInvoice(db, inv));
    CachedDataset& invoices = dm().Nota();
    // The cached invoice dataset is open on this invoice, to see whether it follows the payment.
    QVERIFY(invoices.open());
    QVERIFY(invoices.locate(QStringLiteral("NOTA_RECID"), inv.id));

    QString shownAmount;
    QString chosenAccount;
    // Runs when the payment dialog appears. It records the proposed amount and account, then pays
    // 20,00 with document bk1 on 01-03-2025.
    guitest::onNextModal([&](QWidget* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Betaling"));
        auto* amount = child<QLineEdit>(dlg, "BedragME");
        shownAmount = amount->text();
        chosenAccount = child<AccountChooser>(dlg, "BetaalReknrCB")->account();
        QVERIFY(child<QLabel>(dlg, "BetaalReknrFT")->isVisible());
        amount->setText(QStringLiteral("20,00"));
        QTest::keyClicks(child<QLineEdit>(dlg, "BoekstukME"), QStringLiteral("bk1"));
        child<TDatumEdit>(dlg, "BetaalDatumME")->setWaarde(QDate(2025, 3, 1));
        QTest::mouseClick(child<QPushButton>(dlg, "OkPB"), Qt::LeftButton);
    });
    QVERIFY(ledgerdialogs::betaalnotadialoog(dm(), nullptr));
    // The dialog proposes the open 50,00 on bank account 1100.
    QCOMPARE(shownAmount, QStringLiteral("50,00"));
    QCOMPARE(chosenAccount, QStringLiteral("1100"));
    const Invoice after = dm().ledger().invoice(inv.id)->value();
    QCOMPARE(after.paid, euros("20.00"));
    QCOMPARE(after.paidAccount, QStringLiteral("1100"));
    // The payment writes two mutations, carrying the document number upper cased as BK1 and the
    // "/Bet" code.
    QCOMPARE(countRows(db, "select count(*) from DEBITMUT where BKSTKNR = 'BK1' and MUTOMSCHR "
                           "like '%|/Bet'"),
             2);
    QCOMPARE(ledgerProblem(db), QString());
    // The cache followed the payment and stays on the same invoice.
    QCOMPARE(dm().huidigeNota(), inv.id);
    // The open amount in the cache is 50,00 − 20,00 = 30,00.
    QCOMPARE(Money::fromVariant(invoices.value(QStringLiteral("OPENSTAAND"))), euros("30.00"));

    // Paid in full: nothing to ask, the message says so.
    ledger::Payment rest;
    rest.account = QStringLiteral("1100");
    rest.date = QDate(2025, 3, 2);
    rest.amount = euros("30.00");
    // Pays the remaining 30,00 directly. The dialog then opens no form and only reports the
    // invoice as already paid.
    QVERIFY(dm().ledger().betaalnotaopid(inv.id, rest));
    QVERIFY(ledgerdialogs::betaalnotadialoog(dm(), nullptr));
    QVERIFY(answers->lastText().contains(QStringLiteral("al betaald")));
    invoices.close();
}

void TestGuiLedger::yearClosingPage()
{
    Database& db = session->systeem().dbleden();
    QDir().mkpath(scratch->folder() + QStringLiteral("/backup"));
    TestInvoice inv;
    inv.base = euros("80.00");
    QVERIFY(addInvoice(db, inv));
    ledger::Payment p;
    p.account = QStringLiteral("1100");
    p.date = QDate(2025, 3, 1);
    p.amount = euros("80.00");
    // The invoice is paid in full, so the year closing can remove it.
    QVERIFY(dm().ledger().betaalnotaopid(inv.id, p));

    answers->setNextAnswer(MessageService::Answer::Yes); // "Maak eerst een back-up ..."
    QStringList texts;
    // Collects every label's text, checks the default choices (paid invoices removed, donations
    // kept) and confirms with OK.
    guitest::onNextModal([&](QWidget* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Boekjaar afsluiten"));
        for (QLabel* l : dlg->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(child<QCheckBox>(dlg, "DelNotasCB")->isChecked());
        QVERIFY(!child<QCheckBox>(dlg, "DelDonatieCB")->isChecked());
        QTest::mouseClick(child<QPushButton>(dlg, "OkPB"), Qt::LeftButton);
    });
    ledgerdialogs::afsluitenboekjaar(*session, nullptr);
    QVERIFY(texts.join(u'\n').contains(
        QStringLiteral("Het resultaat van de Verlies & Winst rekeningen wordt geboekt op Eigen "
                       "vermogen met omschrijving \"Resultaat beginbalans\"")));
    QVERIFY(answers->lastText().startsWith(QStringLiteral("Boekjaar is afgesloten")));
    // The paid invoice is gone, and the books stay whole. The 80,00 stays on bank 1100, and the
    // 80,00 result reaches equity 900 as DEBET − KREDIT = −80,00.
    QCOMPARE(countRows(db, "select count(*) from NOTA"), 0);
    QCOMPARE(ledgerProblem(db), QString());
    QCOMPARE(balanceOf(db, "1100"), euros("80.00"));
    QCOMPARE(balanceOf(db, "900"), euros("-80.00"));
    // The last carriage-return-separated part of the final message is the backup's path, which
    // must exist.
    const QString backupLine = answers->lastText().section(u'\r', -1);
    QVERIFY2(QFileInfo::exists(backupLine), qPrintable(backupLine));
}

// Creates a QApplication, which the dialogs need.
QTEST_MAIN(TestGuiLedger)
#include "test_gui_ledger.moc"
