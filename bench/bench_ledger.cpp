// The posting engine at volume: N invoices booked and paid through the engine as the collection
// does it (many payments per transaction), beside bare inserts of the same mutation rows in the
// same batches, in the same run. Also the engine with one transaction per payment, as a payment
// typed by hand commits. Prints time and peak memory per phase and the ratios.
//
//   bench_ledger [--members N]... [--folder DIR] [--server HOST:DIR] [--out FILE]
//   (N is the number of invoices; 10,000 and 100,000 when none is given)

#include "app/DatabaseCreation.h"
#include "bench/BenchRun.h"
#include "bookkeeping/Ledger.h"
#include "core/Database.h"
#include "core/Money.h"
#include "core/tpclsysteemvar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <QUuid>

namespace {

// Invoices per transaction, used for creating invoices, for the bare inserts and for the batched
// engine run alike.
constexpr int kBatch = 500;
// One transaction per payment is measured on at most this many invoices.
constexpr int kSingleMax = 10000;

// The padding gives fixed-width ids: i = 42 gives "B0000000000042". Invoice creation and payment
// both use it, so payment i finds invoice i.
QString invoiceId(int i)
{
    return QStringLiteral("B%1").arg(i, 13, 10, QLatin1Char('0'));
}

// Amounts cycle through 97 values, 10.00 to 34.00 in steps of 0.25: i = 100 gives 100 % 97 = 3, so
// 1000 + 75 = 1075 cents.
Money amountOf(int i)
{
    return Money::fromCents(1000 + (i % 97) * 25);
}

// The invoices to pay, as the invoice run would have left them: unbooked and unpaid.
Result<int> makeInvoices(Database& db, int n)
{
    // NOTABEDR and SUB1 both get the amount. The member key is 100000 + i. If one insert fails,
    // the error is returned, and batches committed before it stay in the database.
    auto insert = PreparedStatement::prepare(
        db,
        QStringLiteral("insert into NOTA (NOTA_RECID, LID_RECID, NOTAOMSCHR, NOTADATUM, "
                       "NOTABEDR, SUB1, REKNR1) values (?, ?, 'Contributie', ?, ?, ?, '8000')"));
    if (!insert)
        return insert.error();
    for (int done = 0; done < n;) {
        Transaction tx(db);
        for (const int end = std::min(n, done + kBatch); done < end; ++done) {
            const QVariant amount = amountOf(done).toVariant();
            if (auto r = (*insert)->execute({invoiceId(done), QString::number(100000 + done),
                                             QDate(2025, 1, 15), amount, amount});
                !r)
                return r.error();
        }
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return n;
}

// Payment i carries the same amount as invoice i, on the collection code and account 1100, so it
// settles that invoice in full.
ledger::Payment payment(int i)
{
    ledger::Payment p;
    p.account = QStringLiteral("1100");
    p.date = QDate(2025, 2, 1);
    p.code = ledger::code::paidByCollection;
    p.party = QStringLiteral("Lid %1, A.").arg(i);
    p.amount = amountOf(i);
    return p;
}

// Batched, a LedgerBatch wraps kBatch payments and commits them together. Unbatched, each
// betaalnotaopid call stands alone. The count returned is four mutations per invoice, the same
// number insertBare inserts, so the two notes compare directly.
Result<int> payThroughEngine(Ledger& ledger, int n, bool batched)
{
    for (int done = 0; done < n;) {
        if (!batched) {
            if (const Status s = ledger.betaalnotaopid(invoiceId(done), payment(done)); !s)
                return s.error();
            // The continue skips the batch path, so no LedgerBatch is created in single mode.
            ++done;
            continue;
        }
        LedgerBatch batch(ledger);
        for (const int end = std::min(n, done + kBatch); done < end; ++done)
            if (const Status s = ledger.betaalnotaopid(invoiceId(done), payment(done)); !s)
                return s.error();
        if (const Status s = batch.commit(); !s)
            return s.error();
    }
    return 4 * n;
}

// The same four mutations per invoice (revenue, debtors, and the payment's two), nothing else.
Result<int> insertBare(Database& db, int n)
{
    // BKSTKNR is bound empty and BTW_CODE as 0 on every row.
    auto insert = PreparedStatement::prepare(
        db, QStringLiteral("INSERT INTO DEBITMUT (GRBKNR, MUTDATUM, BKSTKNR, TGRBKNR, MUTOMSCHR, "
                           "BEDRAG, DEB_KRED, NOTAOMSCHR, BTW_CODE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!insert)
        return insert.error();
    int rows = 0;
    for (int done = 0; done < n;) {
        Transaction tx(db);
        for (const int end = std::min(n, done + kBatch); done < end; ++done) {
            const QVariant amount = amountOf(done).toVariant();
            // The description is built from the same party text the engine gets, and each line
            // adds its code suffix.
            const QString party = ledger::description(payment(done).party, QString());
            const struct
            {
                const char* account;
                const char* counter;
                const char* side;
                const char* code;
                QDate date;
            } lines[] = {{"8000", "1300", "K", "|/Nta", QDate(2025, 2, 1)},
                         {"1300", "8000", "D", "|/Nta", QDate(2025, 2, 1)},
                         {"1300", "1100", "K", "|/Inc", QDate(2025, 2, 1)},
                         {"1100", "1300", "D", "|/Inc", QDate(2025, 2, 1)}};
            for (const auto& l : lines) {
                if (auto r = (*insert)->execute(
                        {QString::fromLatin1(l.account), l.date, QString(),
                         QString::fromLatin1(l.counter), party + QString::fromLatin1(l.code),
                         amount, QString::fromLatin1(l.side), QStringLiteral("Contributie"), 0});
                    !r)
                    return r.error();
                // Rows are counted per inserted line, so n = 10 invoices gives 40.
                ++rows;
            }
        }
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto options = bench::start(QStringLiteral("ledger"),
                                "Gebruik: bench_ledger [--members N]... [--folder MAP] "
                                "[--server HOST:MAP] [--out BESTAND]",
                                true);
    if (!options)
        return 2;
    const QString& server = options->server;

    QString report;
    QTextStream rep(&report);
    rep << "# Ledger benchmark\n\n"
        << "Run " << QDateTime::currentDateTime().toString(Qt::ISODate) << ", "
        << (server.isEmpty() ? QStringLiteral("embedded") : QStringLiteral("server ") + server)
        << ", " << kBatch << " invoices per transaction.\n\n";

    for (int n : options->sizes) {
        // The one-transaction-per-payment run is capped: n = 100,000 pays only 10,000 invoices.
        const int single = std::min(n, kSingleMax);
        Database engineDb(QStringLiteral("bench-engine"));
        Database bareDb(QStringLiteral("bench-bare"));
        Database singleDb(QStringLiteral("bench-single"));
        // Three fresh databases are made per size. The checks short-circuit, so after the first
        // failure the others are not opened and the run exits with 1.
        if (!bench::openNewDatabase(*options, QStringLiteral("grootboek-%1").arg(n), engineDb) ||
            !bench::openNewDatabase(*options, QStringLiteral("kaal-%1").arg(n), bareDb) ||
            !bench::openNewDatabase(*options, QStringLiteral("los-%1").arg(n), singleDb))
            return 1;
        QString failure;
        // Only the first error is kept. Later phases still run, and the databases are dropped
        // before the error is reported.
        auto check = [&](const Result<int>& r) {
            if (!r && failure.isEmpty())
                failure = r.error().messageId + u' ' + r.error().detail;
        };
        check(makeInvoices(engineDb, n));
        // The single-transaction database gets only as many invoices as it will pay.
        check(makeInvoices(singleDb, single));
        tpclsysteemvar engineSettings(engineDb);
        tpclsysteemvar singleSettings(singleDb);
        Ledger engine(engineDb, engineSettings);
        Ledger singles(singleDb, singleSettings);

        QList<bench::Measure> ms;
        // Each phase's note is its mutation count, or "FOUT" on failure. The table and the ratios
        // rely on the three phases being run in this order.
        auto run = [&](const QString& phase, const std::function<Result<int>()>& work) {
            ms << bench::measure(phase, [&]() -> QString {
                auto r = work();
                check(r);
                return r ? QStringLiteral("%1 mutaties").arg(*r) : QStringLiteral("FOUT");
            });
        };
        run(QStringLiteral("book and pay, engine in batches"),
            [&] { return payThroughEngine(engine, n, true); });
        run(QStringLiteral("bare inserts of the same mutations"),
            [&] { return insertBare(bareDb, n); });
        run(QStringLiteral("book and pay, engine, one transaction each (%1)").arg(single),
            [&] { return payThroughEngine(singles, single, false); });
        // Counts the accounts whose DEBET differs from the sum of their debit mutations. The query
        // runs on the engine database before it is dropped. If it fails, the report shows "?".
        const auto consistent = engineDb.selectValue(
            {"select count(*) from DEBIBOEK d where DEBET <> (select coalesce(sum(BEDRAG), 0) "
             "from DEBITMUT m where m.GRBKNR = d.REKNR and m.DEB_KRED = 'D')"});
        bench::dropDatabases(*options, {&engineDb, &bareDb, &singleDb});
        if (!failure.isEmpty()) {
            err << failure << Qt::endl;
            return 1;
        }
        // Engine time over bare time for the same mutations; 0 when the bare phase took no
        // measurable time.
        const double ratio = ms[1].seconds > 0 ? ms[0].seconds / ms[1].seconds : 0.0;
        rep << "## " << n << " invoices\n\n"
            << bench::table(ms) << "\n"
            << "Engine in batches / bare inserts = " << QString::number(ratio, 'f', 2)
            << "; one transaction each: "
            << QString::number(ms[2].seconds * 1000.0 / std::max(1, single), 'f', 2)
            << " ms per payment. Accounts whose totals differ from their mutations after the "
               "run: "
            << (consistent ? consistent->toString() : QStringLiteral("?")) << ".\n\n";
        // Only this size's section is printed now; the full report is written after the loop.
        out << report.section(QStringLiteral("## "), -1).prepend(QStringLiteral("## "))
            << Qt::flush;
    }
    options->writeReport(report);
    return 0;
}
