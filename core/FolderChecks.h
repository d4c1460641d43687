#pragma once

#include "core/ConnectionString.h"
#include "core/Result.h"

#include <QString>
#include <functional>
#include <optional>

// Checks of the folders a user chooses for exchange files, backups and bank files.
namespace folderchecks {

// "/data/" → "/data"; the root "/" stays as it is.
QString withoutTrailingSeparator(const QString& path);
QString withTrailingSeparator(const QString& path);

// Gives the folder as a full path with a trailing separator. A missing folder fails, unless
// `askToCreate` is set and the user agrees to have it made.
Result<QString> checkFolder(const QString& path, bool askToCreate);
// The bytes free for this user on the file system holding `path` (the current folder when
// empty); none when that cannot be told.
std::optional<qint64> freeSpace(const QString& path);
// Whether the disk holding `path` has the bytes needed and 100000 to spare; NoSpace ("de
// harddisk") when it has not. A disk whose free space cannot be told is no shortage.
Status hasFreeSpace(const QString& path, qint64 neededBytes);
// The folder of the database file when it lies on this machine (embedded, or a server on this
// machine with a file path); empty when its disk cannot be looked at from here.
QString databaseFolder(const ConnectionString& where);
// Tests fake the free space of every path with `probe`; an empty one asks the file system again.
using FreeSpaceProbe = std::function<std::optional<qint64>(const QString& path)>;
void setFreeSpaceProbe(FreeSpaceProbe probe);
// Data folders may not be the program's own folder.
Status notProgramFolder(const QString& path, const QString& programFolder);
// How a long folder name is shown in a question.
QString shownName(const QString& path);

} // namespace folderchecks
