#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class CachedDataset;

// The values of one member as a write takes them: column name (upper case) to value. A column
// that is absent is not known to the writer, which is not the same as a column holding NULL.
class MemberRecord
{
public:
    MemberRecord() = default;

    bool contains(const QString& column) const { return m_values.contains(column.toUpper()); }
    // The value, or an invalid variant when the column is absent.
    QVariant value(const QString& column) const { return m_values.value(column.toUpper()); }
    void setValue(const QString& column, const QVariant& value)
    {
        m_values.insert(column.toUpper(), value);
    }
    void remove(const QString& column) { m_values.remove(column.toUpper()); }
    QStringList columns() const { return m_values.keys(); }
    bool isEmpty() const { return m_values.isEmpty(); }

    // Typed reads; empty text, 0 or an invalid date for NULL and absent values.
    QString text(const QString& column) const;
    int integer(const QString& column) const;
    QDate date(const QString& column) const;
    bool flag(const QString& column) const; // anything but 0 (and NULL) is true
    bool isNull(const QString& column) const;

    // Every column of the dataset's current row (the edit buffer while it is being edited).
    static MemberRecord fromDataset(const CachedDataset& dataset);
    // Every column of the dataset's current row as it was read (before its edit began).
    static MemberRecord storedFromDataset(const CachedDataset& dataset);

private:
    QHash<QString, QVariant> m_values;
};
