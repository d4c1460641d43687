#pragma once

#include "core/Database.h"
#include "core/Result.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>
#include <functional>

// Kinds of field a cache holds. Amounts with two decimals are Money values.
enum class FieldType {
    Text,
    FixedText,
    Memo,
    SmallInt,
    Integer,
    BigInt,
    Money,
    Float,
    Date,
    Time,
    DateTime,
    Boolean,
    Blob
};

struct FieldDef
{
    QString name;  // column name as the select gives it (upper case)
    QString label; // column heading; the name when empty
    FieldType type = FieldType::Text;
    int size = 0; // length of text fields
    bool visible = true;
    bool readOnly = false;
    bool calculated = false; // filled by onCalcFields, not read from the database
    int displayWidth = 0;    // characters a view shows; 0 leaves it to the view
    QString displayFormat;   // how a number is shown (formats::formatted); empty: the usual way

    // The one-letter kind used in selections and list layouts: N, D or C.
    QChar kindLetter() const;
};

// A field declaration in one line: fieldDef("NAAM", "Naam", FieldType::Text, 40).
FieldDef fieldDef(const char* name, const char* label, FieldType type = FieldType::Text,
                  int size = 0, bool visible = true);

// Orders two field values as the cache orders its rows: empty first, numbers, amounts and dates
// by value, text by code point. Negative, zero or positive.
int compareFieldValues(const QVariant& a, const QVariant& b);

// A complete copy of a query's rows, to browse, filter, sort and edit. Changes reach the
// database only through the write hooks (stored procedures or generated statements); reopening
// or refreshing is the only way to see what others changed.
class CachedDataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum Role { RawRole = Qt::UserRole + 1 };
    using Row = QList<QVariant>;
    using Bookmark = qint64;
    using Predicate = std::function<bool(const CachedDataset&, const Row&)>;

    struct Filter
    {
        QString text; // how it was written, for the screens and the state stack
        Predicate predicate;
        bool active = false;
    };

    CachedDataset(Database& db, QString name, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    Database& database() const { return m_db; }

    // Declared fields come first, in their order; columns of the select that were not declared
    // follow with their own names. Without declarations all columns are taken as they come.
    void setFields(QList<FieldDef> fields);
    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    const FieldDef* field(const QString& name) const;
    FieldDef* field(const QString& name);

    void setSql(SqlStatement statement) { m_sql = std::move(statement); }
    const SqlStatement& sql() const { return m_sql; }
    // Fields that identify a row, used to find it again after a refresh.
    void setKeyFields(QStringList names) { m_keyFields = std::move(names); }

    Status open();
    void close();
    // Reopens and goes back to the row with the same key values (or the same position).
    Status refresh();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // Inside a post or delete (its hooks may write, and others hear of it, before the cache has
    // taken the change in): the rows must not be reread until writeFinished.
    bool isWriting() const { return m_writing > 0; }

    // Navigation over the visible rows (after filter and order).
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int currentIndex() const { return m_current; }
    bool setCurrentIndex(int visibleRow);
    bool first();
    bool last();
    bool next();
    bool prior();
    bool atEnd() const { return m_eof; }
    bool atStart() const { return m_bof; }
    bool locate(const QString& field, const QVariant& value);
    bool locate(const QStringList& fields, const QVariantList& values);

    // The current row's value (the edit buffer while editing).
    QVariant value(const QString& field) const;
    QVariant value(int column) const;
    QString text(const QString& field) const;
    // The value the current row had before its edit began (null while inserting or browsing).
    QVariant storedValue(const QString& field) const;
    QVariant valueAt(int visibleRow, int column) const;
    QVariant valueAt(int visibleRow, const QString& field) const;
    const Row& rowAt(int visibleRow) const;
    QStringList columnValues(const QString& field) const;

    // Editing. post() runs beforePost; when it fails the row stays in edit with the typed values.
    Status edit();
    Status insert();
    Status setValue(const QString& field, const QVariant& value);
    bool isModified() const { return m_modified; }
    Status post();
    void cancel();
    Status remove();

    std::function<Status(CachedDataset&)> beforePost;
    std::function<void(CachedDataset&)> afterPost;
    std::function<Status(CachedDataset&)> beforeDelete;
    std::function<void(CachedDataset&)> afterDelete;
    std::function<void(CachedDataset&)> onNewRecord;
    std::function<void(CachedDataset&)> afterScroll;
    // Checks a value before it is stored in the edit buffer; may change it.
    std::function<Status(CachedDataset&, const QString& field, QVariant& value)> onValidate;
    // Fills the calculated fields of a row as it is read.
    std::function<void(const CachedDataset&, Row& row)> onCalcFields;

    void setFilter(Filter filter);
    const Filter& filter() const { return m_filter; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filter.active; }
    // "REPORT;VOLGNR": the fields that order the rows, compared by code point.
    void setIndexFieldNames(const QString& names);
    const QString& indexFieldNames() const { return m_indexFieldNames; }

    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The display text of a value of a field, in the program's formats.
    static QString displayText(const FieldDef& field, const QVariant& value);

signals:
    void currentChanged(int visibleRow);
    void stateChanged(CachedDataset::State state);
    // A post, delete or cancel is over (successful or not), after its after-hooks.
    void writeFinished();

private:
    QVariant fromDatabase(const FieldDef& f, const QVariant& v) const;
    void rebuildVisible();
    int visibleIndexOfId(Bookmark id) const;
    void setCurrent(int visibleRow);
    void setState(State s);
    int compareRows(const Row& a, const Row& b) const;

    Database& m_db;
    QString m_name;
    QList<FieldDef> m_fields;
    QList<FieldDef> m_declared;
    SqlStatement m_sql;
    QStringList m_keyFields;

    QList<Row> m_rows;     // every row read
    QList<Bookmark> m_ids; // a stable id per row
    QList<int> m_visible;  // rows shown, in order
    Bookmark m_nextId = 1;

    State m_state = State::Inactive;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    Row m_buffer;
    bool m_modified = false;
    int m_writing = 0;

    Filter m_filter;
    QString m_indexFieldNames;
    QList<int> m_indexColumns;
};
