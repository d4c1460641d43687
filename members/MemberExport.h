#pragma once

#include "core/Progress.h"
#include "core/Result.h"
#include "core/Selections.h"
#include "members/ExportWriter.h"

#include <QString>
#include <QStringList>

class CachedDataset;
class TdmLeden;

// The member export and the invoice export: the members (or their invoices) of a selection,
// with the fields the user picked by label, written by the export writer.
namespace members {

struct MemberExportOptions
{
    QString path;
    dataexport::Format format = dataexport::Format::Csv;
    QStringList labels; // the chosen fields by label; none: every visible field
    selections::Chosen selection;
    selections::Chosen invoiceSelection; // the invoice export only
    QString sort;                        // index field names; "NAAM" when empty
};

// The labels the field picker offers: every visible field of a member dataset that is neither
// calculated nor a memo, in the dataset's order.
QStringList exportableLabels(const CachedDataset& dataset);
// The same for the member select as the export opens it.
Result<QStringList> exportableLabels(TdmLeden& leden);
// The labels the invoice export adds to the chosen ones.
const QStringList& invoiceLabels();

// Gives the number of rows written.
Result<int> exportMembers(TdmLeden& leden, const MemberExportOptions& options,
                          Progress& progress = Progress::none());
// One row per invoice of the selected members (and the invoice selection).
Result<int> exportInvoices(TdmLeden& leden, const MemberExportOptions& options,
                           Progress& progress = Progress::none());

// "Selectie: <name>\r\n\r\nExporteren gekozen velden naar\r\n<file>?"
QString exportQuestion(const MemberExportOptions& options, bool invoices);
// "<name>\r\n\n\rAantal geëxporteerde records: <n>"
QString exportReport(const MemberExportOptions& options, bool invoices, int count);

} // namespace members
