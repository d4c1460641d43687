/*
 * Gives each test a Firebird database of its own. The creation scripts are hashed into a key, and
 * a template database is built once per key, under a lock file, in the run's temporary folder.
 * Each ScratchDatabase copies that template into a temporary folder of its own. In server mode the
 * copy goes into the server's folder under a unique name and is handed to the server's account,
 * or, failing that, the schema is built over the connection. writeIni names the database in a
 * settings file, and the destructor drops server databases.
 */
#include "tests/support/ScratchDatabase.h"

#include "app/DatabaseCreation.h"
#include "app/InstallationFolders.h"
#include "core/FirebirdApi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace testsupport {

QString sourceDir()
{
    // TOLVANE_SOURCE_DIR is a compile-time macro, so the tests find scripts and fixtures wherever
    // they are run from.
    return QStringLiteral(TOLVANE_SOURCE_DIR);
}

QString scriptDir()
{
    return sourceDir() + QStringLiteral("/script/");
}

QString dataDir()
{
    return sourceDir() + QStringLiteral("/tests/data");
}

QString sharedDir()
{
    // The environment variable takes precedence; otherwise the folder beside the source tree is
    // used.
    const QString env = qEnvironmentVariable("TOLVANE_SHARED_DIR");
    if (!env.isEmpty())
        return env;
    return QDir::cleanPath(sourceDir() + QStringLiteral("/../shared"));
}

bool serverMode()
{
    return qEnvironmentVariable("TOLVANE_TEST_MODE") == u"server";
}

bool serverConfigured()
{
    return !qEnvironmentVariable("TOLVANE_TEST_SERVER_DIR").isEmpty();
}

Credentials serverCredentials()
{
    return {qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")};
}

namespace {

// Hashes each *.sql file's name and content in name order, so renaming, editing, adding or
// removing a script gives another key and thus another template file. A script that cannot be
// opened adds nothing. The first 16 hex digits of the SHA-1 serve as the key.
QString templateKey()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QDir scripts(scriptDir());
    for (const QString& name :
         scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(scripts.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            hash.addData(name.toUtf8());
            hash.addData(f.readAll());
        }
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// The template of this set of scripts, made once and shared by every test of the run.
Result<QString> templateDatabase()
{
    const QString dir = QStringLiteral(TOLVANE_TEST_TMP);
    QDir().mkpath(dir);
    const QString path =
        dir + QStringLiteral("/template-") + templateKey() + QStringLiteral(".fdb");
    // Tests in parallel processes wait on this lock, so only one of them builds the template. A
    // lock left by a crashed process counts as stale after two minutes.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(120000);
    if (!lock.lock())
        return UserError::text(QStringLiteral("Kan de sjabloondatabase niet vergrendelen."));
    // The lock is held until return, so an existing file here was finished by whoever held the
    // lock before.
    if (QFile::exists(path))
        return path;
    // The build goes under another name and is renamed only when complete, so an interrupted build
    // never leaves a half-made template under the final name for a later run to take as finished.
    // A leftover from such a build is removed first.
    const QString building = path + QStringLiteral(".new");
    QFile::remove(building);
    const Status s = databasecreation::create(ConnectionString::parse(building), {}, scriptDir());
    if (!s)
        return s.error();
    if (!QFile::rename(building, path))
        return UserError::text(QStringLiteral("Kan de sjabloondatabase niet plaatsen."));
    return path;
}

// Copies the template and gives it to the firebird account, with read and write for owner and
// group, so the server process can open it. On any failure it returns false, removing the copy if
// the chown step failed, and the caller then builds the database over the connection instead.
bool copyForServer(const QString& path)
{
    auto tmpl = templateDatabase();
    if (!tmpl || !QFile::copy(*tmpl, path))
        return false;
    const struct passwd* server = ::getpwnam("firebird");
    if (!server ||
        ::chown(QFile::encodeName(path).constData(), server->pw_uid, server->pw_gid) != 0) {
        QFile::remove(path);
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::WriteGroup);
    return true;
}

} // namespace

ScratchDatabase::ScratchDatabase()
{
    folders::setInstallationFolder(sourceDir());
    if (serverMode()) {
        const QString host =
            qEnvironmentVariable("TOLVANE_TEST_SERVER", QStringLiteral("localhost"));
        const QString serverDir = qEnvironmentVariable("TOLVANE_TEST_SERVER_DIR");
        if (serverDir.isEmpty()) {
            m_error = QStringLiteral("er is geen testserver ingesteld (TOLVANE_TEST_SERVER_DIR is "
                                     "niet gezet; ./test.sh start er een)");
            return;
        }
        // A temporary folder is still made so that writeIni and folder() have somewhere to write,
        // though the database itself lives in the server's folder.
        m_dir = std::make_unique<QTemporaryDir>();
        m_credentials = serverCredentials();
        m_where.host = host;
        // A random UUID in the name keeps tests running at the same time on one server from
        // sharing a file.
        m_where.path = serverDir + QStringLiteral("/scratch-") +
                       QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
        // The server's folder is on this machine: a copy of the template, handed to the server's
        // own account, is much quicker than building the schema over the network each time.
        if (copyForServer(m_where.path)) {
            m_ok = true;
            return;
        }
        // When the template cannot be copied or handed over, the creation scripts build the schema
        // through the server.
        const Status s = databasecreation::create(m_where, m_credentials, scriptDir());
        m_ok = s.ok();
        if (!s)
            m_error = s.error().messageId + u' ' + s.error().detail;
        return;
    }
    // The folder of the run must exist before a scratch folder can be made inside it.
    QDir().mkpath(QStringLiteral(TOLVANE_TEST_TMP));
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral(TOLVANE_TEST_TMP) +
                                            QStringLiteral("/scratch-XXXXXX"));
    auto tmpl = templateDatabase();
    if (!tmpl) {
        m_error = tmpl.error().messageId + u' ' + tmpl.error().detail;
        return;
    }
    const QString path = m_dir->filePath(QStringLiteral("test.fdb"));
    if (!QFile::copy(*tmpl, path)) {
        m_error = QStringLiteral("Kan de sjabloondatabase niet kopiëren naar ") + path;
        return;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    m_where = ConnectionString::parse(path);
    m_ok = true;
}

ScratchDatabase::~ScratchDatabase()
{
    // Only a server database that was actually made is dropped, and any error from dropping it is
    // ignored. An embedded copy goes away with m_dir's temporary folder.
    if (m_ok && m_where.isServer())
        (void)firebird::dropDatabase(m_where, m_credentials);
}

// Writes the association section and the database section, giving the database folder, a backup
// folder inside it and the connection string. User and password are added only for a server
// database. extraLines are appended last so a test can add settings. The path is returned even
// when the file could not be opened.
QString ScratchDatabase::writeIni(const QString& extraLines) const
{
    const QString path = m_dir->filePath(QStringLiteral("Tolvane.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QString text = QStringLiteral("[Vereniging]\nVerenigingsNaam=Testvereniging\n"
                                      "VestigingsPlaats=Utrecht\nIdentificatie=Test\nBondsLid=0\n"
                                      "[Bond]\nBondsNaam=\nBondsNummer=\n[Database]\n"
                                      "DatabaseMap=%1\nBackupMap=%1/backup\nDatabase=%2\n")
                           .arg(m_dir->path(), m_where.toString());
        if (m_where.isServer())
            text += QStringLiteral("Gebruiker=%1\nWachtwoord=%2\n")
                        .arg(m_credentials.user, m_credentials.password);
        f.write((text + extraLines).toUtf8());
    }
    return path;
}

} // namespace testsupport
