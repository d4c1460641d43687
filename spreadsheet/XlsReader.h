#pragma once

#include "core/Result.h"
#include "spreadsheet/XlsWorkbook.h"

#include <QByteArray>
#include <QString>

// Reads Excel 97-2003 workbooks (.xls). A damaged or hostile file is refused with a clear
// message, never read half: memory stays within a small multiple of the file's size.
class XlsReader
{
public:
    // Larger files are refused before they are read.
    static constexpr qint64 maxFileSize = qint64(128) * 1024 * 1024;

    static Result<XlsWorkbook> read(const QString& path);
    // The same from the file's bytes; `fileName` is named in the messages.
    static Result<XlsWorkbook> readBytes(const QByteArray& file, const QString& fileName);

    // Whether the file is a readable Excel 97-2003 workbook.
    static bool isWorkbook(const QString& path);

    // The messages of the failures ("@" is the file name); the detail says what was wrong.
    static QString notValidMessage();
    static QString encryptedMessage();
    static QString unreadableMessage();
    static QString tooLargeMessage();
};
