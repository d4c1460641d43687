// Payments from a bank statement at volume: N open invoices with payment references, an MT940
// statement paying them all, read, matched and processed through the payment step; beside bare
// statements doing the same row changes (invoice paid, two mutations, references deleted) in the
// same batches, in the same run. Both sides also enter every statement line in the register of
// booked lines.
//
//   bench_payments [--members N]... [--folder DIR] [--server HOST:DIR] [--out FILE]
//   (N is the number of payments; 10,000 and 100,000 when none is given)

#include "app/DatabaseCreation.h"
#include "bench/BenchRun.h"
#include "bookkeeping/Ledger.h"
#include "core/Database.h"
#include "core/Money.h"
#include "core/Progress.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/BankFile.h"
#include "invoicing/PaymentRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <QUuid>

namespace {

// Sets the transaction size of bare() and is quoted in the report header; makeInvoices commits
// every 500 rows regardless of this value.
constexpr int kBatch = 250; // as the payment run commits

// The number is padded with zeros to 13 digits after the P, so invoice 42 becomes P0000000000042.
// The same id is the NOTA_RECID in both databases and the key of every update and delete in
// bare().
QString invoiceId(int i)
{
    return QStringLiteral("P%1").arg(i, 13, 10, QLatin1Char('0'));
}

// Amounts cycle through 97 values from 10.00 to 34.00 in steps of 0.25. For example, i = 100 gives
// 100 % 97 = 3 and 1000 + 3 * 25 = 1075 cents. Invoices, statement lines and bare rows all call
// this with the same index, so their amounts agree.
Money amountOf(int i)
{
    return Money::fromCents(1000 + (i % 97) * 25);
}

// Open, booked invoices with one reference each (i + 1), as the invoice run leaves them after
// collection time; booked so that paying them posts only the payment.
Result<int> makeInvoices(Database& db, int n)
{
    // The amount fills both NOTABEDR and SUB1, and every row gets REKNR1 8000 and GEBOEKT -1.
    auto invoice = PreparedStatement::prepare(
        db, QStringLiteral("insert into NOTA (NOTA_RECID, LID_RECID, NOTAOMSCHR, NOTADATUM, "
                           "NOTABEDR, SUB1, REKNR1, GEBOEKT) values (?, ?, 'Contributie', ?, ?, "
                           "?, '8000', -1)"));
    auto reference = PreparedStatement::prepare(
        db, QStringLiteral("insert into KENMERK (NOTA_RECID, BETKENMERK) values (?, ?)"));
    if (!invoice)
        return invoice.error();
    if (!reference)
        return reference.error();
    // The inner loop advances done, so the outer loop has no increment of its own. The first
    // failed insert returns at once, with that batch's transaction not committed.
    for (int done = 0; done < n;) {
        Transaction tx(db);
        for (const int end = std::min(n, done + 500); done < end; ++done) {
            const QVariant amount = amountOf(done).toVariant();
            // The member id is 100000 + i, so each invoice belongs to a different member.
            if (auto r = (*invoice)->execute({invoiceId(done), QString::number(100000 + done),
                                              QDate(2027, 1, 5), amount, amount});
                !r)
                return r.error();
            // Reference i + 1 is the same value statement() puts on line i and bare() looks up, so
            // invoice 0 carries reference 1.
            if (auto r = (*reference)->execute({invoiceId(done), done + 1}); !r)
                return r.error();
        }
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return n;
}

// Builds one MT940 file that credits every invoice once, with the invoice's amount and reference.
// Booking dates spread over ten consecutive days through i % 10. The account and the statement id
// match what bare() writes to STATEMENT_LINES.
QByteArray statement(int n)
{
    QList<payments::StatementPayment> credits;
    credits.reserve(n);
    for (int i = 0; i < n; ++i) {
        payments::StatementPayment p;
        p.reference = i + 1;
        p.amount = amountOf(i);
        p.payer = QStringLiteral("Lid %1 de Vries-Bakker").arg(i);
        p.payerIban = QStringLiteral("NL44RABO0123456789");
        p.date = QDate(2027, 1, 20).addDays(i % 10);
        credits << p;
    }
    return payments::makeMt940(QStringLiteral("NL91ABNA0417164300"), QStringLiteral("1/1"),
                               credits);
}

// Takes the full route: parse the bytes, check them against the ledger for the account, then
// process them with 1100 as the account and no progress reporting. A single refused payment turns
// the whole run into an error that gives the refused count, so only fully booked runs are timed.
// On success it returns the count booked on an invoice.
Result<int> processThroughPaymentStep(Ledger& ledger, const QByteArray& bytes)
{
    auto file = bankfile::read(bytes);
    if (!file)
        return file.error();
    auto check = payments::checkBankFile(ledger, *file, QStringLiteral("NL91ABNA0417164300"), {});
    if (!check)
        return check.error();
    auto done = payments::processBankFile(ledger, *check, {QStringLiteral("1100"), {}}, false,
                                          Progress::none());
    if (!done)
        return done.error();
    if (done->failed > 0)
        return UserError::text(QStringLiteral("%1 geweigerd").arg(done->failed));
    return done->bookedOnInvoice;
}

// The same changes without the payment step: the invoice paid, the payment's two mutations, the
// references deleted, the totals once per batch.
Result<int> bare(Database& db, int n)
{
    // Four statements are prepared once and reused for every payment.
    auto paid = PreparedStatement::prepare(
        db, QStringLiteral("update NOTA set BETAALD = BETAALD + ?, BET_DATUM = ?, BET_REKNR = "
                           "'1100' where NOTA_RECID = ?"));
    auto mutation = PreparedStatement::prepare(
        db, QStringLiteral("insert into DEBITMUT (GRBKNR, MUTDATUM, BKSTKNR, TGRBKNR, MUTOMSCHR, "
                           "BEDRAG, DEB_KRED, NOTAOMSCHR, BTW_CODE) values (?, ?, '', ?, ?, ?, ?, "
                           "'Contributie', 0)"));
    auto removed =
        PreparedStatement::prepare(db, QStringLiteral("delete from KENMERK where NOTA_RECID = ?"));
    auto line = PreparedStatement::prepare(
        db, QStringLiteral("insert into STATEMENT_LINES (ACCOUNT, STATEMENT_ID, LINE_HASH, "
                           "OCCURRENCE, BOOKING_DATE, AMOUNT) values ('NL91ABNA0417164300', "
                           "'1/1', ?, 1, ?, ?)"));
    // The loop runs over pointers to the four results, so one check covers all of them and returns
    // the first preparation error before any row is touched.
    for (auto* p : {&paid, &mutation, &removed, &line})
        if (!*p)
            return p->error();
    // Each batch of kBatch payments is one transaction. The account totals are raised once per
    // batch from the running total, not once per payment.
    for (int done = 0; done < n;) {
        Transaction tx(db);
        Money total;
        for (const int end = std::min(n, done + kBatch); done < end; ++done) {
            // Looks up the invoice by its reference i + 1, so the bare side also pays for one
            // reference lookup per payment.
            auto found =
                db.selectValue({"select NOTA_RECID from KENMERK where BETKENMERK = ?", {done + 1}});
            if (!found)
                return found.error();
            const QVariant amount = amountOf(done).toVariant();
            // Gives the same booking date that statement() gives line done.
            const QDate date = QDate(2027, 1, 20).addDays(done % 10);
            const QString text = QStringLiteral("Lid %1 de Vries-Bakker|/Ola").arg(done);
            // The line hash is the invoice id padded with zeros to 40 characters, which is unique
            // per payment; OCCURRENCE is 1 for every line.
            if (auto r = (*line)->execute({invoiceId(done).leftJustified(40, u'0'), date, amount});
                !r)
                return r.error();
            if (auto r = (*paid)->execute({amount, date, invoiceId(done)}); !r)
                return r.error();
            // The two mutations balance: a credit K on 1300 with 1100 as the other account, then a
            // debit D on 1100 with 1300 as the other account, both for the full amount.
            if (auto r = (*mutation)->execute({QStringLiteral("1300"), date, QStringLiteral("1100"),
                                               text, amount, QStringLiteral("K")});
                !r)
                return r.error();
            if (auto r = (*mutation)->execute({QStringLiteral("1100"), date, QStringLiteral("1300"),
                                               text, amount, QStringLiteral("D")});
                !r)
                return r.error();
            if (auto r = (*removed)->execute({invoiceId(done)}); !r)
                return r.error();
            total += amountOf(done);
        }
        // account[1] picks the side. "1100" has '1' there, so it receives the batch total as
        // debit; "1300" has '3', so it receives it as credit; the other column adds zero. For 250
        // payments of 10.00, the 1100 debit and the 1300 credit each rise by 2500.00.
        for (const char* account : {"1100", "1300"})
            if (auto r = db.execute({"update DEBIBOEK set DEBET = DEBET + ?, KREDIT = KREDIT + ? "
                                     "where REKNR = ?",
                                     {account[1] == '1' ? total.toVariant() : Money().toVariant(),
                                      account[1] == '3' ? total.toVariant() : Money().toVariant(),
                                      QString::fromLatin1(account)}});
                !r)
                return r.error();
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto options = bench::start(QStringLiteral("payments"),
                                "Gebruik: bench_payments [--members N]... [--folder MAP] "
                                "[--server HOST:MAP] [--out BESTAND]",
                                true);
    if (!options)
        return 2;
    const QString& server = options->server;

    QString report;
    QTextStream rep(&report);
    rep << "# Payments benchmark\n\n"
        << "Run " << QDateTime::currentDateTime().toString(Qt::ISODate) << ", "
        << (server.isEmpty() ? QStringLiteral("embedded") : QStringLiteral("server ") + server)
        << ", " << kBatch << " payments per transaction.\n\n";

    // Each size gets two newly created databases, so the step run and the bare run start from
    // identical invoices and share no rows.
    for (int n : options->sizes) {
        Database stepDb(QStringLiteral("bench-step"));
        Database bareDb(QStringLiteral("bench-bare"));
        if (!bench::openNewDatabase(*options, QStringLiteral("betalingen-%1").arg(n), stepDb) ||
            !bench::openNewDatabase(*options, QStringLiteral("kaal-%1").arg(n), bareDb))
            return 1;
        QString failure;
        // Keeps only the first error, so the message printed names the earliest failure. Setup
        // errors are stored here too, and the timed phases still run after them.
        auto check = [&](const Result<int>& r) {
            if (!r && failure.isEmpty())
                failure = r.error().messageId + u' ' + r.error().detail;
        };
        check(makeInvoices(stepDb, n));
        check(makeInvoices(bareDb, n));
        // The statement is built before timing starts, so generating it is not counted in the
        // payment step.
        const QByteArray bytes = statement(n);
        tpclsysteemvar settings(stepDb);
        Ledger ledger(stepDb, settings);

        QList<bench::Measure> ms;
        // Wraps a phase in bench::measure. The note shows the returned count, or FOUT on error,
        // and the error itself goes to check.
        auto run = [&](const QString& phase, const std::function<Result<int>()>& work) {
            ms << bench::measure(phase, [&]() -> QString {
                auto r = work();
                check(r);
                return r ? QStringLiteral("%1 betalingen").arg(*r) : QStringLiteral("FOUT");
            });
        };
        // The order matters: ms[0] is the payment step and ms[1] is the bare run, and the ratio
        // below relies on that.
        run(QStringLiteral("read, match and process the statement"),
            [&] { return processThroughPaymentStep(ledger, bytes); });
        run(QStringLiteral("bare updates, inserts and deletes of the same rows"),
            [&] { return bare(bareDb, n); });
        // The count is taken before the databases are dropped, and only stepDb is inspected.
        const auto open = stepDb.selectValue({"select count(*) from NOTA where BETAALD = 0"});
        // Both databases are dropped before any failure is reported and the program ends.
        bench::dropDatabases(*options, {&stepDb, &bareDb});
        if (!failure.isEmpty()) {
            err << failure << Qt::endl;
            return 1;
        }
        // Divides the payment step's time by the bare time, giving 0 when the bare phase measured
        // no time. For example, 12.0 s against 3.0 s prints 4.00.
        const double ratio = ms[1].seconds > 0 ? ms[0].seconds / ms[1].seconds : 0.0;
        // Divides the byte count by 1048576 to give MB with one decimal.
        rep << "## " << n << " payments (statement "
            << QString::number(bytes.size() / 1048576.0, 'f', 1) << " MB)\n\n"
            << bench::table(ms) << "\n"
            << "Payment step / bare = " << QString::number(ratio, 'f', 2)
            << "; invoices left unpaid: " << (open ? open->toString() : QStringLiteral("?"))
            << ".\n\n";
        // Prints only the newest section: section(..., -1) keeps the text after the last "## ",
        // and prepend restores the marker. The whole report is written once, after all sizes.
        out << report.section(QStringLiteral("## "), -1).prepend(QStringLiteral("## "))
            << Qt::flush;
    }
    options->writeReport(report);
    return 0;
}
