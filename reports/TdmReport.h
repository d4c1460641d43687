#pragma once

#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/Result.h"
#include "reports/Layout.h"

#include <QObject>
#include <memory>

// The layout data module: the rows of the user lists (Lijsten, over V_LIJSTEN), the user labels
// (Etiketten, V_ETIKET) and the program's own lists (SysLijst, V_SYSLIJST). Every post and delete
// of these datasets goes through the layout procedures with bound values.
class TdmReport : public QObject
{
    Q_OBJECT
public:
    explicit TdmReport(Database& db, QObject* parent = nullptr);
    ~TdmReport() override;

    static TdmReport* instance();
    Database& database() { return m_db; }

    CachedDataset& Lijsten() { return *m_lijsten; }
    CachedDataset& Etiketten() { return *m_labels; }
    CachedDataset& SysLijst() { return *m_syslijst; }
    CachedDataset& dataset(reports::LayoutSource source);

    // The rows of one layout (the name upper-cased) in their dataset, in print order.
    Status openLayout(reports::LayoutSource source, const QString& name);
    // The dataset's current row (its edit buffer while editing).
    reports::LayoutRow currentRow(reports::LayoutSource source) const;
    // Puts a row's values into the dataset's edit buffer.
    Status setRow(reports::LayoutSource source, const reports::LayoutRow& row);

private:
    void setup(CachedDataset& d, reports::LayoutSource source);

    Database& m_db;
    std::unique_ptr<CachedDataset> m_lijsten;
    std::unique_ptr<CachedDataset> m_labels;
    std::unique_ptr<CachedDataset> m_syslijst;
};

namespace reports {

// The rows of a layout by name (upper-cased), in print order: lists by VOLGNR, labels by REGEL
// and VOLGNR. None when no layout has that name.
Result<QList<LayoutRow>> layoutRows(Database& db, LayoutSource source, const QString& name);
// The layout names of a table, each once, in alphabetical order.
Result<QStringList> layoutNames(Database& db, LayoutSource source);
// Writes one row through SP_LIJSTEN_ADD/UPD, SP_ETIKET_ADD/UPD or SP_SYSLIJST_ADD/UPD. A row
// whose key (VOLGNR, for labels REGEL and VOLGNR) changed replaces the old one in one
// transaction. Label numbers above 255 are refused.
Status writeRow(Database& db, LayoutSource source, const LayoutRow& row, bool nieuw,
                const std::optional<LayoutRow>& oud = std::nullopt);
Status deleteRow(Database& db, LayoutSource source, const LayoutRow& row);
// Deletes a whole user layout (SP_LIJSTEN_DELREPORT, SP_ETIKET_DELREPORT).
Status deleteLayout(Database& db, LayoutSource source, const QString& name);
// Copies a user layout under a new name in one statement; refused when the new name is taken.
Status copyLayout(Database& db, LayoutSource source, const QString& from, const QString& to);
// Writes the sheet into every row of a label layout, all or nothing.
Status writeLabelSheet(Database& db, const QString& name, const LabelSheet& vel);
// A layout name as stored: trimmed and upper case; refused when blank or over 60 characters.
Result<QString> layoutName(const QString& typed);

// Version of the delivered layouts (script Lijsten.sql); the upgrade runs the script when the
// database holds an older one.
inline constexpr int deliveredLayoutsVersion = 1;

} // namespace reports
