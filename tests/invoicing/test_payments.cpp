#include "core/Clock.h"
#include "core/Progress.h"
#include "invoicing/BankFile.h"
#include "invoicing/PaymentRun.h"
#include "tests/bookkeeping/LedgerTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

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
    void typedReceipts();
    void fileOfAnotherAccountOnly();
    void commandLine();

private:
    std::unique_ptr<LedgerFixture> f;
    PaymentTarget target;
    void makeInvoices(Database& db);
    Money paid(const char* id);
    QDate paidOn(const char* id);
};

// Three invoices with references: A (1234567) and B (1) of members in the register, C (4242) of
// a member who has left it.
void TestPayments::makeInvoices(Database& db)
{
    QVERIFY(db.execute({"insert into LEDEN (RECORD_ID, LIDNR, NAAM, VOORLETTERS) values "
                        "(1, '1', 'Jansen', 'J.')"}));
    QVERIFY(db.execute({"insert into LEDEN (RECORD_ID, LIDNR, NAAM, VOORLETTERS) values "
                        "(2, '2', 'Visser', 'B.')"}));
    struct I
    {
        const char* id;
        const char* member;
        const char* amount;
        int reference;
    };
    for (const I& i :
         {I{"00001AAAAAAAAA", "1", "25.00", 1234567}, I{"00002AAAAAAAAA", "2", "30.00", 1},
          I{"00003AAAAAAAAA", "999", "40.00", 4242}}) {
        TestInvoice inv;
        inv.id = QString::fromLatin1(i.id);
        inv.member = QString::fromLatin1(i.member);
        inv.base = euros(i.amount);
        QVERIFY(addInvoice(db, inv));
        QVERIFY(procedures::call(db, QStringLiteral("SP_KENMERK_ADD"), {inv.id, i.reference}));
    }
}

Money TestPayments::paid(const char* id)
{
    auto v = f->db.selectValue(
        {"select BETAALD from NOTA where NOTA_RECID = ?", {QString::fromLatin1(id)}});
    return v ? Money::fromVariant(*v).value_or(Money()) : Money::fromCents(-1);
}

QDate TestPayments::paidOn(const char* id)
{
    auto v = f->db.selectValue(
        {"select BET_DATUM from NOTA where NOTA_RECID = ?", {QString::fromLatin1(id)}});
    return v ? v->toDate() : QDate();
}

void TestPayments::init()
{
    f = std::make_unique<LedgerFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    makeInvoices(f->db);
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
    QCOMPARE(paid("00001AAAAAAAAA").toString(), expected.paidA);
    QCOMPARE(paid("00002AAAAAAAAA").toString(), expected.paidB);
    QCOMPARE(paid("00003AAAAAAAAA").toString(), expected.paidC);
    QCOMPARE(paidOn("00001AAAAAAAAA"), expected.dateA);
    // A paid invoice's references are gone, an unpaid one keeps them.
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK where NOTA_RECID = '00001AAAAAAAAA'"),
             0);
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK where NOTA_RECID = '00003AAAAAAAAA'"),
             expected.paidC == u"0,00" ? 1 : 0);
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

    // Answered yes: processed again, and since the references are used up, every credit is now
    // unknown, which is what the treasurer is warned of.
    auto again = processBankFile(*f->ledger, *second, target, true, Progress::none());
    QVERIFY(again);
    QCOMPARE(again->bookedOnInvoice, 0);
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
    QCOMPARE(paid("00001AAAAAAAAA"), Money());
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
    QCOMPARE(paid("00001AAAAAAAAA"), euros("25.00"));
    QCOMPARE(paid("00003AAAAAAAAA"), euros("40.00"));
    QCOMPARE(paidOn("00003AAAAAAAAA"), QDate(2027, 2, 1));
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
    r = cli({"payments", "files"});
    QVERIFY(r.out.contains(QStringLiteral("NL91ABNA0417164300")));
    QCOMPARE(cli({"payments", "frobnicate"}).status, 2);
}

QTEST_GUILESS_MAIN(TestPayments)
#include "test_payments.moc"
