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

struct MemberPrintOptions
{
    enum class Kind { List, Labels, Groups };
    Kind kind = Kind::List;
    QString layout;               // a user list or label layout
    selections::Chosen selection; // empty: all members (of the current history mode)
    int norder = 1;               // 1 name, 2 postcode, 3 member number, 4 own order, 0 none
    bool pageBreak = false;       // lists: new page when the first order field changes
    bool boxes = false;
    bool proofPage = false;
    bool landscape = false; // lists; labels take their layout's
    PrintJob::Output output = PrintJob::Output::Printer;
    QString pdf;
    std::optional<qint32> recordId; // one member only (the label of the current member card)
    QString printer;                // this job's printer; empty: the program's
    PageMetrics page;
};

// A member order (tindexspecs): its fields, whether it keeps one member per group of equal
// values, and a warning when the own order had to be shortened.
struct MemberOrder
{
    QString fields;
    bool unique = false;
    QString warning;
};
MemberOrder memberOrder(int norder, tpclsysteemvar& settings);

// Whether a chosen selection is a group selection (it names GROEPSCODE).
bool isGroupSelection(const selections::Chosen& selectie);

// Renders the job; `job` (when given) receives the print job as it was run.
Result<ReportDocument> renderMembers(TdmLeden& leden, tpclsysteemvar& settings,
                                     const MemberPrintOptions& options,
                                     Progress& progress = Progress::none(),
                                     PrintJob* job = nullptr);

} // namespace reports
