/*
 * Shows the register of processed bank statements in a read-only, single-selection grid, with
 * navigator buttons and a find frame that work on one cached dataset. Two signal connections keep
 * the dataset's current record and the grid's selected row in step. Each connection acts only when
 * the other side differs, so the echo from one stops at the other. run builds the dialog, calls
 * load and opens the dialog only when loading succeeded. load refreshes or opens the dataset,
 * attaches the find frame, hides the id column and ends on the last record.
 */
#include "invoicing/ui/TDiskNrsDlg.h"

#include "core/CachedDataset.h"
#include "core/Messages.h"
#include "core/ui/MaintenanceDialog.h"
#include "invoicing/PaymentRun.h"
#include "members/Zoekframe.h"
#include "members/ui/TfraFind.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

TDiskNrsDlg::TDiskNrsDlg(Database& db, tpclsysteemvar& settings, QWidget* parent)
    : QDialog(parent), m_register(payments::processedStatementsDataset(db)),
      m_finder(std::make_unique<Zoekframe>(settings)), m_find(new TfraFind(this)),
      m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("TDiskNrsDlg"));
    setWindowTitle(QStringLiteral("Ingelezen bestandsnrs"));
    m_grid->setObjectName(QStringLiteral("DiskNrsGrid"));
    m_grid->setModel(m_register.get());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The grid and the find frame move the same current row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The row is pushed only when it differs, so the currentChanged echo below finds
                // the grid already on that row and does nothing.
                if (current.isValid() && m_register->currentIndex() != current.row())
                    m_register->setCurrentIndex(current.row());
            });
    connect(m_register.get(), &CachedDataset::currentChanged, this, [this](int row) {
        if (row >= 0 && m_grid->currentIndex().row() != row)
            m_grid->selectRow(row);
    });

    auto* navigator = new QHBoxLayout;
    addNavigatorButtons(this, navigator, [this](int direction) { move(direction); });
    navigator->addWidget(m_find, 1);
    auto* close = new QPushButton(QStringLiteral("S&luiten"), this);
    close->setObjectName(QStringLiteral("SluitenBtn"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    navigator->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(m_grid, 1);
    resize(760, 400);
}

TDiskNrsDlg::~TDiskNrsDlg()
{
    // m_finder is a member and is destroyed before the QDialog base deletes its child widgets. The
    // find frame is detached here so it never holds a pointer to a destroyed Zoekframe.
    m_find->setZoekframe(nullptr);
}

void TDiskNrsDlg::run(Database& db, tpclsysteemvar& settings, QWidget* parent)
{
    TDiskNrsDlg dlg(db, settings, parent);
    if (dlg.load())
        dlg.exec();
}

bool TDiskNrsDlg::load()
{
    // A dataset that is already open is refreshed instead of opened again. Either failure is shown
    // to the user, and run then skips exec.
    if (const Status s = m_register->isOpen() ? m_register->refresh() : m_register->open(); !s) {
        messages::show(s.error());
        return false;
    }
    m_finder->addfields(m_register.get(),
                        {QStringLiteral("DATUM;DISKNRS_ID"), QStringLiteral("AFSCHRIFT;DATUM"),
                         QStringLiteral("REKNR;DATUM")},
                        QStringLiteral("LAATSTEDISKNRSSORTERING"));
    m_find->setZoekframe(m_finder.get());
    m_grid->setColumnHidden(m_register->fieldIndex(QStringLiteral("DISKNRS_ID")), true);
    m_grid->resizeColumnsToContents();
    // Direction 2 jumps to the last record, so the register opens positioned on its final entry.
    move(2);
    return true;
}

void TDiskNrsDlg::move(int direction)
{
    const int n = m_register->recordCount();
    // An empty register has no row to select, and the clamp below would otherwise get an upper
    // bound of -1.
    if (n == 0)
        return;
    // -2 and 2 jump to the first and last record. Any other value is a relative step clamped to
    // the valid range: with 5 records, a step of +1 from index 4 stays at 4, and -1 from index 0
    // stays at 0.
    const int row = direction == -2  ? 0
                    : direction == 2 ? n - 1
                                     : std::clamp(m_register->currentIndex() + direction, 0, n - 1);
    m_register->setCurrentIndex(row);
    m_grid->selectRow(row);
}
