/*
 * Checks the folders a user picks and the disk space under them. checkFolder turns a typed path
 * into a cleaned absolute path ending in '/', asking whether to create it when it is missing.
 * hasFreeSpace relies on freeSpace, which tests can replace with a probe. databaseFolder tells
 * where a database file lies when it is on this machine.
 */
#include "core/FolderChecks.h"

#include "core/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace folderchecks {

QString withoutTrailingSeparator(const QString& path)
{
    // The size check keeps the root "/" from becoming empty.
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
    // Keeps the first 43 characters after "...", so a shown name is at most 46 characters long.
    return path.size() > 46 ? QStringLiteral("...") + path.left(43) : path;
}

Result<QString> checkFolder(const QString& path, bool askToCreate)
{
    if (path.trimmed().isEmpty())
        return UserError(QStringLiteral("MkDirFout"), path);
    // Relative paths resolve against the current folder, and "/x/a/../b" collapses to "/x/b".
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

namespace {
FreeSpaceProbe& probeInUse()
{
    // Empty until set, so the file system is asked by default.
    static FreeSpaceProbe probe;
    return probe;
}
} // namespace

void setFreeSpaceProbe(FreeSpaceProbe probe)
{
    probeInUse() = std::move(probe);
}

std::optional<qint64> freeSpace(const QString& path)
{
    const QString where = path.isEmpty() ? QDir::currentPath() : path;
    if (const FreeSpaceProbe& probe = probeInUse())
        return probe(where);
    QStorageInfo storage(where);
    // Where the free space cannot be told (no mount found, as in some containers, or a file
    // system without a size such as /proc) it does not refuse the work: only a known shortage
    // does.
    if (!storage.isValid() || !storage.isReady() || storage.bytesTotal() <= 0 ||
        storage.bytesAvailable() < 0)
        return std::nullopt;
    return storage.bytesAvailable();
}

Status hasFreeSpace(const QString& path, qint64 neededBytes)
{
    const std::optional<qint64> free = freeSpace(path);
    // Equal counts as short: needing 1000000 bytes with 1100000 free fails.
    if (free && *free <= neededBytes + 100000)
        return UserError(QStringLiteral("NoSpace"), QStringLiteral("de harddisk"),
                         QDir::toNativeSeparators(path.isEmpty() ? QDir::currentPath() : path))
            .as(ErrorKind::File);
    return {};
}

QString databaseFolder(const ConnectionString& where)
{
    if (where.isEmpty())
        return {};
    if (where.isServer()) {
        const QString host = where.host.trimmed().toLower();
        // Only loopback hosts pass; the disks of other servers are not looked at.
        if (host != u"localhost" && host != u"127.0.0.1" && host != u"::1")
            return {};
    }
    const QFileInfo file(where.path);
    // A server alias is no path: its disk is unknown here.
    if (!file.isAbsolute() && where.isServer())
        return {};
    const QFileInfo folder(file.absolutePath());
    // Empty when the folder holding the file does not exist.
    return folder.isDir() ? folder.absoluteFilePath() : QString();
}

Status notProgramFolder(const QString& path, const QString& programFolder)
{
    // Both sides are made absolute and lose a trailing separator, so "/opt/app/" equals
    // "/opt/app"; the comparison is exact and case-sensitive.
    const QString a = withoutTrailingSeparator(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString b =
        withoutTrailingSeparator(QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath()));
    if (a == b)
        return UserError(QStringLiteral("NoExePath"));
    return {};
}

} // namespace folderchecks
