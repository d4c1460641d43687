#include "core/Clock.h"
#include "core/Progress.h"
#include "invoicing/BankFile.h"
#include "invoicing/PaymentRun.h"
#include "tests/bookkeeping/LedgerTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QUuid>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace payments;

namespace {

const QString kOwnIban = QStringLiteral("NL91ABNA0417164300");

QByteArray fixture(const QString& name)
{
    QFile f(testsupport::dataDir() + QStringLiteral("/bankfiles/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return f.readAll();
}

// The CAMT fixture with a second statement of another account after it, holding a credit that
// quotes a known reference and a debit: neither may be booked.
QByteArray camtWithOtherAccount()
{
    QByteArray bytes = fixture(QStringLiteral("afschrift.camt053.xml"));
    const QByteArray other =
        "<Stmt><Id>NL02ABNA0123456789-2027-01-17</Id><CreDtTm>2027-01-17T18:00:00</CreDtTm>"
        "<Acct><Id><IBAN>NL02ABNA0123456789</IBAN></Id></Acct>"
        "<Ntry><Amt Ccy=\"EUR\">11.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
        "<BookgDt><Dt>2027-01-17</Dt></BookgDt><NtryDtls><TxDtls><RmtInf><Strd><CdtrRefInf>"
        "<Ref>1000000001234567</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls></Ntry>"
        "<Ntry><Amt Ccy=\"EUR\">4.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
        "<BookgDt><Dt>2027-01-17</Dt></BookgDt></Ntry></Stmt>";
    bytes.replace("</BkToCstmrStmt>", other + "</BkToCstmrStmt>");
    return bytes;
}

struct Expected
{
    QString paidA; // invoice with reference 1234567 (structured reference)
    QString paidB; // reference 1
    QString paidC; // reference 4242 ("BETALINGSKENM."), its member gone
    QDate dateA;
    int unknown = 0;
    QString unknownTotal;
    int notBooked = 0;
    int otherAccounts = 0;
};

} // namespace
Q_DECLARE_METATYPE(Expected)

// Payments from bank files and typed receipts, end to end over a small set of invoices.
class TestPayments : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bankFiles_data();
    void bankFiles();
    void secondRunAsksFirst();
    void failedPaymentsKeepTheFileOpen();
    void lineKeysTellLinesApart();
    void readingAgainAfterAFailureBooksNothingTwice();
    void twoWorkstationsProcessOneStatement();
    void typedReceipts();
    void fileOfAnotherAccountOnly();
    void commandLine();

private:
    std::unique_ptr<LedgerFixture> f;
    PaymentTarget target;
    QString invoiceA, invoiceB, invoiceC; // the ids nieuwenota gave
    void makeInvoices();
    Money paid(const QString& id);
    QDate paidOn(const QString& id);
    int references(const QString& id);
};

// Three invoices with references: A (1234567) and B (1) of members in the register, C (4242) of
// a member who has left it.
void TestPayments::makeInvoices()
{
    Database& db = f->db;
    QVERIFY(db.execute({"insert into LEDEN (RECORD_ID, LIDNR, NAAM, VOORLETTERS) values "
                        "(1, '1', 'Jansen', 'J.')"}));
    QVERIFY(db.execute({"insert into LEDEN (RECORD_ID, LIDNR, NAAM, VOORLETTERS) values "
                        "(2, '2', 'Visser', 'B.')"}));
    struct I
    {
        QString* id;
        const char* member;
        const char* amount;
        int reference;
    };
    // In ascending reference order: the sequence only moves up.
    for (const I& i : {I{&invoiceB, "2", "30.00", 1}, I{&invoiceC, "999", "40.00", 4242},
                       I{&invoiceA, "1", "25.00", 1234567}}) {
        TestInvoice inv;
        inv.member = QString::fromLatin1(i.member);
        inv.base = euros(i.amount);
        auto made = makeInvoice(*f->ledger, inv, i.reference);
        QVERIFY2(made, qPrintable(made ? QString() : messages::resolve(made.error())));
        *i.id = made->id;
    }
}

Money TestPayments::paid(const QString& id)
{
    auto v = f->db.selectValue({"select BETAALD from NOTA where NOTA_RECID = ?", {id}});
    return v ? Money::fromVariant(*v).value_or(Money()) : Money::fromCents(-1);
}

QDate TestPayments::paidOn(const QString& id)
{
    auto v = f->db.selectValue({"select BET_DATUM from NOTA where NOTA_RECID = ?", {id}});
    return v ? v->toDate() : QDate();
}

int TestPayments::references(const QString& id)
{
    return countRows(f->db, "select count(*) from KENMERK where NOTA_RECID = ?", {id});
}

void TestPayments::init()
{
    f = std::make_unique<LedgerFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    makeInvoices();
    target = {f->ledger->settings().payments, QStringLiteral("BANK1")};
}

void TestPayments::cleanup()
{
    f.reset();
    Clock::reset();
}

void TestPayments::bankFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Expected>("expected");
    // Structured reference, a 16-digit reference in the text, "BETALINGSKENM.", an unknown
    // credit and one whose check digit is wrong, a debit, a returned collection, another
    // account's statement.
    QTest::newRow("MT940") << fixture(QStringLiteral("afschrift.sta"))
                           << Expected{"25,00", "12,50",  "40,00", QDate(2027, 1, 15),
                                       2,       "107,50", 3,       1};
    QTest::newRow("CAMT.053") << camtWithOtherAccount()
                              << Expected{"10,00", "30,00", "20,00", QDate(2027, 1, 17),
                                          2,       "35,00", 3,       1};
    // The 50-character file: references from the 0500 records; a receipt without one is
    // unknown; the second account's receipts are left alone.
    QTest::newRow("GMU02") << fixture(QStringLiteral("ontvangsten.gmu02"))
                           << Expected{"25,00", "12,50",  "0,00", QDate(2027, 1, 16),
                                       1,       "100,00", 1,      1};
}

void TestPayments::bankFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Expected, expected);
    auto file = bankfile::read(bytes);
    QVERIFY2(file, qPrintable(file ? QString() : file.error().messageId));
    auto check = checkBankFile(*f->ledger, *file, kOwnIban, QStringLiteral("afschrift"));
    QVERIFY2(check, qPrintable(check ? QString() : messages::resolve(check.error())));
    QCOMPARE(check->unknown, expected.unknown);
    QCOMPARE(check->notBooked.size(), expected.notBooked);
    QCOMPARE(check->otherAccounts.size(), expected.otherAccounts);
    QVERIFY(check->alreadyProcessed.isEmpty());
    const int before = countRows(f->db, "select count(*) from DEBITMUT");

    auto done = processBankFile(*f->ledger, *check, target, false, Progress::none());
    QVERIFY2(done, qPrintable(done ? QString() : messages::resolve(done.error())));
    QCOMPARE(done->failed, 0);
    QCOMPARE(done->bookedUnknown, expected.unknown);
    QCOMPARE(paid(invoiceA).toString(), expected.paidA);
    QCOMPARE(paid(invoiceB).toString(), expected.paidB);
    QCOMPARE(paid(invoiceC).toString(), expected.paidC);
    QCOMPARE(paidOn(invoiceA), expected.dateA);
    // A paid invoice's references are gone, an unpaid one keeps them.
    QCOMPARE(references(invoiceA), 0);
    QCOMPARE(references(invoiceC), expected.paidC == u"0,00" ? 1 : 0);
    // The unknown credits sit on the debtors account, described with their payer.
    auto unknown = f->db.selectValue({"select coalesce(sum(BEDRAG), 0) from DEBITMUT where "
                                      "GRBKNR = ? and MUTOMSCHR starting with '!' and "
                                      "DEB_KRED = 'K'",
                                      {f->ledger->settings().debtors}});
    QVERIFY(unknown);
    QCOMPARE(Money::fromVariant(*unknown).value_or(Money()).toString(), expected.unknownTotal);
    QCOMPARE(ledgerProblem(f->db), QString());
    // The member who left pays once, on the invoice: no unknown posting in his name.
    QCOMPARE(countRows(f->db, "select count(*) from DEBITMUT where MUTOMSCHR starting with "
                              "'!Naam niet gevonden'"),
             0);
    QVERIFY(countRows(f->db, "select count(*) from DEBITMUT") > before);
    QCOMPARE(countRows(f->db, "select count(*) from DISKNRS"), int(check->statements.size()));
}

void TestPayments::secondRunAsksFirst()
{
    const QByteArray bytes = fixture(QStringLiteral("afschrift.sta"));
    auto first = checkBankFile(*f->ledger, *bankfile::read(bytes), kOwnIban, {});
    QVERIFY(first);
    QVERIFY(processBankFile(*f->ledger, *first, target, false, Progress::none()));
    const QStringList books = mutations(f->db);

    auto second = checkBankFile(*f->ledger, *bankfile::read(bytes), kOwnIban, {});
    QVERIFY(second);
    QCOMPARE(second->alreadyProcessed.size(), 1);
    auto refused = processBankFile(*f->ledger, *second, target, false, Progress::none());
    QVERIFY(!refused);
    QVERIFY(refused.error().is(ErrorKind::Duplicate));
    QCOMPARE(refused.error().messageId, QStringLiteral("AlVerwerkt"));
    QCOMPARE(mutations(f->db), books);

    // Answered yes: read again, but every line was booked the first time, so each is skipped as
    // "al verwerkt" rather than landing a second time on the debtors account.
    QCOMPARE(second->alreadyBooked, int(second->rows.size()));
    auto again = processBankFile(*f->ledger, *second, target, true, Progress::none());
    QVERIFY(again);
    QCOMPARE(again->bookedOnInvoice + again->bookedUnknown, 0);
    QCOMPARE(again->alreadyProcessed, int(second->rows.size()));
    QCOMPARE(mutations(f->db), books);
    QCOMPARE(ledgerProblem(f->db), QString());
}

void TestPayments::failedPaymentsKeepTheFileOpen()
{
    auto check = checkBankFile(
        *f->ledger, *bankfile::read(fixture(QStringLiteral("afschrift.sta"))), kOwnIban, {});
    QVERIFY(check);
    // A receiving account that does not exist: every booking is refused.
    auto done =
        processBankFile(*f->ledger, *check, {QStringLiteral("9999"), {}}, false, Progress::none());
    QVERIFY(done);
    QCOMPARE(done->failed, int(check->rows.size()));
    QCOMPARE(done->bookedOnInvoice + done->bookedUnknown, 0);
    for (const PaymentRow& row : check->rows) {
        QVERIFY(!row.booked);
        QVERIFY(!row.failure.isEmpty());
    }
    QCOMPARE(countRows(f->db, "select count(*) from DISKNRS"), 0);
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK"), 3);
    QCOMPARE(countRows(f->db, "select count(*) from DEBITMUT"), 0);
    QCOMPARE(paid(invoiceA), Money());
}

void TestPayments::lineKeysTellLinesApart()
{
    auto line = [](const char* payer, const char* amount, const char* text) {
        StatementLine l;
        l.bookingDate = QDate(2027, 1, 15);
        l.amount = euros(amount);
        l.counterpartyName = QString::fromLatin1(payer);
        l.remittance = QString::fromLatin1(text);
        return l;
    };
    BankStatement statement;
    statement.account = QStringLiteral("nl91 abna 0417 1643 00");
    statement.statementId = QStringLiteral("00007");
    // Two members paying the same amount with the same text on the same day are two payments.
    statement.lines = {line("Jansen", "10.00", "gift"), line("Jansen", "10.00", "gift"),
                       line("Visser", "10.00", "gift")};
    const QList<LineKey> keys = lineKeys(statement);
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys[0].account, kOwnIban);
    QCOMPARE(keys[0].hash, keys[1].hash);
    QCOMPARE(keys[0].occurrence, 1);
    QCOMPARE(keys[1].occurrence, 2);
    QVERIFY(keys[2].hash != keys[0].hash);
    QCOMPARE(keys[2].occurrence, 1);
    // The bank sends the statement again with a line before the others: theirs stay as they were.
    statement.lines.prepend(line("De Vries", "5.00", "contributie"));
    const QList<LineKey> again = lineKeys(statement);
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(again[i + 1].hash, keys[i].hash);
        QCOMPARE(again[i + 1].occurrence, keys[i].occurrence);
    }
}

void TestPayments::readingAgainAfterAFailureBooksNothingTwice()
{
    // Invoice A's revenue account does not exist: its payment fails, the others are booked and
    // the statement stays out of the register.
    QVERIFY(f->db.execute({"update NOTA set REKNR1 = '9999' where NOTA_RECID = ?", {invoiceA}}));
    const QByteArray bytes = fixture(QStringLiteral("afschrift.sta"));
    auto first = checkBankFile(*f->ledger, *bankfile::read(bytes), kOwnIban, {});
    QVERIFY(first);
    auto done = processBankFile(*f->ledger, *first, target, false, Progress::none());
    QVERIFY(done);
    QCOMPARE(done->failed, 1);
    const int lines = int(first->rows.size());
    QCOMPARE(done->bookedOnInvoice + done->bookedUnknown, lines - 1);
    QCOMPARE(countRows(f->db, "select count(*) from DISKNRS"), 0);
    QCOMPARE(countRows(f->db, "select count(*) from STATEMENT_LINES"), lines - 1);
    const QString unknownBefore =
        f->db.selectValue({"select sum(BEDRAG) from DEBITMUT where MUTOMSCHR starting with '!'"})
            ->toString();

    // Mended and read again: no question, A is paid, every other line is "al verwerkt".
    QVERIFY(f->db.execute({"update NOTA set REKNR1 = '8000' where NOTA_RECID = ?", {invoiceA}}));
    auto second = checkBankFile(*f->ledger, *bankfile::read(bytes), kOwnIban, {});
    QVERIFY(second);
    QVERIFY(second->alreadyProcessed.isEmpty());
    QCOMPARE(second->alreadyBooked, lines - 1);
    QVERIFY(second->report().contains(QStringLiteral("Al verwerkte betalingen")));
    auto mended = processBankFile(*f->ledger, *second, target, false, Progress::none());
    QVERIFY(mended);
    QCOMPARE(mended->failed, 0);
    QCOMPARE(mended->bookedOnInvoice, 1);
    QCOMPARE(mended->bookedUnknown, 0);
    QCOMPARE(mended->alreadyProcessed, lines - 1);
    QCOMPARE(paid(invoiceA), euros("25.00"));
    for (const PaymentRow& row : second->rows)
        QCOMPARE(row.alreadyProcessed, row.reference != 1234567);
    QCOMPARE(f->db
                 .selectValue({"select sum(BEDRAG) from DEBITMUT where MUTOMSCHR starting "
                               "with '!'"})
                 ->toString(),
             unknownBefore);
    QCOMPARE(countRows(f->db, "select count(*) from DISKNRS"), 1);
    QCOMPARE(ledgerProblem(f->db), QString());
}

// Two workstations process the same statement at the same moment: every line is booked once,
// by one of them; the other skips it.
void TestPayments::twoWorkstationsProcessOneStatement()
{
    if (!testsupport::serverMode())
        QSKIP("Twee werkplekken tegelijk kan alleen tegen de server");
    const QDate date(2027, 1, 10);
    QList<StatementPayment> credits{{1234567,
                                     euros("25.00"),
                                     QStringLiteral("Jansen"),
                                     QStringLiteral("NL20INGB0001234567"),
                                     date,
                                     {}}};
    Money unknownTotal;
    for (int i = 0; i < 599; ++i) {
        credits << StatementPayment{0,
                                    Money::fromCents(100 + i),
                                    QStringLiteral("Gever %1").arg(i),
                                    QStringLiteral("NL20INGB0001234567"),
                                    date,
                                    QStringLiteral("gift")};
        unknownTotal += credits.last().amount;
    }
    auto file = bankfile::read(makeMt940(kOwnIban, QStringLiteral("00042"), credits));
    QVERIFY(file);

    struct Station
    {
        PaymentOutcome outcome;
        QString failure;
    };
    Station stations[2];
    std::atomic<int> ready{0};
    auto work = [&](Station& station) {
        Database db(QStringLiteral("werkplek-") + QUuid::createUuid().toString(QUuid::Id128));
        if (const Status s = db.open(f->scratch.where(), f->scratch.credentials()); !s) {
            station.failure = s.error().messageId;
            ++ready;
            return;
        }
        {
            tpclsysteemvar settings(db);
            Ledger ledger(db, settings);
            auto check = checkBankFile(ledger, *file, kOwnIban, {});
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            if (!check) {
                station.failure = check.error().messageId;
            } else if (auto done = processBankFile(ledger, *check, target, false, Progress::none());
                       !done) {
                // The other one finished before this one began: the register question.
                station.failure = done.error().messageId;
            } else {
                station.outcome = *done;
            }
        }
        db.close();
    };
    std::thread first(work, std::ref(stations[0]));
    std::thread second(work, std::ref(stations[1]));
    first.join();
    second.join();

    int booked = 0;
    int skipped = 0;
    for (const Station& s : stations) {
        QVERIFY2(s.failure.isEmpty() || s.failure == u"AlVerwerkt", qPrintable(s.failure));
        QCOMPARE(s.outcome.failed, 0);
        booked += s.outcome.bookedOnInvoice + s.outcome.bookedUnknown;
        skipped += s.outcome.alreadyProcessed;
        qInfo("werkplek: %d geboekt, %d al verwerkt",
              s.outcome.bookedOnInvoice + s.outcome.bookedUnknown, s.outcome.alreadyProcessed);
    }
    QCOMPARE(booked, int(credits.size()));
    // Each station that ran saw every line: booked by itself or skipped as the other's.
    if (stations[0].failure.isEmpty() && stations[1].failure.isEmpty())
        QCOMPARE(booked + skipped, 2 * int(credits.size()));
    QCOMPARE(countRows(f->db, "select count(*) from STATEMENT_LINES"), int(credits.size()));
    QCOMPARE(paid(invoiceA), euros("25.00"));
    auto unknown = f->db.selectValue({"select sum(BEDRAG) from DEBITMUT where GRBKNR = ? and "
                                      "DEB_KRED = 'K' and MUTOMSCHR starting with '!'",
                                      {f->ledger->settings().debtors}});
    QVERIFY(unknown);
    QCOMPARE(Money::fromVariant(*unknown).value_or(Money()), unknownTotal);
    QVERIFY(countRows(f->db, "select count(*) from DISKNRS") >= 1);
    QCOMPARE(ledgerProblem(f->db), QString());
}

void TestPayments::typedReceipts()
{
    PaymentRun run(*f->ledger);
    QCOMPARE(*run.lowestReference(), 1);
    auto a = run.lookup(1234567, euros("25.00"), {}, QDate(2027, 2, 1));
    QVERIFY(a);
    QVERIFY(a->kind == PaymentKind::Invoice);
    QCOMPARE(a->kenmerk, QStringLiteral("1234567"));
    QCOMPARE(a->naam, QStringLiteral("Jansen, J."));
    auto c = run.lookup(4242, euros("40.00"), {}, QDate(2027, 2, 1));
    QVERIFY(c);
    QCOMPARE(c->naam, kNameNotFound);
    QCOMPARE(c->kenmerk, QStringLiteral("   4242"));
    auto none = run.lookup(77, euros("1.00"), {}, QDate(2027, 2, 1));
    QVERIFY(none);
    QVERIFY(none->kind == PaymentKind::Unknown);
    QCOMPARE(none->notaOmschr, kInvoiceUnknown);

    // The same reference twice in one run: the second finds the invoice paid and its
    // reference gone, so it lands on the debtors account instead of paying twice.
    QList<PaymentRow> rows{*a, *c, *a};
    const PaymentOutcome done = run.processRows(rows, target, Progress::none());
    QCOMPARE(done.bookedOnInvoice, 2);
    QCOMPARE(done.bookedUnknown, 1);
    QCOMPARE(paid(invoiceA), euros("25.00"));
    QCOMPARE(paid(invoiceC), euros("40.00"));
    QCOMPARE(paidOn(invoiceC), QDate(2027, 2, 1));
    QCOMPARE(ledgerProblem(f->db), QString());
    QVERIFY(mutations(f->db).join(u'\n').contains(QStringLiteral("|/Ola")));
}

void TestPayments::fileOfAnotherAccountOnly()
{
    auto file = bankfile::read(fixture(QStringLiteral("afschrift.sta")));
    QVERIFY(file);
    auto check = checkBankFile(*f->ledger, *file, QStringLiteral("NL39RABO0300065264"), {});
    QVERIFY(!check);
    QCOMPARE(check.error().messageId, QStringLiteral("AnderReknr"));
    QCOMPARE(checkBankFile(*f->ledger, *file, QString(), {}).error().messageId,
             QStringLiteral("NoLicRekNr"));
}

void TestPayments::commandLine()
{
    // The tool opens the database itself; an embedded database has one user at a time.
    const QString ini = f->scratch.writeIni();
    f->set("Licentie", "RekNrLic", kOwnIban);
    f->ledger.reset();
    messages::setDatabase(nullptr);
    f->db.close();
    procedures::clearCache();
    auto cli = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOLVANE_CLI),
                QStringList{QStringLiteral("--installation"), testsupport::sourceDir(),
                            QStringLiteral("--ini"), ini} +
                    args);
        p.waitForStarted();
        p.closeWriteChannel();
        p.waitForFinished(120000);
        struct R
        {
            int status;
            QString out, err;
        };
        return R{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                 QString::fromUtf8(p.readAllStandardError())};
    };
    const QString sta = testsupport::dataDir() + QStringLiteral("/bankfiles/afschrift.sta");

    // Invoice B paid at the counter first: the statement's payment quoting it is then unknown.
    auto r = cli({"payments", "enter", "1", "30,00", "--date", "01-02-2027", "--yes"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Visser, B.")));
    QCOMPARE(cli({"payments", "enter", "1", "30,00", "--yes"}).status, 1); // used up
    QCOMPARE(cli({"payments", "enter", "12345678", "1,00", "--yes"}).status, 1);

    r = cli({"payments", "check", sta});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Aantal betalingen gevonden: 5")));
    QVERIFY(r.out.contains(QStringLiteral("Aantal onbekende betalingen: 3")));
    r = cli({"payments", "list", sta, "--format", "mt940"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("INHOUD BETAALBESTAND")));
    QVERIFY(r.out.contains(QStringLiteral("Jansen, J.")));
    QVERIFY(r.out.contains(QStringLiteral("Andere rekening")));
    r = cli({"payments", "process", sta, "--document", "afs1"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Geboekt op een nota: 2")));
    QVERIFY(r.out.contains(QStringLiteral("Onbekend, geboekt op debiteuren: 3")));
    r = cli({"payments", "process", sta}); // processed before, and no terminal to say yes
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains(QStringLiteral("al verwerkt")));
    r = cli({"payments", "process", sta, "--yes"}); // said yes: still nothing booked twice
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Al verwerkt, overgeslagen: 5")));
    QVERIFY(r.out.contains(QStringLiteral("Totaal geboekt: 0,00")));
    r = cli({"payments", "files"});
    QVERIFY(r.out.contains(QStringLiteral("NL91ABNA0417164300")));
    QCOMPARE(cli({"payments", "frobnicate"}).status, 2);
}

QTEST_GUILESS_MAIN(TestPayments)
#include "test_payments.moc"
