#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// The independent programs the spreadsheet tests check our files with: the npm package xlsx
// (installed in tests/node_modules by the test command) and LibreOffice without a display.
namespace externaltools {

// Why the xlsx package cannot run here, or empty when it can.
QString xlsxMissing();
// Runs tests/spreadsheet/xlsx-tool.js; its standard output, or an error in `error`.
QByteArray runXlsxTool(const QStringList& args, QString* error);

// Why LibreOffice cannot run here, or empty when it can.
QString libreOfficeMissing();
// Converts `files` to `target` (a --convert-to argument) into `outDir`, in one run with a
// profile of its own under `profileDir`. False with the program's output in `error`.
bool libreOfficeConvert(const QStringList& files, const QString& target, const QString& outDir,
                        const QString& profileDir, QString* error);

// A one-sheet workbook ("Leden") of `headings` and `rows` as another program writes it:
// "xlsx" (dates as date cells) or "libreoffice" (the rows read as Dutch text, dates as
// dd-mm-yyyy). Files go in `folder` under `name`; gives the workbook's path, or empty with the
// reason in `failure`.
QString writeWorkbook(const QString& program, const QString& folder, const QString& name,
                      const QStringList& headings, const QList<QVariantList>& rows,
                      QString* failure);
// A failure of writeWorkbook that says the program is not installed here (a reason to skip).
bool toolMissing(const QString& failure);

// Rows of a CSV file (comma separated, double-quoted fields, UTF-8).
QList<QStringList> readCsv(const QString& path);

// What LibreOffice made of one sheet, from its flat OpenDocument spreadsheet: the fill colour
// (RGB) and the text of each cell by row and column, and the column widths in centimetres.
struct FodsSheet
{
    QHash<QPair<int, int>, QString> fills;
    QHash<QPair<int, int>, QString> texts;
    QList<double> columnWidths;
};
FodsSheet readFods(const QString& path, const QString& sheetName);

} // namespace externaltools
