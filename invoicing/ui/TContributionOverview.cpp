/*
 * Shows a read-only dialog with one table row per contribution overview entry, giving kind,
 * description, yearly amount and entry fee. The constructor keeps its own copy of the rows, so the
 * copy button can build clipboard text with contribution::overviewText from that data rather than
 * from the table cells. Everything is built in the constructor, and callers reach the grid through
 * table().
 */
#include "invoicing/ui/TContributionOverview.h"

#include "app/ui/THelpWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The table is created with one row per entry and four columns before any item is set, so setItem
// in the loop below fills cells that already exist. With an empty list the dialog shows only the
// headers.
TContributionOverview::TContributionOverview(const QList<contribution::OverviewRow>& rows,
                                             QWidget* parent)
    : QDialog(parent), m_rows(rows), m_table(new QTableWidget(int(rows.size()), 4, this))
{
    setObjectName(QStringLiteral("TContributionOverview"));
    setWindowTitle(QStringLiteral("Overzicht contributiebedragen"));
    THelpWindow::setContext(this, helpContext);

    auto* title = new QLabel(QStringLiteral("CONTRIBUTIEOVERZICHT"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    auto* hint = new QLabel(QStringLiteral("Alle bedragen zijn jaarbedragen."), this);

    m_table->setObjectName(QStringLiteral("OverzichtGrid"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Soort"), QStringLiteral("Omschrijving"),
                                        QStringLiteral("Jaarbedrag"),
                                        QStringLiteral("Inschrijfgeld")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    for (int r = 0; r < rows.size(); ++r) {
        const contribution::OverviewRow& row = rows[r];
        const QStringList cells = {row.kind, row.description, row.yearly.toString(),
                                   row.fee.toString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Columns 2 and 3 hold the money amounts and are right-aligned so their digits line
            // up; kind and description stay left-aligned.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
        }
    }
    // Columns are sized after filling, so each width follows its longest text. Stretching the last
    // column then takes up whatever width is left.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* copy = new QPushButton(QStringLiteral("&Kopiëren"), this);
    copy->setObjectName(QStringLiteral("KopierenPB"));
    copy->setToolTip(QStringLiteral("Het overzicht als tekst naar het klembord"));
    // The lambda reads m_rows when the button is clicked, so the clipboard text comes from the row
    // data, not from what the grid displays.
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(contribution::overviewText(m_rows)); });
    auto* close = new QPushButton(QStringLiteral("&Sluiten"), this);
    close->setObjectName(QStringLiteral("SluitenPB"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(copy, QDialogButtonBox::ActionRole);
    buttons->addButton(close, QDialogButtonBox::AcceptRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(560, 420);
}
