/*
 * Drives the ledger consistency check: a table model holds the rows that ledger::consistencyRows
 * returns, and a dialog shows them in a grid. open() loads the rows without the comparison.
 * start() runs the comparison and, only when some row is marked wrong, enables printing and
 * repairing. repair() resets the stored totals of the wrong accounts from their mutations and
 * rereads the rows, so the grid shows the outcome. Every load replaces the whole model and
 * reselects the first row.
 */
#include "bookkeeping/ui/TConsistentieDlg.h"

#include "app/ui/THelpWindow.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Messages.h"
#include "core/ui/MaintenanceDialog.h"
#include "reports/ReportRecords.h"
#include "reports/ui/PrintOptionsPage.h"
#include "reports/ui/TPrintingDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

void ConsistencyModel::setRows(QList<ledger::ConsistencyRow> rows)
{
    // A full model reset makes attached views drop their selection and query every cell again,
    // which is why each caller selects row 0 afterwards.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ConsistencyModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ConsistencyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConsistencyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ledger::ConsistencyRow& r = m_rows.at(index.row());
    // The Wrong column shows a check box only for compared rows; uncompared rows, as open() loads
    // them, show neither a tick nor an empty box.
    if (role == Qt::CheckStateRole && index.column() == Wrong)
        return r.compared ? QVariant(r.wrong ? Qt::Checked : Qt::Unchecked) : QVariant();
    // Every column from LedgerDebit onward holds an amount, so this enum order keeps all six money
    // columns right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= LedgerDebit)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Uncompared rows leave the three mutation columns blank instead of showing figures that were
    // never summed.
    const bool compared = r.compared;
    switch (index.column()) {
    case Account:
        return r.account;
    case Description:
        return r.description;
    case LedgerDebit:
        return r.ledgerDebit.toString();
    case LedgerCredit:
        return r.ledgerCredit.toString();
    case LedgerBalance:
        return r.ledgerBalance().toString();
    case MutationDebit:
        return compared ? r.mutationDebit.toString() : QString();
    case MutationCredit:
        return compared ? r.mutationCredit.toString() : QString();
    case MutationBalance:
        return compared ? r.mutationBalance().toString() : QString();
    default:
        return {};
    }
}

QVariant ConsistencyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by the Column enum, so the nine headings must keep its order; a section outside
    // 0..ColumnCount-1 gets no heading.
    static const char* const headings[] = {"Fout",           "Reknr",           "Omschr",
                                           "GrootboekDebet", "GrootboekCredit", "GrootboekSaldo",
                                           "MutatiesDebet",  "MutatiesCredit",  "MutatiesSaldo"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(headings[section])
                                                 : QVariant();
}

TConsistentieDlg::TConsistentieDlg(TdmBoekhouding& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_model(this), m_grid(new QTableView(this)),
      m_start(new QPushButton(QStringLiteral("&Starten"), this)),
      m_print(new QPushButton(QStringLiteral("&Afdrukken"), this)),
      m_repair(new QPushButton(QStringLiteral("&Herstellen"), this)),
      m_close(new QPushButton(QStringLiteral("S&luiten"), this))
{
    setObjectName(QStringLiteral("TConsistentieDlg"));
    setWindowTitle(QStringLiteral("Consistentiecontrole"));
    THelpWindow::setContext(this, helpContext);
    m_grid->setObjectName(QStringLiteral("ConsistGrid"));
    m_grid->setModel(&m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_start->setObjectName(QStringLiteral("StartPB"));
    m_print->setObjectName(QStringLiteral("PrintPB"));
    m_repair->setObjectName(QStringLiteral("RepairPB"));
    m_close->setObjectName(QStringLiteral("ClosePB"));
    // Printing and repairing are offered only once start() has found a difference.
    m_print->setEnabled(false);
    m_repair->setEnabled(false);
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, &TConsistentieDlg::start);
    connect(m_print, &QPushButton::clicked, this, &TConsistentieDlg::print);
    connect(m_repair, &QPushButton::clicked, this, &TConsistentieDlg::repair);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* navigator = new QHBoxLayout;
    // The navigator passes -2, -1, 1 or 2, which move() turns into a row.
    addNavigatorButtons(this, navigator, [this](int direction) { move(direction); });
    navigator->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_start, m_print, m_repair, m_close})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(1080, 520);
}

void TConsistentieDlg::open()
{
    // False loads the accounts without the mutation comparison; on failure the grid keeps what it
    // had.
    auto rows = ledger::consistencyRows(m_dm.database(), false);
    if (!rows) {
        messages::show(rows.error());
        return;
    }
    m_model.setRows(*rows);
    m_grid->resizeColumnsToContents();
    if (m_model.rowCount() > 0)
        m_grid->selectRow(0);
}

void TConsistentieDlg::move(int direction)
{
    const int n = m_model.rowCount();
    if (n == 0)
        return;
    int row = m_grid->currentIndex().row();
    // -2 jumps to the first row and 2 to the last; any other step is added and clamped. With 5
    // rows and the cursor on row 4, a step of 1 stays on row 4; with no current row (-1), a step
    // of 1 gives row 0.
    row = direction == -2 ? 0 : direction == 2 ? n - 1 : std::clamp(row + direction, 0, n - 1);
    m_grid->selectRow(row);
}

void TConsistentieDlg::start()
{
    // Both buttons stay off while the check runs synchronously and come back on before any error
    // is shown, so a failure leaves the dialog usable.
    m_start->setEnabled(false);
    m_close->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto rows = ledger::consistencyRows(m_dm.database(), true);
    QApplication::restoreOverrideCursor();
    m_start->setEnabled(true);
    m_close->setEnabled(true);
    if (!rows) {
        messages::show(rows.error());
        return;
    }
    m_model.setRows(*rows);
    m_grid->resizeColumnsToContents();
    if (m_model.rowCount() > 0)
        m_grid->selectRow(0);
    // One wrong row is enough to offer printing and repairing.
    bool wrong = false;
    for (const ledger::ConsistencyRow& r : *rows)
        wrong = wrong || r.wrong;
    if (!wrong) {
        messages::information(QStringLiteral("Consistentiecontrole"),
                              QStringLiteral("Geen fouten gevonden in de boekhouding"));
        return;
    }
    messages::information(
        QStringLiteral("Consistentiecontrole"),
        QStringLiteral("Van een of meer rekeningnummers is het\rsaldo van de mutaties niet gelijk "
                       "aan\rhet saldo in de grootboekrekening.\rInstalleer de laaste backup of "
                       "pas de\rgrootboekrekeningen aan met de knop Herstellen"));
    m_print->setEnabled(true);
    m_repair->setEnabled(true);
}

// The accounts in error, through the list output with the system list of the check.
void TConsistentieDlg::print()
{
    PrintJob job;
    job.ctitel = QString::fromLatin1(ledger::kConsistencyList);
    job.cselnaam = QString::fromLatin1(ledger::kConsistencySelection);
    job.llandscape = true;
    job.nprintmode = PrintJob::Output::Screen;
    if (!printoptions::ask(this, QStringLiteral("Afdrukken van consistentiefouten"), job))
        return;
    // Built from the rows now in the model, so the list reflects the last comparison.
    TableRecords records = ledger::consistencyRecords(m_model.rows(), true);
    TPrintingDlg::printList(this, job, records);
}

void TConsistentieDlg::repair()
{
    if (!messages::ask(QStringLiteral("Grootboek saldi aanpassen aan het saldo van de mutaties")))
        return;
    // Only the accounts marked wrong by the last comparison are repaired.
    QStringList accounts;
    for (const ledger::ConsistencyRow& r : m_model.rows())
        if (r.wrong)
            accounts << r.account;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto repaired = ledger::repairTotals(m_dm.database(), accounts);
    QApplication::restoreOverrideCursor();
    if (!repaired) {
        messages::show(repaired.error());
        return;
    }
    // The totals as they now stand, still beside the mutations they were set from.
    auto rows = ledger::consistencyRows(m_dm.database(), true);
    // If this reread fails, the grid keeps the rows from before the repair.
    if (rows)
        m_model.setRows(*rows);
    if (m_model.rowCount() > 0)
        m_grid->selectRow(0);
    // Both stay off until a later start() finds a difference again.
    m_print->setEnabled(false);
    m_repair->setEnabled(false);
}
