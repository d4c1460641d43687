/*
 * Lets the user choose and order the member fields for one use. The choices are held in a
 * KolomInstellingen, which KolomModel shows as a two-column grid of field name and tick. init
 * loads the settings for a use and has to run before the dialog is shown. Each button then changes
 * the settings in memory and either signals one changed row or resets the model and reselects a
 * row. Nothing reaches the database until OK, which saves and, for the list use, makes the open
 * member list rebuild its columns.
 */
#include "members/ui/TInstColumns.h"

#include "app/ui/THelpWindow.h"
#include "core/Messages.h"
#include "core/ui/TabOrder.h"
#include "members/ui/TLedenBrowse.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The offered fields with their tick, in their order.
class KolomModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the dialog's settings, so they must be constructed before the model.
    // The dialog declares m_instellingen before m_model, which makes that hold.
    explicit KolomModel(members::KolomInstellingen& k, QObject* parent)
        : QAbstractTableModel(parent), m_k(k)
    {
    }
    // The settings are changed directly, not through this model, so an empty reset is how views
    // learn to re-read every row after a move or a return to defaults.
    void herlaad()
    {
        beginResetModel();
        endResetModel();
    }
    void setKop(const QString& kop) { m_kop = kop; }
    // A flat table: only the root has rows, one per offered field.
    int rowCount(const QModelIndex& p = {}) const override
    {
        return p.isValid() ? 0 : m_k.aantal();
    }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid())
            return {};
        if (i.column() == 0)
            return role == Qt::DisplayRole ? QVariant(m_k.rij(i.row()).leesbareNaam) : QVariant();
        // Column 1 shows the tick only as an icon. The accessible and tool-tip text carry the same
        // state for users who cannot see the icon, and an unticked row returns nothing.
        const bool aan = m_k.aan(i.row());
        if (role == Qt::DecorationRole && aan)
            return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return aan ? QStringLiteral("Aangevinkt") : QString();
        return {};
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(s, o, role);
        // Column 1's heading is the one init chose for the current use.
        return s == 0 ? QStringLiteral("Veld") : m_kop;
    }

private:
    members::KolomInstellingen& m_k;
    QString m_kop;
};

TInstColumns::TInstColumns(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_model(new KolomModel(m_instellingen, this)),
      m_grid(new QTableView(this)), m_vink(new QToolButton(this)), m_op(new QToolButton(this)),
      m_neer(new QToolButton(this)),
      m_standaard(new QPushButton(QStringLiteral("&Standaard"), this))
{
    setObjectName(QStringLiteral("TInstColumns"));
    setWindowTitle(QStringLiteral("Instellen kolommen"));

    m_vink->setObjectName(QStringLiteral("OpLijstSpB"));
    m_vink->setText(QStringLiteral("Aanvinken"));
    m_vink->setToolTip(QStringLiteral("Aanvinken"));
    m_vink->setStatusTip(QStringLiteral("U kunt ook aanvinken d.m.v. dubbelklikken"));
    m_op->setObjectName(QStringLiteral("UpSpB"));
    m_op->setText(QStringLiteral("Naar voren"));
    m_op->setToolTip(QStringLiteral("Naar voren"));
    m_neer->setObjectName(QStringLiteral("DownSpB"));
    m_neer->setText(QStringLiteral("Naar achter"));
    m_neer->setToolTip(QStringLiteral("Naar achter"));
    m_standaard->setObjectName(QStringLiteral("StandaardPB"));
    m_standaard->setToolTip(
        QStringLiteral("Volgorde wordt hersteld en de eerste 12 velden worden aangevinkt"));
    m_standaard->setStatusTip(QStringLiteral("Aanbrengen van de standaardwaarden"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OkPB"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    cancel->setObjectName(QStringLiteral("CancelPB"));

    m_grid->setObjectName(QStringLiteral("KolomGrid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 330);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_vink);
    bar->addWidget(m_op);
    bar->addWidget(m_neer);
    bar->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_standaard);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    ui::setTabOrder({m_vink, m_op, m_neer, m_grid, m_standaard, ok, cancel});
    resize(470, 560);

    connect(m_vink, &QToolButton::clicked, this, &TInstColumns::wissel);
    connect(m_grid, &QTableView::doubleClicked, this, &TInstColumns::wissel);
    connect(m_op, &QToolButton::clicked, this, [this] { verplaats(-1); });
    connect(m_neer, &QToolButton::clicked, this, [this] { verplaats(1); });
    connect(m_standaard, &QPushButton::clicked, this, &TInstColumns::standaard);
    connect(ok, &QPushButton::clicked, this, &TInstColumns::opslaan);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model exists only once the grid has its model, so this connection must stay
    // after setModel.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TInstColumns::toonKnoppen);
}

TInstColumns::~TInstColumns() = default;

// Returns the load failure before touching the dialog, leaving it unprepared. gebruik indexes both
// tables below, so it must be one of the three uses, 0 to 2.
Status TInstColumns::init(members::KolomGebruik gebruik, const QString& title)
{
    if (const Status s = m_instellingen.laad(m_db, gebruik); !s)
        return s;
    static const int help[] = {208, 209, 210};
    static const char* koppen[] = {"OpLijst", "OpForm", "Pers"};
    THelpWindow::setContext(this, help[int(gebruik)]);
    m_model->setKop(QString::fromLatin1(koppen[int(gebruik)]));
    if (!title.isEmpty())
        setWindowTitle(title);
    // Export uses ticks only, so moving fields and restoring defaults are hidden for it.
    const bool export_ = gebruik == members::KolomGebruik::Export;
    m_op->setVisible(!export_);
    m_neer->setVisible(!export_);
    m_standaard->setVisible(!export_);
    m_model->herlaad();
    // Column 0's width is set again after the reset done by herlaad.
    m_grid->setColumnWidth(0, 330);
    // Starting on row 0 gives the buttons a current row; with no fields rij stays -1 and
    // toonKnoppen disables moving.
    m_grid->selectRow(0);
    toonKnoppen();
    return {};
}

// Returns -1 when the grid has no current row, which each action checks before touching the
// settings.
int TInstColumns::rij() const
{
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
}

void TInstColumns::toonKnoppen()
{
    // Only ticked fields can be moved: an unticked or absent row disables both arrows.
    const bool aan = rij() >= 0 && m_instellingen.aan(rij());
    m_op->setEnabled(aan);
    m_neer->setEnabled(aan);
}

void TInstColumns::wissel()
{
    const int r = rij();
    if (r < 0)
        return;
    m_instellingen.wissel(r);
    // Only this row changed, so both of its cells are signalled instead of resetting the model,
    // which keeps the selection. The arrows are rechecked afterwards because the tick decides
    // them.
    emit m_model->dataChanged(m_model->index(r, 0), m_model->index(r, 1));
    toonKnoppen();
}

void TInstColumns::verplaats(int richting)
{
    const int r = rij();
    if (r < 0)
        return;
    // naarVoren and naarAchter return the row where the field ends up, e.g. moving row 4 forward
    // gives 3. The reset below loses the current row, so the grid is put back on that returned
    // row.
    const int nieuw = richting < 0 ? m_instellingen.naarVoren(r) : m_instellingen.naarAchter(r);
    m_model->herlaad();
    m_grid->selectRow(nieuw);
    toonKnoppen();
}

void TInstColumns::standaard()
{
    // Asks first because the user's order and ticks are all replaced in one step.
    if (!messages::ask(QStringLiteral("Wilt u de standaardwaarden herstellen")))
        return;
    m_instellingen.standaard();
    m_model->herlaad();
    m_grid->selectRow(0);
    toonKnoppen();
}

void TInstColumns::opslaan()
{
    // On failure the error is shown and the dialog stays open, so the unsaved choices are kept.
    if (const Status s = m_instellingen.opslaan(m_db); !s) {
        messages::show(s.error());
        return;
    }
    // Only the list use has an open window to refresh; when no member list is open, nothing more
    // happens.
    if (m_instellingen.gebruik() == members::KolomGebruik::Lijst && TLedenBrowse::instance())
        TLedenBrowse::instance()->zetkolommen();
    accept();
}
