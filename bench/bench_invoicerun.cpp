// The invoice run over a generated association, per member and per household, beside bare
// inserts of the same invoice, line and reference rows in the same batching (one commit per
// 200 invoices), in the same run. The association is generated once per size; each kind runs on
// a copy of it.
//
//   bench_invoicerun [--members N]... [--seed S] [--folder DIR] [--out FILE]

#include "bench/BenchRun.h"
#include "bookkeeping/Ledger.h"
#include "core/Database.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/InvoiceRun.h"
#include "members/MemberGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

// The rows the run wrote, written again by hand into empty tables: the same invoices, lines and
// references, prepared statements, the same commits.
Status bareInserts(Database& db, int perCommit)
{
    // The invoice run's output is read back in NOTA_RECID order. The line and reference walks
    // below depend on all three lists sharing that order.
    auto invoices =
        db.select({"select NOTA_RECID, LID_RECID, NOTAOMSCHR, OMSCHRLANG, NOTADATUM, "
                   "NOTABEDR, SUB1, REKNR1, SUB2, REKNR2 from NOTA order by NOTA_RECID"});
    if (!invoices)
        return invoices.error();
    auto lines = db.select({"select NOTA_RECID, BEDRAG, REGOMSCHR, REFVELD, LID_RECID from NOTAREG "
                            "order by NOTA_RECID"});
    if (!lines)
        return lines.error();
    auto refs = db.select({"select NOTA_RECID, BETKENMERK from KENMERK order by NOTA_RECID"});
    if (!refs)
        return refs.error();
    // The reference and line rows, which carry a NOTA_RECID, are deleted before the invoices
    // themselves.
    for (const char* t : {"delete from KENMERK", "delete from NOTAREG", "delete from NOTA"})
        if (auto r = db.execute({t}); !r)
            return r.error();
    auto nota = PreparedStatement::prepare(
        db, QStringLiteral("insert into NOTA (NOTA_RECID, LID_RECID, FILE_ID, NOTAOMSCHR, "
                           "OMSCHRLANG, NOTADATUM, NOTABEDR, BETAALD, SUB1, REKNR1, SUB2, REKNR2) "
                           "values (?, ?, 1, ?, ?, ?, ?, 0, ?, ?, ?, ?)"));
    auto line = PreparedStatement::prepare(
        db, QStringLiteral("insert into NOTAREG (NOTA_RECID, BEDRAG, REGOMSCHR, REFVELD, "
                           "LID_RECID) values (?, ?, ?, ?, ?)"));
    auto ref = PreparedStatement::prepare(
        db, QStringLiteral("insert into KENMERK (NOTA_RECID, BETKENMERK) values (?, ?)"));
    // A failure in any of the three prepares is reported as the single text "prepare".
    if (!nota || !line || !ref)
        return UserError::text(QStringLiteral("prepare"));
    // li is the cursor into lines. It only moves forward, so over the whole loop each line is
    // inserted at most once.
    qsizetype li = 0;
    // Opened on demand for each batch and reset after each commit, so a new transaction starts at
    // the next invoice.
    std::optional<Transaction> tx;
    for (qsizetype i = 0; i < invoices->size(); ++i) {
        if (!tx)
            tx.emplace(db);
        const QSqlRecord& r = invoices->at(i);
        QVariantList v;
        for (int c = 0; c < 10; ++c)
            v << r.value(c);
        if (auto x = (*nota)->execute(v); !x)
            return x.error();
        const QString id = r.value(0).toString();
        // Inserts the run of lines whose NOTA_RECID equals the current invoice's, compared as
        // strings. The walk stops at the first line whose NOTA_RECID differs.
        while (li < lines->size() && lines->at(li).value(0).toString() == id) {
            const QSqlRecord& l = lines->at(li++);
            if (auto x =
                    (*line)->execute({l.value(0), l.value(1), l.value(2), l.value(3), l.value(4)});
                !x)
                return x.error();
        }
        // Pairs the i-th reference with the i-th invoice, so this relies on exactly one KENMERK
        // row per invoice.
        if (auto x = (*ref)->execute({refs->at(i).value(0), refs->at(i).value(1)}); !x)
            return x.error();
        // With perCommit 200, commits fall after i = 199, 399 and so on. With 450 invoices, rows
        // 400 to 449 are committed after the loop.
        if ((i + 1) % perCommit == 0) {
            if (const Status s = tx->commit(); !s)
                return s;
            tx.reset();
        }
    }
    if (tx)
        return tx->commit();
    // Reached only when there were no invoices, so no transaction was ever opened.
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto options = bench::start(QStringLiteral("invoicerun"),
                                "Gebruik: bench_invoicerun [--members N]... [--seed S] "
                                "[--folder MAP] [--out BESTAND]",
                                false);
    if (!options)
        return 2;

    QString report;
    QTextStream rep(&report);
    // One table row per size and kind, with the ratio of run time to bare-insert time.
    rep << "| leden | soort | nota's | regels | run (s) | kale inserts (s) | verhouding |\n"
           "|---:|---|---:|---:|---:|---:|---:|\n";
    for (const int n : options->sizes) {
        // The association is made once and each kind of run gets a copy of its file, so that both
        // start from the same members in a database without deleted rows.
        const QString filled = QStringLiteral("nota-%1").arg(n);
        {
            // Scoped so that this handle closes the generated file before it is copied below.
            Database db(QStringLiteral("bench"));
            if (!bench::openNewDatabase(*options, filled, db))
                return 1;
            if (!members::vulVereniging(db, n, options->seed).ok()) {
                err << "De vereniging kan niet worden gemaakt." << Qt::endl;
                return 1;
            }
            db.close();
        }
        for (const bool household : {false, true}) {
            const ConnectionString where = options->database(
                filled + (household ? QStringLiteral("-huishouden") : QStringLiteral("-lid")));
            // QFile::copy does not overwrite an existing file, so a copy left over in the folder
            // from an earlier run makes this fail.
            if (!QFile::copy(options->database(filled).path, where.path)) {
                err << "De database kan niet worden gekopieerd." << Qt::endl;
                return 1;
            }
            Database db(QStringLiteral("bench"));
            if (!db.open(where, options->credentials)) {
                err << "De database kan niet worden geopend." << Qt::endl;
                return 1;
            }
            tpclsysteemvar settings(db);
            Ledger ledger(db, settings);
            invoicerun::Options o;
            o.selection = members::MaakLedenSelectSQL(db, true);
            o.periods = QStringLiteral("JHKM");
            o.parameters.ageDate = QDate(2025, 1, 1);
            o.parameters.feeDate = QDate(2024, 12, 31);
            o.date = QDate(2025, 2, 1);
            o.shortText = QStringLiteral("Contributie");
            o.longText = QStringLiteral("Contributie 2025");
            o.household = household;
            // The value 200 matches the batch size passed to bareInserts, so both measurements
            // commit the same number of invoices each time.
            o.invoicesPerCommit = 200;
            o.processingList = false;
            // Starts as a value so that outcome can be assigned inside the timed lambda.
            Result<invoicerun::Outcome> outcome = invoicerun::Outcome();
            const double run =
                bench::seconds([&] { outcome = invoicerun::run(ledger, settings, o); });
            if (!outcome) {
                err << outcome.error().messageId << ' ' << outcome.error().detail << Qt::endl;
                return 1;
            }
            Status bare;
            // Runs on the same copy after the invoice run, rewriting exactly the rows the run
            // produced.
            const double plain = bench::seconds([&] { bare = bareInserts(db, 200); });
            if (!bare) {
                err << bare.error().messageId << ' ' << bare.error().detail << Qt::endl;
                return 1;
            }
            // The ratio is printed as 0 when the bare time is 0, to avoid dividing by zero.
            rep << "| " << n << " | " << (household ? "per huishouden" : "per lid") << " | "
                << outcome->invoices << " | " << outcome->lines << " | " << bench::fixed(run, 2)
                << " | " << bench::fixed(plain, 2) << " | "
                << bench::fixed(plain > 0 ? run / plain : 0, 2) << " |\n";
            // Flushes rep so that report holds the new row before the whole table so far is
            // printed.
            rep.flush();
            out << report << Qt::endl;
            db.close();
        }
    }
    // The complete table goes to writeReport, and is printed once more.
    options->writeReport(report);
    out << report;
    return 0;
}
