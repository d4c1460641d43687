#pragma once

// What the benchmarks over a generated register share: per size a new scratch database holding
// that many bare generated members, the phases measured on it, the database dropped again, and
// the report with a table per size.

#include "app/DatabaseCreation.h"
#include "bench/BenchRun.h"
#include "core/FirebirdApi.h"
#include "members/MemberGenerator.h"

#include <QDateTime>

namespace bench {

// The phases of one size, each measured; the first failure is kept to be reported.
struct Phases
{
    QList<Measure> measures;
    QString failure;

    void run(const QString& phase, const std::function<Result<int>()>& work)
    {
        measures << measure(phase, [&]() -> QString {
            auto r = work();
            if (!r) {
                failure = r.error().messageId + u' ' + r.error().detail;
                return QStringLiteral("FOUT");
            }
            return QStringLiteral("%1 rijen").arg(*r);
        });
    }
};

// Runs `body` for every size of the run on a new database `name` filled with that many bare
// generated members (the phase "fill: bare members"). The report starts with `title`; per size
// it holds the table of the phases and the text `body` gives. Prints each size's part as it is
// done and gives the exit code: 1 after a failure (printed), else 0.
inline int overGeneratedRegisters(const Run& run, const QString& name, const QString& title,
                                  const std::function<QString(Database&, int, Phases&)>& body)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString report;
    QTextStream rep(&report);
    rep << "# " << title << "\n\n"
        << "Run " << QDateTime::currentDateTime().toString(Qt::ISODate) << ", seed " << run.seed
        << ", "
        << (run.server.isEmpty() ? QStringLiteral("embedded")
                                 : QStringLiteral("server ") + run.server)
        << ".\n\n";

    for (int n : run.sizes) {
        const ConnectionString where = run.database(name);
        if (const Status s = databasecreation::create(where, run.credentials, run.scripts); !s) {
            err << s.error().messageId << ' ' << s.error().detail << Qt::endl;
            return 1;
        }
        Database db(QStringLiteral("dbleden"));
        if (!db.open(where, run.credentials)) {
            err << "De database kan niet worden geopend." << Qt::endl;
            return 1;
        }
        Phases phases;
        phases.run(QStringLiteral("fill: bare members"), [&]() -> Result<int> {
            if (const Status s = members::vulLedenKaal(db, n, run.seed); !s)
                return s.error();
            return n;
        });
        const QString closing = body(db, n, phases);
        db.close();
        // A scratch database; one that cannot be dropped stays in the scratch folder.
        (void)firebird::dropDatabase(where, run.credentials);
        if (!phases.failure.isEmpty()) {
            err << phases.failure << Qt::endl;
            return 1;
        }
        rep << "## " << n << " members\n\n" << table(phases.measures) << "\n" << closing;
        out << report.section(QStringLiteral("## "), -1).prepend(QStringLiteral("## "))
            << Qt::flush;
    }
    run.writeReport(report);
    return 0;
}

} // namespace bench
