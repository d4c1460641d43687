#pragma once

#include "core/Result.h"

#include <QString>

// Checks of the folders a user chooses for exchange files, backups and bank files.
namespace folderchecks {

// "/data/" → "/data"; the root "/" stays as it is.
QString withoutTrailingSeparator(const QString& path);
QString withTrailingSeparator(const QString& path);

// Gives the folder as a full path with a trailing separator. A missing folder fails, unless
// `askToCreate` is set and the user agrees to have it made.
Result<QString> checkFolder(const QString& path, bool askToCreate);
// Whether the disk holding `path` has the bytes needed and some room to spare.
Status hasFreeSpace(const QString& path, qint64 neededBytes);
// Data folders may not be the program's own folder.
Status notProgramFolder(const QString& path, const QString& programFolder);
// How a long folder name is shown in a question.
QString shownName(const QString& path);

} // namespace folderchecks
