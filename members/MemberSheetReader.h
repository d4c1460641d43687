#pragma once

#include "core/Progress.h"
#include "core/Result.h"
#include "members/MemberRecord.h"
#include "members/MemberRules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Database;
class XlsSheet;
class tpclsysteemvar;

// Reads members from a worksheet: the first row names the columns, by the program's own
// headings or by those of the federation's member lists; every further row is one member whose
// values are checked column by column. Its remarks go to a log beside the workbook. The
// federation control reads the federation's list this way without writing anything.
namespace members {

class MemberSheetReader
{
public:
    struct Options
    {
        Lidnummers memberNumbers = Lidnummers::Numeriek;
        bool postcodeCheck = false; // Basis/PostcodeControle
        // The codes the BIC and country-abbreviation columns must come from; unchecked when
        // empty.
        QSet<QString> bicCodes;
        QSet<QString> countryCodes;
        // What an empty payment method, period, amount code and category become
        // (Standaardwaarden).
        QString defaultPaymentMethod = QStringLiteral("A");
        QString defaultPaymentPeriod = QStringLiteral("J");
        QString defaultAmountCode;
        QString defaultCategory;
    };

    // The options as the database has them: the numbering mode and the postcode check from the
    // settings, and the BIC and country codes.
    static Result<Options> options(Database& db, const tpclsysteemvar& settings);

    // The outcome of reading in check mode.
    struct CheckResult
    {
        // The rows the sheet holds (its last used row), or -1 when the sheet cannot be used:
        // empty, not starting at the first cell, or with a column nobody knows.
        int rowsInSheet = -1;
        // One line per row without errors: "STATUS" (empty), "BONDSNR", "LIDNR", ... as
        // tableHeadings() names them; the headings are not included.
        QList<QStringList> table;
        QList<qint32> sheetRows; // the sheet row of each line
        // Per column of the table: the sheet has a column for it.
        QList<bool> present;
        QString logFile;
        bool federationFile = false; // the headings are the federation's
    };

    // The headings of the check table.
    static const QStringList& tableHeadings();

    // Reads every row, checks it, and fills the table with the rows without errors. Writes the
    // log (the workbook's name with ".log"); fails only when the log cannot be written.
    static Result<CheckResult> check(const XlsSheet& sheet, const QString& workbook,
                                     const Options& options, Progress& progress = Progress::none());

    // The outcome of an import.
    struct ImportResult
    {
        // The rows the sheet holds, or -1 when the import stopped (an empty or misplaced sheet,
        // an unknown column, a cancel); the rows stored before a stop stay stored.
        int rowsInSheet = -1;
        int imported = 0; // rows stored without error
        QList<qint32> recordIds;
        QString logFile;
        bool federationFile = false;
    };

    // Reads every row, checks it against the rules and the register, and stores each row
    // without errors as a new member (with its extra fields and its payer's deviating address),
    // all or nothing per row; rows are committed in batches. Rows without a member-number
    // column get the next free numbers. Afterwards the households of the stored members are
    // recalculated once per address and missing titles, amount codes and categories added.
    // Writes the log; fails only when the log cannot be written.
    static Result<ImportResult> import(Database& db, const XlsSheet& sheet, const QString& workbook,
                                       const Options& options,
                                       Progress& progress = Progress::none());

    // The log's name for a workbook: the same name with the extension ".log".
    static QString logFileFor(const QString& workbook);
};

// Adds the titles, amount codes (with amounts 0) and categories that their tables lack (compared
// without regard to case). Goes on past a failure and gives the last one.
Status addMissingCodes(Database& db, const QSet<QString>& titles, const QSet<QString>& amountCodes,
                       const QSet<QString>& categories);

} // namespace members
