#pragma once

#include "core/Database.h"
#include "core/Result.h"

#include <QStringList>

class tpclsysteemvar;

// The schema upgrade that runs at every start, before anyone logs in: the version scripts the
// stored database version calls for, the always-run procedure script, the postcode table when
// asked for, the new version number, and a few one-off data corrections.
class DatabaseUpgrade
{
public:
    struct Report
    {
        int storedVersion = 0;
        QStringList scriptsRun; // file names, in order
        bool passwordColumnAdded = false;
        QStringList corrections; // corrections that changed something
    };

    DatabaseUpgrade(Database& access, Database& main, tpclsysteemvar& settings,
                    QString scriptFolder);

    Result<Report> run();

    // After a restore: brings a backup of any age up to this program's schema. Unlike run() it
    // neither reads nor writes the stored version. `loadPostcodes` is Basis/PostcodeLaden as it
    // was before the restore; a postcode table that is missing or short loads it too.
    Result<Report> runAfterRestore(bool loadPostcodes);

    // The one-off data corrections; an error ends them quietly (what was committed stays).
    QStringList applyCorrections();

private:
    Status runScript(const QString& fileName, Report& report);
    Status ensurePasswordColumn(Report& report);
    Status runLayoutScript(Report& report);

    Database& m_access;
    Database& m_main;
    tpclsysteemvar& m_settings;
    QString m_scriptFolder;
};

// Empties and drops the tables of a retired federation exchange. Runs on the access connection;
// any failure rolls it back without a word.
Status cleanRetiredTables(Database& access);
