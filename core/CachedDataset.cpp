/*
 * Keeps the result of a SQL select in memory and serves it as a Qt table model. open() runs the
 * query, matches its columns to the declared fields by name, and adds derived fields for columns
 * that have none. It then stores the rows column by column in ColumnStore. A row is known by its
 * raw index in the store. m_ids gives each raw row a bookmark, and m_visible lists, in index-field
 * order, the raw rows that pass the filter. Rows can arrive in timed slices on the event loop; any
 * call that needs every row first calls completeLoad. Edits go into m_buffer in Edit or Insert
 * state. post writes that buffer to the store and moves only that one row, through placeRow and
 * fine-grained model signals.
 */
#include "core/CachedDataset.h"

#include "core/Formats.h"
#include "core/Messages.h"
#include "core/Money.h"

#include <QCollator>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QCollator& dutchCollator()
{
    // Each thread builds its own collator once, on first use. It is Dutch (Netherlands) and
    // case-insensitive, so "de" and "De" compare equal here, and the case-sensitive tie-break
    // after it tells them apart.
    static thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Dutch, QLocale::Netherlands));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// A text of digits only (spaces around them allowed, as member numbers are stored).
std::optional<qint64> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    // At most 18 characters, so any accepted value fits in qint64. " 0042 " gives 42; "-5", "12a"
    // and "" give nullopt, because only the digits 0 to 9 count.
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toLongLong();
}

// A value with what the sorted order needs of it worked out once, to sort many rows by it:
// compareKeys gives what compareForSorting gives for the values.
struct SortKey
{
    QVariant value;
    bool text = false;
    // Set only for a non-null text made of digits alone.
    std::optional<qint64> number;
    // Set only for a non-null text that is not a whole number; it holds that text's collation key.
    std::optional<QCollatorSortKey> collated;
};

// The variant is taken by value and moved into the key, so no copy stays with the caller's
// temporary.
SortKey sortKey(QVariant v)
{
    SortKey k;
    k.text = v.typeId() == QMetaType::QString && !v.isNull();
    if (k.text) {
        const QString t = v.toString();
        k.number = wholeNumber(t);
        if (!k.number)
            k.collated = dutchCollator().sortKey(t);
    }
    k.value = std::move(v);
    return k;
}

// Gives the same result as compareForSorting. When both texts are whole numbers of equal value,
// neither has a collated key and the collator compares them directly. For example, "007" and "7"
// are both 7, so collation and then the case-sensitive compare decide between them.
int compareKeys(const SortKey& a, const SortKey& b)
{
    if (!a.text || !b.text)
        return compareFieldValues(a.value, b.value);
    if (a.number.has_value() != b.number.has_value())
        return a.number ? -1 : 1;
    if (a.number && *a.number != *b.number)
        return *a.number < *b.number ? -1 : 1;
    const QString x = a.value.toString();
    const QString y = b.value.toString();
    const int r =
        a.collated && b.collated ? a.collated->compare(*b.collated) : dutchCollator().compare(x, y);
    if (r != 0)
        return r < 0 ? -1 : 1;
    return QString::compare(x, y, Qt::CaseSensitive);
}

} // namespace

// Non-text or null values go to compareFieldValues. Of two texts, a digit-only one comes before
// any other text, and two digit-only ones are ordered by value, so "9" < "10" < "Aa". Ties and
// other texts are ordered by case-insensitive Dutch collation, then case-sensitively, so two
// different strings never compare equal.
int compareForSorting(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != QMetaType::QString || b.typeId() != QMetaType::QString || a.isNull() ||
        b.isNull())
        return compareFieldValues(a, b);
    const QString x = a.toString();
    const QString y = b.toString();
    // Whole numbers first, by value; then every other text.
    const auto nx = wholeNumber(x);
    const auto ny = wholeNumber(y);
    if (nx.has_value() != ny.has_value())
        return nx ? -1 : 1;
    if (nx && *nx != *ny)
        return *nx < *ny ? -1 : 1;
    if (const int r = dutchCollator().compare(x, y); r != 0)
        return r < 0 ? -1 : 1;
    return QString::compare(x, y, Qt::CaseSensitive);
}

// Gives 'N' for numbers and booleans, 'D' for dates and times, and 'C' for every other type,
// including text and memo.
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

// Builds a field for a select column that has no declared field. The name is also the label. A
// double with precision 2 is taken as Money. Only columns that fall to Text carry a size, taken
// from the driver's length when it is positive.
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

// The name is read as Latin-1 and the label as UTF-8, so labels may hold accented characters.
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

// Invalid and null values sort first and equal each other. Otherwise a's type alone picks the
// rule, and b is converted to that type, so mixed types compare by a's rules. Money counts only
// when both sides are Money. Types without a case here, such as QTime, compare by their text,
// case-sensitively.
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

// The rows of a cache, column by column. Each column keeps its values in the form of its kind;
// a value that form cannot give back exactly (another type, a null of a type, a number equal to
// the mark for "no value") turns the column into plain variants, so what comes out is always
// what went in.
class ColumnStore
{
public:
    // Drops every row and makes one column per field, with the storage kind of its type. It must
    // come before appendRow, because appendRow stores exactly one value per column.
    void reset(const QList<FieldDef>& fields)
    {
        m_columns.clear();
        m_columns.resize(size_t(fields.size()));
        for (qsizetype c = 0; c < fields.size(); ++c)
            m_columns[size_t(c)].kind = kindOf(fields[c].type);
        m_rows = 0;
    }
    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }

    // A value list shorter than the columns gives invalid variants for the missing ones, which are
    // stored as "no value". When a column refuses a value, its existing m_rows values become
    // variants first. m_rows is not yet counted up at that point, so exactly the earlier rows are
    // converted before the new value is pushed.
    void appendRow(const CachedDataset::Values& values)
    {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            Column& col = m_columns[c];
            const QVariant& v = values.value(qsizetype(c));
            if (!col.append(v)) {
                col.toVariants(m_rows);
                col.var.push_back(v);
            }
        }
        ++m_rows;
    }

    // raw must be an existing row. A refused value turns the whole column into variants, then
    // overwrites that row's entry.
    void setRow(int raw, const CachedDataset::Values& values)
    {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            Column& col = m_columns[c];
            const QVariant& v = values.value(qsizetype(c));
            if (!col.set(raw, v)) {
                col.toVariants(m_rows);
                col.var[size_t(raw)] = v;
            }
        }
    }

    // raw is not range-checked here; every column drops its entry, so all columns keep the same
    // length.
    void removeRow(int raw)
    {
        for (Column& col : m_columns)
            col.remove(raw);
        --m_rows;
    }

    // Out-of-range indexes give an invalid QVariant rather than reaching the column vectors.
    QVariant value(int raw, int column) const
    {
        if (raw < 0 || raw >= m_rows || column < 0 || column >= int(m_columns.size()))
            return {};
        return m_columns[size_t(column)].get(raw);
    }

    // An estimate from vector capacities plus the text and byte-array payloads held in variant
    // columns.
    qint64 bytes() const
    {
        qint64 total = 0;
        for (const Column& col : m_columns)
            total += col.bytes();
        return total;
    }

private:
    enum class Kind { Text, Int, Int64, Money, Date, Variant };

    // Time, DateTime, Float and Boolean fields, and any other type not listed, are kept as
    // variants from the start.
    static Kind kindOf(FieldType t)
    {
        switch (t) {
        case FieldType::Text:
        case FieldType::FixedText:
        case FieldType::Memo:
            return Kind::Text;
        case FieldType::SmallInt:
        case FieldType::Integer:
            return Kind::Int;
        case FieldType::BigInt:
            return Kind::Int64;
        case FieldType::Money:
            return Kind::Money;
        case FieldType::Date:
            return Kind::Date;
        default:
            return Kind::Variant;
        }
    }

    static constexpr quint32 kNoText = 0xFFFFFFFFu;   // no value
    static constexpr quint32 kNullText = 0xFFFFFFFEu; // a null text
    // Marks "no value" in Int and Date columns, so an Int holding exactly this number is refused
    // by encodeWhole.
    static constexpr qint32 kNoInt = std::numeric_limits<qint32>::min();
    // Marks a null QDate; Julian days at or below it are refused, so no real date can be mistaken
    // for either mark.
    static constexpr qint32 kNullDate = kNoInt + 1;
    // Marks "no value" in Int64 and Money columns.
    static constexpr qint64 kNoInt64 = std::numeric_limits<qint64>::min();

    // Only the vectors for its kind are used: text and chars for Text, i32 for Int and Date, i64
    // for Int64 and Money, var for Variant. toVariants empties the others.
    struct Column
    {
        Kind kind = Kind::Variant;
        std::vector<quint32> text; // where each text starts in `chars`
        std::vector<char> chars;   // length (7 bits a byte) and UTF-8 of each text
        std::vector<qint32> i32;
        std::vector<qint64> i64;
        std::vector<QVariant> var;

        // A whole number of exactly that type; `none` marks a missing value, so that number
        // itself cannot be kept.
        template <typename T> static bool encodeWhole(const QVariant& v, int type, T none, T& out)
        {
            if (!v.isValid()) {
                out = none;
                return true;
            }
            // An invalid variant is stored as none. Another type, a null of the type, or the mark
            // value itself is refused, and the caller then switches the column to variants.
            if (v.typeId() != type || v.isNull() || v.value<T>() == none)
                return false;
            out = v.value<T>();
            return true;
        }

        // The stored form of a value, false when this kind cannot keep it exactly.
        bool encode(const QVariant& v, quint32& t, qint32& i, qint64& l)
        {
            // "none" means an invalid QVariant, which is no value at all; a null of the column's
            // type is handled apart below.
            const bool none = !v.isValid();
            switch (kind) {
            case Kind::Text: {
                if (none) {
                    t = kNoText;
                    return true;
                }
                if (v.typeId() != QMetaType::QString || v.isNull())
                    return false;
                const QString s = v.toString();
                // A variant holding a null QString is kept as kNullText, so get gives back a null
                // string rather than an empty one.
                if (s.isNull()) {
                    t = kNullText;
                    return true;
                }
                return encodeText(s, t);
            }
            case Kind::Int:
                return encodeWhole(v, QMetaType::Int, kNoInt, i);
            case Kind::Int64:
                return encodeWhole(v, QMetaType::LongLong, kNoInt64, l);
            case Kind::Money:
                if (none) {
                    l = kNoInt64;
                    return true;
                }
                // A Money value whose cents equal the "no value" mark cannot be told apart from
                // it, so it is refused.
                if (v.typeId() != qMetaTypeId<Money>() || v.isNull() ||
                    v.value<Money>().cents() == kNoInt64)
                    return false;
                l = v.value<Money>().cents();
                return true;
            case Kind::Date: {
                if (none) {
                    i = kNoInt;
                    return true;
                }
                if (v.typeId() != QMetaType::QDate || v.isNull())
                    return false;
                const QDate d = v.toDate();
                // An invalid date is kept as kNullDate and comes back as QDate().
                if (!d.isValid()) {
                    i = kNullDate;
                    return true;
                }
                const qint64 jd = d.toJulianDay();
                // A Julian day must lie above kNullDate and fit in qint32; dates outside that
                // range turn the column into variants.
                if (jd <= kNullDate || jd > std::numeric_limits<qint32>::max())
                    return false;
                i = qint32(jd);
                return true;
            }
            case Kind::Variant:
                return false;
            }
            return false;
        }

        bool encodeText(const QString& s, quint32& t)
        {
            // Offsets are 32-bit, so chars must stay below kNullText. The +5 leaves room for the
            // longest length prefix, because five 7-bit groups cover any 32-bit length.
            const QByteArray u = s.toUtf8();
            // A lone surrogate would not come back from UTF-8.
            for (const QChar c : s)
                if (c.isSurrogate()) {
                    if (QString::fromUtf8(u) != s)
                        return false;
                    break;
                }
            if (chars.size() + size_t(u.size()) + 5 >= size_t(kNullText))
                return false;
            // Offset 0 holds a single zero byte. Every non-empty text then starts at offset 1 or
            // later, so t == 0 always means the empty text.
            if (chars.empty())
                chars.push_back(0); // the empty text, shared by every empty value
            if (u.isEmpty()) {
                t = 0;
                return true;
            }
            t = quint32(chars.size());
            // The length is written low 7 bits first, with the high bit set on every byte but the
            // last. For 200 bytes: 200 = 1×128 + 72, so the bytes are 0xC8 (72 | 0x80) and then
            // 0x01.
            for (quint32 n = quint32(u.size());; n >>= 7) {
                chars.push_back(char(n < 0x80 ? n : ((n & 0x7F) | 0x80)));
                if (n < 0x80)
                    break;
            }
            chars.insert(chars.end(), u.constData(), u.constData() + u.size());
            return true;
        }

        // Variant columns take any value. Other kinds store nothing and return false when encode
        // refuses, and the caller then switches the column to variants.
        bool append(const QVariant& v)
        {
            if (kind == Kind::Variant) {
                var.push_back(v);
                return true;
            }
            quint32 t = 0;
            qint32 i = 0;
            qint64 l = 0;
            if (!encode(v, t, i, l))
                return false;
            push(t, i, l);
            return true;
        }

        void push(quint32 t, qint32 i, qint64 l)
        {
            switch (kind) {
            case Kind::Text:
                text.push_back(t);
                break;
            case Kind::Int:
            case Kind::Date:
                i32.push_back(i);
                break;
            case Kind::Int64:
            case Kind::Money:
                i64.push_back(l);
                break;
            case Kind::Variant:
                break;
            }
        }

        // raw must be an existing row; a refused value leaves the row unchanged and returns false.
        bool set(int raw, const QVariant& v)
        {
            const auto r = size_t(raw);
            if (kind == Kind::Variant) {
                var[r] = v;
                return true;
            }
            quint32 t = 0;
            qint32 i = 0;
            qint64 l = 0;
            if (!encode(v, t, i, l))
                return false;
            switch (kind) {
            case Kind::Text:
                // The old text stays in `chars` unused; edits are few beside the rows read.
                text[r] = t;
                break;
            case Kind::Int:
            case Kind::Date:
                i32[r] = i;
                break;
            case Kind::Int64:
            case Kind::Money:
                i64[r] = l;
                break;
            case Kind::Variant:
                break;
            }
            return true;
        }

        // raw is not range-checked. For Text columns only the offset goes; the bytes in chars
        // stay.
        void remove(int raw)
        {
            const auto r = qsizetype(raw);
            switch (kind) {
            case Kind::Text:
                text.erase(text.begin() + r);
                break;
            case Kind::Int:
            case Kind::Date:
                i32.erase(i32.begin() + r);
                break;
            case Kind::Int64:
            case Kind::Money:
                i64.erase(i64.begin() + r);
                break;
            case Kind::Variant:
                var.erase(var.begin() + r);
                break;
            }
        }

        // The three marks come back as an invalid variant, a null QString and an empty QString.
        // Any other offset is read as the 7-bit length followed by that many UTF-8 bytes.
        QVariant get(int raw) const
        {
            const auto r = size_t(raw);
            switch (kind) {
            case Kind::Text: {
                const quint32 t = text[r];
                if (t == kNoText)
                    return {};
                if (t == kNullText)
                    return QVariant(QString());
                if (t == 0)
                    return QVariant(QString(u""_s));
                size_t p = t;
                quint32 n = 0;
                for (int shift = 0;; shift += 7) {
                    const auto b = quint8(chars[p++]);
                    n |= quint32(b & 0x7F) << shift;
                    if (b < 0x80)
                        break;
                }
                return QVariant(QString::fromUtf8(chars.data() + p, qsizetype(n)));
            }
            case Kind::Int:
                return i32[r] == kNoInt ? QVariant() : QVariant(i32[r]);
            case Kind::Date:
                if (i32[r] == kNoInt)
                    return {};
                return i32[r] == kNullDate ? QVariant(QDate())
                                           : QVariant(QDate::fromJulianDay(i32[r]));
            case Kind::Int64:
                return i64[r] == kNoInt64 ? QVariant() : QVariant(i64[r]);
            case Kind::Money:
                return i64[r] == kNoInt64 ? QVariant()
                                          : QVariant::fromValue(Money::fromCents(i64[r]));
            case Kind::Variant:
                return var[r];
            }
            return {};
        }

        // Keeps the `rows` values so far as variants from now on.
        void toVariants(int rows)
        {
            if (kind == Kind::Variant)
                return;
            // Reserves one more than rows, because both callers push or assign the refused value
            // right after. The other vectors are replaced by empty ones so their memory is freed.
            std::vector<QVariant> all;
            all.reserve(size_t(rows) + 1);
            for (int r = 0; r < rows; ++r)
                all.push_back(get(r));
            text = {};
            chars = {};
            i32 = {};
            i64 = {};
            var = std::move(all);
            kind = Kind::Variant;
        }

        qint64 bytes() const
        {
            // Counts capacity, not size, and for variants adds the string payload (2 bytes per
            // character plus 16) or the byte-array payload. Other variant contents count only
            // their QVariant size.
            qint64 b = qint64(text.capacity() * sizeof(quint32) + chars.capacity() +
                              i32.capacity() * sizeof(qint32) + i64.capacity() * sizeof(qint64) +
                              var.capacity() * sizeof(QVariant));
            for (const QVariant& v : var)
                if (v.typeId() == QMetaType::QString)
                    b += v.toString().capacity() * 2 + 16;
                else if (v.typeId() == QMetaType::QByteArray)
                    b += v.toByteArray().capacity() + 16;
            return b;
        }
    };

    std::vector<Column> m_columns;
    // Kept apart from the columns because a store with no columns still counts rows.
    int m_rows = 0;
};

// A default Row has no store, so it has size 0 and gives invalid values.
int CachedDataset::Row::size() const
{
    return m_store ? m_store->columnCount() : 0;
}

QVariant CachedDataset::Row::value(int column) const
{
    return m_store ? m_store->value(m_raw, column) : QVariant();
}

CachedDataset::Values CachedDataset::Row::values() const
{
    Values out;
    const int n = size();
    out.reserve(n);
    for (int c = 0; c < n; ++c)
        out.append(value(c));
    return out;
}

CachedDataset::CachedDataset(Database& db, QString name, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_name(std::move(name)),
      m_store(std::make_unique<ColumnStore>())
{
}

CachedDataset::~CachedDataset() = default;

// An empty label takes the field's name. While the dataset is open, m_fields is left alone; the
// new declarations take effect at the next open().
void CachedDataset::setFields(QList<FieldDef> fields)
{
    m_declared = std::move(fields);
    for (FieldDef& f : m_declared)
        if (f.label.isEmpty())
            f.label = f.name;
    if (!isOpen())
        m_fields = m_declared;
}

// Compares names case-insensitively and returns the first match, or -1 when there is none.
int CachedDataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef* CachedDataset::field(const QString& name) const
{
    // The pointer points into m_fields and is invalid once open() or setFields replaces that list.
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &m_fields[i];
}

FieldDef* CachedDataset::field(const QString& name)
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &m_fields[i];
}

// Null or invalid database values become an invalid variant, stored as "no value". Money that
// cannot be converted also becomes "no value". Memo bytes are decoded as UTF-8. Integer types are
// narrowed with toInt or toLongLong. A Date column given a date-time keeps only its date part.
QVariant CachedDataset::fromDatabase(const FieldDef& f, const QVariant& v)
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

// The reading of a select under way: the query and where its columns go.
struct CachedDataset::Loader
{
    // Owned by the loader; endLoad and close release it by resetting m_loader.
    std::unique_ptr<QSqlQuery> query;
    QList<int> target;   // the dataset column of each select column
    QList<int> unfilled; // calculated columns: empty on every row read
    quint64 serial = 0;  // tells a slice of this load from one of an earlier open
};

namespace {

// The first rows of a background load, read before open() returns: a page and more.
constexpr int kFirstRows = 400;
// A slice of a background load reads for about this long before the event loop goes on.
constexpr qint64 kSliceNs = 25'000'000;
// Datasets may be opened on several threads (each on its own connection).
std::atomic<quint64> g_loadSerial{0};

// The declared field a select column fills (not a calculated one), by name; -1 for none.
int readField(const QList<FieldDef>& fields, const QString& column)
{
    // Calculated fields are never matched. If several declared fields share the name
    // case-insensitively, the last one wins.
    int found = -1;
    for (int i = 0; i < fields.size(); ++i)
        if (!fields[i].calculated && fields[i].name.compare(column, Qt::CaseInsensitive) == 0)
            found = i;
    return found;
}

// The current row of a query in the dataset's columns (`target`: the column of each select
// column, -1 for one the dataset does not hold).
void fillRow(const QList<FieldDef>& fields, const QList<int>& target, const QSqlQuery& q,
             CachedDataset::Values& row)
{
    // Select columns with target -1 are skipped, and row entries no column targets keep whatever
    // they held; readRows resets the unfilled ones itself.
    for (int c = 0; c < target.size(); ++c)
        if (target[c] >= 0)
            row[target[c]] = CachedDataset::fromDatabase(fields[target[c]], q.value(c));
}

} // namespace

Status CachedDataset::open()
{
    if (isOpen())
        close();
    // Runs m_sql. On failure nothing has changed yet apart from the close above.
    auto query = m_db.openQuery(m_sql);
    if (!query)
        return query.error();
    const QSqlRecord meta = (*query)->record();

    // Each select column fills the declared field of its name. A column without one gets a derived
    // field appended after the declared ones, so declared fields keep their indexes.
    QList<FieldDef> fields = m_declared;
    QList<int> target(meta.count(), -1);
    for (int c = 0; c < meta.count(); ++c) {
        int found = readField(fields, meta.fieldName(c));
        if (found < 0) {
            fields.append(deriveField(meta.field(c)));
            found = int(fields.size() - 1);
        }
        target[c] = found;
    }

    auto loader = std::make_unique<Loader>();
    loader->query = std::move(*query);
    loader->target = target;
    // Columns the select does not fill (calculated ones) start empty on every row.
    for (int i = 0; i < fields.size(); ++i)
        if (!target.contains(i))
            loader->unfilled.append(i);
    // A new serial, so a slice still queued from an earlier open sees a different serial and does
    // nothing.
    loader->serial = ++g_loadSerial;

    beginResetModel();
    m_fields = fields;
    m_store->reset(m_fields);
    m_ids.clear();
    m_visible.clear();
    m_state = State::Browse;
    m_indexColumns.clear();
    // Index field names are resolved against the new field list; names with no matching field are
    // left out of the order.
    for (const QString& name : m_indexFieldNames.split(u';', Qt::SkipEmptyParts))
        if (const int i = fieldIndex(name.trimmed()); i >= 0)
            m_indexColumns.append(i);
    m_loader = std::move(loader);
    // With background loading, only kFirstRows rows, plus the rest of the first index group, are
    // read now; otherwise every row is read here.
    QSqlError error;
    const bool done = readRows(m_loadInBackground ? kFirstRows : std::numeric_limits<int>::max(), 0,
                               m_loadInBackground, error);
    rebuildVisible();
    endResetModel();
    emit stateChanged(m_state);
    // Whoever heard of the reset may already have asked for every row.
    if (done)
        endLoad();
    // On a read error, close discards what was read and the error is returned as a user error.
    if (error.isValid()) {
        close();
        return DbError::fromSqlError(error).toUserError();
    }
    // The rows still unread come in later slices on the event loop.
    if (m_loader)
        scheduleSlice();
    // Moves to the first visible row, or marks the dataset empty when there is none.
    first();
    return {};
}

// Returns true when the query has no more rows or failed, with error set; returns false when it
// stopped at maxRows or ran out of time. The rows read are appended to the store but not yet added
// to m_visible.
bool CachedDataset::readRows(int maxRows, qint64 budgetNs, bool wholeGroup, QSqlError& error)
{
    Loader& l = *m_loader;
    QSqlQuery& q = *l.query;
    QElapsedTimer clock;
    clock.start();
    const int firstRaw = m_store->rowCount();
    Values row(m_fields.size());
    // The first rows of a background load go on to the end of a group of equal values of the
    // first index field: the select is ordered by that field, so the first page then has every
    // row that belongs on it (all the Jansens, not the first 400 of them).
    const int group = wholeGroup && !m_indexColumns.isEmpty() ? m_indexColumns.first() : -1;
    constexpr int kGroupMax = 50000;
    for (int read = 0;; ++read) {
        // At maxRows the last two stored rows are compared on the group column, and reading goes
        // on while they are equal, up to kGroupMax more rows. With maxRows 400, if rows 400 and
        // 401 both hold "Smit", row 402 is read too. Reading stops once the newest row differs,
        // which means the first row of the next group is already read and kept.
        if (read >= maxRows) {
            const int last = m_store->rowCount() - 1;
            if (group < 0 || read >= maxRows + kGroupMax || last <= firstRaw ||
                compareForSorting(m_store->value(last, group), m_store->value(last - 1, group)) !=
                    0)
                return false;
        }
        // The clock is read only every 32 rows (at 32, 64, …), so a slice may run a little past
        // its budget. A budget of 0 means no time limit.
        if (budgetNs > 0 && (read & 31) == 0 && read > 0 && clock.nsecsElapsed() > budgetNs)
            return false;
        if (!q.next()) {
            error = q.lastError();
            return true;
        }
        // row is reused for every record, so the calculated columns are cleared before
        // onCalcFields may fill them.
        fillRow(m_fields, l.target, q, row);
        for (int i : l.unfilled)
            row[i] = QVariant();
        if (onCalcFields)
            onCalcFields(*this, row);
        m_store->appendRow(row);
        // m_nextId only grows, so a bookmark is never given to two rows.
        m_ids.append(m_nextId++);
    }
}

// Rows read in this slice are filtered and placed in the view before endLoad, so loadFinished is
// sent with every row already visible.
Status CachedDataset::readSlice(int maxRows, qint64 budgetNs)
{
    if (!m_loader)
        return {};
    const int firstRaw = m_store->rowCount();
    QSqlError error;
    const bool done = readRows(maxRows, budgetNs, false, error);
    takeInRows(firstRaw);
    if (done)
        endLoad();
    if (error.isValid()) {
        close();
        return DbError::fromSqlError(error).toUserError();
    }
    return {};
}

void CachedDataset::scheduleSlice()
{
    // A zero timer runs each slice from the event loop. The captured serial, or a null m_loader
    // after close, makes a slice queued for an earlier load do nothing. Each slice reads for about
    // kSliceNs and then queues the next one. An error has no caller to go to, so it is shown as a
    // message.
    QTimer::singleShot(0, this, [this, serial = m_loader->serial] {
        if (!m_loader || m_loader->serial != serial)
            return;
        if (const Status s = readSlice(std::numeric_limits<int>::max(), kSliceNs); !s) {
            messages::show(s.error());
            return;
        }
        if (m_loader)
            scheduleSlice();
    });
}

// Does nothing without a loader, so loadFinished is sent at most once per load.
void CachedDataset::endLoad()
{
    if (!m_loader)
        return;
    // The query's read transaction ends with it.
    m_loader.reset();
    emit loadFinished();
}

// With no time budget, one readSlice reads to the end. The loop stops because endLoad or close
// clears m_loader, or a failed Status is returned.
Status CachedDataset::fetchAll()
{
    while (m_loader)
        if (const Status s = readSlice(std::numeric_limits<int>::max(), 0); !s)
            return s;
    return {};
}

// Usable from const methods through const_cast, because reading the rest does not change what the
// dataset holds. An error is shown rather than returned, and readSlice will have closed the
// dataset by then.
void CachedDataset::completeLoad() const
{
    if (!m_loader)
        return;
    // Reading the rest changes when the rows arrive, not what the dataset holds. It may take a
    // few seconds in a large association: in a window program the wait cursor shows meanwhile.
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
                        QThread::currentThread() == QCoreApplication::instance()->thread();
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    auto* self = const_cast<CachedDataset*>(this);
    const Status s = self->fetchAll();
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    if (!s)
        messages::show(s.error());
}

// Compares on each index column in turn with compareForSorting; rows equal on all of them keep
// read order by raw index.
bool CachedDataset::sortsBefore(int rawA, int rawB) const
{
    for (int c : m_indexColumns)
        if (const int r = compareForSorting(m_store->value(rawA, c), m_store->value(rawB, c));
            r != 0)
            return r < 0;
    return rawA < rawB;
}

// New raw rows from firstRaw that pass the filter are sorted and appended at the end. When the
// first of them does not sort before the last row shown, they simply follow. For example, if the
// view ends at "Bakker" and the new rows start at "Aalders", they must be merged in instead.
void CachedDataset::takeInRows(int firstRaw)
{
    QList<int> fresh;
    for (int raw = firstRaw; raw < m_store->rowCount(); ++raw)
        if (passesFilter(raw))
            fresh.append(raw);
    if (fresh.isEmpty())
        return;
    sortRows(fresh);
    const int old = int(m_visible.size());
    const bool follows = old == 0 || !sortsBefore(fresh.first(), m_visible.last());
    beginInsertRows({}, old, old + int(fresh.size()) - 1);
    m_visible.append(fresh);
    endInsertRows();
    if (follows)
        return;
    // Some rows belong among those already shown: merged in, with the views' current and
    // selected rows kept on the same members.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is noted by its raw row before the merge and mapped back through
    // `where` after it.
    const QModelIndexList before = persistentIndexList();
    QList<int> raws;
    raws.reserve(before.size());
    for (const QModelIndex& i : before)
        raws.append(i.row() >= 0 && i.row() < m_visible.size() ? m_visible[i.row()] : -1);
    const int currentRaw = m_current >= 0 ? m_visible[m_current] : -1;
    // Both halves are already sorted by sortsBefore, so merging them gives the full order without
    // a new sort.
    std::inplace_merge(m_visible.begin(), m_visible.begin() + old, m_visible.end(),
                       [this](int a, int b) { return sortsBefore(a, b); });
    // Maps each raw row to its visible position; raw rows that are filtered out stay -1.
    std::vector<int> where(size_t(m_store->rowCount()), -1);
    for (int v = 0; v < m_visible.size(); ++v)
        where[size_t(m_visible[v])] = v;
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(raws[i] < 0 ? QModelIndex()
                                 : index(where[size_t(raws[i])], before[i].column()));
    changePersistentIndexList(before, after);
    const int previous = m_current;
    // A list opened on its first row stays on its first row; another current row stays on its
    // member.
    if (currentRaw >= 0 && previous != 0)
        m_current = where[size_t(currentRaw)];
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // When the first row was current and a different member now sits at position 0, setCurrent(0)
    // sends currentChanged and runs afterScroll for it.
    if (previous == 0 && currentRaw >= 0 && m_visible[0] != currentRaw)
        setCurrent(0);
    else if (m_current != previous)
        emit currentChanged(m_current);
}

void CachedDataset::close()
{
    // The loader is released even when the dataset is not open, so a slice already queued finds no
    // loader and stops.
    m_loader.reset();
    if (!isOpen())
        return;
    beginResetModel();
    m_store->reset({});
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

// Remembers the key field values of the current row, cancels any edit without saving it, and
// reopens. It then looks for that row by its keys; failing that, it keeps the same position,
// clamped to the new row count.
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

// Rereads the rows whose keyField holds one of keys, using statement, and updates them in place
// without resetting the views. The whole load is completed first so that every stored row with a
// wanted key is found. That load can fail and close the dataset, hence the second isOpen check.
Status CachedDataset::refreshRows(const QString& keyField, const QVariantList& keys,
                                  const SqlStatement& statement)
{
    if (!isOpen())
        return UserError::text(QStringLiteral("De gegevens zijn niet geopend."));
    if (isEditing())
        return UserError::text(QStringLiteral("Het record wordt nog gewijzigd."));
    const int keyColumn = fieldIndex(keyField);
    if (keyColumn < 0)
        return UserError::text(QStringLiteral("Het veld %1 bestaat niet.").arg(keyField));
    completeLoad();
    if (!isOpen())
        return UserError::text(QStringLiteral("De gegevens zijn niet geopend."));

    auto query = m_db.openQuery(statement);
    if (!query)
        return query.error();
    const QSqlRecord meta = (*query)->record();
    QList<int> target(meta.count(), -1);
    for (int c = 0; c < meta.count(); ++c)
        target[c] = readField(m_fields, meta.fieldName(c));
    QList<Values> found;
    while ((*query)->next()) {
        Values row(m_fields.size());
        fillRow(m_fields, target, **query, row);
        if (onCalcFields)
            onCalcFields(*this, row);
        found.append(row);
    }
    if (const QSqlError e = (*query)->lastError(); e.isValid())
        return DbError::fromSqlError(e).toUserError();
    // Releases the query once all its rows have been copied into found.
    query->reset();

    // The stored rows of each key, found in one pass.
    QList<QVariant> wanted;
    // Duplicate keys are kept once, so each key's rows are handled a single time.
    for (const QVariant& k : keys)
        if (std::none_of(wanted.cbegin(), wanted.cend(),
                         [&k](const QVariant& w) { return compareFieldValues(w, k) == 0; }))
            wanted.append(k);
    // stored[w] lists, in raw order, the stored rows whose key equals wanted[w].
    QList<QList<int>> stored(wanted.size());
    for (int raw = 0; raw < m_store->rowCount(); ++raw) {
        const QVariant v = m_store->value(raw, keyColumn);
        for (qsizetype w = 0; w < wanted.size(); ++w)
            if (compareFieldValues(v, wanted[w]) == 0)
                stored[w].append(raw);
    }

    const Bookmark current = bookmark();
    const int position = m_current;
    QList<int> gone;
    for (qsizetype w = 0; w < wanted.size(); ++w) {
        QList<const Values*> rows;
        for (const Values& r : found)
            if (compareFieldValues(r.value(keyColumn), wanted[w]) == 0)
                rows.append(&r);
        // The i-th row found for a key replaces the i-th stored row. Extra found rows are appended
        // and extra stored rows are dropped. For example, if key 12 has stored raws 5 and 9 and
        // the query returns one row, raw 5 is updated and raw 9 goes.
        for (qsizetype i = 0; i < std::max(rows.size(), stored[w].size()); ++i) {
            if (i >= rows.size()) {
                gone.append(stored[w][i]);
                continue;
            }
            int raw = 0;
            int oldVisible = -1;
            if (i < stored[w].size()) {
                raw = stored[w][i];
                oldVisible = int(m_visible.indexOf(raw));
                m_store->setRow(raw, *rows[i]);
            } else {
                raw = m_store->rowCount();
                m_store->appendRow(*rows[i]);
                m_ids.append(m_nextId++);
            }
            placeRow(raw, oldVisible);
        }
    }
    // Rows no longer found go last, the highest first, so the others keep their place.
    std::sort(gone.begin(), gone.end(), std::greater<>());
    // dropRow moves every higher raw index down by one, so dropping the highest first keeps the
    // remaining entries of gone pointing at the right rows.
    for (int raw : gone)
        dropRow(raw);
    // The current row is found again by its bookmark; if it was dropped, its old position is
    // clamped to the rows left.
    if (!gotoBookmark(current))
        settleCurrent(position);
    return {};
}

bool CachedDataset::passesFilter(int raw) const
{
    // Every row passes when the filter is inactive or has no predicate.
    return !m_filter.active || !m_filter.predicate ||
           m_filter.predicate(*this, Row(m_store.get(), raw));
}

// Rebuilds the view from every stored row, in raw order before sorting, so ties keep read order.
void CachedDataset::rebuildVisible()
{
    m_visible.clear();
    const int rows = m_store->rowCount();
    m_visible.reserve(rows);
    for (int i = 0; i < rows; ++i)
        if (passesFilter(i))
            m_visible.append(i);
    sortRows(m_visible);
}

void CachedDataset::sortRows(QList<int>& raws) const
{
    if (m_indexColumns.isEmpty())
        return;
    // The order's values taken out and prepared once, not at every comparison.
    const auto k = size_t(m_indexColumns.size());
    const auto n = size_t(raws.size());
    std::vector<SortKey> keys;
    // Keys are laid out flat, with row v's i-th key at v*k+i. With 3 rows and 2 index columns
    // there are 6 keys, and row 2's second key is at index 5.
    keys.reserve(n * k);
    for (size_t v = 0; v < n; ++v)
        for (size_t i = 0; i < k; ++i)
            keys.push_back(
                sortKey(m_store->value(raws[qsizetype(v)], m_indexColumns[qsizetype(i)])));
    std::vector<int> order(n);
    for (size_t v = 0; v < n; ++v)
        order[v] = int(v);
    // Stable over rows given in the order they were read: equal ones keep that order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t i = 0; i < k; ++i)
            if (const int r = compareKeys(keys[size_t(a) * k + i], keys[size_t(b) * k + i]); r != 0)
                return r < 0;
        return false;
    });
    // order holds positions into raws, so the result is the raw indexes rearranged in sorted
    // order.
    QList<int> sorted(qsizetype(n), 0);
    for (size_t v = 0; v < n; ++v)
        sorted[qsizetype(v)] = raws[order[v]];
    raws = std::move(sorted);
}

// Binary search for the place of raw among the visible rows, leaving out its own old entry;
// m_visible must already be sorted. For example, with m_visible [3,7,9] and raw 7 at position 1, n
// is 2 and at(0) and at(1) give 3 and 9.
int CachedDataset::visiblePosition(int raw) const
{
    // m_visible may still hold `raw` at its old place; that entry is skipped.
    const int old = int(m_visible.indexOf(raw));
    const int n = int(m_visible.size()) - (old >= 0 ? 1 : 0);
    const auto at = [&](int j) { return m_visible[old >= 0 && j >= old ? j + 1 : j]; };
    QVariantList mine;
    for (int c : m_indexColumns)
        mine.append(m_store->value(raw, c));
    const auto before = [&](int other) {
        for (qsizetype i = 0; i < m_indexColumns.size(); ++i)
            if (const int r = compareForSorting(m_store->value(other, m_indexColumns[i]), mine[i]);
                r != 0)
                return r < 0;
        // Ties fall back to raw index, as in sortsBefore.
        return other < raw;
    };
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (before(at(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Returns the row's new visible position, or -1 when the filter now hides it. A row that was not
// shown is inserted, a row that stays put only sends dataChanged, and any other row is moved.
int CachedDataset::placeRow(int raw, int oldVisible)
{
    if (!passesFilter(raw)) {
        if (oldVisible >= 0) {
            beginRemoveRows({}, oldVisible, oldVisible);
            m_visible.removeAt(oldVisible);
            endRemoveRows();
        }
        return -1;
    }
    const int position = visiblePosition(raw);
    if (oldVisible < 0) {
        beginInsertRows({}, position, position);
        m_visible.insert(position, raw);
        endInsertRows();
    } else if (position == oldVisible) {
        emit dataChanged(index(position, 0), index(position, columnCount() - 1));
    } else {
        beginMoveRows({}, oldVisible, oldVisible, {},
                      position > oldVisible ? position + 1 : position);
        m_visible.move(oldVisible, position);
        endMoveRows();
    }
    return position;
}

// A linear scan over the visible rows; -1 when the bookmark's row is hidden or gone.
int CachedDataset::visibleIndexOfId(Bookmark id) const
{
    for (int v = 0; v < m_visible.size(); ++v)
        if (m_ids[m_visible[v]] == id)
            return v;
    return -1;
}

// No range check. bof and eof both become true only when nothing is visible; otherwise both are
// cleared.
void CachedDataset::setCurrent(int visibleRow)
{
    m_current = visibleRow;
    m_eof = m_bof = m_visible.isEmpty();
    emit currentChanged(m_current);
    if (afterScroll)
        afterScroll(*this);
}

// Clamps position to the visible rows, or marks the dataset empty.
void CachedDataset::settleCurrent(int position)
{
    if (m_visible.isEmpty()) {
        m_current = -1;
        m_eof = m_bof = true;
        emit currentChanged(m_current);
    } else {
        setCurrent(std::clamp(position, 0, int(m_visible.size()) - 1));
    }
}

// The row leaves the view first, with its signals, then the store and m_ids. Visible entries above
// raw are lowered so they still name the same rows. m_current is not adjusted here; callers settle
// it.
void CachedDataset::dropRow(int raw)
{
    if (const int v = int(m_visible.indexOf(raw)); v >= 0) {
        beginRemoveRows({}, v, v);
        m_visible.removeAt(v);
        endRemoveRows();
    }
    m_store->removeRow(raw);
    m_ids.removeAt(raw);
    for (int& r : m_visible)
        if (r > raw)
            --r;
}

// Any pending edit is posted first; if that fails the current row stays where it is.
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
    // setCurrent clears bof, so it is set again to show the start was reached.
    m_bof = true;
    return true;
}

int CachedDataset::recordCount() const
{
    // Completes the load first, so the count is never that of a partial load.
    completeLoad();
    return int(m_visible.size());
}

bool CachedDataset::isEmpty() const
{
    // Loads the rest only when nothing is visible yet; one visible row is enough to answer.
    if (m_visible.isEmpty())
        completeLoad();
    return m_visible.isEmpty();
}

bool CachedDataset::last()
{
    if (isEditing() && !post())
        return false;
    completeLoad();
    // When nothing is visible even after loading, first() sets the empty state.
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
    // The rest is loaded only when the next row is past those already read.
    if (m_current + 1 >= m_visible.size())
        completeLoad();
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

// An unknown field gives false. Otherwise it moves to the first visible row where every column
// equals its value under compareFieldValues, so text must match case too. A missing value is
// invalid and matches only null entries. Moving can still fail when a pending edit does not post.
bool CachedDataset::locate(const QStringList& fields, const QVariantList& values)
{
    completeLoad();
    QList<int> columns;
    for (const QString& f : fields) {
        const int c = fieldIndex(f);
        if (c < 0)
            return false;
        columns.append(c);
    }
    for (int v = 0; v < m_visible.size(); ++v) {
        bool match = true;
        for (int i = 0; i < columns.size() && match; ++i)
            match =
                compareFieldValues(m_store->value(m_visible[v], columns[i]), values.value(i)) == 0;
        if (match)
            return setCurrentIndex(v);
    }
    return false;
}

QVariant CachedDataset::value(int column) const
{
    if (column < 0 || column >= m_fields.size())
        return {};
    // While editing, the buffer is read in both Edit and Insert state.
    if (isEditing())
        return m_buffer.value(column);
    if (m_current < 0 || m_current >= m_visible.size())
        return {};
    return m_store->value(m_visible[m_current], column);
}

QVariant CachedDataset::value(const QString& field) const
{
    return value(fieldIndex(field));
}

QVariant CachedDataset::storedValue(const QString& field) const
{
    // Only in Edit state, giving the stored value as it was before the buffer's changes.
    if (m_state != State::Edit || m_current < 0)
        return {};
    const int c = fieldIndex(field);
    return c < 0 ? QVariant() : m_store->value(m_visible[m_current], c);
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
    // Only an Edit buffer is shown at its row; an Insert buffer has no visible row yet.
    if (isEditing() && visibleRow == m_current && m_state == State::Edit)
        return m_buffer.value(column);
    return m_store->value(m_visible[visibleRow], column);
}

QVariant CachedDataset::valueAt(int visibleRow, const QString& field) const
{
    return valueAt(visibleRow, fieldIndex(field));
}

CachedDataset::Row CachedDataset::rowAt(int visibleRow) const
{
    // A row index past the rows read so far completes the load before giving up.
    if (visibleRow >= m_visible.size())
        completeLoad();
    if (visibleRow < 0 || visibleRow >= m_visible.size())
        return {};
    // The Row refers to a raw index, so it names another row once rows before it are dropped.
    return Row(m_store.get(), m_visible[visibleRow]);
}

QStringList CachedDataset::columnValues(const QString& field) const
{
    QStringList out;
    const int c = fieldIndex(field);
    if (c < 0)
        return out;
    completeLoad();
    for (int v : m_visible)
        out << m_store->value(v, c).toString();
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
    // A save may move the row among all the others, and others may write meanwhile.
    completeLoad();
    if (m_current < 0)
        return UserError::text(QStringLiteral("Er is geen record om te wijzigen."));
    // The buffer starts as a copy of the stored row, so unchanged fields are written back as they
    // were.
    m_buffer = Row(m_store.get(), m_visible[m_current]).values();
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
    completeLoad();
    if (!isOpen())
        return UserError::text(QStringLiteral("De gegevens zijn niet geopend."));
    m_buffer = Values(m_fields.size());
    m_modified = false;
    setState(State::Insert);
    if (onNewRecord)
        onNewRecord(*this);
    // Cleared again after onNewRecord, so default values it sets do not count as changes.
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
    // A non-Money value for a Money field is converted; one that cannot be converted becomes "no
    // value".
    if (m_fields[c].type == FieldType::Money && v.isValid() && !v.isNull() &&
        v.typeId() != qMetaTypeId<Money>()) {
        const auto m = Money::fromVariant(v);
        v = m ? QVariant::fromValue(*m) : QVariant();
    }
    // onValidate sees the converted value and may refuse it, leaving the buffer unchanged.
    if (onValidate)
        if (const Status s = onValidate(*this, m_fields[c].name, v); !s)
            return s;
    m_buffer[c] = v;
    m_modified = true;
    // dataChanged is sent only in Edit state, because an inserted row is not in the view yet.
    if (m_state == State::Edit && m_current >= 0)
        emit dataChanged(index(m_current, c), index(m_current, c));
    return {};
}

namespace {

// Marks a cache as writing for the length of a post or delete and tells when it is over.
class WriteScope
{
public:
    // Counts nested writes through depth. writeFinished is sent only when the outermost scope
    // ends, on every return path, including a failed write.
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
    // Posts with the beforePost callback as the write step.
    return post(beforePost);
}

Status CachedDataset::post(const std::function<Status(CachedDataset&)>& write)
{
    if (!isEditing())
        return {};
    WriteScope writing(*this, m_writing);
    // When the write step fails, the dataset stays in editing with its buffer intact, so the user
    // can correct it and post again.
    if (write)
        if (const Status s = write(*this); !s)
            return s;
    // Only the saved row changes place in the list: no new sort, no reset of the views.
    if (onCalcFields)
        onCalcFields(*this, m_buffer);
    int raw = 0;
    int oldVisible = -1;
    if (m_state == State::Edit) {
        raw = m_visible[m_current];
        oldVisible = m_current;
        m_store->setRow(raw, m_buffer);
    } else {
        raw = m_store->rowCount();
        m_store->appendRow(m_buffer);
        m_ids.append(m_nextId++);
    }
    m_buffer.clear();
    m_modified = false;
    // The state changes here without a signal; stateChanged is sent after the row has been placed.
    m_state = State::Browse;
    const int v = placeRow(raw, oldVisible);
    emit stateChanged(m_state);
    // A row the filter now hides leaves the current position clamped to the visible rows.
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
    // Clamps a current row that now lies past the visible rows.
    if (m_current >= m_visible.size())
        setCurrent(int(m_visible.size()) - 1);
    // Outside a post or delete, writeFinished is sent here, so listeners also learn that an edit
    // ended.
    if (m_writing == 0)
        emit writeFinished();
}

Status CachedDataset::remove()
{
    // Removing a row still being inserted only discards its buffer.
    if (isEditing() && m_state == State::Insert) {
        cancel();
        return {};
    }
    if (isEditing())
        cancel();
    completeLoad();
    if (m_current < 0)
        return UserError::text(QStringLiteral("Er is geen record om te verwijderen."));
    // This code only drops the row from the cache. beforeDelete runs first and can stop the delete
    // by returning a failed Status.
    WriteScope writing(*this, m_writing);
    if (beforeDelete)
        if (const Status s = beforeDelete(*this); !s)
            return s;
    const int position = m_current;
    dropRow(m_visible[position]);
    settleCurrent(position);
    if (afterDelete)
        afterDelete(*this);
    return {};
}

// Rebuilds the whole view with a model reset. The current row is kept by bookmark, or the first
// row becomes current when it is hidden.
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
    // The rows keep their order through every post and reread: the same order again changes
    // nothing (and resets no view).
    if (isOpen() && names == m_indexFieldNames)
        return;
    const Bookmark b = bookmark();
    m_indexFieldNames = names;
    m_indexColumns.clear();
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        if (const int i = fieldIndex(name.trimmed()); i >= 0)
            m_indexColumns.append(i);
    // While closed, only the names are kept; open() resolves them again.
    if (!isOpen())
        return;
    beginResetModel();
    rebuildVisible();
    endResetModel();
    if (!gotoBookmark(b))
        first();
}

qint64 CachedDataset::memoryUsed() const
{
    // Completes the load first, so the estimate covers every row.
    completeLoad();
    return m_store->bytes() + qint64(m_ids.capacity() * sizeof(Bookmark)) +
           qint64(m_visible.capacity() * sizeof(int));
}

CachedDataset::Bookmark CachedDataset::bookmark() const
{
    // 0 means there is no current row; gotoBookmark refuses it.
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
    // Null and invalid values show as an empty text.
    if (value.isNull() || !value.isValid())
        return {};
    // A display format applies only to Money values and integer fields; Money is formatted from
    // its cents with 2 decimals.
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
        // Up to 15 significant digits, with formats::decimalSeparator in place of the point.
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
    // Edit and RawRole give the unformatted value; only DisplayRole formats it.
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
    // Only horizontal display headers come from the field labels; every other request goes to the
    // base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_fields[section].label;
}
