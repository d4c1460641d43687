/*
 * Creates the database file, opens it on its own connection, runs the creation script and then the
 * start-up upgrade over it, and tries to drop the file when any step failed.
 */
#include "app/DatabaseCreation.h"

#include "app/DatabaseUpgrade.h"
#include "core/Database.h"
#include "core/FirebirdApi.h"
#include "core/Procedures.h"
#include "core/ScriptRunner.h"
#include "core/tpclsysteemvar.h"

#include <QDir>
#include <QUuid>

namespace databasecreation {

Status create(const ConnectionString& where, const Credentials& credentials,
              const QString& scriptFolder)
{
    if (where.isEmpty())
        return UserError::text(QStringLiteral("Er is geen database opgegeven."));
    if (const Status s = firebird::createDatabase(where, credentials); !s)
        return s;
    Status result;
    {
        // A fresh identifier in the connection name keeps this connection apart from any other
        // connection already open.
        Database db(QStringLiteral("create-") + QUuid::createUuid().toString(QUuid::Id128));
        result = db.open(where, credentials);
        if (result) {
            ScriptRunner runner(db);
            result = runner.runFile(QDir(scriptFolder).filePath(QStringLiteral("Tolvane.sql")));
        }
        if (result) {
            tpclsysteemvar settings(db);
            // The one connection serves as both the access and the main database, since a new
            // database has only this one.
            DatabaseUpgrade upgrade(db, db, settings, scriptFolder);
            auto report = upgrade.run();
            if (!report)
                result = report.error();
        }
        // The connection is closed and the procedure cache cleared inside the block, before any
        // drop of the file is tried.
        db.close();
        procedures::clearCache();
    }
    // The creation's own failure is what the user must read; a half-made file that cannot be
    // dropped is overwritten by the next attempt.
    if (!result)
        (void)firebird::dropDatabase(where, credentials);
    return result;
}

} // namespace databasecreation
