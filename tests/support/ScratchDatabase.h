#pragma once

#include "core/ConnectionString.h"
#include "core/Result.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// The source tree (scripts, help, fixtures in tests/data).
QString sourceDir();
QString scriptDir();
QString dataDir();   // tests/data
QString sharedDir(); // the shared reference files beside the project (schemas, bank files)

// Whether this run of a test is its server variant (the test command starts a Firebird server
// and sets TOLVANE_TEST_MODE=server for those runs).
bool serverMode();

// A database of its own for one test: a copy of a template made once per run from the creation
// script (embedded), or a new database on the test server. Dropped when it goes out of scope.
class ScratchDatabase
{
public:
    ScratchDatabase();
    ~ScratchDatabase();

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    const ConnectionString& where() const { return m_where; }
    const Credentials& credentials() const { return m_credentials; }
    QString connectionString() const { return m_where.toString(); }
    // A folder of the test's own for files beside the database.
    QString folder() const { return m_dir->path(); }
    // Writes a Tolvane.ini in the folder that names this database; gives its path.
    QString writeIni(const QString& extraLines = {}) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ConnectionString m_where;
    Credentials m_credentials;
    bool m_ok = false;
    QString m_error;
};

// Credentials of the test server (from ISC_USER and ISC_PASSWORD).
Credentials serverCredentials();

} // namespace testsupport

// Whether the server variant of a test has a server to talk to.
namespace testsupport {
bool serverConfigured();
}

// In a test slot: fails the test when the scratch database could not be made. A server variant
// without a test server fails too, never skips: a run that asked for server tests and did not
// get them must not look green (leave them out with `ctest -LE server` instead).
#define REQUIRE_SCRATCH(db)                                                                        \
    do {                                                                                           \
        if (!(db).ok())                                                                            \
            QFAIL(qPrintable(QStringLiteral("Geen testdatabase: ") + (db).error()));               \
    } while (0)
