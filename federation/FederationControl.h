#pragma once

#include "core/Database.h"
#include "core/Progress.h"
#include "core/Result.h"
#include "members/MemberSheetReader.h"

#include <QList>
#include <QString>
#include <QStringList>

// The comparison of the federation's member list (a workbook it supplies) with the register:
// every row of the list is matched to an active member, by federation number, by member number
// or by name and address, and compared field by field.
namespace federation {

enum class ControlStatus { OK, Different, Unknown };

// "OK", "Verschil", "Onbekend".
QString statusText(ControlStatus status);

struct ComparisonRow
{
    // Columns 0 to 21 of the comparison: 0 the status, 1..21 the values ("BONDSNR", "LIDNR",
    // ... as MemberSheetReader::tableHeadings() names them).
    QStringList federation; // as the federation's list has them
    QStringList own;        // the register's values of a "Verschil" row; empty for the others
    QList<bool> differs;    // per column: the values differ (trimmed)
    qint32 recordId = 0;    // the matched member, 0 when unknown
    ControlStatus status = ControlStatus::Unknown;
};

struct Comparison
{
    int rowsInSheet = 0;  // "Aantal op te halen records"
    int rowsRead = 0;     // "Aantal opgehaalde records"
    bool stopped = false; // the reader refused the sheet: see the log
    QString logFile;
    QList<ComparisonRow> rows;

    int count(ControlStatus status) const;
};

// "Het opgegeven bestand is geen geldig Excel bestand!"
QString notAWorkbookText();
// "Ophalen afgebroken, zie logbestand voor meer informatie!"
QString stoppedText();

// Reads the first sheet of the workbook with the member spreadsheet reader (nothing is written
// to the database; its remarks go to the log beside the workbook), then matches and compares.
// Refused with notAWorkbookText() when the file is not a readable Excel 97-2003 workbook.
Result<Comparison> compareWorkbook(Database& db, const QString& workbook,
                                   const members::MemberSheetReader::Options& options,
                                   Progress& progress = Progress::none());

// Compares rows that were read already (the table of the reader) with the active members. Only
// the columns the federation's list has (`present`, per column of the table) are compared and
// used to find a member: a list without e-mail addresses says nothing about them.
Result<QList<ComparisonRow>> compareRows(Database& db, const QList<QStringList>& table,
                                         const QList<bool>& present,
                                         Progress& progress = Progress::none());

// One sheet with the headings and every row, columns 0 to 21, as text; the status cells filled
// green, yellow or red, and the differing cells of a "Verschil" row yellow.
Status saveComparison(const Comparison& comparison, const QString& path);

} // namespace federation
