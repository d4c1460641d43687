#include "app/InstallationFolders.h"

#include <QCoreApplication>
#include <QDir>

namespace folders {

namespace {
QString g_installation;

QString withSeparator(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}
} // namespace

QString programFolder()
{
    return withSeparator(QCoreApplication::applicationDirPath());
}

QString installationFolder(const QString& program)
{
    if (!g_installation.isEmpty())
        return g_installation;
    const QString p = withSeparator(program);
    const qsizetype bin = p.indexOf(QStringLiteral("bin/"), 0, Qt::CaseInsensitive);
    // Only a whole folder named bin counts ("/opt/tolvane/bin/", not "/home/robin/").
    if (bin > 0 && p.at(bin - 1) == u'/')
        return QDir::cleanPath(p.left(bin));
    return QDir::cleanPath(p);
}

QString dataRoot(const QString& databaseMap)
{
    const qsizetype data = databaseMap.indexOf(QStringLiteral("/data"), 0, Qt::CaseInsensitive);
    if (data >= 0)
        return databaseMap.left(data);
    return databaseMap;
}

QString scriptFolder()
{
    return installationFolder() + QStringLiteral("/script/");
}

QString helpFolder()
{
    return installationFolder() + QStringLiteral("/help/");
}

void setInstallationFolder(const QString& folder)
{
    g_installation = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

} // namespace folders
