#pragma once

#include "core/Result.h"

#include <QString>

class tpclsysteemvar;
struct PrintJob;

// Which printer the print runs use. The settings store holds the association's choice
// (PRINTER/PRINTERNAAM); a workstation may keep its own in Tolvane.ini ([Printer] Naam), which
// wins, since the shared choice may name a printer this workstation lacks. Empty: the system's
// default printer.
namespace reports {

QString chosenPrinter(const tpclsysteemvar& settings, const QString& iniPath);
Status savePrinter(tpclsysteemvar& settings, const QString& iniPath, const QString& printer,
                   bool thisWorkstationOnly);
// The workstation's own choice, or empty.
QString workstationPrinter(const QString& iniPath);

// The choices of the single label for the current member (category ETIKETDIRECT).
struct DirectLabel
{
    QString printer;
    QString layout;
    bool boxes = false;
};
DirectLabel readDirectLabel(const tpclsysteemvar& settings);
Status saveDirectLabel(tpclsysteemvar& settings, const DirectLabel& keuze);

// The fixed page length and the vertical correction of forms (category CombinatieOla, in
// centimetres, 0 when not set), which every print job takes.
void readPageSettings(const tpclsysteemvar& settings, PrintJob& job);

} // namespace reports
