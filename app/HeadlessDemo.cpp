#include "app/HeadlessDemo.h"

#include "app/Backup.h"
#include "app/CommandMap.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "core/TdmSysteem.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace headlessdemo {

Result<QString> writeText(const QString& folder, const QString& name, const QStringList& lines)
{
    const QString path = QDir(folder).filePath(name);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    for (const QString& line : lines)
        f.write((line + u'\n').toUtf8());
    if (!f.commit())
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    return path;
}

namespace {

Result<QStringList> writeSettings(Session& session, const QString& folder)
{
    TdmSysteem& sys = session.systeem();
    if (const Status s = sys.openappinstellingen(); !s)
        return s.error();
    CachedDataset& rows = sys.ibcdsAppInstellingen();
    rows.setIndexFieldNames(QStringLiteral("CATEGORIE;VELD"));
    QStringList lines;
    for (int i = 0; i < rows.recordCount(); ++i)
        lines << rows.valueAt(i, QStringLiteral("CATEGORIE")).toString() + u'/' +
                     rows.valueAt(i, QStringLiteral("VELD")).toString() + u'=' +
                     rows.valueAt(i, QStringLiteral("WAARDE")).toString();
    sys.closeappinstellingen();
    auto path = writeText(folder, QStringLiteral("instellingen.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*path};
}

// The users with their rights, and the right each command asks for.
Result<QStringList> writeUsers(Session& session, const QString& folder)
{
    TdmGebruikers& users = session.gebruikers();
    auto names = users.userNames();
    if (!names)
        return names.error();
    QStringList lines;
    lines << QStringLiteral("Aanmelden nodig: ") +
                 (session.toegang().probeAccessControl() ? QStringLiteral("ja") : QStringLiteral("nee"));
    for (const QString& name : *names) {
        auto rights = users.laadGebrRechten(name);
        if (!rights)
            return rights.error();
        lines << QString() << name + QStringLiteral(": ") + rights->join(QStringLiteral(", "));
    }
    lines << QString() << QStringLiteral("Alle opdrachten en het recht dat ze vragen:");
    for (const CommandDef& c : commandmap::commands())
        lines << QStringLiteral("  ") + c.name.leftJustified(40) +
                     (c.category.isEmpty() ? QStringLiteral("-") : c.category);
    auto path = writeText(folder, QStringLiteral("gebruikers.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*path};
}

// A backup of the demonstration database into its backup folder, as the shutdown makes it, and
// the list of backups that the rotation keeps.
Result<QStringList> makeBackup(Session& session, const QString& folder)
{
    auto made = backup::makeAutomatic(session);
    if (!made)
        return made.error();
    auto kept = backup::recognisedBackups(session.config());
    if (!kept)
        return kept.error();
    QStringList lines;
    for (const QString& backupPath : *kept)
        lines << backup::listText(QFileInfo(backupPath).fileName(), QFileInfo(backupPath).lastModified());
    auto path = writeText(folder, QStringLiteral("backups.txt"), lines);
    if (!path)
        return path.error();
    return QStringList{*made, *path};
}

} // namespace

QList<Step> steps()
{
    return {
        {QStringLiteral("Instellingen van de vereniging"), writeSettings},
        {QStringLiteral("Gebruikers en rechten"), writeUsers},
        {QStringLiteral("Backup van de database"), makeBackup},
    };
}

} // namespace headlessdemo
