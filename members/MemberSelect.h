#pragma once

#include "core/Database.h"
#include "core/Result.h"
#include "members/ExtraFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A condition of a select: SQL text with "?" for each of its values, which travel as bound
// parameters. The text names members as L."COLUMN", their extra fields as E."EXTRAn" and the
// payer's deviating address as A."COLUMN".
struct SqlCondition
{
    QString text;
    QVariantList params;
};

// A member select kept in its parts: the select list, the source, the conditions (all of which
// must hold), the order, and the selection block that keeps one member per group of equal
// values. Screens change the parts (a selection adds a condition, the member list an order, the
// print dialog a block) and the statement is made from them with every value bound.
class MemberSelect
{
public:
    struct Item
    {
        QString expression; // e.g. L."NAAM"
        QString name;       // the output column, upper case
    };
    struct Order
    {
        QString column; // an output column
        bool descending = false;
    };

    // Adds a column to the select list; refused when the name is already taken.
    Status addItem(const QString& expression, const QString& name);
    const QList<Item>& items() const { return m_items; }
    QStringList outputNames() const;
    bool hasColumn(const QString& name) const;
    // The expression of an output column, empty when there is none.
    QString expressionOf(const QString& name) const;

    void setFrom(const QString& from) { m_from = from; }
    const QString& from() const { return m_from; }

    void addCondition(const QString& text, const QVariantList& params = {});
    void addCondition(const SqlCondition& condition) { m_conditions.append(condition); }
    const QList<SqlCondition>& conditions() const { return m_conditions; }
    void clearConditions() { m_conditions.clear(); }

    // Orders by output columns; an unknown column is refused and the order stays as it was.
    Status setOrder(const QList<Order>& order);
    // "NAAM;VOORLETTERS" (ascending), the form of the datasets' index field names.
    Status setOrder(const QString& fieldNames);
    const QList<Order>& order() const { return m_order; }

    // The selection block: of each group of members with equal values in these output columns,
    // only the one with the highest RECORD_ID among the members this select returns remains.
    // `index` is "POSTCODE;HUISNUMMER"; an empty index removes the block.
    Status setUniqueIndex(const QString& index);
    void clearUniqueIndex() { m_unique.clear(); }
    const QStringList& uniqueIndex() const { return m_unique; }
    bool hasUniqueIndex() const { return !m_unique.isEmpty(); }

    // Whether EXTINST had rows when the select was built (and EXTLEDEN is joined).
    bool extExists = false;
    // The extra-field definitions the select list was built from.
    QList<members::ExtraVeld> extraVelden;

    SqlStatement statement() const;

private:
    int position(const QString& name) const; // 1-based; 0 when absent

    QList<Item> m_items;
    QString m_from;
    QList<SqlCondition> m_conditions;
    QList<Order> m_order;
    QStringList m_unique;
};

namespace members {

// History mode: one switch for the whole program. Off, member selects return the active
// members; on, the history members.
bool historieModus();
void setHistorieModus(bool on);

// The history condition of the current mode: prefix "HISTORIE" IN (0), or IN (-1, 1).
QString historiefilter(const QString& prefix);

// The member select: the fifty columns (BETAALD when asked), the extra fields when EXTINST has
// rows, `extraSelectFields`, the deviating address of the payer; with `exclusiefHistorie` the
// history condition of the current mode.
MemberSelect MaakLedenSelectSQL(Database& db, bool exclusiefHistorie,
                                const QList<MemberSelect::Item>& extraSelectFields = {},
                                bool includeBetaald = true);
// One row per member and group: GROEPSCODE, the member columns and the extra fields, history
// condition always.
MemberSelect MaakLedenEnGroepSelectSQL(Database& db);
// The members whose change still waits for the exchange (GEWIJZIGD 10 and up), with the
// deviating address only when asked.
MemberSelect MaakGewijzigdSelectSQL(Database& db, bool afwAdres);

} // namespace members
