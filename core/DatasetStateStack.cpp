/*
 * Keeps one process-wide stack of saved cache states so that a screen can change a shared cache
 * and later put it back. push records the cache's name, open flag, order and filter, and its row
 * and key value when it is open; a closed cache is opened after these are taken. pop finds the
 * newest entry for that same object and name and restores the filter and order. It reopens and
 * repositions the cache only when it was open at push time.
 */
#include "core/DatasetStateStack.h"

#include "core/Messages.h"

#include <QList>

namespace datasetstate {

namespace {

struct Entry
{
    QString name;
    const CachedDataset* dataset = nullptr;
    bool wasOpen = false;
    QVariantList keyValues;
    int position = -1;
    QString indexFieldNames;
    CachedDataset::Filter filter;
};

// A function-local static: one stack for every cache, made on first use.
QList<Entry>& stack()
{
    static QList<Entry> entries;
    return entries;
}

// Gives at most one column, the first listed name the cache has; an empty list makes pop fall back
// to the row position.
QStringList keyFieldsOf(const CachedDataset& d)
{
    // Prefer the record key; otherwise every field identifies the row.
    for (const char* key : {"RECORD_ID", "RECORDID", "SEL_ID", "INSTELLINGEN_ID", "NOTA_RECID"})
        if (d.fieldIndex(QLatin1String(key)) >= 0)
            return {QLatin1String(key)};
    return {};
}

} // namespace

Status push(CachedDataset& dataset, const std::function<void(CachedDataset&)>& applyIndex)
{
    if (stack().size() >= maxEntries)
        return UserError::text(QStringLiteral("Te veel opgeslagen toestanden van gegevens."));
    Entry e;
    e.name = dataset.name();
    e.dataset = &dataset;
    e.wasOpen = dataset.isOpen();
    e.indexFieldNames = dataset.indexFieldNames();
    e.filter = dataset.filter();
    if (e.wasOpen) {
        e.position = dataset.currentIndex();
        for (const QString& k : keyFieldsOf(dataset))
            e.keyValues.append(dataset.value(k));
    } else if (const Status s = dataset.open(); !s) {
        return s;
    }
    stack().append(e);
    if (applyIndex)
        applyIndex(dataset);
    return {};
}

bool pop(CachedDataset& dataset)
{
    // Searched from the top, so the newest push of this cache wins even when other caches were
    // pushed after it.
    for (qsizetype i = stack().size() - 1; i >= 0; --i) {
        const Entry& e = stack()[i];
        if (e.dataset != &dataset || e.name != dataset.name())
            continue;
        const Entry saved = e;
        stack().removeAt(i);
        dataset.close();
        dataset.setFilter(saved.filter);
        dataset.setIndexFieldNames(saved.indexFieldNames);
        if (!saved.wasOpen)
            return true;
        if (!dataset.open())
            return true;
        const QStringList keys = keyFieldsOf(dataset);
        if (keys.isEmpty() || saved.keyValues.isEmpty() || !dataset.locate(keys, saved.keyValues))
            dataset.setCurrentIndex(saved.position);
        return true;
    }
    messages::show(QStringLiteral("StackLeeg"), dataset.name());
    return false;
}

int depth()
{
    return int(stack().size());
}

} // namespace datasetstate
