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

struct ExportOpties
{
    QString map;               // the export folder (surrounding quotes are removed)
    QString verenigingsnummer; // see verenigingsnummer()
    QDateTime tijdstip;        // names the files; now when not set
    QDate vandaag;             // members cancelled or joining later wait; today when not set
};

struct ExportVerslag
{
    int geschreven = 0;
    int afgekeurd = 0;
    // Written, but changed on another workstation while the file was made: they stay pending
    // and go again with the next export.
    int blijvenOpenstaand = 0;
    QString exportbestand;
    QString logbestand;
};

// "Exp" + number + "_yyyymmdd_hhnnss.txt" and "ExpLog" + number + the same.
QString exportbestandsnaam(const QString& verenigingsnummer, const QDateTime& tijdstip);
QString logbestandsnaam(const QString& verenigingsnummer, const QDateTime& tijdstip);

// Runs the export. Both files are written whole under a temporary name and then renamed; the
// pending state is cleared afterwards in one transaction, by member, only for the members in
// the file. Any failure leaves neither files nor cleared members behind and says why.
// A cancel (between members) is a run that did not happen.
Result<ExportVerslag> exporteer(Database& db, const ExportOpties& opties,
                                Progress& progress = Progress::none());

// "Er zijn geen gewijzigde records te exporteren.", for a run that found nobody to report.
QString geenRecordsTekst();
// The counts and paths of a run.
QString samenvatting(const ExportVerslag& verslag);

// Whether a federation member has a member number longer than six characters (the federation
// then gets no member number for him).
bool langeLidnummers(Database& db);

} // namespace federation
