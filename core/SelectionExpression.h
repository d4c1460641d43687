#pragma once

#include "core/CachedDataset.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// The condition language of saved selections: column names, = <> < > <= >=, LIKE with "%" and
// "_", UPPER(), TRIM(), IS [NOT] NULL, AND, OR, NOT, brackets, single-quoted text and numbers.
// A value left open is written "<waarde>" (inside quotes for text and dates) and filled in when
// the selection is used. A parsed condition becomes a filter on a cached dataset or an SQL
// condition with bound values; the user's values never become SQL text.
namespace selection {

struct Node;

// How a column is known to the condition: its kind decides how values are read and compared.
struct Column
{
    QString name;
    QChar kind = u'C'; // C text, N number, D date
};

// The group membership pseudo-column: GROEPSCODE = 'X' is membership of group X (exact code),
// <> is not being in it, IS NOT NULL being in any group.
inline constexpr const char* groupColumn = "GROEPSCODE";

class Expression
{
public:
    Expression();
    ~Expression();
    Expression(const Expression&);
    Expression& operator=(const Expression&);
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Parses stored parts (each may start with " AND " or " OR "); "<waarde>" in part i becomes
    // open value i. An empty text is the condition that holds for every row.
    static Result<Expression> parse(const QStringList& parts);
    static Result<Expression> parse(const QString& text) { return parse(QStringList{text}); }

    bool isEmpty() const;
    // The parts that still need a value.
    QList<int> openParts() const;
    bool usesGroups() const;

    // Checks every column against the catalogue and reads every literal by its column's kind
    // (dates as dd-mm-yyyy, numbers with "." or ","); fills the open values of `values`
    // (part index → text). Unknown columns and unreadable values give a message.
    Status resolve(const QList<Column>& columns, const QHash<int, QString>& values = {});

    // "(" a ") AND (" b ")": both sides kept whole, whatever ORs they hold.
    static Expression both(const Expression& a, const Expression& b);

    // A filter over the rows of a cached dataset; `inGroup(recordId, code)` answers membership
    // (code empty: any group). Rows where the condition is unknown (NULLs) are left out, as SQL
    // leaves them out.
    CachedDataset::Predicate
    toFilter(std::function<bool(const QVariant& recordId, const QString& code)> inGroup = {}) const;

    // The condition as SQL over a table alias: the text with "?" and its values in order.
    struct Sql
    {
        QString text;
        QVariantList params;
    };
    Sql toSql(const QString& alias) const;
    // The same, with each column written as the resolver says (a select's own expression for
    // its output columns); the resolver is only asked for columns that passed resolve().
    Sql toSql(const std::function<QString(const QString& column)>& column) const;

    // The condition written back in the stored language (for display and round trips).
    QString toText() const;

private:
    std::shared_ptr<Node> m_root;
};

// Makes a typed value safe to stand for "<waarde>" in a stored text (quotes doubled).
QString quoteForStorage(const QString& value);

} // namespace selection
