#pragma once

// What the database benchmarks share: their options, the installation folder beside the binary,
// a scratch folder for the databases, the report file, and the measure of time and peak memory.

#include "app/DatabaseCreation.h"
#include "app/InstallationFolders.h"
#include "core/Database.h"
#include "core/FirebirdApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace bench {

struct Run
{
    QList<int> sizes; // --members N, repeatable; 10,000 and 100,000 when none is given
    quint64 seed = 1; // --seed S
    QString server;   // --server HOST:MAP, where the benchmark takes it
    QString outFile;  // --out FILE: the report in Markdown
    QString scripts;  // the SQL scripts beside the binary
    Credentials credentials{qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")};
    std::unique_ptr<QTemporaryDir> tmp; // below --folder MAP, else the system's temporary folder

    // A scratch database of that name: in the scratch folder, or on the --server named (with a
    // unique suffix, since the server's folder outlives the run).
    ConnectionString database(const QString& name) const
    {
        if (server.isEmpty())
            return ConnectionString::parse(tmp->filePath(name + QStringLiteral(".fdb")));
        return ConnectionString::parse(server + u'/' + name + u'-' +
                                       QUuid::createUuid().toString(QUuid::Id128) +
                                       QStringLiteral(".fdb"));
    }

    // Writes the report to --out when one is named.
    void writeReport(const QString& report) const
    {
        if (outFile.isEmpty())
            return;
        QFile f(outFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(report.toUtf8());
    }
};

// Reads the options; on a wrong one prints `usage` and gives nothing. `name` names the scratch
// folder.
inline std::optional<Run> start(const QString& name, const char* usage, bool takesServer)
{
    Run run;
    QString folder;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool value = i + 1 < args.size() && !args[i + 1].isEmpty();
        if (a == u"--members" && value)
            run.sizes << args[++i].toInt();
        else if (a == u"--seed" && value)
            run.seed = args[++i].toULongLong();
        else if (a == u"--folder" && value)
            folder = args[++i];
        else if (a == u"--server" && value && takesServer)
            run.server = args[++i];
        else if (a == u"--out" && value)
            run.outFile = args[++i];
        else {
            QTextStream(stderr) << usage << Qt::endl;
            return std::nullopt;
        }
    }
    if (run.sizes.isEmpty())
        run.sizes = {10000, 100000};
    const QDir bin(QCoreApplication::applicationDirPath());
    run.scripts = bin.filePath(QStringLiteral("../script"));
    folders::setInstallationFolder(bin.filePath(QStringLiteral("..")));
    run.tmp = std::make_unique<QTemporaryDir>((folder.isEmpty() ? QDir::tempPath() : folder) +
                                              QStringLiteral("/bench-") + name +
                                              QStringLiteral("-XXXXXX"));
    return run;
}

// The seconds `work` takes.
template <typename F> double seconds(F&& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

// A measured number as the reports show it, with a decimal comma.
inline QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals).replace(u'.', u',');
}

// Creates the scratch database `name` with the program's schema and opens `db` on it; on failure
// says why on stderr.
inline bool openNewDatabase(const Run& run, const QString& name, Database& db)
{
    const ConnectionString where = run.database(name);
    if (const Status s = databasecreation::create(where, run.credentials, run.scripts); !s) {
        QTextStream(stderr) << s.error().messageId << ' ' << s.error().detail << Qt::endl;
        return false;
    }
    if (!db.open(where, run.credentials)) {
        QTextStream(stderr) << "De database kan niet worden geopend." << Qt::endl;
        return false;
    }
    return true;
}

// Closes the scratch databases and removes them.
inline void dropDatabases(const Run& run, std::initializer_list<Database*> dbs)
{
    for (Database* db : dbs) {
        const ConnectionString where = db->location();
        db->close();
        (void)firebird::dropDatabase(where, run.credentials);
    }
}

// Time and memory of one phase of a benchmark.
// Peak resident memory since the last reset, in MiB (Linux: VmHWM, reset through clear_refs).
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

inline double statusMiB(const QByteArray& key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

struct Measure
{
    QString phase;
    double seconds = 0;
    double start = 0; // resident memory when the phase began
    double peak = 0;
    QString note;
};

inline Measure measure(const QString& phase, const std::function<QString()>& work)
{
    resetPeak();
    Measure m;
    m.phase = phase;
    m.start = statusMiB("VmRSS:");
    QElapsedTimer t;
    t.start();
    m.note = work();
    m.seconds = t.nsecsElapsed() / 1e9;
    m.peak = statusMiB("VmHWM:");
    return m;
}

// Every value of every row of a select, kept nowhere: the bare read beside which the program's
// own reading is measured.
inline Result<int> selectBare(Database& db, const SqlStatement& st)
{
    auto q = db.openQuery(st);
    if (!q)
        return q.error();
    const int columns = (*q)->record().count();
    int rows = 0;
    QVariant sink;
    while ((*q)->next()) {
        for (int c = 0; c < columns; ++c)
            sink = (*q)->value(c);
        ++rows;
    }
    return rows;
}

// The measures as a Markdown table.
inline QString table(const QList<Measure>& ms)
{
    QString out;
    QTextStream s(&out);
    s << "| phase | seconds | peak RSS (MiB) | growth (MiB) | note |\n|---|---:|---:|---:|---|\n";
    for (const Measure& m : ms)
        s << "| " << m.phase << " | " << QString::number(m.seconds, 'f', 2) << " | "
          << QString::number(m.peak, 'f', 0) << " | " << QString::number(m.peak - m.start, 'f', 0)
          << " | " << m.note << " |\n";
    return out;
}

} // namespace bench
