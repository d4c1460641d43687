#pragma once

#include <QByteArray>
#include <QString>

// Recognises a file in the database server's own backup format by its first bytes, before a
// restore is let near the database.
namespace backupfile {

// How much of the file the check reads.
inline constexpr int headerSize = 288;

// The header check over the first bytes of a file: byte 32 is the length N of the database
// name in the header; the backup date follows it, so byte N + 33 is its attribute (1) and byte
// N + 34 the length of its text (24). Fewer than `headerSize` bytes, or a length that points
// beyond them, is no backup.
bool hasBackupHeader(const QByteArray& head);

// Reads the start of the file and applies the check; an unreadable file is no backup.
bool isBackup(const QString& path);

} // namespace backupfile
