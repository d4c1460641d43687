#pragma once

#include "core/Database.h"
#include "core/Result.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>
#include <functional>
#include <memory>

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

// Compares two field values exactly: empty first, numbers, amounts and dates by value, text by
// code point. Negative, zero or positive; zero only for equal values.
int compareFieldValues(const QVariant& a, const QVariant& b);
// Orders two field values the way a sorted list shows them to a Dutch reader: text without
// regard to case, an accented letter beside its base letter ("Öztürk" among the O's), texts
// that are whole numbers (member numbers) by their value and before other text; other kinds as
// compareFieldValues.
// Texts that differ only in case or accents keep a fixed order between them.
int compareForSorting(const QVariant& a, const QVariant& b);

class ColumnStore;
class QSqlError;

// A complete copy of a query's rows, to browse, filter, sort and edit. Changes reach the
// database only through the write hooks (stored procedures or generated statements); reopening
// or refreshing is the only way to see what others changed.
//
// The rows are kept per column in the column's own kind (texts as UTF-8, numbers and dates as
// integers) rather than as a variant per cell: a member row of some eighty columns then takes
// a few hundred bytes instead of several kilobytes. Values come out as the same variants as
// they went in; a column holding a value its kind cannot keep exactly falls back to variants.
class CachedDataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum Role { RawRole = Qt::UserRole + 1 };
    // One row's values, for the edit buffer and for onCalcFields.
    using Values = QList<QVariant>;
    // A stored row, read column by column; valid while the cache is not changed.
    class Row
    {
    public:
        Row() = default;
        int size() const;
        QVariant value(int column) const;
        QVariant operator[](int column) const { return value(column); }
        Values values() const;

    private:
        friend class CachedDataset;
        Row(const ColumnStore* store, int raw) : m_store(store), m_raw(raw) {}
        const ColumnStore* m_store = nullptr;
        int m_raw = -1;
    };
    using Bookmark = qint64;
    using Predicate = std::function<bool(const CachedDataset&, const Row&)>;

    struct Filter
    {
        QString text; // how it was written, for the screens and the state stack
        Predicate predicate;
        bool active = false;
    };

    CachedDataset(Database& db, QString name, QObject* parent = nullptr);
    ~CachedDataset() override;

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
    // Reads again only the rows whose `keyField` holds one of `keys`, through `statement`: the
    // dataset's select narrowed to those keys. A row found is replaced or added, a row no
    // longer found is dropped, each with row signals instead of a reset; the current row stays
    // the current row. Refused while editing.
    Status refreshRows(const QString& keyField, const QVariantList& keys,
                       const SqlStatement& statement);

    // With background loading, open() reads the first rows and the rest follows a slice at a
    // time from the event loop, so that a window shows its first page at once. The rows read
    // so far are always in order and filtered. Whatever needs every row (the count, a search,
    // the last row, an edit, a refresh) first reads the rest. Off by default.
    void setLoadInBackground(bool on) { m_loadInBackground = on; }
    bool loadsInBackground() const { return m_loadInBackground; }
    bool isLoading() const { return m_loader != nullptr; }
    // The visible rows read so far: recordCount() without waiting for the rest.
    int loadedCount() const { return int(m_visible.size()); }
    // Reads the rows still to come now. A read error closes the dataset.
    Status fetchAll();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // Inside a post or delete (its hooks may write, and others hear of it, before the cache has
    // taken the change in): the rows must not be reread until writeFinished.
    bool isWriting() const { return m_writing > 0; }

    // Navigation over the visible rows (after filter and order).
    int recordCount() const;
    bool isEmpty() const;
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
    Row rowAt(int visibleRow) const;
    QStringList columnValues(const QString& field) const;

    // Editing. post() runs beforePost; when it fails the row stays in edit with the typed values.
    Status edit();
    Status insert();
    Status setValue(const QString& field, const QVariant& value);
    bool isModified() const { return m_modified; }
    Status post();
    // A post whose write is this one instead of the beforePost hook: the owner of the cache
    // stores the row the way its caller asked (`write` may put the stored values into the row).
    Status post(const std::function<Status(CachedDataset&)>& write);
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
    std::function<void(const CachedDataset&, Values& row)> onCalcFields;

    void setFilter(Filter filter);
    const Filter& filter() const { return m_filter; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filter.active; }
    // "REPORT;VOLGNR": the fields that order the rows (compareForSorting).
    void setIndexFieldNames(const QString& names);
    const QString& indexFieldNames() const { return m_indexFieldNames; }

    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);

    // Bytes the stored rows take (the values and their bookkeeping, not the model's).
    qint64 memoryUsed() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The display text of a value of a field, in the program's formats.
    static QString displayText(const FieldDef& field, const QVariant& value);
    // A value as the database driver gives it, in the kind the field holds (amounts as Money,
    // text blobs as text, dates as dates): what a cache row holds after reading.
    static QVariant fromDatabase(const FieldDef& field, const QVariant& value);

signals:
    void currentChanged(int visibleRow);
    void stateChanged(CachedDataset::State state);
    // A post, delete or cancel is over (successful or not), after its after-hooks.
    void writeFinished();
    // A background load has read its last row (or failed: then the dataset is closed).
    void loadFinished();

private:
    struct Loader;
    // Stores at most `maxRows` rows of the load under way, or as many as `budgetNs` allows; with
    // `wholeGroup` it goes on to the end of the group of equal first index values. True at the
    // last row (`error` set when the read failed).
    bool readRows(int maxRows, qint64 budgetNs, bool wholeGroup, QSqlError& error);
    // readRows, the rows taken into the visible rows, and the load ended at the last row.
    Status readSlice(int maxRows, qint64 budgetNs);
    void scheduleSlice();
    void endLoad();
    // The rows still to come, read before anything that needs every row.
    void completeLoad() const;
    // Visible order: the index fields, equal rows in the order they were read.
    bool sortsBefore(int rawA, int rawB) const;
    // Puts stored rows in visible order, each sort key worked out once.
    void sortRows(QList<int>& raws) const;
    // Takes stored rows just read into the visible rows: appended when they follow the last
    // one (the usual case, as the select is ordered alike), else merged in with a layout change.
    void takeInRows(int firstRaw);
    void rebuildVisible();
    bool passesFilter(int raw) const;
    // Where a stored row belongs among the visible rows: by the index fields, equal ones in the
    // order they were read (the order a full sort gives).
    int visiblePosition(int raw) const;
    // Takes a changed or new stored row into the visible rows with row signals instead of a
    // reset; its visible position afterwards, -1 when the filter hides it.
    int placeRow(int raw, int oldVisible);
    // Removes a stored row, from the views with row signals.
    void dropRow(int raw);
    int visibleIndexOfId(Bookmark id) const;
    void setCurrent(int visibleRow);
    // After rows went: the row at `position`, or the last one, becomes current.
    void settleCurrent(int position);
    void setState(State s);

    Database& m_db;
    QString m_name;
    QList<FieldDef> m_fields;
    QList<FieldDef> m_declared;
    SqlStatement m_sql;
    QStringList m_keyFields;

    std::unique_ptr<ColumnStore> m_store; // every row read
    QList<Bookmark> m_ids;                // a stable id per row
    QList<int> m_visible;                 // rows shown, in order
    Bookmark m_nextId = 1;

    State m_state = State::Inactive;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    Values m_buffer;
    bool m_modified = false;
    int m_writing = 0;

    Filter m_filter;
    QString m_indexFieldNames;
    QList<int> m_indexColumns;

    bool m_loadInBackground = false;
    std::unique_ptr<Loader> m_loader;
};
