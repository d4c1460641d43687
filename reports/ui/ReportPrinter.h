#pragma once

#include "core/Result.h"
#include "reports/PageMetrics.h"

#include <QString>
#include <QStringList>

class ReportDocument;

// Printers as this workstation knows them: which one a print run uses, its paper and margins,
// and printing the pages of a rendered job on it.
namespace reportprinter {

struct Keuze
{
    QString naam;    // empty: no printer at all on this workstation
    QString melding; // set when the chosen printer is missing here and another is used
};

QStringList printers();
QString standaardPrinter();
// The printer named by the settings (or this workstation's own choice); when this workstation
// lacks it, the system default with a message that says so.
Keuze kies(const QString& gewenst);
// The program's printer as the settings and Tolvane.ini name it.
Keuze programmaPrinter();

// The paper and unprintable margins of a printer; A4 with ordinary margins without one.
PageMetrics pagina(const QString& printer);

// Prints pages `from` to `to` (1-based, inclusive; 0 = to the last).
Status drukAf(const ReportDocument& doc, const QString& printer, int from = 1, int to = 0);

} // namespace reportprinter
