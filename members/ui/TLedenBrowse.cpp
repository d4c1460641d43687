/*
 * Shows the members of the dataset it shares with the member card as a grid, together with a
 * navigator, a mark button, a position panel, an export button and a search bar. LedenLijstModel
 * exposes the dataset's rows one to one, puts a mark column in front of the fields chosen for the
 * list, and forwards the dataset's reset, row and layout signals so views keep their place. The
 * dataset's current row holds the position. naarRij pushes the grid's current row into it, and
 * toonStand pulls it back into the grid; m_bijwerken keeps the two from feeding each other. A
 * module-level pointer lets other windows reach the open list.
 */
#include "members/ui/TLedenBrowse.h"

#include "app/ui/ProgressWindow.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TMainForm.h"
#include "core/CachedDataset.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "core/ui/TabOrder.h"
#include "members/KolomInstellingen.h"
#include "members/Ledenlijst.h"
#include "members/TdmLeden.h"
#include "members/Zoekframe.h"
#include "members/ui/TfraFind.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {
// Points at the most recently constructed list. A QPointer becomes null when its widget is
// destroyed, so instance() does not hand out a destroyed window.
QPointer<TLedenBrowse> g_open;
}

// The grid's columns over the dataset: the mark first, then the chosen fields.
class LedenLijstModel : public QAbstractTableModel
{
public:
    LedenLijstModel(CachedDataset& d, QObject* parent) : QAbstractTableModel(parent), m_d(d)
    {
        // Grid rows are the dataset's rows, so the dataset's structural signals are passed on with
        // the same row numbers.
        connect(&d, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(&d, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        connect(&d, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& a, const QModelIndex& b) {
                    // A change in any dataset column may show in several grid columns, so whole
                    // rows are signalled, from the mark column to the last field.
                    emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
                });
        // A save or delete changes one row, not the whole list.
        connect(&d, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int a, int b) { beginInsertRows({}, a, b); });
        connect(&d, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(&d, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int a, int b) { beginRemoveRows({}, a, b); });
        connect(&d, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        connect(&d, &QAbstractItemModel::rowsAboutToBeMoved, this,
                [this](const QModelIndex&, int a, int b, const QModelIndex&, int to) {
                    beginMoveRows({}, a, b, {}, to);
                });
        connect(&d, &QAbstractItemModel::rowsMoved, this, [this] { endMoveRows(); });
        // Members read in the background that belong among those shown are merged in: the
        // current and selected members keep their rows through the dataset's own indexes.
        connect(&d, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            // Every index that views keep on this model is saved, paired with a persistent index
            // on the dataset row it stands on; the dataset keeps those up to date while it
            // rearranges.
            m_voor = persistentIndexList();
            m_bron.clear();
            for (const QModelIndex& i : std::as_const(m_voor))
                m_bron << QPersistentModelIndex(m_d.index(i.row(), 0));
        });
        connect(&d, &QAbstractItemModel::layoutChanged, this, [this] {
            QModelIndexList na;
            // Each kept index moves to its dataset row's new position and keeps its column. One on
            // row 5, column 2, whose member is now row 7, becomes row 7, column 2; if that member
            // is gone, the index becomes invalid.
            for (qsizetype i = 0; i < m_voor.size(); ++i)
                na << (m_bron[i].isValid() ? index(m_bron[i].row(), m_voor[i].column())
                                           : QModelIndex());
            changePersistentIndexList(m_voor, na);
            m_voor.clear();
            m_bron.clear();
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        });
    }

    // The column count changes, so the model is reset. A name the dataset does not know gets -1
    // and shows as an empty column.
    void setVelden(const QStringList& velden)
    {
        beginResetModel();
        m_velden = velden;
        m_kolommen.clear();
        for (const QString& v : velden)
            m_kolommen << m_d.fieldIndex(v);
        endResetModel();
    }
    const QStringList& velden() const { return m_velden; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_d.rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The field count plus one for the leading mark column.
        return parent.isValid() ? 0 : int(m_kolommen.size()) + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (index.column() == 0) {
            // A member counts as marked only when GEMERKT holds -1. The mark is an icon, with
            // matching text for accessibility and tool tips.
            const bool gemerkt = m_d.valueAt(index.row(), QStringLiteral("GEMERKT")).toInt() == -1;
            if (role == Qt::DecorationRole && gemerkt)
                return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
            if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
                return gemerkt ? QStringLiteral("Gemerkt") : QString();
            return {};
        }
        // The default of -1 also covers a column number past the field list.
        const int c = m_kolommen.value(index.column() - 1, -1);
        if (c < 0)
            return {};
        const QModelIndex bron = m_d.index(index.row(), c);
        // BGNUMMER cells that ibanFout rejects get a red background and bold text. For a value
        // that passes, these two roles stay empty; all other roles come from the dataset.
        if (m_velden.value(index.column() - 1) == u"BGNUMMER" &&
            (role == Qt::BackgroundRole || role == Qt::FontRole)) {
            if (!members::ibanFout(m_d.valueAt(index.row(), c).toString()))
                return {};
            if (role == Qt::BackgroundRole)
                return QColor(Qt::red);
            QFont f;
            f.setBold(true);
            return f;
        }
        return m_d.data(bron, role);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        if (section == 0)
            return QStringLiteral("Gemerkt");
        return m_d.headerData(m_kolommen.value(section - 1), o, role);
    }

private:
    CachedDataset& m_d;
    QModelIndexList m_voor;              // this model's indexes kept by views, before a merge
    QList<QPersistentModelIndex> m_bron; // the dataset's rows they stood on
    QStringList m_velden;
    QList<int> m_kolommen;
};

TLedenBrowse::TLedenBrowse(TdmLeden& leden, tpclsysteemvar& settings, QWidget* parent)
    : QWidget(parent), m_dm(leden), m_settings(settings), m_leden(leden.MutatieLeden()),
      m_model(new LedenLijstModel(leden.MutatieLeden(), this)), m_grid(new QTableView(this)),
      m_find(new TfraFind(this)), m_recno(new QLabel(this)),
      m_leeg(new QLabel(QStringLiteral("<Geen leden>"), this)), m_merk(new QToolButton(this))
{
    setObjectName(QStringLiteral("TLedenBrowse"));
    setWindowTitle(QStringLiteral("Ledenlijst"));
    setAttribute(Qt::WA_DeleteOnClose);
    THelpWindow::setContext(this, helpContext);
    g_open = this;

    auto* bar = new QHBoxLayout;
    // Each navigator button is one row of this table. Its member function pointer is called on the
    // shared dataset, and focus goes back to the grid so the arrow keys keep working.
    const struct
    {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        bool (CachedDataset::*move)();
    } knoppen[] = {
        {"NavEerste", "Eerste", QStyle::SP_MediaSkipBackward, &CachedDataset::first},
        {"NavVorige", "Vorige", QStyle::SP_MediaSeekBackward, &CachedDataset::prior},
        {"NavVolgende", "Volgende", QStyle::SP_MediaSeekForward, &CachedDataset::next},
        {"NavLaatste", "Laatste", QStyle::SP_MediaSkipForward, &CachedDataset::last},
    };
    QList<QWidget*> volgorde;
    for (const auto& k : knoppen) {
        auto* b = new QToolButton(this);
        volgorde << b;
        b->setObjectName(QString::fromLatin1(k.name));
        b->setToolTip(QString::fromLatin1(k.hint));
        b->setIcon(style()->standardIcon(k.icon));
        const auto move = k.move;
        connect(b, &QToolButton::clicked, this, [this, move] {
            (m_leden.*move)();
            m_grid->setFocus();
        });
        bar->addWidget(b);
    }
    m_merk->setObjectName(QStringLiteral("MerkSpB"));
    m_merk->setText(QStringLiteral("Merken"));
    m_merk->setToolTip(QStringLiteral("Merken"));
    m_merk->setStatusTip(
        QStringLiteral("Aanbrengen van een merkteken (ook door middel van dubbelklikken)"));
    connect(m_merk, &QToolButton::clicked, this, &TLedenBrowse::merken);
    bar->addWidget(m_merk);
    m_recno->setObjectName(QStringLiteral("RecNoPanel"));
    m_recno->setMinimumWidth(
        m_recno->fontMetrics().horizontalAdvance(QStringLiteral("000000/000000 *")) + 12);
    m_recno->setAlignment(Qt::AlignCenter);
    m_recno->setFrameShape(QFrame::Panel);
    m_recno->setFrameShadow(QFrame::Sunken);
    bar->addWidget(m_recno);
    auto* export_ = new QToolButton(this);
    export_->setObjectName(QStringLiteral("ExportSpB"));
    export_->setText(QStringLiteral("Excel"));
    export_->setToolTip(QStringLiteral("Exporteer huidige lijst naar Excel"));
    connect(export_, &QToolButton::clicked, this, &TLedenBrowse::exporteren);
    bar->addWidget(export_);
    auto* stop = new QToolButton(this);
    stop->setObjectName(QStringLiteral("StopSpB"));
    stop->setText(QStringLiteral("Stoppen"));
    stop->setToolTip(QStringLiteral("Stoppen"));
    stop->setStatusTip(QStringLiteral("Scherm sluiten"));
    // Inside the main window the list sits in an MDI subwindow, which has to be closed instead of
    // just this widget.
    connect(stop, &QToolButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    bar->addWidget(stop);
    bar->addStretch();

    m_grid->setObjectName(QStringLiteral("LedenGrid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The arrow keys go from member to member; Tab leaves the list instead of walking through
    // every cell of every member.
    m_grid->setTabKeyNavigation(false);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSortingEnabled(false);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // The clicked row is made current first, so the mark toggles on the member that was
    // double-clicked.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        naarRij(i.row());
        merken();
    });
    m_leeg->setObjectName(QStringLiteral("GeenLedenFT"));
    m_leeg->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_find);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_leeg);
    // Tab order runs through the four navigator buttons gathered in the loop, then the other
    // buttons, the search bar and the grid.
    volgorde << m_merk << export_ << stop << m_find->cmbFieldName() << m_find->zoekveld() << m_grid;
    ui::setTabOrder(volgorde);

    // The card and the list share their members: with the card open the list stands on the
    // member the card shows, else on its first member.
    const bool gedeeld = m_leden.isOpen();
    // A dataset that is already open for the card is used as it is; only an unopened one is opened
    // here.
    if (!gedeeld) {
        // The optional lets the wait cursor end before the error message appears, not only at the
        // end of the block.
        std::optional<WaitCursor> wacht(std::in_place);
        if (const Status s = m_dm.openMutatieLeden(); !s) {
            wacht.reset();
            messages::show(s.error());
        }
    }
    Zoekframe& z = m_dm.ledenzoeker();
    // The member fields are added to the search frame only when it is not already on this dataset,
    // so opening the list again does not add them twice.
    if (z.dataset() != &m_leden)
        z.addLedenvelden(&m_leden);
    m_find->setZoekframe(&z);
    m_find->setfieldlabel(3, QStringLiteral("Eigen volgorde"));
    zetkolommen();
    // A freshly opened dataset, or a shared one with no current member, starts on its first
    // member.
    if (!gedeeld || m_leden.currentIndex() < 0)
        m_leden.first();

    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                // m_bijwerken is true only while toonStand moves the grid itself, and that move is
                // not sent back to the dataset.
                if (!m_bijwerken && i.isValid())
                    naarRij(i.row());
            });
    connect(&m_leden, &CachedDataset::currentChanged, this, [this] { toonStand(); });
    connect(&m_leden, &CachedDataset::stateChanged, this, [this] { toonStand(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { toonStand(); });
    // The count grows while the members are read in the background.
    connect(&m_leden, &CachedDataset::loadFinished, this, [this] { toonStand(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { toonStand(); });
    resize(760, 480);
    // As a child window the list takes most of the main window: it is where members are found.
    setProperty(TMainForm::kFillsArea, true);
    setProperty(TMainForm::kPlacementSwitch, QStringLiteral("Lijst"));
    toonStand();
}

TLedenBrowse::~TLedenBrowse()
{
    // Clears the pointer only when it points at this window, since a newer list may have replaced
    // it.
    if (g_open == this)
        g_open = nullptr;
}

TLedenBrowse* TLedenBrowse::instance()
{
    return g_open;
}

void TLedenBrowse::zetkolommen()
{
    // Reads the fields chosen for the list use from the database; TInstColumns also calls this
    // after it saves.
    auto velden = members::KolomInstellingen::velden(m_dm.database(), members::KolomGebruik::Lijst);
    if (!velden) {
        messages::show(velden.error());
        return;
    }
    QStringList aanwezig;
    for (const QString& v : *velden)
        if (m_leden.fieldIndex(v) >= 0)
            aanwezig << v;
    m_model->setVelden(aanwezig);
    const QFontMetrics fm = m_grid->fontMetrics();
    m_grid->setColumnWidth(0, std::max(fm.horizontalAdvance(QStringLiteral("Gemerkt")) + 15, 40));
    for (int i = 0; i < aanwezig.size(); ++i) {
        const FieldDef* f = m_leden.field(aanwezig[i]);
        // The width in characters is the display width if set, else the field size, else 10,
        // capped at 30. With display width 0 and size 50 this gives 30, so the column is 30
        // average characters plus 8 pixels wide, or the header label plus 15 pixels if that is
        // wider.
        int tekens = f && f->displayWidth > 0 ? f->displayWidth : (f && f->size > 0 ? f->size : 10);
        tekens = std::min(tekens, 30);
        int breed = tekens * fm.averageCharWidth() + 8;
        const int kop = fm.horizontalAdvance(f ? f->label : aanwezig[i]) + 15;
        m_grid->setColumnWidth(i + 1, std::max(breed, kop));
    }
    toonStand();
}

QStringList TLedenBrowse::kolommen() const
{
    return m_model->velden();
}

void TLedenBrowse::naarRij(int row)
{
    // Negative rows and the row already current are ignored, so a grid move that the dataset
    // itself caused does not set the same row again.
    if (row < 0 || row == m_leden.currentIndex())
        return;
    m_leden.setCurrentIndex(row);
}

void TLedenBrowse::toonStand()
{
    const int rij = m_leden.currentIndex();
    QString t = members::positietekst(m_leden);
    // When the current member's GEWIJZIGD value is above 9, " *" is appended to the position text.
    if (rij >= 0 && m_leden.value(QStringLiteral("GEWIJZIGD")).toInt() > 9)
        t += QStringLiteral(" *");
    m_recno->setText(t);
    const bool leeg = m_leden.isEmpty();
    m_leeg->setVisible(leeg);
    // Marking is off when there are no members or while a member is being edited.
    m_merk->setEnabled(!leeg && !m_leden.isEditing());
    // The grid moves only when it stands on another row, as after the navigator buttons or the
    // card change the current member.
    if (rij >= 0 && m_grid->currentIndex().row() != rij) {
        m_bijwerken = true;
        m_grid->selectRow(rij);
        // A member found by the search bar or on the card stands in the middle of the list,
        // with its neighbours above and below.
        m_grid->scrollTo(m_model->index(rij, 0), QAbstractItemView::PositionAtCenter);
        m_bijwerken = false;
    }
}

void TLedenBrowse::merken()
{
    // A double click reaches this even while the button is disabled, so editing is checked here as
    // well.
    if (m_leden.isEditing())
        return;
    if (const Status s = members::wisselGemerkt(m_leden); !s)
        messages::show(s.error());
    toonStand();
}

void TLedenBrowse::exporteren()
{
    const QString pad = MessageService::instance().chooseSaveFile(
        QStringLiteral("Exporteer huidige lijst naar Excel"), QString(),
        QStringLiteral("Excel-werkmap (*.xls)"));
    if (pad.isEmpty())
        return;
    // The override cursor is restored before any message, whether the export succeeded or not.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status s = members::lijstExporteren(m_leden, m_model->velden(), pad);
    QApplication::restoreOverrideCursor();
    if (!s) {
        messages::show(s.error());
        return;
    }
    messages::applicationInformation(QStringLiteral("De lijst (%1 leden) is opgeslagen als\n%2")
                                         .arg(m_leden.recordCount())
                                         .arg(QDir::toNativeSeparators(pad)));
}

void TLedenBrowse::closeEvent(QCloseEvent* event)
{
    // The search frame comes from m_dm, not from this window, so the search bar lets go of it
    // before the window closes.
    m_find->setZoekframe(nullptr);
    QWidget::closeEvent(event);
}
