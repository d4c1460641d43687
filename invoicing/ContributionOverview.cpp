/*
 * Reads the contribution amounts from the view V_CONTRIBUTIE and renders them in two ways: as
 * records for the printed list, or as plain text. overview trims the text columns and reads any
 * amount that is not Money as a default Money. overviewRecords and overviewText both take the rows
 * it returns.
 */
#include "invoicing/ContributionOverview.h"

#include "core/Database.h"
#include "reports/ReportRecords.h"

namespace contribution {

Result<QList<OverviewRow>> overview(Database& db)
{
    // The ordering comes entirely from the view's VOLGORDE and VOLGNR columns, with the
    // description breaking ties.
    auto rows = db.select({"select SOORT, OMSCHR, BEDRAG, INSCHR from \"V_CONTRIBUTIE\"\n"
                           "order by VOLGORDE, VOLGNR, OMSCHR"});
    if (!rows)
        return rows.error();
    QList<OverviewRow> out;
    out.reserve(rows->size());
    for (const QSqlRecord& r : *rows)
        out.append({r.value(0).toString().trimmed(), r.value(1).toString().trimmed(),
                    Money::fromVariant(r.value(2)).value_or(Money()),
                    Money::fromVariant(r.value(3)).value_or(Money())});
    return out;
}

TableRecords overviewRecords(const QList<OverviewRow>& rows)
{
    // The field names match the system list's columns, so the printed list finds its values by
    // these names.
    TableRecords records({fieldDef("SOORT", "Soort"), fieldDef("OMSCHR", "Omschrijving"),
                          fieldDef("BEDRAG", "Contributie", FieldType::Money),
                          fieldDef("INSCHR", "Inschrijfgeld", FieldType::Money)});
    for (const OverviewRow& r : rows)
        records.append(
            {r.kind, r.description, QVariant::fromValue(r.yearly), QVariant::fromValue(r.fee)});
    return records;
}

QString overviewText(const QList<OverviewRow>& rows)
{
    QString out = QStringLiteral("CONTRIBUTIEOVERZICHT\n\n");
    // A negative width left-aligns and a positive one right-aligns. The header uses the row widths
    // so the columns line up. Longer values are not cut and push the later columns right.
    out += QStringLiteral("%1  %2  %3  %4\n")
               .arg(QStringLiteral("Soort"), -15)
               .arg(QStringLiteral("Omschrijving"), -20)
               .arg(QStringLiteral("Jaarbedrag"), 12)
               .arg(QStringLiteral("Inschrijfgeld"), 13);
    for (const OverviewRow& r : rows)
        out += QStringLiteral("%1  %2  %3  %4\n")
                   .arg(r.kind, -15)
                   .arg(r.description, -20)
                   .arg(r.yearly.toString(), 12)
                   .arg(r.fee.toString(), 13);
    // An empty overview still prints its title and header, followed by a note.
    if (rows.isEmpty())
        out += QStringLiteral("(er zijn geen bedragcodes, leeftijdsgroepen of groepen)\n");
    return out;
}

} // namespace contribution
