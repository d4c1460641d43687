#pragma once

#include "core/Progress.h"
#include "core/Result.h"
#include "core/Selections.h"
#include "reports/PrintJob.h"
#include "reports/ReportDocument.h"

#include <optional>

class TdmLeden;
class tpclsysteemvar;

// Member lists, labels and group lists: what the print dialog and `tolvane-cli print` ask for,
// made into a print job over the member register.
namespace reports {

struct LedenAfdruk
{
    enum class Soort { Lijst, Etiketten, Groepen };
    Soort soort = Soort::Lijst;
    QString layout;              // a user list or label layout
    selections::Chosen selectie; // empty: all members (of the current history mode)
    int norder = 1;              // 1 name, 2 postcode, 3 member number, 4 own order, 0 none
    bool paginasprong = false;   // lists: new page when the first order field changes
    bool vakjes = false;
    bool proefpagina = false;
    bool landscape = false; // lists; labels take their layout's
    PrintJob::Uitvoer uitvoer = PrintJob::Uitvoer::Printer;
    QString pdf;
    std::optional<qint32> recordId; // one member only (the label of the current member card)
    QString printer;                // this job's printer; empty: the program's
    PageMetrics pagina;
};

// A member order (tindexspecs): its fields, whether it keeps one member per group of equal
// values, and a warning when the own order had to be shortened.
struct Volgorde
{
    QString velden;
    bool uniek = false;
    QString waarschuwing;
};
Volgorde volgorde(int norder, tpclsysteemvar& settings);

// Whether a chosen selection is a group selection (it names GROEPSCODE).
bool isGroepselectie(const selections::Chosen& selectie);

// Renders the job; `job` (when given) receives the print job as it was run.
Result<ReportDocument> drukLeden(TdmLeden& leden, tpclsysteemvar& settings,
                                 const LedenAfdruk& opties, Progress& progress = Progress::none(),
                                 PrintJob* job = nullptr);

} // namespace reports
