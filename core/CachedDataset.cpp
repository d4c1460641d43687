#include "core/CachedDataset.h"

#include "core/Formats.h"
#include "core/Money.h"

#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

QChar FieldDef::kindLetter() const
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Money:
    case FieldType::Float:
    case FieldType::Boolean:
        return u'N';
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return u'D';
    default:
        return u'C';
    }
}

namespace {

FieldDef deriveField(const QSqlField& f)
{
    FieldDef d;
    d.name = f.name();
    d.label = f.name();
    switch (f.metaType().id()) {
    case QMetaType::Int:
        d.type = FieldType::Integer;
        break;
    case QMetaType::LongLong:
        d.type = FieldType::BigInt;
        break;
    case QMetaType::Double:
        d.type = f.precision() == 2 ? FieldType::Money : FieldType::Float;
        break;
    case QMetaType::QDate:
        d.type = FieldType::Date;
        break;
    case QMetaType::QTime:
        d.type = FieldType::Time;
        break;
    case QMetaType::QDateTime:
        d.type = FieldType::DateTime;
        break;
    case QMetaType::QByteArray:
        d.type = FieldType::Memo;
        break;
    case QMetaType::Bool:
        d.type = FieldType::Boolean;
        break;
    default:
        d.type = FieldType::Text;
        d.size = f.length() > 0 ? f.length() : 0;
        break;
    }
    return d;
}

} // namespace

FieldDef fieldDef(const char* name, const char* label, FieldType type, int size, bool visible)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.label = QString::fromUtf8(label);
    f.type = type;
    f.size = size;
    f.visible = visible;
    return f;
}

int compareFieldValues(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == qMetaTypeId<Money>() && b.typeId() == qMetaTypeId<Money>()) {
        const Money x = a.value<Money>();
        const Money y = b.value<Money>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    switch (a.typeId()) {
    case QMetaType::QString:
        return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool: {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case QMetaType::QDate: {
        const QDate x = a.toDate();
        const QDate y = b.toDate();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default:
        return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
    }
}

CachedDataset::CachedDataset(Database& db, QString name, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_name(std::move(name))
{
}

void CachedDataset::setFields(QList<FieldDef> fields)
{
    m_declared = std::move(fields);
    for (FieldDef& f : m_declared)
        if (f.label.isEmpty())
            f.label = f.name;
    if (!isOpen())
        m_fields = m_declared;
}

int CachedDataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef* CachedDataset::field(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &m_fields[i];
}

FieldDef* CachedDataset::field(const QString& name)
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &m_fields[i];
}

QVariant CachedDataset::fromDatabase(const FieldDef& f, const QVariant& v) const
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (f.type) {
    case FieldType::Money: {
        const auto m = Money::fromVariant(v);
        return m ? QVariant::fromValue(*m) : QVariant();
    }
    case FieldType::Memo:
        return v.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(v.toByteArray()))
                                                   : QVariant(v.toString());
    case FieldType::SmallInt:
    case FieldType::Integer:
        return QVariant(v.toInt());
    case FieldType::BigInt:
        return QVariant(v.toLongLong());
    case FieldType::Date:
        return v.typeId() == QMetaType::QDateTime ? QVariant(v.toDateTime().date()) : v;
    default:
        return v;
    }
}

Status CachedDataset::open()
{
    if (isOpen())
        close();
    auto query = m_db.openQuery(m_sql);
    if (!query)
        return query.error();
    const QSqlRecord meta = (*query)->record();

    QList<FieldDef> fields = m_declared;
    QList<int> target(meta.count(), -1);
    for (int c = 0; c < meta.count(); ++c) {
        const QString column = meta.fieldName(c);
        int found = -1;
        for (int i = 0; i < fields.size(); ++i)
            if (!fields[i].calculated && fields[i].name.compare(column, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0) {
            fields.append(deriveField(meta.field(c)));
            found = int(fields.size() - 1);
        }
        target[c] = found;
    }

    beginResetModel();
    m_fields = fields;
    m_rows.clear();
    m_ids.clear();
    const int columns = int(m_fields.size());
    while ((*query)->next()) {
        Row row(columns);
        for (int c = 0; c < meta.count(); ++c)
            row[target[c]] = fromDatabase(m_fields[target[c]], (*query)->value(c));
        if (onCalcFields)
            onCalcFields(*this, row);
        m_rows.append(std::move(row));
        m_ids.append(m_nextId++);
    }
    const bool failed = (*query)->lastError().isValid();
    const QSqlError error = (*query)->lastError();
    query->reset();
    m_state = State::Browse;
    m_indexColumns.clear();
    for (const QString& name : m_indexFieldNames.split(u';', Qt::SkipEmptyParts))
        if (const int i = fieldIndex(name.trimmed()); i >= 0)
            m_indexColumns.append(i);
    rebuildVisible();
    endResetModel();
    emit stateChanged(m_state);
    if (failed) {
        close();
        return DbError::fromSqlError(error).toUserError();
    }
    first();
    return {};
}

void CachedDataset::close()
{
    if (!isOpen())
        return;
    beginResetModel();
    m_rows.clear();
    m_ids.clear();
    m_visible.clear();
    m_buffer.clear();
    m_modified = false;
    m_current = -1;
    m_eof = m_bof = true;
    m_state = State::Inactive;
    endResetModel();
    emit stateChanged(m_state);
}

Status CachedDataset::refresh()
{
    QVariantList keys;
    const int position = m_current;
    if (isOpen() && m_current >= 0)
        for (const QString& k : m_keyFields)
            keys.append(value(k));
    if (isEditing())
        cancel();
    const Status s = open();
    if (!s)
        return s;
    if (!keys.isEmpty() && locate(m_keyFields, keys))
        return {};
    if (position >= 0 && !m_visible.isEmpty())
        setCurrent(std::min(position, int(m_visible.size()) - 1));
    return {};
}

void CachedDataset::rebuildVisible()
{
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_filter.active || !m_filter.predicate || m_filter.predicate(*this, m_rows[i]))
            m_visible.append(i);
    if (!m_indexColumns.isEmpty())
        std::stable_sort(m_visible.begin(), m_visible.end(),
                         [this](int a, int b) { return compareRows(m_rows[a], m_rows[b]) < 0; });
}

int CachedDataset::compareRows(const Row& a, const Row& b) const
{
    for (int c : m_indexColumns) {
        const int r = compareFieldValues(a[c], b[c]);
        if (r != 0)
            return r;
    }
    return 0;
}

int CachedDataset::visibleIndexOfId(Bookmark id) const
{
    for (int v = 0; v < m_visible.size(); ++v)
        if (m_ids[m_visible[v]] == id)
            return v;
    return -1;
}

void CachedDataset::setCurrent(int visibleRow)
{
    m_current = visibleRow;
    m_eof = m_bof = m_visible.isEmpty();
    emit currentChanged(m_current);
    if (afterScroll)
        afterScroll(*this);
}

bool CachedDataset::setCurrentIndex(int visibleRow)
{
    if (visibleRow < 0 || visibleRow >= m_visible.size())
        return false;
    if (isEditing() && !post())
        return false;
    setCurrent(visibleRow);
    return true;
}

bool CachedDataset::first()
{
    if (isEditing() && !post())
        return false;
    if (m_visible.isEmpty()) {
        m_current = -1;
        m_eof = m_bof = true;
        emit currentChanged(m_current);
        return false;
    }
    setCurrent(0);
    m_bof = true;
    return true;
}

bool CachedDataset::last()
{
    if (isEditing() && !post())
        return false;
    if (m_visible.isEmpty())
        return first();
    setCurrent(int(m_visible.size()) - 1);
    m_eof = true;
    return true;
}

bool CachedDataset::next()
{
    if (isEditing() && !post())
        return false;
    if (m_current + 1 >= m_visible.size()) {
        m_eof = true;
        return false;
    }
    setCurrent(m_current + 1);
    return true;
}

bool CachedDataset::prior()
{
    if (isEditing() && !post())
        return false;
    if (m_current <= 0) {
        m_bof = true;
        return false;
    }
    setCurrent(m_current - 1);
    return true;
}

bool CachedDataset::locate(const QString& field, const QVariant& value)
{
    return locate(QStringList{field}, QVariantList{value});
}

bool CachedDataset::locate(const QStringList& fields, const QVariantList& values)
{
    QList<int> columns;
    for (const QString& f : fields) {
        const int c = fieldIndex(f);
        if (c < 0)
            return false;
        columns.append(c);
    }
    for (int v = 0; v < m_visible.size(); ++v) {
        const Row& row = m_rows[m_visible[v]];
        bool match = true;
        for (int i = 0; i < columns.size() && match; ++i)
            match = compareFieldValues(row[columns[i]], values.value(i)) == 0;
        if (match)
            return setCurrentIndex(v);
    }
    return false;
}

QVariant CachedDataset::value(int column) const
{
    if (column < 0 || column >= m_fields.size())
        return {};
    if (isEditing())
        return m_buffer.value(column);
    if (m_current < 0 || m_current >= m_visible.size())
        return {};
    return m_rows[m_visible[m_current]].value(column);
}

QVariant CachedDataset::value(const QString& field) const
{
    return value(fieldIndex(field));
}

QVariant CachedDataset::storedValue(const QString& field) const
{
    if (m_state != State::Edit || m_current < 0)
        return {};
    const int c = fieldIndex(field);
    return c < 0 ? QVariant() : rowAt(m_current).value(c);
}

QString CachedDataset::text(const QString& field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        return {};
    return displayText(m_fields[i], value(i));
}

QVariant CachedDataset::valueAt(int visibleRow, int column) const
{
    if (visibleRow < 0 || visibleRow >= m_visible.size() || column < 0 || column >= m_fields.size())
        return {};
    if (isEditing() && visibleRow == m_current && m_state == State::Edit)
        return m_buffer.value(column);
    return m_rows[m_visible[visibleRow]].value(column);
}

QVariant CachedDataset::valueAt(int visibleRow, const QString& field) const
{
    return valueAt(visibleRow, fieldIndex(field));
}

const CachedDataset::Row& CachedDataset::rowAt(int visibleRow) const
{
    return m_rows[m_visible[visibleRow]];
}

QStringList CachedDataset::columnValues(const QString& field) const
{
    QStringList out;
    const int c = fieldIndex(field);
    if (c < 0)
        return out;
    for (int v : m_visible)
        out << m_rows[v].value(c).toString();
    return out;
}

void CachedDataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

Status CachedDataset::edit()
{
    if (!isOpen())
        return UserError::text(QStringLiteral("De gegevens zijn niet geopend."));
    if (isEditing())
        return {};
    if (m_current < 0)
        return UserError::text(QStringLiteral("Er is geen record om te wijzigen."));
    m_buffer = m_rows[m_visible[m_current]];
    m_modified = false;
    setState(State::Edit);
    return {};
}

Status CachedDataset::insert()
{
    if (!isOpen())
        return UserError::text(QStringLiteral("De gegevens zijn niet geopend."));
    if (isEditing())
        if (const Status s = post(); !s)
            return s;
    m_buffer = Row(m_fields.size());
    m_modified = false;
    setState(State::Insert);
    if (onNewRecord)
        onNewRecord(*this);
    m_modified = false;
    return {};
}

Status CachedDataset::setValue(const QString& field, const QVariant& value)
{
    const int c = fieldIndex(field);
    if (c < 0)
        return UserError::text(QStringLiteral("Het veld %1 bestaat niet.").arg(field));
    if (!isEditing())
        return UserError::text(QStringLiteral("Het record wordt niet gewijzigd."));
    QVariant v = value;
    if (m_fields[c].type == FieldType::Money && v.isValid() && !v.isNull() &&
        v.typeId() != qMetaTypeId<Money>()) {
        const auto m = Money::fromVariant(v);
        v = m ? QVariant::fromValue(*m) : QVariant();
    }
    if (onValidate)
        if (const Status s = onValidate(*this, m_fields[c].name, v); !s)
            return s;
    m_buffer[c] = v;
    m_modified = true;
    if (m_state == State::Edit && m_current >= 0)
        emit dataChanged(index(m_current, c), index(m_current, c));
    return {};
}

namespace {

// Marks a cache as writing for the length of a post or delete and tells when it is over.
class WriteScope
{
public:
    WriteScope(CachedDataset& d, int& depth) : m_d(d), m_depth(depth) { ++m_depth; }
    ~WriteScope()
    {
        if (--m_depth == 0)
            emit m_d.writeFinished();
    }

private:
    CachedDataset& m_d;
    int& m_depth;
};

} // namespace

Status CachedDataset::post()
{
    if (!isEditing())
        return {};
    WriteScope writing(*this, m_writing);
    if (beforePost)
        if (const Status s = beforePost(*this); !s)
            return s;
    Bookmark id = 0;
    beginResetModel();
    if (m_state == State::Edit) {
        const int raw = m_visible[m_current];
        if (onCalcFields)
            onCalcFields(*this, m_buffer);
        m_rows[raw] = m_buffer;
        id = m_ids[raw];
    } else {
        if (onCalcFields)
            onCalcFields(*this, m_buffer);
        m_rows.append(m_buffer);
        id = m_nextId++;
        m_ids.append(id);
    }
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    rebuildVisible();
    endResetModel();
    emit stateChanged(m_state);
    const int v = visibleIndexOfId(id);
    if (v >= 0)
        setCurrent(v);
    else if (!m_visible.isEmpty())
        setCurrent(std::min(std::max(m_current, 0), int(m_visible.size()) - 1));
    if (afterPost)
        afterPost(*this);
    return {};
}

void CachedDataset::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    if (m_current >= 0)
        emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    if (m_current >= m_visible.size())
        setCurrent(int(m_visible.size()) - 1);
    if (m_writing == 0)
        emit writeFinished();
}

Status CachedDataset::remove()
{
    if (isEditing() && m_state == State::Insert) {
        cancel();
        return {};
    }
    if (isEditing())
        cancel();
    if (m_current < 0)
        return UserError::text(QStringLiteral("Er is geen record om te verwijderen."));
    WriteScope writing(*this, m_writing);
    if (beforeDelete)
        if (const Status s = beforeDelete(*this); !s)
            return s;
    const int raw = m_visible[m_current];
    const int position = m_current;
    beginResetModel();
    m_rows.removeAt(raw);
    m_ids.removeAt(raw);
    rebuildVisible();
    endResetModel();
    if (m_visible.isEmpty()) {
        m_current = -1;
        m_eof = m_bof = true;
        emit currentChanged(m_current);
    } else {
        setCurrent(std::min(position, int(m_visible.size()) - 1));
    }
    if (afterDelete)
        afterDelete(*this);
    return {};
}

void CachedDataset::setFilter(Filter filter)
{
    const Bookmark b = bookmark();
    beginResetModel();
    m_filter = std::move(filter);
    rebuildVisible();
    endResetModel();
    if (!gotoBookmark(b))
        first();
}

void CachedDataset::setFiltered(bool on)
{
    Filter f = m_filter;
    f.active = on;
    setFilter(std::move(f));
}

void CachedDataset::setIndexFieldNames(const QString& names)
{
    const Bookmark b = bookmark();
    m_indexFieldNames = names;
    m_indexColumns.clear();
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        if (const int i = fieldIndex(name.trimmed()); i >= 0)
            m_indexColumns.append(i);
    if (!isOpen())
        return;
    beginResetModel();
    rebuildVisible();
    endResetModel();
    if (!gotoBookmark(b))
        first();
}

CachedDataset::Bookmark CachedDataset::bookmark() const
{
    if (m_current < 0 || m_current >= m_visible.size())
        return 0;
    return m_ids[m_visible[m_current]];
}

bool CachedDataset::gotoBookmark(Bookmark b)
{
    if (b == 0)
        return false;
    const int v = visibleIndexOfId(b);
    if (v < 0)
        return false;
    setCurrent(v);
    return true;
}

int CachedDataset::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int CachedDataset::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QString CachedDataset::displayText(const FieldDef& field, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (!field.displayFormat.isEmpty()) {
        if (field.type == FieldType::Money && value.typeId() == qMetaTypeId<Money>())
            return formats::formatted(field.displayFormat, value.value<Money>().cents(), 2);
        if (field.type == FieldType::Integer || field.type == FieldType::SmallInt ||
            field.type == FieldType::BigInt)
            return formats::formatted(field.displayFormat, value.toLongLong(), 0);
    }
    switch (field.type) {
    case FieldType::Money:
        return value.typeId() == qMetaTypeId<Money>() ? value.value<Money>().toString()
                                                      : value.toString();
    case FieldType::Date:
        return formats::date(value.toDate());
    case FieldType::Time:
        return formats::time(value.toTime());
    case FieldType::DateTime:
        return formats::date(value.toDateTime().date()) + u' ' +
               formats::time(value.toDateTime().time());
    case FieldType::Float: {
        QString s = QString::number(value.toDouble(), 'g', 15);
        s.replace(u'.', formats::decimalSeparator);
        return s;
    }
    default:
        return value.toString();
    }
}

QVariant CachedDataset::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size() || index.column() >= m_fields.size())
        return {};
    const QVariant v = valueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(m_fields[index.column()], v);
    case Qt::EditRole:
    case RawRole:
        return v;
    case Qt::TextAlignmentRole: {
        const FieldType t = m_fields[index.column()].type;
        if (t == FieldType::Money || t == FieldType::Integer || t == FieldType::BigInt ||
            t == FieldType::SmallInt || t == FieldType::Float)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant CachedDataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_fields[section].label;
}
