#pragma once

#include "app/DatabaseUpgrade.h"
#include "core/Progress.h"
#include "core/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Session;
class tpclsysteemvar;
struct TolvaneConfig;

// Backups of the configured database into the backup folder, and restores from them. The
// backup and restore windows, the automatic backups (shutdown, invoice run) and tolvane-cli all
// come through here.
namespace backup {

// The texts the windows and the command-line tool show.
QString readyText();         // "De database backup is gereed."
QString failedText();        // "De database backup is niet gelukt."
QString notABackupText();    // the restore refuses a file that is no backup
QString overwriteQuestion(); // asked before a restore replaces the database (without "?")
QString restoreReadyText();  // "De database restore is gereed."

// Backup/Automatisch: whether the shutdown offers its backup ticked.
bool automaticAtShutdown(const tpclsysteemvar& settings);
Status setAutomaticAtShutdown(tpclsysteemvar& settings, bool on);

// The configured backup folder as an absolute path (a relative one counts from the folder of
// Tolvane.ini). Not set, missing or not writable gives a clear message.
Result<QString> folder(const TolvaneConfig& config);
// Asks for a folder, starting at the current one; the chosen folder becomes the backup folder
// and Tolvane.ini is rewritten at once. Nothing changes when the user cancels; a failed write
// is shown.
void chooseFolder(Session& session);

// The path the next backup in the backup folder gets (shown by the backup window).
Result<QString> nextPath(const TolvaneConfig& config);
// The recognised backups of the backup folder, oldest first, as paths.
Result<QStringList> recognisedBackups(const TolvaneConfig& config);

// The automatic backup of the shutdown, the invoice run and the restore's safety copy: the next
// name in the backup folder; afterwards the oldest recognised backups go until seven remain.
// The program's connections stay open. Gives the path of the new backup.
Result<QString> makeAutomatic(Session& session);
// The shutdown's backup, when its box is ticked: makeAutomatic, then the shutdown's own
// information or error box (the program closes either way).
Result<QString> makeAtShutdown(Session& session);
// A backup written to `path`, which must not exist yet; no other file is removed. A failed
// backup leaves no file behind.
Status makeAt(Session& session, const QString& path);
// As makeAt, with the program's own connections closed meanwhile and opened again afterwards,
// also when the backup fails (the backup window).
Status makeWithConnectionsClosed(Session& session, const QString& path);

// One line of the restore window's list: every "*.fbk" of the folder.
struct ListEntry
{
    QString fileName;
    QString path;
    QString
        text; // file name + ".........." + last write time, e.g. "dinsdag 05 maart 2024 - 14:03:22"
};
QList<ListEntry> restoreList(const QString& folder);
QString listText(const QString& fileName, const QDateTime& lastWrite);

struct RestoreOutcome
{
    bool cancelled = false; // the user said no; nothing changed, nothing to show
    QString safetyCopy;     // the backup of the replaced database, when one was made
    DatabaseUpgrade::Report upgrade;
};

// Replaces the configured database with the backup at `backupPath`. Asks first (through the
// message service) and makes a backup of the current database before anything changes. The
// backup is first restored in full into a new database (beside an embedded database, which it
// then replaces in one step; in a scratch folder for a server database, which the server then
// replaces), so a damaged backup leaves the database as it was. Then the restored database
// gets the post-restore upgrade, the connections are open again and the session's
// replaced-handlers run.
// A failing upgrade leaves both connections closed: the next start upgrades again.
// `progress` starts once the questions are answered and the database work begins, and finishes
// when it ends.
struct RestoreOptions
{
    // When no backup of the current database can be made first: ask the user, refuse the
    // restore, or restore without it. A scripted restore refuses unless told otherwise.
    enum class WithoutSafetyCopy { Ask, Refuse, Allow };
    WithoutSafetyCopy withoutSafetyCopy = WithoutSafetyCopy::Ask;
};
Result<RestoreOutcome> restore(Session& session, const QString& backupPath,
                               Progress& progress = Progress::none(),
                               const RestoreOptions& options = {});

} // namespace backup
