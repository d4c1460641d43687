#pragma once

#include "core/Result.h"
#include "reports/PageMetrics.h"

#include <QString>
#include <QStringList>

class ReportDocument;

// Printers as this workstation knows them: which one a print run uses, its paper and margins,
// and printing the pages of a rendered job on it.
namespace reportprinter {

struct Choice
{
    QString name;    // empty: no printer at all on this workstation
    QString message; // set when the chosen printer is missing here and another is used
};

QStringList printers();
QString defaultPrinter();
// The printer named by the settings (or this workstation's own choice); when this workstation
// lacks it, the system default with a message that says so.
Choice choose(const QString& gewenst);
// The program's printer as the settings and Tolvane.ini name it.
Choice programPrinter();

// The paper and unprintable margins of a printer; A4 with ordinary margins without one.
PageMetrics pageMetrics(const QString& printer);

// Prints pages `from` to `to` (1-based, inclusive; 0 = to the last).
Status print(const ReportDocument& doc, const QString& printer, int from = 1, int to = 0);

} // namespace reportprinter
