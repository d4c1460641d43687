#pragma once

#include "core/CachedDataset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The records of a print job, read by position in print order. Two kinds exist: the rows of a
// cached dataset as it shows them (its filter and order), and a table of rows with named fields
// that a caller fills in memory (processing lists, check lists).
class ReportRecords
{
public:
    virtual ~ReportRecords() = default;

    virtual int count() const = 0;
    // The field of that name, compared without case; -1 when there is none.
    virtual int fieldIndex(const QString& name) const = 0;
    virtual QVariant value(int row, int field) const = 0;
    virtual const FieldDef& fieldDef(int field) const = 0;
    // Puts the records in the order of these fields ("NAAM;VOORLETTERS"); an unknown field is
    // ignored.
    virtual void setOrder(const QString& fields) = 0;

    QVariant value(int row, const QString& field) const
    {
        const int f = fieldIndex(field);
        return f < 0 ? QVariant() : value(row, f);
    }
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
};

// The rows of a cached dataset. The dataset's order and filter are given back as they were
// when this goes out of scope.
class DatasetRecords : public ReportRecords
{
public:
    explicit DatasetRecords(CachedDataset& dataset);
    ~DatasetRecords() override;
    DatasetRecords(const DatasetRecords&) = delete;
    DatasetRecords& operator=(const DatasetRecords&) = delete;

    int count() const override { return m_dataset.recordCount(); }
    int fieldIndex(const QString& name) const override;
    QVariant value(int row, int field) const override { return m_dataset.valueAt(row, field); }
    const FieldDef& fieldDef(int field) const override { return m_dataset.fields().at(field); }
    void setOrder(const QString& fields) override;
    // Narrows the rows further with a condition in the selection language ("CHECKED<>0").
    Status setFilterText(const QString& condition);

    CachedDataset& dataset() { return m_dataset; }

private:
    CachedDataset& m_dataset;
    QString m_oldOrder;
    CachedDataset::Filter m_oldFilter;
    CachedDataset::Bookmark m_oldPosition;
};

// Rows with named fields, filled by the caller.
class TableRecords : public ReportRecords
{
public:
    explicit TableRecords(QList<FieldDef> fields);
    // Fields of these names; each takes its kind from its first value that is not null.
    explicit TableRecords(const QStringList& names);

    // Values in the order of the fields; missing ones are null.
    void append(const QVariantList& row);
    void clear() { m_rows.clear(); }

    int count() const override { return int(m_rows.size()); }
    int fieldIndex(const QString& name) const override;
    QVariant value(int row, int field) const override;
    const FieldDef& fieldDef(int field) const override { return m_fields.at(field); }
    void setOrder(const QString& fields) override;

private:
    QList<FieldDef> m_fields;
    QList<QVariantList> m_rows;
    QList<bool> m_typeKnown;
};

// Some rows of other records, in the order given (one group of a group list).
class RecordSubset : public ReportRecords
{
public:
    RecordSubset(const ReportRecords& base, QList<int> rows) : m_base(base), m_rows(std::move(rows))
    {
    }

    int count() const override { return int(m_rows.size()); }
    int fieldIndex(const QString& name) const override { return m_base.fieldIndex(name); }
    QVariant value(int row, int field) const override
    {
        return m_base.value(m_rows.value(row, -1), field);
    }
    const FieldDef& fieldDef(int field) const override { return m_base.fieldDef(field); }
    void setOrder(const QString&) override {}

private:
    const ReportRecords& m_base;
    QList<int> m_rows;
};
