/*
 * Marks and exports members from a CachedDataset, and tells whether an IBAN cell shows as wrong.
 * wisselGemerkt flips the current row's GEMERKT flag with one edit, set and post, and cancels the
 * edit whenever a step fails. lijstExporteren maps the requested field names to dataset columns
 * and writes a label row. It then writes every dataset row below it as typed cells. ibanFout leans
 * on bgnummerregel.
 */
#include "members/Ledenlijst.h"

#include "core/Money.h"
#include "members/MemberRules.h"
#include "spreadsheet/XlsWriter.h"

namespace members {

Status wisselGemerkt(CachedDataset& d)
{
    // While an edit is open, the flip does nothing and reports success. This keeps the user's
    // unsaved changes from being posted with the flag.
    if (d.isEditing() || d.isEmpty())
        return {};
    if (const Status s = d.edit(); !s)
        return s;
    // Any nonzero value becomes 0 and 0 becomes -1. For example, 1 or -1 gives 0, and 0 gives -1.
    if (const Status s = d.setValue(QStringLiteral("GEMERKT"),
                                    d.value(QStringLiteral("GEMERKT")).toInt() != 0 ? 0 : -1);
        !s) {
        // The cancel takes the dataset back out of edit mode, so a failed set leaves no edit open.
        d.cancel();
        return s;
    }
    const Status s = d.post();
    if (!s)
        d.cancel();
    return s;
}

Status lijstExporteren(const CachedDataset& d, const QStringList& velden, const QString& pad)
{
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet(QStringLiteral("Leden"));
    QList<int> kolommen;
    // Names the dataset does not know are skipped, so sheet column k follows the matched fields
    // only.
    for (const QString& v : velden)
        if (const int c = d.fieldIndex(v); c >= 0)
            kolommen << c;
    const XlsStyle kop{QString(), 0, true};
    for (int k = 0; k < kolommen.size(); ++k) {
        const FieldDef& f = d.fields().at(kolommen[k]);
        sheet.setText(0, k, f.label, kop);
        // The width is the larger of the label length and displayWidth (12 when unset), plus 2.
        // For "Naam" with displayWidth 0 that is max(4, 12) + 2 = 14.
        sheet.setColumnWidth(
            k, std::max<qsizetype>(f.label.size(), f.displayWidth > 0 ? f.displayWidth : 12) + 2);
    }
    sheet.setRepeatedRows(1);
    // Dataset row r goes to sheet row r + 1, because row 0 holds the labels.
    for (int r = 0; r < d.recordCount(); ++r) {
        const CachedDataset::Row& row = d.rowAt(r);
        for (int k = 0; k < kolommen.size(); ++k) {
            const FieldDef& f = d.fields().at(kolommen[k]);
            const QVariant v = row.value(kolommen[k]);
            // Null or invalid values leave the cell empty rather than writing a zero or empty
            // text.
            if (v.isNull() || !v.isValid())
                continue;
            switch (f.type) {
            case FieldType::Money:
                sheet.setMoney(r + 1, k, v.value<Money>());
                break;
            case FieldType::Date:
                sheet.setDate(r + 1, k, v.toDate());
                break;
            case FieldType::SmallInt:
            case FieldType::Integer:
            case FieldType::BigInt:
                sheet.setNumber(r + 1, k, double(v.toLongLong()));
                break;
            default:
                // Member numbers keep their stored form apart from the padding.
                sheet.setText(r + 1, k, f.name == u"LIDNR" ? v.toString().trimmed() : v.toString());
                break;
            }
        }
    }
    return book.save(pad);
}

bool ibanFout(const QString& iban)
{
    // A blank or whitespace-only IBAN never counts as wrong.
    return !iban.trimmed().isEmpty() && !bgnummerregel(iban).ok();
}

} // namespace members
