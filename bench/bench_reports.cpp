// Printed output at volume: a generated association stored with bare inserts, then the bare
// select of the member rows beside the member list and the label sheet of all members rendered
// and written as PDF, each phase with its time and peak memory.
//
//   bench_reports [--members N]... [--seed S] [--folder DIR] [--out FILE]

#include "app/DatabaseCreation.h"
#include "bench/BenchRun.h"
#include "core/Database.h"
#include "core/FirebirdApi.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberGenerator.h"
#include "members/MemberSelect.h"
#include "members/TdmLeden.h"
#include "reports/MemberPrint.h"
#include "reports/ReportDocument.h"

#include <QFileInfo>
#include <QGuiApplication>

int main(int argc, char** argv)
{
    // Chooses the offscreen platform unless the environment names one, so rendering and PDF output
    // work without a display. It must be set before QGuiApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto options = bench::start(QStringLiteral("afdruk"),
                                "Gebruik: bench_reports [--members N]... [--seed S] [--folder MAP] "
                                "[--out BESTAND]",
                                false);
    if (!options)
        return 2;
    // Without an explicit --members, only 10,000 members are run, replacing the sizes that
    // bench::start returned.
    if (QCoreApplication::arguments().indexOf(QStringLiteral("--members")) < 0)
        options->sizes = {10000};

    QString report;
    QTextStream rep(&report);
    rep << "# Printed output benchmark\n\nRun "
        << QDateTime::currentDateTime().toString(Qt::ISODate) << ", seed " << options->seed
        << ", embedded.\n\n";
    for (int n : options->sizes) {
        // Each size gets its own database file in the temporary folder, created from the scripts
        // and dropped after its phases.
        const ConnectionString where =
            ConnectionString::parse(options->tmp->filePath(QStringLiteral("afdruk-%1.fdb").arg(n)));
        if (const Status s =
                databasecreation::create(where, options->credentials, options->scripts);
            !s) {
            err << s.error().messageId << ' ' << s.error().detail << Qt::endl;
            return 1;
        }
        QList<bench::Measure> ms;
        {
            Database db(QStringLiteral("dbleden"));
            if (!db.open(where, options->credentials)) {
                err << "De database kan niet worden geopend." << Qt::endl;
                return 1;
            }
            // The members are stored with the given seed before any measurement, so filling is not
            // timed.
            if (const Status s = members::vulLedenKaal(db, n, options->seed); !s) {
                err << s.error().messageId << ' ' << s.error().detail << Qt::endl;
                return 1;
            }
            tpclsysteemvar settings(db);
            TdmLeden dm(db, settings);
            // The select from the data module is timed on its own, as the bare reference for the
            // two print jobs.
            const MemberSelect select = dm.MaakLedenSelectSQL(true, {}, true);
            ms << bench::measure(QStringLiteral("select, bare (the member select)"),
                                 [&]() -> QString {
                                     // Reads every column of every row into sink, so the full
                                     // fetch cost is measured. A failed open gives the note fout
                                     // and does not end the run.
                                     auto q = db.openQuery(select.statement());
                                     if (!q)
                                         return QStringLiteral("fout");
                                     const int c = (*q)->record().count();
                                     int rows = 0;
                                     QVariant sink;
                                     while ((*q)->next()) {
                                         for (int i = 0; i < c; ++i)
                                             sink = (*q)->value(i);
                                         ++rows;
                                     }
                                     return QStringLiteral("%1 rijen").arg(rows);
                                 });
            // Each print job is timed in two phases, render and then PDF write, so the two costs
            // appear separately.
            const struct
            {
                reports::MemberPrintOptions::Kind kind;
                const char* layout;
                const char* name;
                int order;
            } jobs[] = {
                {reports::MemberPrintOptions::Kind::List, "LEDENLIJST", "member list", 1},
                {reports::MemberPrintOptions::Kind::Labels, "ADRESETIKET 3 X 8", "label sheet", 2}};
            for (const auto& j : jobs) {
                reports::MemberPrintOptions o;
                o.kind = j.kind;
                o.layout = QString::fromLatin1(j.layout);
                o.norder = j.order;
                // Lives outside the measured lambda so the rendered document outlives the render
                // phase and the write phase can use it. If rendering failed it stays empty, and
                // the program ends with 1.
                std::optional<ReportDocument> doc;
                ms << bench::measure(
                    QStringLiteral("%1: select and render").arg(QString::fromLatin1(j.name)),
                    [&]() -> QString {
                        auto d = reports::renderMembers(dm, settings, o);
                        if (!d)
                            return d.error().messageId;
                        doc = std::move(*d);
                        return QStringLiteral("%1 pagina's").arg(doc->pageCount());
                    });
                if (!doc)
                    return 1;
                // The PDF is named after the layout, in the temporary folder.
                const QString pdf =
                    options->tmp->filePath(QString::fromLatin1(j.layout) + QStringLiteral(".pdf"));
                ms << bench::measure(
                    QStringLiteral("%1: write PDF").arg(QString::fromLatin1(j.name)),
                    [&]() -> QString {
                        if (const Status s = doc->writePdf(pdf); !s)
                            return s.error().messageId;
                        // Integer division gives whole kB: 2,560,000 bytes shows as 2500 kB.
                        return QStringLiteral("%1 kB").arg(QFileInfo(pdf).size() / 1024);
                    });
            }
            db.close();
        }
        (void)firebird::dropDatabase(where, options->credentials);

        // Time is shown with two decimals and peak memory in whole MiB.
        rep << "## " << n
            << " members\n\n| phase | time | peak memory | note |\n|---|---:|---:|---|\n";
        for (const bench::Measure& m : ms)
            rep << "| " << m.phase << " | " << QString::number(m.seconds, 'f', 2) << " s | "
                << QString::number(m.peak, 'f', 0) << " MiB | " << m.note << " |\n";
        rep << "\n";
        out << report.section(QStringLiteral("## "), -1).prepend(QStringLiteral("## "))
            << Qt::flush;
    }
    options->writeReport(report);
    return 0;
}
