/*
 * Makes a CachedDataset read through a select and write through stored procedures, and rereads
 * watched caches after committed changes to their tables. bindProcedureTable sets the dataset's
 * query, fields and keys and installs its hooks; post and delete each turn the current row into
 * positional values through values() and pass them to call(). CacheRefresher hears every commit
 * through changed() and rereads a touched cache at once. A cache that is being edited or written
 * is only marked pending, and is reread when writeFinished fires after its edit has ended.
 */
#include "core/ProcedureTable.h"

#include "core/Money.h"
#include "core/Procedures.h"

namespace {

QVariantList values(const CachedDataset& d, const QList<ProcedureTable::Arg>& args)
{
    QVariantList out;
    out.reserve(args.size());
    for (const ProcedureTable::Arg& a : args) {
        // An old argument reads the value stored when the edit began, so an update can find its
        // row by the key as it was before the change.
        QVariant v = a.old ? d.storedValue(a.field) : d.value(a.field);
        // A Money field's value that Money cannot read is sent as a default Money.
        if (const FieldDef* f = d.field(a.field); f && f->type == FieldType::Money)
            v = QVariant::fromValue(Money::fromVariant(v).value_or(Money()));
        out << v;
    }
    return out;
}

Status call(Database& db, const ProcedureTable::Call& c, const CachedDataset& d)
{
    // A call with no procedure refuses the operation with an error, which stops the post or
    // delete.
    if (c.procedure.isEmpty())
        return UserError::text(QStringLiteral("Deze gegevens kunnen hier niet worden gewijzigd."));
    auto r = procedures::call(db, c.procedure, values(d, c.args));
    if (!r)
        return r.error();
    return {};
}

} // namespace

void bindProcedureTable(CachedDataset& dataset, const ProcedureTable& t)
{
    dataset.setSql({t.select});
    dataset.setFields(t.fields);
    dataset.setKeyFields(t.keyFields);
    for (const ProcedureTable::Call* c : {&t.add, &t.update, &t.remove})
        if (!c->procedure.isEmpty())
            db::declareProcedureWrites(c->procedure, t.tables);
    if (!t.defaults.isEmpty()) {
        dataset.onNewRecord = [defaults = t.defaults](CachedDataset& d) {
            for (const auto& [field, value] : defaults)
                // A default that a field refuses is left empty; the save's checks name it.
                static_cast<void>(d.setValue(field, value));
        };
    }
    dataset.beforePost = [add = t.add, update = t.update](CachedDataset& d) {
        // The Insert state picks the add call; any other state, edit included, picks update.
        return call(d.database(), d.state() == CachedDataset::State::Insert ? add : update, d);
    };
    dataset.beforeDelete = [remove = t.remove](CachedDataset& d) {
        return call(d.database(), remove, d);
    };
}

CacheRefresher::CacheRefresher(Database& db, QObject* parent) : QObject(parent)
{
    connect(&db.changes(), &DatabaseChanges::committed, this, &CacheRefresher::changed);
}

void CacheRefresher::watch(CachedDataset& dataset, const QStringList& tables)
{
    QStringList upper;
    for (const QString& t : tables)
        upper << t.toUpper();
    m_watched.append({&dataset, upper, false});
    connect(&dataset, &CachedDataset::writeFinished, this, [this, &dataset] {
        for (Watched& w : m_watched)
            // A refused post stays in edit with the typed values: reread only after it.
            if (w.dataset == &dataset && w.pending && !dataset.isEditing()) {
                w.pending = false;
                refreshNow(dataset);
            }
    });
}

void CacheRefresher::changed(const QStringList& tables)
{
    for (Watched& w : m_watched) {
        // The QPointer turns null once the dataset is destroyed; closed datasets are skipped as
        // well.
        if (!w.dataset || !w.dataset->isOpen())
            continue;
        bool touched = false;
        for (const QString& t : tables)
            touched = touched || w.tables.contains(t);
        if (!touched)
            continue;
        if (w.dataset->isEditing() || w.dataset->isWriting())
            w.pending = true;
        else
            refreshNow(*w.dataset);
    }
}

void CacheRefresher::refreshNow(CachedDataset& dataset)
{
    // A failed reread records its message id and the loop goes on; a later success does not clear
    // it.
    if (const Status s = dataset.refresh(); !s)
        m_lastError = s.error().messageId;
}
