/*
 * Reads the first headerSize bytes of a file and checks two bytes whose position depends on the
 * name length at byte 32.
 */
#include "app/BackupFile.h"

#include <QFile>

namespace backupfile {

bool hasBackupHeader(const QByteArray& head)
{
    if (head.size() < headerSize)
        return false;
    const int nameLength = static_cast<unsigned char>(head.at(32));
    // For example, a length of 20 checks bytes 53 and 54; a length of 254 reaches past the 288
    // bytes and is rejected.
    if (nameLength + 34 >= headerSize)
        return false;
    return static_cast<unsigned char>(head.at(nameLength + 33)) == 1 &&
           static_cast<unsigned char>(head.at(nameLength + 34)) == 24;
}

bool isBackup(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return hasBackupHeader(f.read(headerSize));
}

} // namespace backupfile
