#include "app/HeadlessDemo.h"

#include "app/Backup.h"
#include "app/Session.h"
#include "core/TdmSysteem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace headlessdemo {

namespace {

Result<QStringList> writeSettings(Session& session, const QString& folder)
{
    TdmSysteem& sys = session.systeem();
    if (const Status s = sys.openappinstellingen(); !s)
        return s.error();
    CachedDataset& rows = sys.ibcdsAppInstellingen();
    rows.setIndexFieldNames(QStringLiteral("CATEGORIE;VELD"));
    const QString path = QDir(folder).filePath(QStringLiteral("instellingen.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    QTextStream out(&f);
    for (int i = 0; i < rows.recordCount(); ++i)
        out << rows.valueAt(i, QStringLiteral("CATEGORIE")).toString() << u'/'
            << rows.valueAt(i, QStringLiteral("VELD")).toString() << u'='
            << rows.valueAt(i, QStringLiteral("WAARDE")).toString() << u'\n';
    sys.closeappinstellingen();
    return QStringList{path};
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
    const QString path = QDir(folder).filePath(QStringLiteral("backups.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path));
    QTextStream out(&f);
    for (const QString& backupPath : *kept)
        out << backup::listText(QFileInfo(backupPath).fileName(),
                                QFileInfo(backupPath).lastModified())
            << u'\n';
    return QStringList{*made, path};
}

} // namespace

QList<Step> steps()
{
    return {
        {QStringLiteral("Instellingen van de vereniging"), writeSettings},
        {QStringLiteral("Backup van de database"), makeBackup},
    };
}

} // namespace headlessdemo
