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

QString gekozenPrinter(const tpclsysteemvar& settings, const QString& iniPath);
Status bewaarPrinter(tpclsysteemvar& settings, const QString& iniPath, const QString& printer,
                     bool alleenDezeWerkplek);
// The workstation's own choice, or empty.
QString werkplekPrinter(const QString& iniPath);

// The choices of the single label for the current member (category ETIKETDIRECT).
struct EtiketDirect
{
    QString printer;
    QString layout;
    bool vakjes = false;
};
EtiketDirect leesEtiketDirect(const tpclsysteemvar& settings);
Status bewaarEtiketDirect(tpclsysteemvar& settings, const EtiketDirect& keuze);

// The fixed page length and the vertical correction of forms (category CombinatieOla, in
// centimetres, 0 when not set), which every print job takes.
void leesPaginaInstellingen(const tpclsysteemvar& settings, PrintJob& job);

} // namespace reports
