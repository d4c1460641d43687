/*
 * Implements the two kinds of record source that a print job reads. DatasetRecords reads a cached
 * dataset in place. It captures the dataset's order, filter and position on construction and puts
 * them back on destruction, so any order or filter set for printing lasts only as long as the
 * object. TableRecords keeps its rows in memory, pads each row to the field count, learns the
 * kinds of untyped fields from their values and sorts its own rows.
 */
#include "reports/ReportRecords.h"

#include "core/Money.h"
#include "core/SelectionExpression.h"

#include <QDate>
#include <algorithm>

DatasetRecords::DatasetRecords(CachedDataset& dataset)
    : m_dataset(dataset), m_oldOrder(dataset.indexFieldNames()), m_oldFilter(dataset.filter()),
      m_oldPosition(dataset.bookmark())
{
}

// The order is reset only when it has changed. The position is sought last, once the order and
// filter are again as they were when the bookmark was taken.
DatasetRecords::~DatasetRecords()
{
    if (m_dataset.indexFieldNames() != m_oldOrder)
        m_dataset.setIndexFieldNames(m_oldOrder);
    m_dataset.setFilter(m_oldFilter);
    m_dataset.gotoBookmark(m_oldPosition);
}

int DatasetRecords::fieldIndex(const QString& name) const
{
    const QList<FieldDef>& fields = m_dataset.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Each name is trimmed and replaced by the dataset's own spelling, and unknown names are dropped.
// For example, "naam; X" with no field X gives the order NAAM. When no name is known, the order
// stays as it was.
void DatasetRecords::setOrder(const QString& fields)
{
    QStringList known;
    for (const QString& f : fields.split(u';', Qt::SkipEmptyParts)) {
        const int i = fieldIndex(f.trimmed());
        if (i >= 0)
            known << m_dataset.fields().at(i).name;
    }
    if (!known.isEmpty())
        m_dataset.setIndexFieldNames(known.join(u';'));
}

Status DatasetRecords::setFilterText(const QString& condition)
{
    // A blank condition changes nothing and succeeds.
    if (condition.trimmed().isEmpty())
        return {};
    auto parsed = selection::Expression::parse(condition);
    if (!parsed)
        return parsed.error();
    QList<selection::Column> columns;
    for (const FieldDef& def : m_dataset.fields())
        columns.append({def.name.toUpper(), def.kindLetter()});
    // Column names are upper-cased for resolving. A parse or resolve error returns before the
    // dataset is touched.
    if (const Status s = parsed->resolve(columns); !s)
        return s;
    CachedDataset::Filter f;
    f.text = condition;
    f.active = true;
    f.predicate = parsed->toFilter();
    const CachedDataset::Filter old = m_dataset.filter();
    // An active filter is kept and ANDed with the new one, in both text and predicate, so a second
    // call narrows the first: "A" followed by "B" gives "(A) AND (B)". The destructor restores the
    // filter that was in place before construction.
    if (old.active && old.predicate) {
        const auto a = old.predicate;
        const auto b = f.predicate;
        f.text = u'(' + old.text + QStringLiteral(") AND (") + condition + u')';
        f.predicate = [a, b](const CachedDataset& d, const CachedDataset::Row& r) {
            return a(d, r) && b(d, r);
        };
    }
    m_dataset.setFilter(f);
    return {};
}

TableRecords::TableRecords(QList<FieldDef> fields)
    : m_fields(std::move(fields)), m_typeKnown(m_fields.size(), true)
{
}

// Each field's type stays at the FieldDef default until append sees the field's first non-null
// value.
TableRecords::TableRecords(const QStringList& names) : m_typeKnown(names.size(), false)
{
    for (const QString& n : names) {
        FieldDef f;
        f.name = n;
        f.label = n;
        m_fields << f;
    }
}

void TableRecords::append(const QVariantList& row)
{
    QVariantList r = row;
    // Short rows are padded with null so that value() can index any field of a stored row.
    while (r.size() < m_fields.size())
        r << QVariant();
    for (int i = 0; i < m_fields.size(); ++i) {
        // A field's kind is decided once, from its first valid non-null value. A type not listed
        // below counts as Text, and later values never change the kind.
        if (m_typeKnown[i] || r[i].isNull() || !r[i].isValid())
            continue;
        const int t = r[i].typeId();
        FieldType type = FieldType::Text;
        if (t == qMetaTypeId<Money>())
            type = FieldType::Money;
        else if (t == QMetaType::QDate)
            type = FieldType::Date;
        else if (t == QMetaType::QDateTime)
            type = FieldType::DateTime;
        else if (t == QMetaType::Bool)
            type = FieldType::Boolean;
        else if (t == QMetaType::Int || t == QMetaType::Short || t == QMetaType::UInt)
            type = FieldType::Integer;
        else if (t == QMetaType::LongLong || t == QMetaType::ULongLong)
            type = FieldType::BigInt;
        else if (t == QMetaType::Double || t == QMetaType::Float)
            type = FieldType::Float;
        m_fields[i].type = type;
        m_typeKnown[i] = true;
    }
    m_rows << r;
}

int TableRecords::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableRecords::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows[row][field];
}

// The sort is stable, so rows that are equal in all the named fields keep the order in which they
// were appended. The first listed field whose values differ decides the order.
void TableRecords::setOrder(const QString& fields)
{
    QList<int> columns;
    for (const QString& f : fields.split(u';', Qt::SkipEmptyParts))
        if (const int i = fieldIndex(f.trimmed()); i >= 0)
            columns << i;
    if (columns.isEmpty())
        return;
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&columns](const QVariantList& a, const QVariantList& b) {
                         for (int c : columns)
                             if (const int cmp = compareFieldValues(a[c], b[c]); cmp != 0)
                                 return cmp < 0;
                         return false;
                     });
}
