/*
 * Tests of whole-ledger operations, each test function running against its own scratch database
 * and a Session started from that database's ini file. init builds the scratch database, a backup
 * folder and the session, and cleanup drops them in reverse order. Most tests first call
 * makeAYear, which posts a small book year through the session's ledger and asserts that it is
 * consistent. They then close the year, reset the books, run and repair the consistency check, or
 * exercise the rules for account numbers, accounts, VAT codes and pick lists. Data-driven tests
 * take their rows from the matching _data function through QFETCH.
 */
#include "LedgerTestSupport.h"

#include "app/Session.h"
#include "bookkeeping/ConsistencyCheck.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/YearClosing.h"
#include "core/TdmSysteem.h"
#include "reports/ReportRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using testsupport::ScratchDatabase;

// The ledger as a whole: closing a book year, the reset, the consistency check and the rules
// that protect accounts and VAT codes in use.
class TestLedgerBooks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void closingTheYear();
    void closingWithoutEquityChangesNothing();
    void closingKeepsOrDeletesUnusedZeroInvoices_data();
    void closingKeepsOrDeletesUnusedZeroInvoices();
    void resetWithBackup();
    void consistencyCheckFlagsRepairsRechecks();
    void accountNumbers_data();
    void accountNumbers();
    void accountRules();
    void vatCodeRules();
    void pickLists();

private:
    // Owned per test function: created in init and released in cleanup, so every test starts from
    // an empty scratch database.
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<Session> session;
    std::unique_ptr<ScriptedMessageService> answers;
    // Both helpers reach through the session, so they work only between init and cleanup.
    Database& db() { return session->systeem().dbleden(); }
    Ledger& ledger() { return session->boekhouding().ledger(); }
    // Pays on invoice id, in full or in part, on 2025-03-01 from the given account, which is 1100
    // unless another is named.
    void pay(const QString& id, const char* amount, const char* account = "1100");
    void makeAYear();
};

void TestLedgerBooks::init()
{
    scratch = std::make_unique<ScratchDatabase>();
    REQUIRE_SCRATCH(*scratch);
    // The backup folder exists before the session starts; resetWithBackup later checks that its
    // reset left a backup file.
    QDir().mkpath(scratch->folder() + QStringLiteral("/backup"));
    session = std::make_unique<Session>();
    const Status s = session->start(scratch->writeIni());
    // error() is read only when the start failed, because qPrintable's argument is evaluated even
    // when the check passes.
    QVERIFY2(s, qPrintable(s.ok() ? QString() : s.error().detail));
    answers = std::make_unique<ScriptedMessageService>();
}

void TestLedgerBooks::cleanup()
{
    // Released in reverse order of creation, so the session is gone before the scratch database it
    // uses. The procedures cache is cleared because the next test function gets a new database.
    answers.reset();
    session.reset();
    scratch.reset();
    procedures::clearCache();
}

void TestLedgerBooks::pay(const QString& id, const char* amount, const char* account)
{
    ledger::Payment p;
    p.account = QString::fromLatin1(account);
    p.date = QDate(2025, 3, 1);
    p.party = QStringLiteral("Jansen, J.");
    p.amount = euros(amount);
    // On failure QVERIFY returns from this helper only; the failure is recorded and the calling
    // test carries on.
    QVERIFY(ledger().betaalnotaopid(id, p));
}

// A small year: two invoices paid, one partly paid, one open, an unused donation invoice of 0,
// and costs paid from the bank.
void TestLedgerBooks::makeAYear()
{
    // Index 4 is the donation invoice: 0,00 on revenue account 8020, never paid or booked. The
    // other four keep TestInvoice's base account.
    const char* ids[] = {"1AAAAAAAAAAAAA", "1BBBBBBBBBBBBB", "1CCCCCCCCCCCCC", "1DDDDDDDDDDDDD",
                         "1EEEEEEEEEEEEE"};
    const char* amounts[] = {"100.00", "60.00", "80.00", "40.00", "0.00"};
    for (int i = 0; i < 5; ++i) {
        TestInvoice inv;
        inv.id = QString::fromLatin1(ids[i]);
        inv.base = euros(amounts[i]);
        if (i == 4)
            inv.baseAccount = QStringLiteral("8020");
        QVERIFY(addInvoice(db(), inv));
    }
    // A is paid in full from 1100, B in full from 1101, and C 30 of its 80 from 1100, so C keeps
    // 50 open.
    pay(QStringLiteral("1AAAAAAAAAAAAA"), "100.00");
    pay(QStringLiteral("1BBBBBBBBBBBBB"), "60.00", "1101");
    pay(QStringLiteral("1CCCCCCCCCCCCC"), "30.00");
    // D is booked on 2025-01-20 without a payment, so its 40,00 stays on debtors. Together with
    // C's 50 that is the 90,00 debit on 1300 at closing.
    QVERIFY(ledger().boeknotaopid(QStringLiteral("1DDDDDDDDDDDDD"), QString(), true,
                                  QDate(2025, 1, 20)));
    // Rent of 150,00 is debited to 4000 with its mirror on 1100. Bank 1100 then ends at 100 + 30 -
    // 150 = -20, which the closing opens as a credit of 20,00.
    ledger::Posting rent;
    rent.account = QStringLiteral("4000");
    rent.counterAccount = QStringLiteral("1100");
    rent.description = ledger::description(QStringLiteral("Gemeente"), QStringLiteral("|/Mem"));
    rent.side = ledger::debit;
    rent.date = QDate(2025, 5, 1);
    rent.amount = euros("150.00");
    rent.mirrored = true;
    QVERIFY(ledger().boekmutatie(rent));
    // The year must be consistent before any test acts on it, so a later problem comes from the
    // operation under test.
    QCOMPARE(ledgerProblem(db()), QString());
}

void TestLedgerBooks::closingTheYear()
{
    makeAYear();
    // Revenue 100 + 60 + 80 + 40 = 280, costs 150: a profit of 130.
    ledger::YearClosingOptions options;
    options.equityAccount = QStringLiteral("900");
    options.openingDate = QDate(2026, 1, 1);
    options.backupFirst = false;
    auto outcome = ledger::afsluitenboekjaar(*session, options);
    QVERIFY2(outcome, qPrintable(outcome ? QString() : messages::resolve(outcome.error())));
    // The result carries the credit sign: a profit of 130 shows as -130,00.
    QCOMPARE(outcome->result, euros("-130.00"));
    // Only A and B are paid in full, hence two.
    QCOMPARE(outcome->invoicesDeleted, 2);
    QCOMPARE(ledgerProblem(db()), QString());
    // The paid invoices are gone; the open ones and the unused donation invoice stay.
    QCOMPARE(countRows(db(), "select count(*) from NOTA"), 3);
    QVERIFY(!ledger().invoice(QStringLiteral("1AAAAAAAAAAAAA"))->has_value());
    QVERIFY(ledger().invoice(QStringLiteral("1CCCCCCCCCCCCC"))->has_value());
    QVERIFY(ledger().invoice(QStringLiteral("1EEEEEEEEEEEEE"))->has_value());
    // Every balance account starts with its balance, the result sits on equity.
    QCOMPARE(mutations(db()),
             (QStringList{"1100||K|20.00|Beginbalans|0", "1101||D|60.00|Beginbalans|0",
                          "1300||D|90.00|Beginbalans|0", "900||K|130.00|Resultaat beginbalans|0"}));
    // The opening balances net to zero: debits 60 + 90 = 150 equal credits 20 + 130 = 150. The
    // result accounts start the new year at zero.
    for (const char* account : {"4000", "8000", "8020"})
        QCOMPARE(balanceOf(db(), account), Money());
    QCOMPARE(balanceOf(db(), "900"), euros("-130.00"));
    // Every remaining mutation carries the opening date, so none of the 2025 postings survive.
    QCOMPARE(
        countRows(db(), "select count(*) from DEBITMUT where MUTDATUM <> ?", {QDate(2026, 1, 1)}),
        0);
    // The check finds nothing after a closing; the open invoice can still be paid in the new year.
    auto rows = ledger::consistencyRows(db(), true);
    for (const ledger::ConsistencyRow& r : *rows)
        QVERIFY2(!r.wrong, qPrintable(r.account));
    // Paying 50 on C clears it and takes debtors from 90 down to D's 40.
    pay(QStringLiteral("1CCCCCCCCCCCCC"), "50.00");
    QCOMPARE(balanceOf(db(), "1300"), euros("40.00"));
    QCOMPARE(ledgerProblem(db()), QString());
}

void TestLedgerBooks::closingWithoutEquityChangesNothing()
{
    makeAYear();
    // A snapshot of every mutation, compared after the refused closing.
    const QStringList before = mutations(db());
    ledger::YearClosingOptions options;
    // With 777 as the equity account the closing is expected to report ReknrFout, with the equity
    // field's name as param.
    options.equityAccount = QStringLiteral("777");
    options.backupFirst = false;
    auto outcome = ledger::afsluitenboekjaar(*session, options);
    QVERIFY(!outcome);
    QCOMPARE(outcome.error().messageId, QStringLiteral("ReknrFout"));
    QCOMPARE(outcome.error().param, QStringLiteral("Eigen vermogen"));
    // Equal mutations and five remaining invoices show the refusal came before any write.
    QCOMPARE(mutations(db()), before);
    QCOMPARE(countRows(db(), "select count(*) from NOTA"), 5);
}

void TestLedgerBooks::closingKeepsOrDeletesUnusedZeroInvoices_data()
{
    // Without donations A and B go and three invoices stay; with donations the unused zero invoice
    // E goes too, leaving two.
    QTest::addColumn<bool>("includeDonations");
    QTest::addColumn<int>("left");
    QTest::newRow("paid ones only") << false << 3;
    QTest::newRow("and the unused donation invoice") << true << 2;
}

void TestLedgerBooks::closingKeepsOrDeletesUnusedZeroInvoices()
{
    QFETCH(bool, includeDonations);
    QFETCH(int, left);
    makeAYear();
    ledger::YearClosingOptions options;
    options.includeUnusedDonations = includeDonations;
    options.backupFirst = false;
    // Without an equity account named the setting's is used.
    QVERIFY(ledger::afsluitenboekjaar(*session, options));
    QCOMPARE(countRows(db(), "select count(*) from NOTA"), left);
    QCOMPARE(ledgerProblem(db()), QString());
}

void TestLedgerBooks::resetWithBackup()
{
    makeAYear();
    // The reset takes only the session and reports the backup path it wrote, together with how
    // much it removed.
    auto outcome = ledger::boekhoudingopnul(*session);
    QVERIFY2(outcome, qPrintable(outcome ? QString() : messages::resolve(outcome.error())));
    QVERIFY(QFileInfo::exists(outcome->backupPath));
    // All five invoices of makeAYear go, paid or not.
    QCOMPARE(outcome->invoicesRemoved, 5);
    QVERIFY(outcome->mutationsRemoved > 0);
    for (const char* table : {"NOTA", "NOTAREG", "KENMERK", "DEBITMUT"})
        QCOMPARE(
            countRows(
                db(),
                qPrintable(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)))),
            0);
    // Accounts and VAT codes survive the reset, with every debit and credit total at zero.
    QCOMPARE(countRows(db(), "select count(*) from DEBIBOEK where DEBET <> 0 or KREDIT <> 0"), 0);
    QVERIFY(countRows(db(), "select count(*) from DEBIBOEK") > 10);
    QVERIFY(countRows(db(), "select count(*) from BTWCODES") > 0);
}

void TestLedgerBooks::consistencyCheckFlagsRepairsRechecks()
{
    makeAYear();
    // A total that drifted from its mutations, and an account with totals but no mutations.
    QVERIFY(db().execute({"update DEBIBOEK set DEBET = DEBET + 0.01 where REKNR = '1300'"}));
    // 4300 gets a credit total of 5 while it has no mutations at all.
    QVERIFY(db().execute({"update DEBIBOEK set KREDIT = 5 where REKNR = '4300'"}));
    auto rows = ledger::consistencyRows(db(), true);
    QVERIFY(rows);
    QStringList wrong;
    for (const ledger::ConsistencyRow& r : *rows) {
        if (r.wrong)
            wrong << r.account;
        // An account without mutations is not compared, so it is not among the wrong ones.
        if (r.account == u"4300")
            QVERIFY(!r.compared);
        if (r.account == u"1300") {
            // The row carries both figures: stored debit minus debit from the mutations is exactly
            // the cent added.
            QCOMPARE(r.ledgerDebit - r.mutationDebit, Money::fromCents(1));
            QVERIFY(r.compared);
        }
    }
    QCOMPARE(wrong, QStringList{QStringLiteral("1300")});
    // The screen listing holds two entries here, and the printed records one.
    QVERIFY(ledger::consistencyListing(*rows, true).size() == 2);
    // The printed list holds only the account in error.
    QCOMPARE(ledger::consistencyRecords(*rows, true).count(), 1);
    // Only the accounts in wrong are repaired, and the count returned is 1, for 1300.
    auto repaired = ledger::repairTotals(db(), wrong);
    QVERIFY(repaired);
    QCOMPARE(*repaired, 1);
    // A second check over all accounts confirms the repair left nothing wrong.
    auto rechecked = ledger::consistencyRows(db(), true);
    QVERIFY(rechecked);
    for (const ledger::ConsistencyRow& r : *rechecked)
        QVERIFY2(!r.wrong, qPrintable(r.account));
    // Only the marked account was set; the one without mutations kept its totals.
    QCOMPARE(balanceOf(db(), "4300"), euros("-5.00"));
}

void TestLedgerBooks::accountNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    // Traced rules: surrounding and inner spaces are dropped and a leading zero stripped. Letters,
    // seven digits, a minus sign or SQL text give GetalFout, and blank input gives NotEmpty.
    QTest::newRow("leading space and zero") << " 0400"
                                            << "400"
                                            << "";
    QTest::newRow("spaces inside") << "12 34"
                                   << "1234"
                                   << "";
    QTest::newRow("letters") << "12a"
                             << ""
                             << "GetalFout";
    QTest::newRow("empty") << "  "
                           << ""
                           << "NotEmpty";
    QTest::newRow("too long") << "1234567"
                              << ""
                              << "GetalFout";
    QTest::newRow("negative") << "-12"
                              << ""
                              << "GetalFout";
    QTest::newRow("SQL stays a value") << "1'; drop table NOTA; --"
                                       << ""
                                       << "GetalFout";
}

void TestLedgerBooks::accountNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    auto n = ledger::normaliseAccountNumber(typed);
    // A row succeeds exactly when it names no message. A success then compares the stored form,
    // and a failure compares the message id.
    QCOMPARE(n.ok(), message.isEmpty());
    if (n)
        QCOMPARE(*n, stored);
    else
        QCOMPARE(n.error().messageId, message);
}

void TestLedgerBooks::accountRules()
{
    Database& d = db();
    tpclsysteemvar& settings = session->systeem().systeemvar();
    ledger::AccountFields f;
    // The typed " 0400" is normalised as in accountNumbers and stored as 400.
    f.number = QStringLiteral(" 0400");
    f.description = QStringLiteral("Kantine");
    f.kind = QStringLiteral("N");
    f.vatCode = 1;
    QVERIFY(ledger::addAccount(d, f));
    auto row = d.selectFirst({"select REKNR, IREKNR, BTW_CODE, GROEPSCD from DEBIBOEK where "
                              "REKNR = '400'"});
    QVERIFY(row->has_value());
    // IREKNR holds the same number as an integer, 400, even though it was typed with a zero and a
    // space.
    QCOMPARE((*row)->value(1).toInt(), 400);
    QCOMPARE((*row)->value(2).toInt(), 0); // neutral: no VAT
    QCOMPARE((*row)->value(3).toString(), QStringLiteral("0"));
    // Adding the same fields twice is refused with BestaatAl.
    QCOMPARE(ledger::addAccount(d, f).error().messageId, QStringLiteral("BestaatAl"));

    // The fixed accounts, those with a balance, those named by a setting or a VAT code, and
    // those with mutations (even reversed ones) cannot go.
    for (const char* fixed : {"1100", "1101", "1300", "1600"})
        QCOMPARE(
            ledger::mayDeleteAccount(d, settings, QString::fromLatin1(fixed)).error().messageId,
            QStringLiteral("RekNrInUse"));
    // Each of these must report that it is in use; the account number doubles as the failure
    // message.
    for (const char* used : {"8020", "4900", "1500", "990"})
        QVERIFY2(*ledger::rekeningingebruik(d, settings, QString::fromLatin1(used)), used);
    // Being in use is enough to refuse deleting 8020.
    QVERIFY(!ledger::mayDeleteAccount(d, settings, QStringLiteral("8020")));
    // A debit and its reversing credit of 0,01 leave 400 with a zero balance but two mutations,
    // and those still keep it from being deleted.
    ledger::Posting p;
    p.account = QStringLiteral("400");
    p.counterAccount = QStringLiteral("1000");
    p.side = ledger::debit;
    p.date = QDate(2025, 1, 1);
    p.amount = euros("0.01");
    p.mirrored = true;
    QVERIFY(ledger().boekmutatie(p));
    p.side = ledger::credit;
    QVERIFY(ledger().boekmutatie(p));
    QCOMPARE(*ledger::rekeningsaldo(d, QStringLiteral("400")), Money());
    QCOMPARE(ledger::mayDeleteAccount(d, settings, QStringLiteral("400")).error().messageId,
             QStringLiteral("RekNrInUse"));
    // A neutral account without anything: gone, and the database refuses one with mutations.
    f.number = QStringLiteral("410");
    QVERIFY(ledger::addAccount(d, f));
    QVERIFY(ledger::deleteAccount(d, settings, QStringLiteral("410")));
    QVERIFY(!*ledger::rekeningbestaat(d, QStringLiteral("410")));
    // The stored procedure itself refuses to delete 400, which still has mutations.
    QVERIFY(!procedures::call(d, QStringLiteral("SP_DEBIBOEK_DEL"), {QStringLiteral("400")}));

    // Saving an account never writes its totals.
    ledger::AccountFields change;
    change.number = QStringLiteral("1300");
    change.description = QStringLiteral("Leden debiteuren");
    change.kind = QStringLiteral("N");
    // The total is set directly in the database; the change that follows must leave it at 12,34.
    QVERIFY(db().execute({"update DEBIBOEK set DEBET = 12.34 where REKNR = '1300'"}));
    QVERIFY(ledger::changeAccount(d, change));
    QCOMPARE(balanceOf(d, "1300"), euros("12.34"));
}

void TestLedgerBooks::vatCodeRules()
{
    Database& d = db();
    // Code 0 can never be deleted here: GeenBTW.
    QCOMPARE(ledger::mayDeleteVatCode(d, 0).error().messageId, QStringLiteral("GeenBTW"));
    ledger::VatCodeFields f;
    // Code 1 already exists, so adding it again is refused on the BTWCode field.
    f.code = 1;
    f.description = QStringLiteral("Dubbel");
    f.percentage = euros("21.00");
    f.account = QStringLiteral("1500");
    QCOMPARE(ledger::addVatCode(d, f).error().param, QStringLiteral("BTWCode"));
    f.code = 7;
    // A negative percentage is refused on the Percentage field.
    f.percentage = euros("-1.00");
    QCOMPARE(ledger::addVatCode(d, f).error().param, QStringLiteral("Percentage"));
    f.percentage = euros("6.00");
    // A VAT code needs an account, and an empty one gives NotEmpty.
    f.account.clear();
    QCOMPARE(ledger::addVatCode(d, f).error().messageId, QStringLiteral("NotEmpty"));
    f.account = QStringLiteral("1500");
    // With code 7, 6% and account 1500 the add succeeds.
    QVERIFY(ledger::addVatCode(d, f));
    // Editing changes only the description.
    QVERIFY(ledger::changeVatCodeDescription(d, 7, QStringLiteral("Zes")));
    auto row = d.selectFirst({"select OMSCHR, PERC from BTWCODES where CODE = 7"});
    QCOMPARE((*row)->value(0).toString(), QStringLiteral("Zes"));
    QVERIFY(ledger::mayDeleteVatCode(d, 7));
    // While any invoice exists, no VAT code can go.
    TestInvoice inv;
    inv.base = euros("1.00");
    // This invoice need not use code 7 to block its deletion.
    QVERIFY(addInvoice(d, inv));
    QCOMPARE(ledger::mayDeleteVatCode(d, 7).error().messageId, QStringLiteral("BTWInUse"));
    // Removing the invoice, dated 2025-01-01, lifts the block so code 7 can be deleted.
    QVERIFY(ledger().verwijdernota(inv.id, QString(), QDate(2025, 1, 1)));
    QVERIFY(ledger::deleteVatCode(d, 7));
    QVERIFY(!*ledger::vatCodeExists(d, 7));
}

void TestLedgerBooks::pickLists()
{
    tpclsysteemvar& settings = session->systeem().systeemvar();
    // Kind B lists balance accounts. The setting named last picks the selected entry, here 1100.
    auto balance = ledger::vulrekeninglijst(db(), settings, QStringLiteral("B"), QString(),
                                            QStringLiteral("BetalingenRekNr"));
    QVERIFY(balance);
    QVERIFY(balance->selected >= 0);
    // The item text is number|description.
    QCOMPARE(balance->items[balance->selected].text(),
             QStringLiteral("1100|Bank 1 (betaalrekening)"));
    for (const ledger::AccountItem& a : balance->items)
        QCOMPARE(a.balanceOrResult, QStringLiteral("B"));
    auto revenue =
        ledger::vulrekeninglijst(db(), settings, QStringLiteral("V"), QStringLiteral("O"),
                                 QStringLiteral("ContributieRekNr"));
    // Kind V with filter O yields four accounts, and 8000 from ContributieRekNr is selected.
    QCOMPARE(revenue->items.size(), 4);
    QCOMPARE(revenue->items[revenue->selected].number, QStringLiteral("8000"));
    // After the setting points at 7777, which is not in the list, nothing is selected, so the
    // index is -1.
    QVERIFY(settings.write(QStringLiteral("Boekhouding"), QStringLiteral("ContributieRekNr"),
                           QStringLiteral("7777")));
    QCOMPARE(ledger::vulrekeninglijst(db(), settings, QStringLiteral("V"), QStringLiteral("O"),
                                      QStringLiteral("ContributieRekNr"))
                 ->selected,
             -1);
    // The number is the text before the bar with spaces trimmed; text without a bar is taken
    // whole.
    QCOMPARE(ledger::reknruitlijst(QStringLiteral(" 8000 |Contributies")), QStringLiteral("8000"));
    QCOMPARE(ledger::reknruitlijst(QStringLiteral("8000")), QStringLiteral("8000"));
    // The numbers order the lists, not the texts.
    QCOMPARE(balance->items.first().number, QStringLiteral("900"));
}

// QTEST_GUILESS_MAIN supplies a main without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestLedgerBooks)
#include "test_ledger_books.moc"
