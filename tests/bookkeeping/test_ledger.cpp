/*
 * Tests the ledger's posting engine: booking and unbooking invoices with boeknotaopid, paying with
 * betaalnotaopid, reversing payments with storneerbetaling, deleting with verwijdernota, free
 * postings through boekmutatie and boekmutaties, the VAT split, the open remainder after a part
 * payment, and LedgerBatch. Each test slot gets a fresh LedgerFixture and ScriptedMessageService
 * in init, and cleanup drops both and then resets Clock. Results are read back through
 * mutations(), one string per ledger line in the form account|counter account|D or
 * K|amount|suffix|flag. ledgerProblem must report nothing after the steps, so the books are
 * checked as a whole as well as line by line.
 */
#include "LedgerTestSupport.h"

#include "bookkeeping/Invoice.h"
#include "bookkeeping/LedgerAccounts.h"
#include "core/Clock.h"

#include <QTest>

// The posting engine: the rules for invoices and payments as tables over the standard chart,
// with the books whole after every step, and failures that leave nothing behind.
class TestLedger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void booking_data();
    void booking();
    void payingAnUnbookedInvoice();
    void payingAZeroInvoice_data();
    void payingAZeroInvoice();
    void reversingPayments();
    void reversingPaymentsOnTwoAccountsIsRefused();
    void deleting_data();
    void deleting();
    void deletingAnOverpaidInvoiceIsRefused();
    void failureHalfwayLeavesNothing_data();
    void failureHalfwayLeavesNothing();
    void postings();
    void bookkeepingOff();
    void vatSplit_data();
    void vatSplit();
    void openRemainder_data();
    void openRemainder();
    void batch();

private:
    std::unique_ptr<LedgerFixture> f;
    std::unique_ptr<ScriptedMessageService> answers;
    // The party every booking and payment is made for; its padded form opens each mutation
    // description.
    const QString party = QStringLiteral("Jansen, J. van");
    void vatOn();
};

void TestLedger::init()
{
    f = std::make_unique<LedgerFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    answers = std::make_unique<ScriptedMessageService>();
}

void TestLedger::cleanup()
{
    answers.reset();
    f.reset();
    Clock::reset();
}

// VAT in use, revenue account 8020 under an exclusive 21 % code, 8000 under the inclusive one.
void TestLedger::vatOn()
{
    // Setting Basis/BTW to 1 switches VAT on. Code 3 is added as 21 % exclusive with VAT account
    // 1500, and 8100 is put under code 1, which the vatSplit rows show taking 21 % out of the
    // amount.
    f->set("Basis", "BTW", QStringLiteral("1"));
    QVERIFY(f->db.execute({"insert into BTWCODES (CODE, OMSCHR, INCL_EXCL, PERC, OMZ_REKNR) "
                           "values (3, 'Hoog excl', 'E', 21, '1500')"}));
    QVERIFY(f->db.execute({"update DEBIBOEK set BTW_CODE = 3 where REKNR = '8020'"}));
    QVERIFY(f->db.execute({"update DEBIBOEK set BTW_CODE = 1 where REKNR = '8100'"}));
}

void TestLedger::booking_data()
{
    QTest::addColumn<TestInvoice>("invoice");
    QTest::addColumn<QStringList>("expected");
    TestInvoice one;
    one.base = euros("50.00");
    QTest::newRow("one part without VAT: the debtors line names the revenue account")
        << one << QStringList{"8000|1300|K|50.00|/Nta|0", "1300|8000|D|50.00|/Nta|0"};
    TestInvoice vat = one;
    vat.base = euros("41.32");
    vat.baseVatCode = 1;
    vat.baseVat = euros("8.68");
    vat.baseVatAccount = QStringLiteral("1500");
    QTest::newRow("one part with VAT")
        << vat
        << QStringList{"8000|1300|K|41.32|/Nta|1", "1500|1300|K|8.68|/Btw|0",
                       "1300||D|50.00|/Nta|0"};
    TestInvoice two = one;
    two.fee = euros("10.00");
    QTest::newRow("base and entry fee")
        << two
        << QStringList{"8000|1300|K|50.00|/Nta|0", "8010|1300|K|10.00|/Ins|0",
                       "1300||D|60.00|/Nta|0"};
    TestInvoice both = vat;
    both.fee = euros("8.26");
    both.feeVatCode = 1;
    both.feeVat = euros("1.74");
    both.feeVatAccount = QStringLiteral("1500");
    QTest::newRow("both parts with VAT")
        << both
        << QStringList{"8000|1300|K|41.32|/Nta|1", "1500|1300|K|8.68|/Btw|0",
                       "8010|1300|K|8.26|/Ins|1", "1500|1300|K|1.74|/Btw|0",
                       "1300||D|60.00|/Nta|0"};
    TestInvoice credit = one;
    credit.base = euros("-20.00");
    QTest::newRow("a negative invoice posts negative amounts")
        << credit << QStringList{"8000|1300|K|-20.00|/Nta|0", "1300|8000|D|-20.00|/Nta|0"};
    TestInvoice zero = one;
    zero.base = Money();
    QTest::newRow("an invoice of 0 is marked booked without mutations") << zero << QStringList{};
    TestInvoice large = one;
    large.base = euros("12345678.90");
    QTest::newRow("no cap on the amount")
        << large << QStringList{"8000|1300|K|12345678.90|/Nta|0", "1300|8000|D|12345678.90|/Nta|0"};
}

void TestLedger::booking()
{
    QFETCH(TestInvoice, invoice);
    QFETCH(QStringList, expected);
    QVERIFY(addInvoice(f->db, invoice));
    // Books the invoice (true) for the party on 1 February 2025; on failure the error is resolved
    // into readable text for the message.
    const Status s = f->ledger->boeknotaopid(invoice.id, party, true, QDate(2025, 2, 1));
    QVERIFY2(s, qPrintable(messages::resolve(s.ok() ? UserError() : s.error())));
    QCOMPARE(mutations(f->db), expected);
    QCOMPARE(ledgerProblem(f->db), QString());
    QVERIFY(f->ledger->invoice(invoice.id)->value().booked);
    // The description is the party padded with spaces to 25 characters, followed by the suffix; it
    // is checked only when lines were written.
    auto description = f->db.selectValue({"select first 1 MUTOMSCHR from DEBITMUT"});
    if (!expected.isEmpty())
        QCOMPARE(description->toString(), QStringLiteral("Jansen, J. van           |/Nta"));
    // Booking it again changes nothing; reversing it brings every account back to zero.
    QVERIFY(f->ledger->boeknotaopid(invoice.id, party, true, QDate(2025, 2, 1)));
    QCOMPARE(mutations(f->db).size(), expected.size());
    // Unbooking writes one reversing line for each booked line, so the count doubles.
    QVERIFY(f->ledger->boeknotaopid(invoice.id, party, false, QDate(2025, 2, 2)));
    QCOMPARE(mutations(f->db).size(), 2 * expected.size());
    QCOMPARE(ledgerProblem(f->db), QString());
    for (const char* account : {"8000", "8010", "1500", "1300"})
        QCOMPARE(balanceOf(f->db, account), Money());
    QVERIFY(!f->ledger->invoice(invoice.id)->value().booked);
}

void TestLedger::payingAnUnbookedInvoice()
{
    TestInvoice inv;
    inv.base = euros("41.32");
    inv.baseVatCode = 1;
    inv.baseVat = euros("8.68");
    inv.baseVatAccount = QStringLiteral("1500");
    QVERIFY(addInvoice(f->db, inv));
    ledger::Payment p;
    p.account = QStringLiteral("1100");
    p.bookingPiece = QStringLiteral("bk12");
    p.date = QDate(2025, 3, 1);
    p.party = party;
    p.amount = euros("50.00");
    // Paying an unbooked invoice books it first, so the /Nta and /Btw lines come before the /Bet
    // pair between the debtors account and bank account 1100.
    QVERIFY(f->ledger->betaalnotaopid(inv.id, p));
    QCOMPARE(mutations(f->db), (QStringList{"8000|1300|K|41.32|/Nta|1", "1500|1300|K|8.68|/Btw|0",
                                            "1300||D|50.00|/Nta|0", "1300|1100|K|50.00|/Bet|0",
                                            "1100|1300|D|50.00|/Bet|0"}));
    QCOMPARE(ledgerProblem(f->db), QString());
    auto pieces = f->db.select({"select BKSTKNR, MUTDATUM, NOTAOMSCHR from DEBITMUT "
                                "where MUTOMSCHR like '%/Bet' order by MUT_ID"});
    QCOMPARE(pieces->size(), 2);
    // The booking piece number is stored in upper case, and the payment lines carry the invoice's
    // short text.
    QCOMPARE(pieces->at(0).value(0).toString(), QStringLiteral("BK12"));
    QCOMPARE(pieces->at(0).value(1).toDate(), QDate(2025, 3, 1));
    QCOMPARE(pieces->at(0).value(2).toString(), QStringLiteral("Contributie"));
    const Invoice after = f->ledger->invoice(inv.id)->value();
    QVERIFY(after.booked);
    QCOMPARE(after.paid, euros("50.00"));
    QCOMPARE(after.paidDate, QDate(2025, 3, 1));
    QCOMPARE(after.paidAccount, QStringLiteral("1100"));
    // The full 50.00 is paid, so nothing stays open, 1300 nets to zero and 1100 holds the money.
    QVERIFY(after.open().isZero());
    QCOMPARE(balanceOf(f->db, "1300"), Money());
    QCOMPARE(balanceOf(f->db, "1100"), euros("50.00"));
}

// An invoice with nothing on it takes its amounts from the payment and from the VAT code of its
// revenue account. Under the exclusive code on 8020, the 100.00 paid is the net and 21.00 VAT is
// added, so the invoice becomes 121.00 with 21.00 open. Under the inclusive code on 8100, the
// 100.00 holds 17.36 VAT and 82.64 net, and nothing stays open.
void TestLedger::payingAZeroInvoice_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<Money>("amount");
    QTest::addColumn<Money>("base");
    QTest::addColumn<Money>("vat");
    QTest::addColumn<Money>("open");
    QTest::newRow("VAT on top (E)") << QStringLiteral("8020") << euros("121.00") << euros("100.00")
                                    << euros("21.00") << euros("21.00");
    QTest::newRow("VAT included (I)")
        << QStringLiteral("8100") << euros("100.00") << euros("82.64") << euros("17.36") << Money();
}

void TestLedger::payingAZeroInvoice()
{
    QFETCH(QString, account);
    QFETCH(Money, amount);
    QFETCH(Money, base);
    QFETCH(Money, vat);
    QFETCH(Money, open);
    vatOn();
    TestInvoice inv;
    inv.baseAccount = account;
    QVERIFY(addInvoice(f->db, inv));
    ledger::Payment p;
    p.account = QStringLiteral("1100");
    p.date = QDate(2025, 3, 1);
    // The payment comes in with the bank-file code.
    p.code = ledger::code::paidFromBankFile;
    p.party = party;
    p.amount = euros("100.00");
    QVERIFY(f->ledger->betaalnotaopid(inv.id, p));
    const Invoice after = f->ledger->invoice(inv.id)->value();
    QCOMPARE(after.amount, amount);
    QCOMPARE(after.base, base);
    QCOMPARE(after.baseVat, vat);
    QCOMPARE(after.baseVatAccount, QStringLiteral("1500"));
    QVERIFY(after.baseVatCode > 0);
    QCOMPARE(after.open(), open);
    QVERIFY(after.booked);
    QCOMPARE(ledgerProblem(f->db), QString());
    // What stays open remains owed on debtors account 1300, and the last line written carries the
    // /Ola suffix.
    QCOMPARE(balanceOf(f->db, "1300"), open);
    QVERIFY(mutations(f->db).last().endsWith(QStringLiteral("|/Ola|0")));
}

void TestLedger::reversingPayments()
{
    TestInvoice inv;
    inv.base = euros("50.00");
    QVERIFY(addInvoice(f->db, inv));
    // Two part payments of 30.00 and 20.00 on the same bank account.
    for (const char* amount : {"30.00", "20.00"}) {
        ledger::Payment p;
        p.account = QStringLiteral("1100");
        p.date = QDate(2025, 3, 1);
        p.party = party;
        p.amount = euros(amount);
        QVERIFY(f->ledger->betaalnotaopid(inv.id, p));
    }
    const int before = int(mutations(f->db).size());
    // One reversal takes back the whole 50.00 paid as a single /Str pair on the reversal date, not
    // one pair per payment.
    QVERIFY(f->ledger->storneerbetaling(inv.id, party, QDate(2025, 4, 1)));
    const QStringList all = mutations(f->db);
    QCOMPARE(all.mid(before),
             (QStringList{"1300|1100|D|50.00|/Str|0", "1100|1300|K|50.00|/Str|0"}));
    QCOMPARE(ledgerProblem(f->db), QString());
    const Invoice after = f->ledger->invoice(inv.id)->value();
    QVERIFY(after.paid.isZero());
    QVERIFY(!after.paidDate.isValid());
    QVERIFY(after.paidAccount.isEmpty());
    // The invoice stays booked, so 1300 again shows the full 50.00 owed.
    QVERIFY(after.booked);
    QCOMPARE(balanceOf(f->db, "1300"), euros("50.00"));
    QCOMPARE(balanceOf(f->db, "1100"), Money());
    // Nothing paid any more: a second reversal is refused with NotPaid.
    const Status again = f->ledger->storneerbetaling(inv.id, party, QDate(2025, 4, 1));
    QVERIFY(!again);
    QCOMPARE(again.error().messageId, QStringLiteral("NotPaid"));
}

void TestLedger::reversingPaymentsOnTwoAccountsIsRefused()
{
    TestInvoice inv;
    inv.base = euros("50.00");
    QVERIFY(addInvoice(f->db, inv));
    // 25.00 is paid on 1100 and 25.00 on 1101.
    for (const char* account : {"1100", "1101"}) {
        ledger::Payment p;
        p.account = QString::fromLatin1(account);
        p.date = QDate(2025, 3, 1);
        p.party = party;
        p.amount = euros("25.00");
        QVERIFY(f->ledger->betaalnotaopid(inv.id, p));
    }
    const QStringList before = mutations(f->db);
    const Status s = f->ledger->storneerbetaling(inv.id, party, QDate(2025, 4, 1));
    QVERIFY(!s);
    QVERIFY(messages::resolve(s.error()).contains(QStringLiteral("verschillende rekeningen")));
    // The refusal writes nothing, and the paid amount stays at 50.00.
    QCOMPARE(mutations(f->db), before);
    QCOMPARE(f->ledger->invoice(inv.id)->value().paid, euros("50.00"));
}

// Deleting a booked invoice writes /Del lines that take back only what is still open. Payments go
// to the base first: of 121.00, paying 50.00 leaves 50.00 of base and all 21.00 of VAT, 71.00 in
// total. When the full 121.00 is paid, nothing is open and no line is written.
void TestLedger::deleting_data()
{
    QTest::addColumn<Money>("paid");
    QTest::addColumn<QStringList>("reversal");
    QTest::newRow("unpaid: every line in full")
        << Money()
        << QStringList{"8000|1300|D|100.00|/Del|1", "1500|1300|D|21.00|/Del|0",
                       "1300||K|121.00|/Del|0"};
    QTest::newRow("partly paid: what is open")
        << euros("50.00")
        << QStringList{"8000|1300|D|50.00|/Del|1", "1500|1300|D|21.00|/Del|0",
                       "1300||K|71.00|/Del|0"};
    QTest::newRow("paid: nothing, the payment balances it") << euros("121.00") << QStringList{};
}

void TestLedger::deleting()
{
    QFETCH(Money, paid);
    QFETCH(QStringList, reversal);
    TestInvoice inv;
    inv.base = euros("100.00");
    inv.baseVatCode = 1;
    inv.baseVat = euros("21.00");
    inv.baseVatAccount = QStringLiteral("1500");
    QVERIFY(addInvoice(f->db, inv));
    // A line and a payment reference are added, so the deletion must also remove the NOTAREG and
    // KENMERK rows checked below.
    QVERIFY(procedures::call(
        f->db, QStringLiteral("SP_NOTAREGEL_ADD"),
        {inv.id, 121, QStringLiteral("Contributie"), QString(), inv.member, QString()}));
    QVERIFY(procedures::call(f->db, QStringLiteral("SP_KENMERK_ADD"), {inv.id, 1234567}));
    QVERIFY(f->ledger->boeknotaopid(inv.id, party, true, QDate(2025, 1, 15)));
    if (!paid.isZero()) {
        ledger::Payment p;
        p.account = QStringLiteral("1100");
        p.date = QDate(2025, 2, 1);
        p.party = party;
        p.amount = paid;
        QVERIFY(f->ledger->betaalnotaopid(inv.id, p));
    }
    const int before = int(mutations(f->db).size());
    QVERIFY(f->ledger->verwijdernota(inv.id, party, QDate(2025, 5, 1)));
    QCOMPARE(mutations(f->db).mid(before), reversal);
    QCOMPARE(ledgerProblem(f->db), QString());
    QVERIFY(!f->ledger->invoice(inv.id)->has_value());
    QCOMPARE(countRows(f->db, "select count(*) from NOTAREG where NOTA_RECID = ?", {inv.id}), 0);
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK where NOTA_RECID = ?", {inv.id}), 0);
    // What was paid stays as revenue; nothing is owed any more.
    QCOMPARE(balanceOf(f->db, "1300"), Money());
    QCOMPARE(balanceOf(f->db, "1100"), paid);
    // Revenue and VAT accounts hold their credit balances as negative amounts, so their negated
    // sum equals what was paid.
    QCOMPARE(-(balanceOf(f->db, "8000") + balanceOf(f->db, "1500")), paid);
}

void TestLedger::deletingAnOverpaidInvoiceIsRefused()
{
    TestInvoice inv;
    inv.base = euros("100.00");
    QVERIFY(addInvoice(f->db, inv));
    ledger::Payment p;
    p.account = QStringLiteral("1100");
    p.date = QDate(2025, 2, 1);
    p.party = party;
    // 120.00 is more than the 100.00 invoiced.
    p.amount = euros("120.00");
    QVERIFY(f->ledger->betaalnotaopid(inv.id, p));
    const QStringList before = mutations(f->db);
    const Status s = f->ledger->verwijdernota(inv.id, party, QDate(2025, 5, 1));
    QVERIFY(!s);
    // The refusal message contains "Storneer eerst", and both the ledger lines and the invoice
    // stay as they were.
    QVERIFY(messages::resolve(s.error()).contains(QStringLiteral("Storneer eerst")));
    QCOMPARE(mutations(f->db), before);
    QVERIFY(f->ledger->invoice(inv.id)->has_value());
}

void TestLedger::failureHalfwayLeavesNothing_data()
{
    // There are two ways to make the fee line fail, which comes after the base line. Either the
    // fee is put on account 8999, which the chart lacks, or a trigger raises E_LEDGER on any
    // insert for account 8010.
    QTest::addColumn<bool>("byTrigger");
    QTest::newRow("second line on an account that does not exist") << false;
    QTest::newRow("the database refuses the second line") << true;
}

void TestLedger::failureHalfwayLeavesNothing()
{
    QFETCH(bool, byTrigger);
    TestInvoice inv;
    inv.base = euros("50.00");
    inv.fee = euros("10.00");
    if (byTrigger)
        QVERIFY(f->db.execute(
            {"create trigger TEST_REFUSE for DEBITMUT active before insert position 0 as "
             "begin if (new.GRBKNR = '8010') then exception E_LEDGER 'test: regel geweigerd'; "
             "end"}));
    else
        inv.feeAccount = QStringLiteral("8999");
    QVERIFY(addInvoice(f->db, inv));
    const QStringList totalsBefore = mutations(f->db);
    const auto balance1300 = balanceOf(f->db, "1300");
    const auto balance8000 = balanceOf(f->db, "8000");

    // Both the booking and the payment fail; the payment would book the invoice first.
    const Status booked = f->ledger->boeknotaopid(inv.id, party, true, QDate(2025, 2, 1));
    QVERIFY(!booked);
    QVERIFY(!messages::resolve(booked.error()).isEmpty());
    ledger::Payment p;
    p.account = QStringLiteral("1100");
    p.date = QDate(2025, 3, 1);
    p.party = party;
    p.amount = euros("60.00");
    QVERIFY(!f->ledger->betaalnotaopid(inv.id, p));

    QCOMPARE(mutations(f->db), totalsBefore);
    QCOMPARE(balanceOf(f->db, "1300"), balance1300);
    QCOMPARE(balanceOf(f->db, "8000"), balance8000);
    QCOMPARE(ledgerProblem(f->db), QString());
    const Invoice after = f->ledger->invoice(inv.id)->value();
    QVERIFY(!after.booked);
    QVERIFY(after.paid.isZero());
    // retries() stays 0, so neither failure led to a retry.
    QCOMPARE(f->ledger->retries(), 0);
}

void TestLedger::postings()
{
    ledger::Posting p;
    p.account = QStringLiteral("4200");
    p.counterAccount = QStringLiteral("1100");
    // The description joins the party text with the suffix. With mirrored set, the counter line is
    // written as well: 1100 credit against 4200 debit.
    p.description = ledger::description(QStringLiteral("Drukkerij"), QStringLiteral("|/Mem"));
    p.side = ledger::debit;
    p.date = QDate(2025, 6, 1);
    p.amount = euros("12.34");
    p.mirrored = true;
    QVERIFY(f->ledger->boekmutatie(p));
    QCOMPARE(mutations(f->db),
             (QStringList{"4200|1100|D|12.34|/Mem|0", "1100|4200|K|12.34|/Mem|0"}));

    // An amount of zero writes nothing and succeeds.
    ledger::Posting zero = p;
    zero.amount = Money();
    QVERIFY(f->ledger->boekmutatie(zero));
    QCOMPARE(mutations(f->db).size(), 2);

    // One side alone never lands: it would leave the books out of balance.
    ledger::Posting single = p;
    single.mirrored = false;
    const Status unbalanced = f->ledger->boekmutatie(single);
    QVERIFY(!unbalanced);
    // The refusal message contains "evenwicht".
    QVERIFY(messages::resolve(unbalanced.error()).contains(QStringLiteral("evenwicht")));
    // Neither does a mirrored posting with an account left empty.
    for (bool emptyAccount : {true, false}) {
        ledger::Posting missing = p;
        (emptyAccount ? missing.account : missing.counterAccount).clear();
        missing.accountRole = QStringLiteral("Debiteuren");
        missing.counterRole = QStringLiteral("Betaalrekening");
        const Status s = f->ledger->boekmutatie(missing);
        QVERIFY(!s);
        QCOMPARE(s.error().messageId, QStringLiteral("ReknrFout"));
        QCOMPARE(s.error().param, emptyAccount ? missing.accountRole : missing.counterRole);
    }
    // A booking of several lines lands when they balance together.
    ledger::Posting costs = p;
    costs.mirrored = false;
    costs.counterAccount.clear();
    costs.amount = euros("10.00");
    ledger::Posting vat = costs;
    vat.account = QStringLiteral("1510");
    vat.amount = euros("2.10");
    ledger::Posting bank = costs;
    bank.account = QStringLiteral("1100");
    bank.side = ledger::credit;
    // Debits of 10.00 on 4200 and 2.10 on 1510 balance the 12.10 credit on 1100, so all three
    // lines are written, five in all.
    bank.amount = euros("12.10");
    QVERIFY(f->ledger->boekmutaties({costs, vat, bank}));
    QCOMPARE(mutations(f->db).size(), 5);

    // Beyond what the ledger holds exactly: refused, nothing written.
    ledger::Posting huge = p;
    // One cent above maxCents is refused before anything is written.
    huge.amount = Money::fromCents(ledger::maxCents + 1);
    QVERIFY(!f->ledger->boekmutatie(huge));
    QCOMPARE(mutations(f->db).size(), 5);
    QCOMPARE(ledgerProblem(f->db), QString());
}

void TestLedger::bookkeepingOff()
{
    // With Basis/Boekhouding set to 0, payments and deletions below write no ledger lines.
    f->set("Basis", "Boekhouding", QStringLiteral("0"));
    TestInvoice inv;
    inv.base = euros("50.00");
    QVERIFY(addInvoice(f->db, inv));
    ledger::Payment p;
    p.account = QStringLiteral("1100");
    p.date = QDate(2025, 3, 1);
    p.party = party;
    p.amount = euros("50.00");
    // The payment is recorded on the invoice but posts no lines and leaves the invoice unbooked.
    QVERIFY(f->ledger->betaalnotaopid(inv.id, p));
    QVERIFY(mutations(f->db).isEmpty());
    const Invoice after = f->ledger->invoice(inv.id)->value();
    QCOMPARE(after.paid, euros("50.00"));
    QVERIFY(!after.booked);
    // Called with false, magnotaverwijderen allows deleting this paid but unbooked invoice, and
    // both the reversal and the deletion succeed without writing a line.
    QVERIFY(ledger::magnotaverwijderen(after, false));
    QVERIFY(f->ledger->storneerbetaling(inv.id, party, QDate(2025, 4, 1)));
    QVERIFY(f->ledger->verwijdernota(inv.id, party, QDate(2025, 4, 1)));
    QVERIFY(mutations(f->db).isEmpty());
}

void TestLedger::vatSplit_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<Money>("amount");
    QTest::addColumn<Money>("net");
    QTest::addColumn<Money>("vat");
    // 21 % of 0.50 is 0.105, which rounds half to even to 0.10. Under the exclusive code the net
    // is the whole amount and 21 % of 121.00 is 25.41. Inclusive, 121.00 is 100.00 net plus 21.00
    // VAT, and 100.00 is 82.64 plus 17.36, since 100 / 1.21 = 82.6446. Account 8000 carries no VAT
    // code here, and an empty account gives no VAT. For maxCents the expected VAT is maxCents /
    // 100 * 21 in whole cents.
    QTest::newRow("21 % on top of 0,50 rounds half to even")
        << QStringLiteral("8020") << euros("0.50") << euros("0.50") << euros("0.10");
    QTest::newRow("21 % on top of 121,00")
        << QStringLiteral("8020") << euros("121.00") << euros("121.00") << euros("25.41");
    QTest::newRow("21 % within 121,00")
        << QStringLiteral("8100") << euros("121.00") << euros("100.00") << euros("21.00");
    QTest::newRow("21 % within 100,00")
        << QStringLiteral("8100") << euros("100.00") << euros("82.64") << euros("17.36");
    QTest::newRow("account without VAT")
        << QStringLiteral("8000") << euros("100.00") << euros("100.00") << Money();
    QTest::newRow("no account") << QString() << euros("100.00") << euros("100.00") << Money();
    QTest::newRow("the largest amount does not overflow")
        << QStringLiteral("8020") << Money::fromCents(ledger::maxCents)
        << Money::fromCents(ledger::maxCents) << Money::fromCents(ledger::maxCents / 100 * 21);
}

void TestLedger::vatSplit()
{
    QFETCH(QString, account);
    QFETCH(Money, amount);
    QFETCH(Money, net);
    QFETCH(Money, vat);
    vatOn();
    auto split = f->ledger->splitsbtw(amount, account);
    QVERIFY(split);
    QCOMPARE(split->net, net);
    QCOMPARE(split->vat, vat);
    // A VAT account is given exactly when there is VAT.
    QCOMPARE(split->vatAccount.isEmpty(), vat.isZero());
}

void TestLedger::openRemainder_data()
{
    QTest::addColumn<QList<Money>>("parts"); // base, base VAT, fee, fee VAT
    QTest::addColumn<Money>("paid");
    QTest::addColumn<QList<Money>>("remainder");
    QTest::addColumn<bool>("refused");
    // A payment fills the parts in order: base, base VAT, fee, fee VAT. 110.00 on 100.00 + 21.00
    // clears the base and 10.00 of the VAT, leaving 11.00. 70.00 on 60.00 + 40.00 leaves 30.00 of
    // the fee. Paying more than the invoice is refused, and a refund of -40.00 on a -100.00
    // invoice leaves -60.00 of base.
    const Money m100 = euros("100.00");
    const Money m21 = euros("21.00");
    QTest::newRow("part of the base") << QList<Money>{m100, m21, {}, {}} << euros("50.00")
                                      << QList<Money>{euros("50.00"), m21, {}, {}} << false;
    QTest::newRow("the base and part of its VAT")
        << QList<Money>{m100, m21, {}, {}} << euros("110.00")
        << QList<Money>{{}, euros("11.00"), {}, {}} << false;
    QTest::newRow("into the entry fee")
        << QList<Money>{euros("60.00"), {}, euros("40.00"), {}} << euros("70.00")
        << QList<Money>{{}, {}, euros("30.00"), {}} << false;
    QTest::newRow("more paid than the invoice")
        << QList<Money>{m100, m21, {}, {}} << euros("130.00") << QList<Money>{} << true;
    QTest::newRow("a refund on a credit invoice")
        << QList<Money>{euros("-100.00"), {}, {}, {}} << euros("-40.00")
        << QList<Money>{euros("-60.00"), {}, {}, {}} << false;
}

void TestLedger::openRemainder()
{
    QFETCH(QList<Money>, parts);
    QFETCH(Money, paid);
    QFETCH(QList<Money>, remainder);
    QFETCH(bool, refused);
    Invoice inv;
    inv.base = parts[0];
    inv.baseVat = parts[1];
    inv.fee = parts[2];
    inv.feeVat = parts[3];
    inv.amount = parts[0] + parts[1] + parts[2] + parts[3];
    inv.paid = paid;
    auto r = ledger::openRemainder(inv);
    QCOMPARE(!r, refused);
    if (refused)
        return;
    QCOMPARE((QList<Money>{r->base, r->baseVat, r->fee, r->feeVat}), remainder);
    // The remainder's total is the invoice amount less what was paid.
    QCOMPARE(r->amount, inv.amount - paid);
}

void TestLedger::batch()
{
    // Twenty invoices of 25.00 each, with ids 12345BATCH0000 to 12345BATCH0019.
    for (int i = 0; i < 20; ++i) {
        TestInvoice inv;
        inv.id = QStringLiteral("12345BATCH%1").arg(i, 4, 10, QLatin1Char('0'));
        inv.base = euros("25.00");
        QVERIFY(addInvoice(f->db, inv));
    }
    {
        // Each payment inside the batch books its invoice and then pays it, two /Nta lines and two
        // /Bet lines each. That makes 80 lines for twenty invoices, with 20 * 25.00 = 500.00 on
        // the bank account.
        LedgerBatch batch(*f->ledger);
        QVERIFY(batch.isActive());
        for (int i = 0; i < 20; ++i) {
            ledger::Payment p;
            p.account = QStringLiteral("1100");
            p.date = QDate(2025, 3, 1);
            p.code = ledger::code::paidByCollection;
            p.party = party;
            p.amount = euros("25.00");
            QVERIFY(f->ledger->betaalnotaopid(
                QStringLiteral("12345BATCH%1").arg(i, 4, 10, QLatin1Char('0')), p));
        }
        // One that fails undoes only itself.
        ledger::Payment p;
        p.account = QStringLiteral("1100");
        p.date = QDate(2025, 3, 1);
        p.party = party;
        p.amount = euros("1.00");
        // No invoice has this id, so the payment fails with NotFound; the commit below still keeps
        // the twenty payments.
        const Status missing = f->ledger->betaalnotaopid(QStringLiteral("BESTAATNIET"), p);
        QVERIFY(!missing);
        QVERIFY(missing.error().is(ErrorKind::NotFound));
        QVERIFY(batch.commit());
    }
    QCOMPARE(mutations(f->db).size(), 80);
    QCOMPARE(ledgerProblem(f->db), QString());
    QCOMPARE(balanceOf(f->db, "1100"), euros("500.00"));
    QCOMPARE(balanceOf(f->db, "1300"), Money());

    // An uncommitted batch leaves nothing.
    TestInvoice inv;
    inv.id = QStringLiteral("12345ROLLBACK1");
    inv.base = euros("5.00");
    QVERIFY(addInvoice(f->db, inv));
    {
        // The batch goes out of scope without a commit, so the booking made inside it is rolled
        // back: still 80 lines, and the invoice is unbooked.
        LedgerBatch batch(*f->ledger);
        QVERIFY(f->ledger->boeknotaopid(inv.id, party, true, QDate(2025, 3, 1)));
    }
    QCOMPARE(mutations(f->db).size(), 80);
    QVERIFY(!f->ledger->invoice(inv.id)->value().booked);
    QCOMPARE(ledgerProblem(f->db), QString());
}

// Runs the tests without a GUI; the moc include serves the Q_OBJECT class declared in this source
// file.
QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
