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
    // The program lies in the folder "bin" of the installation when its own folder is called
    // that ("/opt/tolvane/bin"); a folder that merely ends in those letters ("/home/robin") is
    // the installation itself.
    const QString folder = QDir::cleanPath(program);
    const qsizetype slash = folder.lastIndexOf(u'/');
    if (slash >= 0 &&
        folder.mid(slash + 1).compare(QStringLiteral("bin"), Qt::CaseInsensitive) == 0)
        return slash == 0 ? QStringLiteral("/") : folder.left(slash);
    return folder;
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
