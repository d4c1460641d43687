/*
 * Gives typed reads of a member's column values, each turning NULL or an absent column into an
 * empty default. It also copies a dataset's current row into a record in two ways, both skipping
 * calculated fields.
 */
#include "members/MemberRecord.h"

#include "core/CachedDataset.h"
#include "core/Database.h"

QString MemberRecord::text(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

int MemberRecord::integer(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0 : v.toInt();
}

QDate MemberRecord::date(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return {};
    // A date-time value is cut to its date part.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

bool MemberRecord::flag(const QString& column) const
{
    return db::toBool(value(column));
}

bool MemberRecord::isNull(const QString& column) const
{
    const QVariant v = value(column);
    return !v.isValid() || v.isNull();
}

MemberRecord MemberRecord::fromDataset(const CachedDataset& dataset)
{
    MemberRecord r;
    const QList<FieldDef>& fields = dataset.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (!fields[i].calculated)
            r.setValue(fields[i].name, dataset.value(i));
    return r;
}

// Values are read by name as they were stored, so pending edits in the buffer are left out;
// fromDataset reads the current values by position instead.
MemberRecord MemberRecord::storedFromDataset(const CachedDataset& dataset)
{
    MemberRecord r;
    for (const FieldDef& f : dataset.fields())
        if (!f.calculated)
            r.setValue(f.name, dataset.storedValue(f.name));
    return r;
}
