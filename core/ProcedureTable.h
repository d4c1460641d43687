#pragma once

#include "core/CachedDataset.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

// A cache read through a view and written through its table's procedures (SP_X_ADD, SP_X_UPD,
// SP_X_DEL) with positional values. One declaration per table instead of hand-written hooks:
//
//   ProcedureTable t;
//   t.select = "select * from V_TITELS order by TITEL";
//   t.fields = {def("TITEL", "Titel", FieldType::Text, 26)};
//   t.keyFields = {"TITEL"};
//   t.tables = {"TITELS"};
//   t.add = {"SP_TITELS_ADD", {arg("TITEL")}};
//   t.update = {"SP_TITELS_UPD", {arg("TITEL"), old("TITEL")}};
//   t.remove = {"SP_TITELS_DEL", {arg("TITEL")}};
//   bindProcedureTable(cache, t);
struct ProcedureTable
{
    // One value handed to a procedure: the field's value in the edit buffer, or the value it
    // had when the edit began (the old key of an update). Money fields travel as Money.
    struct Arg
    {
        QString field;
        bool old = false;
    };
    struct Call
    {
        QString procedure; // empty: the cache cannot do this
        QList<Arg> args;
    };

    QString select;
    QList<FieldDef> fields;
    QStringList keyFields;
    // The tables the procedures write; their calls are reported as changes of these tables.
    QStringList tables;
    Call add;
    Call update;
    Call remove;
    // Values of a new row, in this order.
    QList<std::pair<QString, QVariant>> defaults;
};

inline ProcedureTable::Arg arg(const char* field)
{
    return {QString::fromLatin1(field), false};
}
inline ProcedureTable::Arg old(const char* field)
{
    return {QString::fromLatin1(field), true};
}

// Gives the cache its select, fields, keys and new-row values, and makes its post and delete
// call the table's procedures. A failed call leaves the row in edit (post) or in place (delete)
// with the procedure's error.
void bindProcedureTable(CachedDataset& dataset, const ProcedureTable& table);

// Rereads caches when a committed change touched the tables they show. A cache being edited is
// reread once the edit ends. Caches that must not be reread as a whole (large member caches)
// are simply not watched.
class CacheRefresher : public QObject
{
    Q_OBJECT
public:
    CacheRefresher(Database& db, QObject* parent = nullptr);
    void watch(CachedDataset& dataset, const QStringList& tables);
    // The last reread that failed (shown by whoever asks; a failed reread keeps the old rows).
    const QString& lastError() const { return m_lastError; }

private:
    void changed(const QStringList& tables);
    void refreshNow(CachedDataset& dataset);

    struct Watched
    {
        QPointer<CachedDataset> dataset;
        QStringList tables;
        bool pending = false;
    };
    QList<Watched> m_watched;
    QString m_lastError;
};
