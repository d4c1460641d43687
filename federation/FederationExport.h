#pragma once

#include "core/Database.h"
#include "core/Progress.h"
#include "core/Result.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The export to the federation: every federation member with a registration, change or ending
// still to report, one checked line each in the export file, the refused ones with their reason
// in the log beside it. Only the members whose lines are in the finished file stop being
// pending; everything else waits for the next run.
namespace federation {

struct ExportOptions
{
    QString folder;            // the export folder (surrounding quotes are removed)
    QString associationNumber; // see associationNumber()
    QDateTime moment;          // names the files; now when not set
    QDate today;               // members cancelled or joining later wait; today when not set
};

struct ExportReport
{
    int written = 0;
    int refused = 0;
    // Written, but changed on another workstation while the file was made: they stay pending
    // and go again with the next export.
    int keptPending = 0;
    QString exportFile;
    QString logFile;
};

// "Exp" + number + "_yyyymmdd_hhnnss.txt" and "ExpLog" + number + the same.
QString exportFileName(const QString& associationNumber, const QDateTime& moment);
QString exportLogFileName(const QString& associationNumber, const QDateTime& moment);

// Runs the export. Both files are written whole under a temporary name and then renamed; the
// pending state is cleared afterwards in one transaction, member by member, only for the
// members in the file. Any failure leaves neither files nor cleared members behind and says
// why. A cancel (between members) is a run that did not happen.
Result<ExportReport> exportMembers(Database& db, const ExportOptions& options,
                                   Progress& progress = Progress::none());

// "Er zijn geen gewijzigde records te exporteren.", for a run that found nobody to report.
QString noRecordsText();
// The counts and paths of a run.
QString summary(const ExportReport& report);

// Whether a federation member has a member number longer than six characters (the federation
// then gets no member number for him).
bool hasLongMemberNumbers(Database& db);

} // namespace federation
