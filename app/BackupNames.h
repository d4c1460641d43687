#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The names of the backup files in the backup folder: "Tolvane" + yyyymmdd + a three-digit
// sequence of that day + ".fbk". Pure functions over a folder's file names, so that naming and
// rotation can be tested without a disk.
namespace backupnames {

// How many automatic backups the rotation keeps.
inline constexpr int kept = 7;

// Whether a file name is one of our own backup names. Only names of exactly that shape count:
// a copy the user named himself ("Tolvane voor de ALV.fbk") is never rotated away.
bool isRecognised(const QString& fileName);

// The recognised names among `fileNames`, oldest first (ascending name).
QStringList recognised(const QStringList& fileNames);

struct Next
{
    QString fileName;   // the name of the new backup
    QStringList remove; // names to delete after the new backup succeeded, oldest first
};

// The name of the next backup for a folder holding `fileNames`, made on `today`: the number after
// today's highest, or past 999 the lowest free number of today; an empty name when all 999 are
// taken. With `rotate`,
// `remove` names the oldest recognised backups beyond the newest `kept` once the new one is
// there; the new backup itself is never among them.
Next next(const QStringList& fileNames, const QDate& today, bool rotate);

} // namespace backupnames
