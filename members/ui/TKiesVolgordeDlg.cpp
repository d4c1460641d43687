/*
 * Builds the user's own member order from two lists: visible member fields not yet chosen, and
 * chosen fields in the order they were added. Each item shows a field's label and holds its field
 * name under Qt::UserRole; the saved order is made of those names. herstel fills both lists from
 * the stored settings and runs once at construction. verplaats moves selected items between the
 * lists, and ok saves the names in list order together with the Uniek tick.
 */
#include "members/ui/TKiesVolgordeDlg.h"

#include "app/ui/THelpWindow.h"
#include "core/Messages.h"
#include "core/ui/TabOrder.h"
#include "members/TdmLeden.h"
#include "members/Zoekframe.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TKiesVolgordeDlg::TKiesVolgordeDlg(TdmLeden& leden, tpclsysteemvar& settings, QWidget* parent)
    : QDialog(parent), m_dm(leden), m_settings(settings),
      m_uniek(new QCheckBox(QStringLiteral("Uniek"), this)), m_beschikbaar(new QListWidget(this)),
      m_volgorde(new QListWidget(this)), m_in(new QPushButton(QStringLiteral("&>"), this)),
      m_uit(new QPushButton(QStringLiteral("&<"), this)),
      m_herstel(new QPushButton(QStringLiteral("&Herstel"), this)),
      m_ok(new QPushButton(QStringLiteral("&OK"), this))
{
    setObjectName(QStringLiteral("TKiesVolgordeDlg"));
    setWindowTitle(QStringLiteral("Vrije volgorde"));
    THelpWindow::setContext(this, helpContext);
    m_uniek->setObjectName(QStringLiteral("chkUniek"));
    m_beschikbaar->setObjectName(QStringLiteral("lstBeschikbaar"));
    m_volgorde->setObjectName(QStringLiteral("lstVolgorde"));
    for (QListWidget* l : {m_beschikbaar, m_volgorde})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_in->setObjectName(QStringLiteral("btnInclude"));
    m_uit->setObjectName(QStringLiteral("btnExclude"));
    m_herstel->setObjectName(QStringLiteral("btnHerstel"));
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Beschikbare velden"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Volgorde velden"), this), 0, 2);
    grid->addWidget(m_beschikbaar, 1, 0);
    auto* midden = new QVBoxLayout;
    midden->addStretch();
    midden->addWidget(m_in);
    midden->addWidget(m_uit);
    midden->addStretch();
    grid->addLayout(midden, 1, 1);
    grid->addWidget(m_volgorde, 1, 2);
    auto* onder = new QHBoxLayout;
    onder->addWidget(m_uniek);
    onder->addStretch();
    onder->addWidget(m_herstel);
    onder->addWidget(m_ok);
    onder->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("(etiketten en overzichten)"), this));
    layout->addLayout(grid, 1);
    layout->addLayout(onder);
    ui::setTabOrder({m_beschikbaar, m_in, m_uit, m_volgorde, m_uniek, m_herstel, m_ok, cancel});
    resize(520, 420);

    connect(m_in, &QPushButton::clicked, this, [this] { verplaats(m_beschikbaar, m_volgorde); });
    connect(m_uit, &QPushButton::clicked, this, [this] { verplaats(m_volgorde, m_beschikbaar); });
    connect(m_beschikbaar, &QListWidget::itemDoubleClicked, this,
            [this] { verplaats(m_beschikbaar, m_volgorde); });
    connect(m_volgorde, &QListWidget::itemDoubleClicked, this,
            [this] { verplaats(m_volgorde, m_beschikbaar); });
    connect(m_herstel, &QPushButton::clicked, this, &TKiesVolgordeDlg::herstel);
    connect(m_ok, &QPushButton::clicked, this, &TKiesVolgordeDlg::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the lists before the dialog is first shown; the Herstel button later reuses it to
    // throw away unsaved moves.
    herstel();
}

void TKiesVolgordeDlg::herstel()
{
    m_uniek->setChecked(members::vrijeVolgordeUniek(m_settings));
    m_beschikbaar->clear();
    m_volgorde->clear();
    CachedDataset& leden = m_dm.Leden();
    // A failure to open is shown, but filling goes on with whatever fields the dataset reports.
    if (const Status s = m_dm.openLeden(); !s)
        messages::show(s.error());
    for (const FieldDef& f : leden.fields()) {
        if (!f.visible)
            continue;
        auto* item = new QListWidgetItem(f.label, m_beschikbaar);
        item->setData(Qt::UserRole, f.name);
    }
    // Each stored name moves its item across in stored order, so the order list matches what was
    // saved. A stored name with no visible field is skipped.
    for (const QString& veld : members::vrijeVolgorde(m_settings)) {
        for (int i = 0; i < m_beschikbaar->count(); ++i) {
            if (m_beschikbaar->item(i)->data(Qt::UserRole).toString() == veld) {
                m_volgorde->addItem(m_beschikbaar->takeItem(i));
                break;
            }
        }
    }
    // The lists now match the stored state; only a move into the order list enables Herstel again.
    m_herstel->setEnabled(false);
    toonKnoppen();
}

void TKiesVolgordeDlg::verplaats(QListWidget* van, QListWidget* naar)
{
    const QList<QListWidgetItem*> gekozen = van->selectedItems();
    if (gekozen.isEmpty())
        return;
    // eerste ends as the lowest selected row; starting from count makes any selected row smaller.
    int eerste = van->count();
    for (QListWidgetItem* item : gekozen)
        eerste = std::min(eerste, van->row(item));
    // i advances only past kept items, because takeItem shifts later rows up. With rows 0 to 4 and
    // rows 1 and 2 selected, taking row 1 puts old row 2 at index 1, which is then taken as well.
    // Moved items are appended to the target in their source order and unselected, so the target
    // does not inherit a selection.
    for (int i = 0; i < van->count();) {
        if (van->item(i)->isSelected()) {
            QListWidgetItem* item = van->takeItem(i);
            item->setSelected(false);
            naar->addItem(item);
        } else {
            ++i;
        }
    }
    // The source keeps a current row where the first moved item stood, clamped to its new end:
    // moving rows 3 and 4 out of 5 leaves 3 items with row 2 current.
    if (van->count() > 0)
        van->setCurrentRow(std::min(eerste, van->count() - 1));
    if (naar == m_volgorde)
        m_herstel->setEnabled(true);
    toonKnoppen();
}

void TKiesVolgordeDlg::toonKnoppen()
{
    m_in->setEnabled(m_beschikbaar->count() > 0);
    m_uit->setEnabled(m_volgorde->count() > 0);
    // OK needs at least one chosen field, so an empty order cannot be saved.
    m_ok->setEnabled(m_volgorde->count() > 0);
}

void TKiesVolgordeDlg::ok()
{
    QStringList velden;
    for (int i = 0; i < m_volgorde->count(); ++i)
        velden << m_volgorde->item(i)->data(Qt::UserRole).toString();
    // Saving receives the Uniek tick and the member search frame. On failure the error is shown
    // and the dialog stays open.
    if (const Status s = members::bewaarVrijeVolgorde(m_settings, velden, m_uniek->isChecked(),
                                                      &m_dm.ledenzoeker());
        !s) {
        messages::show(s.error());
        return;
    }
    accept();
}
