/*
 * Builds member selects as separate parts and turns them into one parameterised SQL statement.
 * MemberSelect keeps the select items, the source, the conditions with their bound values, the
 * order and the unique block. statement() joins these parts, putting the condition values in the
 * same order as their "?" marks. setOrder and setUniqueIndex check names against the items already
 * added, so items must be added before either is set. The members functions build the standard
 * member selects: member columns, extra fields when EXTINST has rows, the payer's deviating
 * address and the history condition from a program-wide switch.
 */
#include "members/MemberSelect.h"

#include "members/MemberColumns.h"

#include <atomic>

namespace {

// Wraps a name in double quotes and doubles any quote inside it. For example, NAAM becomes "NAAM"
// and a"b becomes "a""b".
QString quoted(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// Output name of the ROW_NUMBER column. addItem refuses this name, so no select item can collide
// with it.
const QString rowColumn = QStringLiteral("SELECTIEBLOK_RIJ");

} // namespace

Status MemberSelect::addItem(const QString& expression, const QString& name)
{
    // Names are compared trimmed and in upper case, so " naam" and "NAAM" name the same column.
    const QString upper = name.trimmed().toUpper();
    if (upper.isEmpty() || hasColumn(upper) || upper == rowColumn)
        return UserError::text(
            QStringLiteral("Het veld %1 staat al in de selectie of heeft geen naam.").arg(name));
    // Only the name is normalised; the expression is kept exactly as the caller gave it.
    m_items.append({expression, upper});
    return {};
}

QStringList MemberSelect::outputNames() const
{
    QStringList names;
    for (const Item& i : m_items)
        names << i.name;
    return names;
}

int MemberSelect::position(const QString& name) const
{
    const QString upper = name.trimmed().toUpper();
    // Linear search over the items. The returned position is 1-based so that 0 can mean absent,
    // and statement() uses the number directly in ORDER BY.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].name == upper)
            return i + 1;
    return 0;
}

bool MemberSelect::hasColumn(const QString& name) const
{
    return position(name) > 0;
}

QString MemberSelect::expressionOf(const QString& name) const
{
    const int p = position(name);
    return p > 0 ? m_items[p - 1].expression : QString();
}

void MemberSelect::addCondition(const QString& text, const QVariantList& params)
{
    m_conditions.append({text, params});
}

Status MemberSelect::setOrder(const QList<Order>& order)
{
    // Every column is checked before anything is assigned, so an unknown column leaves the
    // previous order in place.
    for (const Order& o : order)
        if (!hasColumn(o.column))
            return UserError::text(
                QStringLiteral("Er kan niet op het veld %1 worden gesorteerd.").arg(o.column));
    m_order = order;
    return {};
}

Status MemberSelect::setOrder(const QString& fieldNames)
{
    QList<Order> order;
    // SkipEmptyParts drops "NAAM;;X"'s empty part and the trimmed check drops a part of only
    // spaces. "naam; voorletters" gives NAAM then VOORLETTERS, both ascending.
    for (const QString& f : fieldNames.split(u';', Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            order.append({f.trimmed().toUpper(), false});
    return setOrder(order);
}

Status MemberSelect::setUniqueIndex(const QString& index)
{
    QStringList names;
    // Commas count as separators too, so "POSTCODE,HUISNUMMER" equals "POSTCODE;HUISNUMMER". The
    // refusal message shows the field as typed, trimmed but not upper-cased.
    for (const QString& f : QString(index).replace(u',', u';').split(u';', Qt::SkipEmptyParts)) {
        const QString name = f.trimmed().toUpper();
        if (name.isEmpty())
            continue;
        if (!hasColumn(name))
            return UserError::text(
                QStringLiteral("Er kan niet op het veld %1 worden gegroepeerd.").arg(f.trimmed()));
        names << name;
    }
    // The window function orders by RECORD_ID, so a block needs that column. An index that yields
    // no names passes this check and clears the block.
    if (!names.isEmpty() && !hasColumn(QStringLiteral("RECORD_ID")))
        return UserError::text(QStringLiteral("De selectie heeft geen RECORD_ID."));
    m_unique = names;
    return {};
}

SqlStatement MemberSelect::statement() const
{
    QStringList list;
    for (const Item& i : m_items)
        list << i.expression + QStringLiteral(" AS ") + quoted(i.name);

    QString body = QStringLiteral("SELECT ") + list.join(QStringLiteral(",\n       "));
    if (!m_unique.isEmpty()) {
        QStringList partition;
        for (const QString& name : m_unique)
            partition << expressionOf(name);
        body += QStringLiteral(",\n       ROW_NUMBER() OVER (PARTITION BY ") +
                partition.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY ") +
                expressionOf(QStringLiteral("RECORD_ID")) + QStringLiteral(" DESC) AS ") +
                quoted(rowColumn);
    }
    body += QStringLiteral("\nFROM ") + m_from;
    SqlStatement st;
    for (int i = 0; i < m_conditions.size(); ++i) {
        body += (i == 0 ? QStringLiteral("\nWHERE (") : QStringLiteral("\n  AND (")) +
                m_conditions[i].text + u')';
        // Values are appended in condition order, matching the order in which the "?" marks appear
        // in the WHERE text.
        st.params += m_conditions[i].params;
    }
    if (!m_unique.isEmpty()) {
        // The numbering runs over the rows the conditions let through, so the member that stays
        // of each group is always one of the selection.
        QStringList outer;
        // The outer select lists the same items in the same order, through S. This drops the
        // row-number column from the output and keeps item positions unchanged for ORDER BY.
        for (const Item& i : m_items)
            outer << QStringLiteral("S.") + quoted(i.name);
        body = QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) +
               QStringLiteral("\nFROM (") + body + QStringLiteral(") S\nWHERE S.") +
               quoted(rowColumn) + QStringLiteral(" = 1");
    }
    if (!m_order.isEmpty()) {
        // By position: the same name may stand for a column of more than one joined table.
        QStringList order;
        // With NAAM as the third item, an order on NAAM descending becomes "ORDER BY 3 DESC". The
        // order is added after any outer wrapping, so it sorts the final rows.
        for (const Order& o : m_order)
            order << QString::number(position(o.column)) +
                         (o.descending ? QStringLiteral(" DESC") : QString());
        body += QStringLiteral("\nORDER BY ") + order.join(QStringLiteral(", "));
    }
    st.text = body;
    return st;
}

namespace members {

namespace {

// One switch shared by the whole process; it starts off, meaning active members.
std::atomic<bool> g_historie{false};

void addMemberColumns(MemberSelect& s, bool includeBetaald)
{
    // The program's own column names are unique: addItem refuses only a name twice.
    for (const QString& name : ledenColumnNames(includeBetaald))
        (void)s.addItem(QStringLiteral("L.") + quoted(name), name);
}

// The extra fields when EXTINST has rows; a failing read leaves them out.
void addExtraColumns(Database& db, MemberSelect& s)
{
    // A failed read is treated like an empty EXTINST: no extra columns, no join and no error
    // reported.
    auto velden = leesExtraVelden(db);
    s.extExists = velden.ok() && !velden->isEmpty();
    if (!s.extExists)
        return;
    // Kept on the select so that users of the dataset have the definitions the columns came from.
    s.extraVelden = *velden;
    // EXTRA1 to EXTRA20 are never member columns, so none is refused.
    for (const ExtraVeld& v : *velden)
        (void)s.addItem(QStringLiteral("E.") + quoted(v.veldnaam), v.veldnaam);
}

void addAfwColumns(MemberSelect& s)
{
    // The AFW... names are the select's own, so none is refused.
    for (const AfwColumn& a : afwColumns())
        (void)s.addItem(QStringLiteral("A.") + quoted(a.column), a.name);
}

QString extJoin()
{
    // Extra fields are joined per member on RECORD_ID. It is a LEFT JOIN, so members without an
    // EXTLEDEN row still appear.
    return QStringLiteral("\nLEFT JOIN \"EXTLEDEN\" E ON (L.\"RECORD_ID\"=E.\"RECORD_ID\")");
}

QString afwJoin()
{
    // The deviating address is joined on the account number, so every member paying from that
    // account shows the same address.
    return QStringLiteral("\nLEFT JOIN \"AFWADRES\" A ON (L.\"BGNUMMER\"=A.\"BGNUMMER\")");
}

} // namespace

bool historieModus()
{
    return g_historie.load();
}

void setHistorieModus(bool on)
{
    g_historie.store(on);
}

QString historiefilter(const QString& prefix)
{
    // With prefix "L." and the switch off this gives L."HISTORIE" IN (0). With the switch on it
    // gives IN (-1, 1).
    return prefix + (historieModus() ? QStringLiteral("\"HISTORIE\" IN (-1, 1)")
                                     : QStringLiteral("\"HISTORIE\" IN (0)"));
}

MemberSelect MaakLedenSelectSQL(Database& db, bool exclusiefHistorie,
                                const QList<MemberSelect::Item>& extraSelectFields,
                                bool includeBetaald)
{
    // Order of adding matters: the member and extra columns come first, so a caller field with one
    // of their names is silently skipped. The AFW columns come last.
    MemberSelect s;
    addMemberColumns(s, includeBetaald);
    addExtraColumns(db, s);
    // A field the select has already is not added again: it is there.
    for (const MemberSelect::Item& i : extraSelectFields)
        (void)s.addItem(i.expression, i.name);
    addAfwColumns(s);
    // EXTLEDEN is joined only when extra columns were added; AFWADRES is always joined.
    s.setFrom(QStringLiteral("\"LEDEN\" L") + (s.extExists ? extJoin() : QString()) + afwJoin());
    if (exclusiefHistorie)
        s.addCondition(historiefilter(QStringLiteral("L.")));
    return s;
}

MemberSelect MaakLedenEnGroepSelectSQL(Database& db)
{
    MemberSelect s;
    // The first item of an empty select is never refused.
    (void)s.addItem(QStringLiteral("G.\"GROEPSCODE\""), QStringLiteral("GROEPSCODE"));
    addMemberColumns(s, true);
    addExtraColumns(db, s);
    // An inner join, so members without a GROEPREL row are left out and a member in two groups
    // appears twice. There is no AFWADRES join here.
    s.setFrom(
        QStringLiteral("\"LEDEN\" L\nJOIN \"GROEPREL\" G ON (L.\"RECORD_ID\"=G.\"RECORD_ID\")") +
        (s.extExists ? extJoin() : QString()));
    s.addCondition(historiefilter(QStringLiteral("L.")));
    return s;
}

MemberSelect MaakGewijzigdSelectSQL(Database& db, bool afwAdres)
{
    MemberSelect s;
    addMemberColumns(s, true);
    addExtraColumns(db, s);
    if (afwAdres)
        addAfwColumns(s);
    s.setFrom(QStringLiteral("\"LEDEN\" L") + (s.extExists ? extJoin() : QString()) +
              (afwAdres ? afwJoin() : QString()));
    // Only members whose GEWIJZIGD is at least 10, independent of history mode.
    s.addCondition(QStringLiteral("L.\"GEWIJZIGD\" >= 10"));
    return s;
}

} // namespace members
