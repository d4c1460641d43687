/*
 * Connects saved selections to the member select: which fields the selection editor offers, how
 * typed member numbers and postcodes are normalised, and how a chosen selection becomes one extra
 * bound condition. The fields come from the same member select that openSelectie runs, so the
 * editor offers exactly the columns a selection can name.
 */
#include "members/MemberSelections.h"

#include "members/MemberRules.h"
#include "members/TdmLeden.h"

namespace members {

Result<QList<selections::Field>> selectieVelden(TdmLeden& leden)
{
    // No rows are needed, only the fields as a member dataset shows them.
    MemberSelect select = MaakLedenSelectSQL(leden.database(), true);
    // A condition that is never true: the dataset opens with its fields and no rows.
    select.addCondition(QStringLiteral("1 = 0"));
    CachedDataset probe(leden.database(), QStringLiteral("SelectieVelden"));
    if (const Status s = leden.openLedenset(probe, select); !s)
        return s.error();
    return selections::fieldsOf(probe);
}

void registreerSelectieNormalisatie(TdmLeden& leden)
{
    // The lambda keeps a pointer, so the TdmLeden object must outlive the registered normalisers.
    TdmLeden* l = &leden;
    selections::setNormalisers({[l](const QString& text) { return l->normaliseerlidnummer(text); },
                                [](const QString& text) { return postcodeVoorOpslag(text); }});
}

void beperk(MemberSelect& select, const selections::Chosen& chosen)
{
    if (chosen.isEmpty())
        return;
    const auto sql = chosen.expression.toSql([&select](const QString& column) {
        // A column the select does not have falls back to L."COLUMN" on the member table.
        const QString expression = select.expressionOf(column);
        return expression.isEmpty() ? QStringLiteral("L.\"") + column + u'"' : expression;
    });
    select.addCondition(sql.text, sql.params);
}

Result<CachedDataset*> openSelectie(TdmLeden& leden, CachedDataset& dataset,
                                    const selections::Chosen& chosen)
{
    MemberSelect select = MaakLedenSelectSQL(leden.database(), true);
    beperk(select, chosen);
    // RECORD_ID as the last key gives members with equal names a fixed order.
    if (const Status s = select.setOrder(QStringLiteral("NAAM;VOORLETTERS;RECORD_ID")); !s)
        return s.error();
    if (const Status s = leden.openLedenset(dataset, select); !s)
        return s.error();
    return &dataset;
}

} // namespace members
