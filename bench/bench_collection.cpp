// The direct-debit collection at volume: N members with one open invoice each, gathered, written
// as a test file (the bank file, its spreadsheet copy and summary), then as a production file
// that registers every payment in one transaction. Beside it in the same run: the npm package
// sepa building the same N transactions, and bare inserts of the same mutation rows.
//
//   bench_collection [--members N]... [--folder DIR] [--server HOST:DIR] [--out FILE]
//   (N is the number of invoices; 10,000 and 100,000 when none is given)

#include "app/DatabaseCreation.h"
#include "bench/BenchRun.h"
#include "bookkeeping/Ledger.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/Collection.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

namespace {

// For each size, creates two new databases and times the direct-debit collection against plain
// inserts of the mutations it writes. makeMembers fills the first database with n members and n
// invoices in batched transactions. The measures then run in a fixed order: gather fills rows,
// both collect runs read rows (test file first, then production file), and insertBare writes into
// the second database. Registering time is derived as ms[2] minus ms[1] and compared with ms[3],
// so this order must hold. kBatch is the number of invoices committed per transaction.
constexpr int kBatch = 500;

Money amountOf(int i)
{
    // Amounts run from 500 to 20499 cents; i = 2 gives 500 + 15838 = 16338. The invoices and the
    // bare mutations both use this formula, so both sides move the same amounts.
    return Money::fromCents(500 + (i * 7919) % 20000);
}

QString invoiceId(int i)
{
    // A 1 followed by i zero-padded to 13 digits, 14 characters in all: i = 42 gives
    // 10000000000042.
    return QStringLiteral("1%1").arg(i, 13, 10, QLatin1Char('0'));
}

// Members paying by direct debit with a mandate, and one unbooked invoice each.
Result<int> makeMembers(Database& db, int n)
{
    auto member = PreparedStatement::prepare(
        db, QStringLiteral(
                "insert into LEDEN (RECORD_ID, LIDNR, NAAM, VOORLETTERS, STRAAT, HUISNUMMER, "
                "NUMMER, POSTCODE, PLAATS, BETAALWIJZE, BGNUMMER, BICCODES_CODE, MANDATE_ID, "
                "DATE_SGN, SEQUENCE_TP, LANDCODE_ID, HISTORIE) values (?, ?, ?, 'J.', 'Laan', 1, "
                "'1', '1234 AB', 'Ergens', 'I', 'NL44RABO0123456789', 'RABONL2U', ?, ?, 'R', "
                "'NL', 0)"));
    auto invoice = PreparedStatement::prepare(
        db,
        QStringLiteral("insert into NOTA (NOTA_RECID, LID_RECID, NOTAOMSCHR, NOTADATUM, "
                       "NOTABEDR, SUB1, REKNR1) values (?, ?, 'Contributie', ?, ?, ?, '8000')"));
    // Both statements are prepared before either is checked; the first failure is returned.
    if (!member)
        return member.error();
    if (!invoice)
        return invoice.error();
    // The inner loop advances done itself, so the outer loop has no step. Each pass commits up to
    // kBatch members together with their invoices.
    for (int done = 0; done < n;) {
        Transaction tx(db);
        for (const int end = std::min(n, done + kBatch); done < end; ++done) {
            const int recordId = 100000000 + done;
            // Record ids start at 100000000, and the invoice points to its member through this id
            // as text. The member number is done + 1, padded on the left to ten characters.
            if (auto r =
                    (*member)->execute({recordId, QString::number(done + 1).rightJustified(10),
                                        QStringLiteral("M\u00fcller & Zoon %1").arg(done),
                                        QStringLiteral("LID%1").arg(done + 1), QDate(2020, 3, 1)});
                !r)
                return r.error();
            // One value fills both NOTABEDR and SUB1, so SUB1 equals the invoice amount.
            const QVariant amount = amountOf(done).toVariant();
            if (auto r = (*invoice)->execute({invoiceId(done), QString::number(recordId),
                                              QDate(2027, 1, 2), amount, amount});
                !r)
                return r.error();
        }
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return n;
}

// The four mutations the engine writes per collected invoice, nothing else.
Result<int> insertBare(Database& db, int n)
{
    auto insert = PreparedStatement::prepare(
        db, QStringLiteral("INSERT INTO DEBITMUT (GRBKNR, MUTDATUM, BKSTKNR, TGRBKNR, MUTOMSCHR, "
                           "BEDRAG, DEB_KRED, NOTAOMSCHR, BTW_CODE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!insert)
        return insert.error();
    int rows = 0;
    // Each row gives GRBKNR, TGRBKNR, DEB_KRED and the description suffix. The rows come in pairs
    // that swap the two accounts and the D and K marks. Four rows per invoice means n = 10000
    // writes 40000 mutations.
    const char* const lines[][4] = {{"8000", "1300", "K", "|/Nta"},
                                    {"1300", "8000", "D", "|/Nta"},
                                    {"1300", "1100", "K", "|/Inc"},
                                    {"1100", "1300", "D", "|/Inc"}};
    for (int done = 0; done < n;) {
        Transaction tx(db);
        for (const int end = std::min(n, done + kBatch); done < end; ++done) {
            const QVariant amount = amountOf(done).toVariant();
            // Built once per invoice and shared by its four rows.
            const QString party = ledger::description(QStringLiteral("Zoon %1, J.").arg(done), {});
            for (const auto& l : lines) {
                if (auto r = (*insert)->execute(
                        {QString::fromLatin1(l[0]), QDate(2027, 1, 15), QString(),
                         QString::fromLatin1(l[1]), party + QString::fromLatin1(l[3]), amount,
                         QString::fromLatin1(l[2]), QStringLiteral("Contributie"), 0});
                    !r)
                    return r.error();
                ++rows;
            }
        }
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return rows;
}

DirectDebitCreditor creditor()
{
    DirectDebitCreditor c;
    c.name = QStringLiteral("Tennisvereniging De Lob");
    c.iban = QStringLiteral("NL91ABNA0417164300");
    c.bic = QStringLiteral("ABNANL2A");
    c.creditorId = QStringLiteral("NL69ZZZ123456780000");
    c.street = QStringLiteral("Dorpsstraat");
    c.houseNumber = QStringLiteral("12");
    c.postcode = QStringLiteral("1234 AB");
    c.town = QStringLiteral("Ergens");
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto options = bench::start(QStringLiteral("collection"),
                                "Gebruik: bench_collection [--members N]... [--folder MAP] "
                                "[--server HOST:MAP] [--out BESTAND]",
                                true);
    if (!options)
        return 2;
    const QString& server = options->server;
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString sepaScript = QStringLiteral(TOLVANE_SOURCE_DIR "/bench/sepa-bench.js");

    QString report;
    QTextStream rep(&report);
    rep << "# Collection benchmark\n\n"
        << "Run " << QDateTime::currentDateTime().toString(Qt::ISODate) << ", "
        << (server.isEmpty() ? QStringLiteral("embedded") : QStringLiteral("server ") + server)
        << ".\n\n";

    for (int n : options->sizes) {
        Database db(QStringLiteral("bench-collection"));
        Database bareDb(QStringLiteral("bench-bare"));
        // If either database fails to open, the run ends with exit code 1 before anything is
        // measured.
        if (!bench::openNewDatabase(*options, QStringLiteral("incasso-%1").arg(n), db) ||
            !bench::openNewDatabase(*options, QStringLiteral("kaal-%1").arg(n), bareDb))
            return 1;
        QString failure;
        // Keeps only the first error. Later steps still run, and the error is printed only after
        // both databases are dropped.
        auto fail = [&](const UserError& e) {
            if (failure.isEmpty())
                failure = e.messageId + u' ' + e.detail;
        };
        // A failed fill does not stop the measures; they run on whatever was inserted.
        if (auto r = makeMembers(db, n); !r)
            fail(r.error());
        tpclsysteemvar settings(db);
        Ledger ledger(db, settings);
        (void)ledger.laadboekhoudinstellingen();
        const QString files = options->tmp->filePath(QStringLiteral("bestanden-%1").arg(n));
        QDir().mkpath(files);

        QList<collection::CollectionRow> rows;
        QList<bench::Measure> ms;
        ms << bench::measure(QStringLiteral("gather the open invoices"), [&]() -> QString {
            // Fills rows, which both collect runs reuse; a failure leaves rows empty.
            auto g = collection::gather(db, settings, {});
            if (!g) {
                fail(g.error());
                return QStringLiteral("FOUT");
            }
            rows = g->rows;
            return QStringLiteral("%1 rows").arg(rows.size());
        });
        auto collect = [&](bool production) -> QString {
            collection::DirectDebitRequest r;
            r.description = QStringLiteral("Contributie");
            r.collectionDate = QDate(2027, 1, 22);
            r.folder = files;
            r.production = production;
            // The production run's now is one second later than the test run's, so the two runs
            // never share a timestamp.
            r.now = QDateTime::currentDateTime().addSecs(production ? 1 : 0);
            auto o = collection::collectDirectDebit(settings, creditor(), ledger, rows, r);
            if (!o) {
                fail(o.error());
                return QStringLiteral("FOUT");
            }
            // Size of the generated XML in megabytes to one decimal: 3355443 bytes gives 3.2.
            return QStringLiteral("%1 transactions, %2 MB xml")
                .arg(o->file.count)
                .arg(o->file.xml.size() / (1024.0 * 1024.0), 0, 'f', 1);
        };
        ms << bench::measure(QStringLiteral("test file: write xml, xls and summary"),
                             [&] { return collect(false); });
        ms << bench::measure(QStringLiteral("production file: write and register the payments"),
                             [&] { return collect(true); });
        ms << bench::measure(QStringLiteral("bare inserts of the same mutations"),
                             [&]() -> QString {
                                 auto r = insertBare(bareDb, n);
                                 if (!r) {
                                     fail(r.error());
                                     return QStringLiteral("FOUT");
                                 }
                                 return QStringLiteral("%1 mutations").arg(*r);
                             });
        // Runs only when node is on the PATH and the script exists. It is appended last, so ms[1]
        // to ms[3] keep their positions.
        if (!node.isEmpty() && QFileInfo::exists(sepaScript))
            ms << bench::measure(QStringLiteral("npm sepa: build the same transactions"), [&] {
                QProcess p;
                p.setProcessChannelMode(QProcess::MergedChannels);
                p.start(node, {sepaScript, QDir(files).filePath(QStringLiteral("npm.xml")),
                               QString::number(n)});
                // -1 waits without a time limit; the script's merged output becomes the text of
                // the measure.
                p.waitForFinished(-1);
                return QString::fromUtf8(p.readAll()).trimmed();
            });
        // Counted before the databases are dropped; an invoice counts as paid when BETAALD equals
        // NOTABEDR.
        const auto paid = db.selectValue({"select count(*) from NOTA where BETAALD = NOTABEDR"});
        bench::dropDatabases(*options, {&db, &bareDb});
        if (!failure.isEmpty()) {
            err << failure << Qt::endl;
            return 1;
        }
        // ms[1] is the test file and ms[2] the production file. For example, 4.5 s minus 3.0 s is
        // 1.5 s, which against 0.5 s of bare inserts reads as 3.00 times; a zero bare time prints
        // 0.
        const double registering = ms[2].seconds - ms[1].seconds;
        rep << "## " << n << " invoices\n\n"
            << bench::table(ms) << "\n"
            << "Registering alone (production minus test run): "
            << QString::number(registering, 'f', 2) << " s, "
            << QString::number(ms[3].seconds > 0 ? registering / ms[3].seconds : 0.0, 'f', 2)
            << " times the bare inserts. Invoices paid after the run: "
            << (paid ? paid->toString() : QStringLiteral("?")) << ".\n\n";
        // section("## ", -1) takes the text after the last "## ", which is the part just added for
        // this size, and prepend restores the marker.
        out << report.section(QStringLiteral("## "), -1).prepend(QStringLiteral("## "))
            << Qt::flush;
    }
    // Reached only when every size succeeded.
    options->writeReport(report);
    return 0;
}
