/*
 * Tests two connections posting on the same ledger at once. They need the test server, so init
 * skips them otherwise. The fixture opened in init creates the invoices and does the final checks
 * through its own connection. Each workstation thread opens its own connection, settings and
 * Ledger, runs one work function, and keeps its failures and retry count. The main thread reads
 * those only after joining the threads.
 */
#include "LedgerTestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <thread>

// Two workstations posting on the same accounts at the same moment, against the test server (an
// embedded database file cannot be opened by two of them).
class TestLedgerConcurrent : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void twoWorkstationsPayAtOnce();
    void aPostingWaitsForAnotherAndIsRetried();

private:
    std::unique_ptr<LedgerFixture> f;
};

namespace {

// One workstation: its own connection and its own engine, in its own thread.
struct Workstation
{
    // Borrowed from the fixture, which must outlive the thread.
    const testsupport::ScratchDatabase& scratch;
    // Written only by its own thread and read after join, so no lock is needed.
    QStringList failures;
    int retries = 0;

    void run(const std::function<Status(Ledger&)>& work)
    {
        // A fresh UUID keeps this connection's name apart from the fixture's and the other
        // thread's.
        Database db(QStringLiteral("werkplek-") + QUuid::createUuid().toString(QUuid::Id128));
        if (const Status s = db.open(scratch.where(), scratch.credentials()); !s) {
            failures << s.error().messageId + u' ' + s.error().detail;
            return;
        }
        tpclsysteemvar settings(db);
        Ledger ledger(db, settings);
        if (const Status s = work(ledger); !s)
            failures << s.error().messageId + u' ' + s.error().detail;
        // The retry count is taken after the work, whether the work succeeded or not.
        retries = ledger.retries();
        db.close();
    }
};

ledger::Payment payment(const char* account, const char* amount)
{
    ledger::Payment p;
    p.account = QString::fromLatin1(account);
    p.date = QDate(2025, 3, 1);
    p.code = ledger::code::paidByCollection;
    p.party = QStringLiteral("Gelijktijdig, G.");
    p.amount = euros(amount);
    return p;
}

} // namespace

void TestLedgerConcurrent::init()
{
    if (!testsupport::serverMode())
        QSKIP("Twee werkplekken tegelijk kan alleen tegen de server");
    f = std::make_unique<LedgerFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
}

void TestLedgerConcurrent::cleanup()
{
    f.reset();
}

void TestLedgerConcurrent::twoWorkstationsPayAtOnce()
{
    // Each station pays its own 40 invoices of 10,00, numbered W0N00000 to W1N00039, and both
    // share one invoice of 1000,00.
    constexpr int perStation = 40;
    for (int station = 0; station < 2; ++station)
        for (int i = 0; i < perStation; ++i) {
            TestInvoice inv;
            inv.id = QStringLiteral("W%1N%2").arg(station).arg(i, 5, 10, QLatin1Char('0'));
            inv.base = euros("10.00");
            QVERIFY(addInvoice(f->db, inv));
        }
    TestInvoice shared;
    shared.id = QStringLiteral("GEDEELDENOTA01");
    shared.base = euros("1000.00");
    QVERIFY(addInvoice(f->db, shared));

    // Each thread counts itself in once its connection is open and spins until both have, so that
    // their payments overlap.
    std::atomic<int> ready{0};
    auto work = [&](int station) {
        return [&, station](Ledger& ledger) -> Status {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            for (int i = 0; i < perStation; ++i) {
                const QString id =
                    QStringLiteral("W%1N%2").arg(station).arg(i, 5, 10, QLatin1Char('0'));
                if (const Status s = ledger.betaalnotaopid(id, payment("1100", "10.00")); !s)
                    return s;
                // Both also pay on the one invoice, which they must not overwrite.
                if (i % 4 == 0)
                    if (const Status s = ledger.betaalnotaopid(shared.id, payment("1100", "1.00"));
                        !s)
                        return s;
            }
            return {};
        };
    };
    Workstation a{f->scratch, {}, 0};
    Workstation b{f->scratch, {}, 0};
    std::thread ta([&] { a.run(work(0)); });
    std::thread tb([&] { b.run(work(1)); });
    ta.join();
    tb.join();
    QVERIFY2(a.failures.isEmpty(), qPrintable(a.failures.join(u'\n')));
    QVERIFY2(b.failures.isEmpty(), qPrintable(b.failures.join(u'\n')));
    // Retries are logged, not asserted, because how often the two collide depends on timing.
    qInfo("opnieuw geprobeerd na een conflict: %d en %d keer", a.retries, b.retries);

    QCOMPARE(ledgerProblem(f->db), QString());
    QCOMPARE(balanceOf(f->db, "1100"), euros("820.00"));
    // Only the 80 station invoices are paid in full; the shared one has 20 of its 1000.
    QCOMPARE(countRows(f->db, "select count(*) from NOTA where BETAALD = NOTABEDR"),
             2 * perStation);
    QCOMPARE(f->ledger->invoice(shared.id)->value().paid, euros("20.00"));
    // Booked once, however many paid it at the same moment.
    QCOMPARE(countRows(f->db,
                       "select count(*) from DEBITMUT where GRBKNR = '8000' and MUTOMSCHR like "
                       "'%/Nta'"),
             2 * perStation + 1);
}

void TestLedgerConcurrent::aPostingWaitsForAnotherAndIsRetried()
{
    TestInvoice inv;
    inv.base = euros("25.00");
    QVERIFY(addInvoice(f->db, inv));
    // Another workstation holds the debtors account for a moment, then commits.
    std::atomic<bool> holding{false};
    QStringList failures;
    std::thread other([&] {
        Database db(QStringLiteral("houder-") + QUuid::createUuid().toString(QUuid::Id128));
        if (!db.open(f->scratch.where(), f->scratch.credentials())) {
            failures << QStringLiteral("open");
            holding = true;
            return;
        }
        {
            Transaction tx(db);
            // An update that adds zero leaves the value as it was, but holds the debtors row in
            // this open transaction for 700 ms.
            if (!db.execute({"update DEBIBOEK set DEBET = DEBET + 0 where REKNR = '1300'"}))
                failures << QStringLiteral("update");
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            if (!tx.commit())
                failures << QStringLiteral("commit");
        }
        db.close();
    });
    while (!holding)
        std::this_thread::yield();
    QElapsedTimer timer;
    timer.start();
    // This payment posts on debtors, so it meets the held row and has to wait or retry before it
    // succeeds.
    const Status s = f->ledger->betaalnotaopid(inv.id, payment("1100", "25.00"));
    other.join();
    QVERIFY(failures.isEmpty());
    QVERIFY2(s, qPrintable(s.ok() ? QString() : s.error().messageId));
    // At least one retry shows the conflict happened, and a paid amount of exactly 25,00 shows the
    // payment was booked once.
    QVERIFY(f->ledger->retries() >= 1);
    QCOMPARE(ledgerProblem(f->db), QString());
    QCOMPARE(f->ledger->invoice(inv.id)->value().paid, euros("25.00"));
}

QTEST_GUILESS_MAIN(TestLedgerConcurrent)
#include "test_ledger_concurrent.moc"
