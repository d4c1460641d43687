#pragma once

#include "bookkeeping/ConsistencyCheck.h"

#include <QAbstractTableModel>
#include <QDialog>

class QPushButton;
class QTableView;
class QToolButton;
class TdmBoekhouding;

// The rows of the check, as the grid shows them.
class ConsistencyModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Wrong,
        Account,
        Description,
        LedgerDebit,
        LedgerCredit,
        LedgerBalance,
        MutationDebit,
        MutationCredit,
        MutationBalance,
        ColumnCount
    };
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<ledger::ConsistencyRow> rows);
    const QList<ledger::ConsistencyRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<ledger::ConsistencyRow> m_rows;
};

// "Consistentiecontrole": compares every account's stored totals with the sums of its mutations,
// lists the accounts that differ, and repairs their totals from the mutations.
class TConsistentieDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 661;

    explicit TConsistentieDlg(TdmBoekhouding& dm, QWidget* parent = nullptr);
    // Reads the accounts with their stored totals.
    void open();
    const ConsistencyModel& model() const { return m_model; }

private:
    void start();
    void print();
    void repair();
    void move(int direction);

    TdmBoekhouding& m_dm;
    ConsistencyModel m_model;
    QTableView* m_grid;
    QPushButton* m_start;
    QPushButton* m_print;
    QPushButton* m_repair;
    QPushButton* m_close;
};
