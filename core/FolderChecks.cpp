#include "core/FolderChecks.h"

#include "core/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace folderchecks {

QString withoutTrailingSeparator(const QString& path)
{
    if (path.size() > 1 && path.endsWith(u'/'))
        return path.left(path.size() - 1);
    return path;
}

QString withTrailingSeparator(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString shownName(const QString& path)
{
    return path.size() > 46 ? QStringLiteral("...") + path.left(43) : path;
}

Result<QString> checkFolder(const QString& path, bool askToCreate)
{
    if (path.trimmed().isEmpty())
        return UserError(QStringLiteral("MkDirFout"), path);
    const QString full =
        withTrailingSeparator(QDir::cleanPath(QFileInfo(path.trimmed()).absoluteFilePath()));
    if (QFileInfo(full).isDir())
        return full;
    if (!askToCreate)
        return UserError(QStringLiteral("MkDirFout"), full);
    if (!messages::ask(QStringLiteral("De directory\r") + shownName(full) +
                       QStringLiteral("\rbestaat niet, aanmaken")))
        return UserError(QStringLiteral("MkDirFout"), full);
    if (!QDir().mkpath(full))
        return UserError(QStringLiteral("MkDirFout"), full);
    return full;
}

Status hasFreeSpace(const QString& path, qint64 neededBytes)
{
    QStorageInfo storage(path.isEmpty() ? QDir::currentPath() : path);
    if (!storage.isValid() || storage.bytesAvailable() <= neededBytes + 100000)
        return UserError(QStringLiteral("NoSpace"),
                         storage.isValid() && !storage.rootPath().isEmpty()
                             ? storage.rootPath()
                             : QStringLiteral("de harddisk"));
    return {};
}

Status notProgramFolder(const QString& path, const QString& programFolder)
{
    const QString a = withoutTrailingSeparator(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString b =
        withoutTrailingSeparator(QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath()));
    if (a == b)
        return UserError(QStringLiteral("NoExePath"));
    return {};
}

} // namespace folderchecks
