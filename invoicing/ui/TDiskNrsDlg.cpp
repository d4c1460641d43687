#include "invoicing/ui/TDiskNrsDlg.h"

#include "core/Formats.h"
#include "core/Messages.h"
#include "core/ui/MaintenanceDialog.h"
#include "invoicing/BankFile.h"
#include "invoicing/PaymentRun.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TDiskNrsDlg::TDiskNrsDlg(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("TDiskNrsDlg"));
    setWindowTitle(QStringLiteral("Ingelezen bestandsnrs"));
    m_grid->setObjectName(QStringLiteral("DiskNrsGrid"));
    m_grid->setColumnCount(5);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Nr"),
                                       QStringLiteral("Soort"), QStringLiteral("Rekening"),
                                       QStringLiteral("Afschrift")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* navigator = new QHBoxLayout;
    addNavigatorButtons(this, navigator, [this](int direction) { move(direction); });
    navigator->addStretch();
    auto* close = new QPushButton(QStringLiteral("S&luiten"), this);
    close->setObjectName(QStringLiteral("SluitenBtn"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    navigator->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(m_grid, 1);
    resize(720, 400);
}

void TDiskNrsDlg::run(Database& db, QWidget* parent)
{
    TDiskNrsDlg dlg(db, parent);
    if (dlg.load())
        dlg.exec();
}

bool TDiskNrsDlg::load()
{
    auto rows = payments::processedStatements(m_db);
    if (!rows) {
        messages::show(rows.error());
        return false;
    }
    m_grid->setRowCount(int(rows->size()));
    for (int r = 0; r < rows->size(); ++r) {
        const payments::RegisterEntry& e = rows->at(r);
        const QStringList cells = {formats::date(e.date),
                                   e.number ? QString::number(e.number) : QString(),
                                   bankfile::formatName(e.format), e.account, e.statementId};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_grid->resizeColumnsToContents();
    move(2);
    return true;
}

void TDiskNrsDlg::move(int direction)
{
    const int n = m_grid->rowCount();
    if (n == 0)
        return;
    int row = m_grid->currentRow();
    row = direction == -2 ? 0 : direction == 2 ? n - 1 : std::clamp(row + direction, 0, n - 1);
    m_grid->selectRow(row);
}
