/*
 * Builds the member export and the invoice export along one path: a member select from
 * MaakLedenSelectSQL is narrowed by the user's selection with beperk, ordered by orderBy, opened
 * into a CachedDataset through TdmLeden::openLedenset, and handed to writeDataset. writeDataset
 * maps the chosen labels to fields and gives the table to dataexport::write, whose row count is
 * the result. The invoice export first adds the NOTA and KENMERK columns and joins, then applies
 * the invoice selection. The label helpers tell the field picker what it may offer.
 */
#include "members/MemberExport.h"

#include "core/CachedDataset.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"

namespace members {

namespace {

// An empty sort, or IREKNR in any case and spacing (" ireknr "), becomes NAAM. If setOrder rejects
// the requested order, the status of a second setOrder with NAAM is returned instead.
Status orderBy(MemberSelect& select, const QString& sort)
{
    const QString order = sort.trimmed().isEmpty() || sort.trimmed().toUpper() == u"IREKNR"
                              ? QStringLiteral("NAAM")
                              : sort;
    // A sort field that does not exist leaves the rows in the order of the name.
    if (const Status s = select.setOrder(order); !s)
        return select.setOrder(QStringLiteral("NAAM"));
    return {};
}

// Only the XML format passes AFWBGNUMMER to fieldsOf as an extra name; every other format passes
// an empty list.
Result<int> writeDataset(CachedDataset& dataset, const MemberExportOptions& options,
                         const QStringList& labels, Progress& progress)
{
    const auto fields = dataexport::fieldsOf(dataset, labels,
                                             options.format == dataexport::Format::Xml
                                                 ? QStringList{QStringLiteral("AFWBGNUMMER")}
                                                 : QStringList());
    const auto table = dataexport::tableOf(dataset, fields);
    return dataexport::write(options.path, options.format, table, progress);
}

// Pairs of SQL expression and output name. N and K are the NOTA and KENMERK aliases that
// exportInvoices joins in. OPENSTAAND is computed as NOTABEDR minus BETAALD, so it never needs a
// stored column.
const char* const kInvoiceColumns[][2] = {
    {"N.\"NOTAOMSCHR\"", "OMSCHR"},
    {"N.\"REKNR1\"", "REKNR"},
    {"N.\"NOTADATUM\"", "DATUM"},
    {"K.\"BETKENMERK\"", "KENMERK"},
    {"CAST(N.\"UITDRAAI\" AS VARCHAR(1))", "VRW"},
    {"N.\"NOTABEDR\"", "NOTABEDR"},
    {"N.\"BETAALD\"", "BETAALD"},
    {"N.\"NOTABEDR\" - N.\"BETAALD\"", "OPENSTAAND"},
    {"N.\"NOTA_RECID\"", "NOTA_RECID"},
};

} // namespace

QStringList exportableLabels(const CachedDataset& dataset)
{
    QStringList out;
    // The label falls back to the field name when empty. Duplicate labels are kept as they come.
    for (const FieldDef& f : dataset.fields())
        if (f.visible && !f.calculated && f.type != FieldType::Memo)
            out << (f.label.isEmpty() ? f.name : f.label);
    return out;
}

Result<QStringList> exportableLabels(TdmLeden& leden)
{
    MemberSelect select = MaakLedenSelectSQL(leden.database(), true);
    // The always-false condition returns no rows, so opening the dataset yields only its field
    // definitions. The select is built like the one in exportMembers, so the offered labels match
    // what the export writes.
    select.addCondition(QStringLiteral("1 = 0"));
    CachedDataset probe(leden.database(), QStringLiteral("Exportvelden"));
    if (const Status s = leden.openLedenset(probe, select); !s)
        return s.error();
    return exportableLabels(probe);
}

const QStringList& invoiceLabels()
{
    // NOTA_RECID is selected by the invoice export but is not in this list, so it is written only
    // when the user picks it.
    static const QStringList labels = {QStringLiteral("OMSCHR"),  QStringLiteral("REKNR"),
                                       QStringLiteral("DATUM"),   QStringLiteral("KENMERK"),
                                       QStringLiteral("VRW"),     QStringLiteral("NOTABEDR"),
                                       QStringLiteral("BETAALD"), QStringLiteral("OPENSTAAND")};
    return labels;
}

Result<int> exportMembers(TdmLeden& leden, const MemberExportOptions& options, Progress& progress)
{
    MemberSelect select = MaakLedenSelectSQL(leden.database(), true);
    beperk(select, options.selection);
    if (const Status s = orderBy(select, options.sort); !s)
        return s.error();
    CachedDataset dataset(leden.database(), QStringLiteral("ExportLeden"));
    if (const Status s = leden.openLedenset(dataset, select); !s)
        return s.error();
    return writeDataset(dataset, options, options.labels, progress);
}

Result<int> exportInvoices(TdmLeden& leden, const MemberExportOptions& options, Progress& progress)
{
    // All members, history ones too: an invoice outlives the membership.
    MemberSelect select = MaakLedenSelectSQL(leden.database(), false, {}, false);
    for (const auto& c : kInvoiceColumns)
        if (const Status s = select.addItem(QString::fromLatin1(c[0]), QString::fromLatin1(c[1]));
            !s)
            return s.error();
    // The joins are appended to the member FROM, which must carry LEDEN as alias L. The inner join
    // drops members without invoices; the left join keeps invoices that have no KENMERK row.
    select.setFrom(
        select.from() +
        QStringLiteral(" INNER JOIN \"NOTA\" N ON L.\"RECORD_ID\" = N.\"LID_RECID\" "
                       " LEFT JOIN \"KENMERK\" K ON N.\"NOTA_RECID\" = K.\"NOTA_RECID\" "));
    beperk(select, options.selection);
    if (!options.invoiceSelection.isEmpty()) {
        // The invoice selection names the columns of the invoice table.
        const auto sql = options.invoiceSelection.expression.toSql([&select](const QString& c) {
            const QString e = select.expressionOf(c);
            return e.isEmpty() ? QStringLiteral("N.\"") + c + u'"' : e;
        });
        select.addCondition(sql.text, sql.params);
    }
    if (const Status s = orderBy(select, options.sort); !s)
        return s.error();
    CachedDataset dataset(leden.database(), QStringLiteral("ExportNotas"));
    if (const Status s = leden.openLedenset(dataset, select); !s)
        return s.error();
    QStringList labels = options.labels;
    // The invoice labels are added only when the user chose labels, skipping those already chosen.
    // An empty list stays empty, which means every visible field.
    if (!labels.isEmpty())
        for (const QString& l : invoiceLabels())
            if (!labels.contains(l))
                labels << l;
    return writeDataset(dataset, options, labels, progress);
}

QString exportQuestion(const MemberExportOptions& options, bool invoices)
{
    QString q = QStringLiteral("Selectie: \r\n") + options.selection.name + QStringLiteral("\r\n");
    if (invoices)
        q += options.invoiceSelection.name + QStringLiteral("\r\n");
    q += QStringLiteral("\r\n") +
         (invoices ? QStringLiteral("Nota's exporteren naar")
                   : QStringLiteral("Exporteren gekozen velden naar")) +
         QStringLiteral("\r\n") + options.path + u'?';
    return q;
}

QString exportReport(const MemberExportOptions& options, bool invoices, int count)
{
    QString t = options.selection.name + QStringLiteral("\r\n");
    if (invoices)
        t += options.invoiceSelection.name + QStringLiteral("\r\n");
    return t + QStringLiteral("\n\rAantal geëxporteerde records: ") + QString::number(count);
}

} // namespace members
