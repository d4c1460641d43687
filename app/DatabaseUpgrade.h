#pragma once

#include "core/Database.h"
#include "core/Result.h"

#include <QStringList>

class tpclsysteemvar;

// The schema upgrade at every start, before anyone logs in: the version scripts the stored
// database version calls for, the procedure script, the postcode table when asked for, the new
// version number, and a few one-off data corrections. The scripts run only when they differ from
// what the database already has (their checksum is kept in SCHEMA_UPGRADE), and one workstation
// at a time: another that starts meanwhile waits for it and then finds nothing left to do.
class DatabaseUpgrade
{
public:
    struct Report
    {
        int storedVersion = 0;
        QStringList scriptsRun; // file names, in order; empty when the database was up to date
        bool passwordColumnAdded = false;
        QStringList corrections; // corrections that changed something
    };

    // How long a start waits for another workstation's upgrade.
    static constexpr int waitSeconds = 300;

    DatabaseUpgrade(Database& access, Database& main, tpclsysteemvar& settings,
                    QString scriptFolder);

    // A database that a newer program upgraded is refused with ErrorKind::Permission (this
    // program must not run its scripts over it); anything else that fails is the database's or
    // a script's own error.
    Result<Report> run();

    // After a restore: brings a backup of any age up to this program's schema. Unlike run() it
    // neither reads nor writes the stored version. `loadPostcodes` is Basis/PostcodeLaden as it
    // was before the restore; a postcode table that is missing or short loads it too.
    Result<Report> runAfterRestore(bool loadPostcodes);

    // The one-off data corrections; an error ends them quietly (what was committed stays).
    QStringList applyCorrections();

    // The checksum of the scripts run() would run for this stored version, and the program's
    // version with them.
    Result<QString> scriptChecksum(int storedVersion);

private:
    Status runScript(const QString& fileName, Report& report);
    Status ensurePasswordColumn(Report& report);
    QStringList plannedScripts(int storedVersion) const;
    Status ensureUpgradeTable();
    // Whether the database holds this checksum and this program's version already.
    Result<bool> upToDate(const QString& checksum);
    Status runScripts(int storedVersion, Report& report);
    Status runLayoutScript(Report& report);

    Database& m_access;
    Database& m_main;
    tpclsysteemvar& m_settings;
    QString m_scriptFolder;
};

// Empties and drops the tables of a retired federation exchange. Runs on the access connection;
// any failure rolls it back without a word.
Status cleanRetiredTables(Database& access);
