/*
 * Backs up the configured database into the backup folder and restores it from a chosen backup,
 * through the database server's backup and restore services. A backup is written under a temporary
 * name and renamed only once it is complete. Automatic backups take the next name from backupnames
 * and then delete the files that the rotation drops. A restore first checks the file header and
 * asks before overwriting. It then makes a safety backup through the same automatic path, closes
 * the session's two connections and restores into a trial database. The trial is version-checked
 * before it replaces the live database, after which both connections reopen and the post-restore
 * upgrade runs. The session's main and access connections are shared state: closeConnections
 * records which were open so that openConnections can reopen just those.
 */
#include "app/Backup.h"

#include "app/BackupFile.h"
#include "app/BackupNames.h"
#include "app/Config.h"
#include "app/FirebirdServices.h"
#include "app/InstallationFolders.h"
#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "app/TdmToegang.h"
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "core/tpclsysteemvar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

namespace backup {

namespace {

// Listing pattern shared by the backup name scan and the restore window's list.
const QString kPattern = QStringLiteral("*.fbk");

// Gives bare file names, not paths. A missing or unreadable folder gives an empty list, so the
// naming then starts from scratch.
QStringList backupFileNames(const QString& folder)
{
    // Name filters match without regard to case, as "*.fbk" does on the desktop.
    return QDir(folder).entryList({kPattern}, QDir::Files, QDir::Name);
}

// Parsed again from the session's config on every call, so a changed database setting takes effect
// at the next backup or reopen.
ConnectionString configuredDatabase(const Session& session)
{
    return ConnectionString::parse(session.config().database);
}

// Which of the session's two connections were open before closeConnections ran, so that
// openConnections can bring back exactly that state.
struct OpenConnections
{
    bool main = false;
    bool access = false;
};

// Reads both open flags before anything is closed, because after the two close calls that state is
// gone. The main connection is disconnected even when it was not open.
OpenConnections closeConnections(Session& session)
{
    OpenConnections was{session.systeem().dbleden().isOpen(),
                        session.toegang().dbLedenToegang().isOpen()};
    session.systeem().disconnect();
    session.toegang().dbLedenToegang().close();
    return was;
}

// Opens the access connection before the main one, both against the configured database with the
// session credentials. The first failure is returned at once, so a failed access open leaves the
// main connection closed. With both flags false nothing is opened and the result is success.
Status openConnections(Session& session, const OpenConnections& which)
{
    const ConnectionString where = configuredDatabase(session);
    if (which.access)
        if (const Status s = session.toegang().dbLedenToegang().open(where, session.credentials());
            !s)
            return s;
    if (which.main)
        if (const Status s = session.systeem().connect(where, session.credentials()); !s)
            return s;
    return {};
}

// Declared ahead because the public makeAt and makeAutomatic, defined below, call these, and their
// bodies sit in later anonymous-namespace blocks.
Result<QString> makeAutomaticKeeping(Session& session, const QString& keep, bool* inUse);
Status makeAtNoting(Session& session, const QString& path, bool* inUse);

// The cause shown when the server reports the database in use elsewhere, both for a refused safety
// copy and for a refused restore.
QString inUseText()
{
    return QStringLiteral("de database is nog in gebruik op een andere werkplek of door een "
                          "ander programma; sluit Tolvane daar eerst af en probeer het opnieuw.");
}

// The restore's error: the window's own sentence with the cause in its place, and what the user
// needs to know to go on.
UserError restoreFailed(const QString& cause, const QString& detail, bool liveUntouched,
                        const QString& safetyCopy)
{
    // Each added part follows a '|' separator. For example, a failed version check with a safety
    // copy gives the cause, then the unchanged-database sentence, then the safety copy's path.
    QString text = QStringLiteral("Fout tijdens terugzetten database, fout was: %1 ").arg(cause);
    if (liveUntouched)
        text += QStringLiteral("|De huidige database is niet veranderd.");
    if (!safetyCopy.isEmpty())
        text += QStringLiteral("|De database van vóór het terugzetten staat in de backup %1.")
                    .arg(safetyCopy);
    return UserError::text(text, detail);
}

UserError restoreFailed(const fbservices::Failure& f, bool liveUntouched, const QString& safetyCopy)
{
    // A locked database gets the fixed in-use sentence as its cause, with the server's own text
    // kept as detail. Any other failure shows the server text itself as the cause, with no detail.
    if (f.inUse)
        return restoreFailed(inUseText(), f.serverText, liveUntouched, safetyCopy);
    return restoreFailed(f.serverText, {}, liveUntouched, safetyCopy);
}

// A backup made by a newer program holds a schema this program's scripts would take back.
Status checkRestoredVersion(const QString& embeddedPath)
{
    // A separate, named connection to the restored trial file, opened from a plain path without
    // credentials. It is closed before the caller deletes or swaps that file.
    Database db(QStringLiteral("restore-proef"));
    if (const Status s = db.open(ConnectionString::parse(embeddedPath)); !s)
        return UserError::text(QStringLiteral("de teruggezette database kan niet worden geopend."),
                               s.error().detail);
    // Looks up the setting case-insensitively on category and field. When the query yields no
    // value, the existing rule below lets the restore go on.
    auto stored =
        db.selectValue({"select WAARDE from INSTELLINGEN where UPPER(CATEGORIE) = ? "
                        "and UPPER(VELD) = ?",
                        {QStringLiteral("INSTALLATIE"), QStringLiteral("DATABASEVERSIE")}});
    db.close();
    // A database too old to have this setting is what the upgrade scripts are for.
    if (!stored)
        return {};
    const auto number = version::parseNumber(stored->toString());
    // Only a version that parses and is greater than this program's own blocks the restore. A
    // stored text that does not parse passes the check.
    if (number && *number > version::number())
        return UserError::text(
            QStringLiteral("de backup is gemaakt met Tolvane %1, een nieuwere versie dan dit "
                           "programma (%2). Installeer eerst de nieuwste versie van Tolvane.")
                .arg(stored->toString(), version::text()));
    return {};
}

// Restores into a new file beside the live one, then swaps it in: any failure leaves the live
// database untouched.
Status restoreEmbedded(const QString& backupPath, const QString& live, const QString& safetyCopy)
{
    // The trial name is the live path plus a suffix; for example, live leden.fdb gets the trial
    // leden.fdb.terugzetten in the same folder.
    const QString trial = live + QStringLiteral(".terugzetten");
    // Left by an interrupted restore; the name is this program's own.
    QFile::remove(trial);
    // A returned value is a failure. The partly written trial is removed before the error is
    // built, and the live file has not been touched yet.
    if (auto f = fbservices::restore(backupPath, ConnectionString::parse(trial), {}, false)) {
        QFile::remove(trial);
        return restoreFailed(*f, true, safetyCopy);
    }
    // The version check runs on the complete trial before the swap, so a backup from a newer
    // program never replaces the live file.
    if (const Status s = checkRestoredVersion(trial); !s) {
        QFile::remove(trial);
        return restoreFailed(s.error().messageId, s.error().detail, true, safetyCopy);
    }
    // The only step that changes the live file. On failure the trial is removed and the error
    // reports the live database as unchanged.
    if (auto f = fbservices::replaceFile(trial, live)) {
        QFile::remove(trial);
        return restoreFailed(*f, true, safetyCopy);
    }
    return {};
}

// A server database cannot be swapped from here: the backup is first restored in full into a
// scratch database of this process, and only a backup that passed goes to the server, which
// replaces its database.
Status restoreOnServer(const QString& backupPath, const ConnectionString& target,
                       const Credentials& credentials, const QString& safetyCopy, bool& liveTouched)
{
    // Starts false so that every early return below reports the server database as untouched.
    liveTouched = false;
    {
        // The scratch folder and its trial database are deleted when this block ends, before the
        // server restore starts.
        QTemporaryDir scratch;
        if (!scratch.isValid())
            return restoreFailed(
                QStringLiteral("er is geen tijdelijke map om de backup eerst te controleren."),
                scratch.errorString(), true, safetyCopy);
        const QString trial = scratch.filePath(QStringLiteral("proef.fdb"));
        if (auto f = fbservices::restore(backupPath, ConnectionString::parse(trial), {}, false))
            return restoreFailed(*f, true, safetyCopy);
        if (const Status s = checkRestoredVersion(trial); !s)
            return restoreFailed(s.error().messageId, s.error().detail, true, safetyCopy);
    }
    // The second restore, unlike the trial, goes to the configured server target with the session
    // credentials.
    if (auto f = fbservices::restore(backupPath, target, credentials, true)) {
        // The server refuses before it drops a database that others use; any later failure may
        // have cost the database, which the safety copy then holds.
        liveTouched = !f->inUse;
        // inUse is passed as the unchanged flag. A refused in-use restore therefore says the
        // database is unchanged, and any other failure makes no such claim.
        return restoreFailed(*f, f->inUse, safetyCopy);
    }
    // Success means the server database was replaced. The caller relies on this to keep the
    // connections closed only when needed.
    liveTouched = true;
    return {};
}

} // namespace

bool automaticAtShutdown(const tpclsysteemvar& settings)
{
    // Reads the same section and field that setAutomaticAtShutdown writes.
    return settings.readsysbool(QStringLiteral("Backup"), QStringLiteral("Automatisch"));
}

Status setAutomaticAtShutdown(tpclsysteemvar& settings, bool on)
{
    // Stored as the text "1" or "0".
    return settings.write(QStringLiteral("Backup"), QStringLiteral("Automatisch"),
                          on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString readyText()
{
    return QStringLiteral("De database backup is gereed.");
}

QString failedText()
{
    return QStringLiteral("De database backup is niet gelukt.");
}

QString notABackupText()
{
    return QStringLiteral("De database restore is mislukt, het bestand is geen geldige Tolvane "
                          "backup bestand.");
}

QString overwriteQuestion()
{
    return QStringLiteral("Het opgegeven database bestand bestaat reeds, wilt u dit overschrijven");
}

QString restoreReadyText()
{
    return QStringLiteral("De database restore is gereed.");
}

// Trims the setting and resolves a relative path against the folder of the ini file, then requires
// an existing, writable directory. For example, BackupMap "backups" with the ini in /opt/app gives
// /opt/app/backups. A relative path with no known ini path is left relative to the current
// directory.
Result<QString> folder(const TolvaneConfig& config)
{
    QString path = config.backupMap.trimmed();
    if (path.isEmpty())
        return UserError::text(QStringLiteral(
            "Er is geen backupmap ingesteld (BackupMap in de sectie Database van Tolvane.ini)."));
    if (QDir::isRelativePath(path) && !config.iniPath.isEmpty())
        path = QFileInfo(config.iniPath).absoluteDir().absoluteFilePath(path);
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return UserError::text(QStringLiteral("De backupmap %1 bestaat niet.").arg(path));
    if (!info.isWritable())
        return UserError::text(
            QStringLiteral("In de backupmap %1 kan niet worden geschreven.").arg(path));
    // cleanPath drops "." and ".." parts and doubled separators, so the same folder always gives
    // the same string for later path comparisons.
    return QDir::cleanPath(info.absoluteFilePath());
}

void chooseFolder(Session& session)
{
    TolvaneConfig& config = session.config();
    const QString chosen = MessageService::instance().chooseFolder(
        QStringLiteral("Backupmap kiezen"), config.backupMap);
    // An empty choice means the user cancelled, and the setting stays as it was.
    if (chosen.isEmpty())
        return;
    // The old value is kept so that a failed ini write puts the in-memory setting back, keeping
    // config and file in step.
    const QString previous = config.backupMap;
    config.backupMap = QDir::cleanPath(chosen);
    if (const Status s = config::write(config); !s) {
        config.backupMap = previous;
        messages::show(s.error());
    }
}

Result<QString> nextPath(const TolvaneConfig& config)
{
    auto dir = folder(config);
    if (!dir)
        return dir.error();
    // Rotation is off, so the name shown for a manual backup never causes a deletion.
    const auto next = backupnames::next(backupFileNames(*dir), Clock::today(), false);
    return QDir(*dir).filePath(next.fileName);
}

Result<QStringList> recognisedBackups(const TolvaneConfig& config)
{
    auto dir = folder(config);
    if (!dir)
        return dir.error();
    QStringList paths;
    // backupnames sorts by name, which with the date-and-sequence names puts the oldest first.
    for (const QString& name : backupnames::recognised(backupFileNames(*dir)))
        paths << QDir(*dir).filePath(name);
    return paths;
}

Status makeAt(Session& session, const QString& path)
{
    // Passes no in-use flag. Callers that need to know about a locked database go through
    // makeAtNoting.
    return makeAtNoting(session, path, nullptr);
}

namespace {

// makeAt, telling through `inUse` whether the database was locked by another process.
Status makeAtNoting(Session& session, const QString& path, bool* inUse)
{
    const ConnectionString database = configuredDatabase(session);
    // An unset database is refused before any file is touched.
    if (database.isEmpty())
        return UserError::text(failedText(), QStringLiteral("Er is geen database ingesteld."));
    // An existing file is never overwritten, including one left by an earlier backup under the
    // same name.
    if (QFileInfo::exists(path))
        return UserError::text(
            failedText(),
            QStringLiteral("Het bestand %1 bestaat al; een backup overschrijft geen bestand.")
                .arg(path));
    // Written under a name the folder listing ignores, so a broken-off backup is never taken
    // for a good one, and renamed once complete.
    const QString partial = path + QStringLiteral(".deel");
    // Clears a partial file left by an interrupted run so the server writes a fresh one.
    QFile::remove(partial);
    // On failure the partial file is deleted and, when asked for, the in-use flag is set from the
    // server's report. On success the flag is left as the caller set it.
    if (auto f = fbservices::backup(database, session.credentials(), partial)) {
        QFile::remove(partial);
        if (inUse)
            *inUse = f->inUse;
        return UserError::text(failedText(), f->serverText);
    }
    // The rename makes the backup visible to the folder listing. If it fails, the complete partial
    // file is deleted as well, so no file remains.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return UserError::text(
            failedText(), QStringLiteral("Het bestand %1 kan niet worden aangemaakt.").arg(path));
    }
    return {};
}

} // namespace

Result<QString> makeAutomatic(Session& session)
{
    // No file is protected from the rotation, and the in-use state is not reported.
    return makeAutomaticKeeping(session, {}, nullptr);
}

namespace {

// Takes the next name with rotation on and writes the backup. Only after the backup succeeds does
// it delete the names in next.remove. `keep` is compared as an absolute path, so the restore's
// source backup survives even when the rotation would drop it.
Result<QString> makeAutomaticKeeping(Session& session, const QString& keep, bool* inUse)
{
    auto dir = folder(session.config());
    if (!dir)
        return UserError::text(failedText(), messages::resolve(dir.error()));
    const auto next = backupnames::next(backupFileNames(*dir), Clock::today(), true);
    const QString path = QDir(*dir).filePath(next.fileName);
    if (const Status s = makeAtNoting(session, path, inUse); !s)
        return s.error();
    // A backup that cannot be removed only means one more file; the new backup stands.
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    for (const QString& old : next.remove) {
        const QString oldPath = QDir(*dir).filePath(old);
        // Skips the file the caller is restoring from; when no keep is given, every listed file is
        // removed.
        if (QFileInfo(oldPath).absoluteFilePath() != kept)
            QFile::remove(oldPath);
    }
    return path;
}

} // namespace

Result<QString> makeAtShutdown(Session& session)
{
    // Both message boxes are shown before returning, whatever the outcome; the result is still
    // passed back to the caller.
    auto made = makeAutomatic(session);
    if (made)
        messages::applicationInformation(
            QStringLiteral("Tolvane heeft de volgende backup aangemaakt: ") + *made +
            QStringLiteral("\n\r\n\rTolvane wordt nu afgesloten."));
    else
        messages::error(QStringLiteral("Let op!!! Tolvane heeft geen backup aan kunnen maken!\n\r"
                                       "Probeer later zelf een backup aan te maken.\n\r\n\r"
                                       "Tolvane wordt nu afgesloten."));
    return made;
}

Status makeWithConnectionsClosed(Session& session, const QString& path)
{
    // The connections are reopened even when the backup fails. A backup error is reported before a
    // reopen error, and a reopen error after a good backup names the file that was made.
    const OpenConnections was = closeConnections(session);
    const Status made = makeAt(session, path);
    const Status reopened = openConnections(session, was);
    if (!made)
        return made;
    if (!reopened)
        return UserError::text(
            QStringLiteral("De backup %1 is gemaakt, maar de verbinding met de database kan niet "
                           "worden hersteld. Start Tolvane opnieuw.")
                .arg(path),
            messages::resolve(reopened.error()) + u' ' + reopened.error().detail);
    return {};
}

QString listText(const QString& fileName, const QDateTime& lastWrite)
{
    // Dutch day and month names whatever the system locale, with the time shown in local time; the
    // static locale is built once.
    static const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    return fileName + QStringLiteral("..........") +
           dutch.toString(lastWrite.toLocalTime(), QStringLiteral("dddd dd MMMM yyyy - HH:mm:ss"));
}

QList<ListEntry> restoreList(const QString& dir)
{
    QList<ListEntry> out;
    // Lists every .fbk file, not only recognised names, sorted by name, each with its
    // last-modified time.
    const QFileInfoList files = QDir(dir).entryInfoList({kPattern}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files)
        out.append({f.fileName(), f.absoluteFilePath(), listText(f.fileName(), f.lastModified())});
    return out;
}

Result<RestoreOutcome> restore(Session& session, const QString& backupPath, Progress& progress)
{
    RestoreOutcome outcome;
    TdmSysteem& systeem = session.systeem();
    // Read while the main database is still open, because the connections close later. With the
    // database closed, the postcodes are not loaded.
    const bool loadPostcodes =
        systeem.dbleden().isOpen() &&
        systeem.systeemvar().readsysbool(QStringLiteral("Basis"), QStringLiteral("PostcodeLaden"));

    if (!QFileInfo::exists(backupPath))
        return UserError::text(QStringLiteral("Het bestand %1 bestaat niet.").arg(backupPath));
    // The header is checked before any question, so a file that is not a backup never reaches the
    // overwrite prompt.
    if (!backupfile::isBackup(backupPath))
        return UserError::text(notABackupText());
    const ConnectionString target = configuredDatabase(session);
    if (target.isEmpty())
        return UserError::text(QStringLiteral("Er is geen database ingesteld."));

    // Whether a server database exists cannot be seen from here, so it always counts as one.
    const bool exists = target.isServer() || QFileInfo::exists(target.path);
    // A no is returned as a successful outcome marked cancelled, not as an error.
    if (exists && !messages::ask(overwriteQuestion())) {
        outcome.cancelled = true;
        return outcome;
    }
    // Progress starts only after the overwrite question has been answered.
    progress.start(QStringLiteral("Backup terugzetten"), 0, false);
    // Finishes the progress on every way out.
    struct Finish
    {
        Progress& p;
        ~Finish() { p.finish(); }
    } finish{progress};
    if (exists) {
        // The rotation of this backup must not take the very backup about to be restored.
        bool inUse = false;
        // The safety copy goes through the automatic rotation with backupPath protected from
        // deletion.
        auto safety = makeAutomaticKeeping(session, backupPath, &inUse);
        if (safety) {
            outcome.safetyCopy = *safety;
        } else if (inUse) {
            // A locked database stops the restore with nothing changed; the user is not offered
            // the choice to go on without a copy.
            return restoreFailed(inUseText(), safety.error().detail, true, {});
        } else {
            const UserError& e = safety.error();
            // Shows the detail when there is one, otherwise the resolved message text.
            const QString why = e.detail.isEmpty() ? messages::resolve(e) : e.detail;
            if (!messages::ask(QStringLiteral("Er kan vooraf geen backup van de huidige database "
                                              "worden gemaakt (%1).\rWilt u de backup toch "
                                              "terugzetten; wat sinds die backup is ingevoerd, "
                                              "gaat dan verloren")
                                   .arg(why))) {
                outcome.cancelled = true;
                return outcome;
            }
        }
    }

    // The recorded state is ignored: afterwards both connections are reopened, whichever were open
    // before.
    closeConnections(session);
    Status placed;
    // Defaults to touched, so only a path that clears it reopens the old database.
    bool liveTouched = true;
    if (target.isServer()) {
        placed = restoreOnServer(backupPath, target, session.credentials(), outcome.safetyCopy,
                                 liveTouched);
    } else {
        placed = restoreEmbedded(backupPath, target.path, outcome.safetyCopy);
        // For an embedded database the swap is the last step, so any failure means the live file
        // is unchanged.
        liveTouched = placed.ok();
    }
    if (!placed) {
        // Nothing changed: the program goes on with the database it had.
        // The restore's failure is what the user must read; a failed reopen shows at the next
        // database use with its own message.
        if (!liveTouched)
            (void)openConnections(session, {true, true});
        // After a server restore that may have dropped the database, the connections stay closed.
        return placed.error();
    }

    // The upgrade runs on the main connection; the access connection checks the password column.
    if (const Status s = openConnections(session, {true, true}); !s)
        return s.error();
    // The upgrade gets both connections and the script folder, and runs only after a successful
    // placement and reopen.
    DatabaseUpgrade upgrade(session.toegang().dbLedenToegang(), systeem.dbleden(),
                            systeem.systeemvar(), folders::scriptFolder());
    auto report = upgrade.runAfterRestore(loadPostcodes);
    if (!report) {
        // The session is stopped before the upgrade error is returned, so the caller gets the
        // error with the session already down.
        session.stop();
        return report.error();
    }
    outcome.upgrade = *report;
    // The replaced-handlers run only after the upgrade report has been stored in the outcome.
    session.databaseReplaced();
    return outcome;
}

} // namespace backup
