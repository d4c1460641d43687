/*
 * Shows the application settings table in an editable grid. The nested Model puts the cache's rows
 * in the grid and, while the cache is inserting, one extra row below them. Typing in a cell starts
 * an edit on the cache, and a queued call to valueChanged then asks whether to store the change
 * (post) or drop it (cancel). The navigator and the add/delete buttons drive the same cache, and
 * updateButtons keeps them in step with whether an edit is pending. The constructor opens the
 * settings and the destructor closes them; done drops any pending edit and gives the restart
 * notice.
 */
#include "app/ui/TfrmAppInstellingen.h"

#include "app/ui/THelpWindow.h"
#include "core/CachedDataset.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The settings rows for the grid: the cache's rows, and while a row is being added, that row
// below them. Typing in a cell edits the row in the cache; the window then asks whether to store.
class TfrmAppInstellingen::Model : public QAbstractTableModel
{
public:
    Model(TfrmAppInstellingen& owner, CachedDataset& cache)
        : QAbstractTableModel(&owner), m_owner(owner), m_cache(cache)
    {
        // Every change to the cache's rows resets the whole grid rather than passing on row
        // ranges, which also closes any open editor.
        const auto reset = [this] {
            beginResetModel();
            endResetModel();
        };
        connect(&cache, &QAbstractItemModel::modelReset, this, reset);
        // A save or delete moves, adds or takes away one row of the cache.
        connect(&cache, &QAbstractItemModel::rowsInserted, this, reset);
        connect(&cache, &QAbstractItemModel::rowsRemoved, this, reset);
        connect(&cache, &QAbstractItemModel::rowsMoved, this, reset);
        // Only a row being added changes the number of rows: it comes with insertRow() and goes
        // with the post or the cancel. An edit of an existing row must not reset the grid while
        // its editor is still open.
        connect(&cache, &CachedDataset::stateChanged, this, [this, reset] {
            // Leaving the Insert state means the extra row was either cancelled or posted into the
            // cache, so the grid's row count or order changed and it is reset.
            const bool inserting = m_cache.state() == CachedDataset::State::Insert;
            if (m_inserting && !inserting)
                reset();
            m_inserting = inserting;
        });
        connect(&cache, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& a, const QModelIndex& b) {
                    // Cache rows and grid rows share their numbers, so a change in the cache maps
                    // onto the same cells here.
                    emit dataChanged(index(a.row(), a.column()), index(b.row(), b.column()));
                });
    }

    // The new row gets the number just past the cache's rows: with 4 cache rows (0–3) it becomes
    // row 4. If insert() fails, m_inserting is put back to false.
    Status insertRow()
    {
        const int row = m_cache.rowCount();
        beginInsertRows({}, row, row);
        m_inserting = true;
        const Status s = m_cache.insert();
        if (!s)
            m_inserting = false;
        endInsertRows();
        return s;
    }

    bool isInsertRow(int row) const
    {
        // True only for the extra row, which exists only while the cache is in Insert.
        return m_cache.state() == CachedDataset::State::Insert && row == m_cache.rowCount();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        // Counts the extra row while inserting: 4 cache rows in the Insert state give 5 grid rows.
        return m_cache.rowCount() + (m_cache.state() == CachedDataset::State::Insert ? 1 : 0);
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_cache.columnCount();
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid())
            return {};
        // The extra row has no cache index, so it shows the cache's current field values for
        // display and editing, and nothing for any other role.
        if (isInsertRow(i.row())) {
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return m_cache.value(i.column());
            return {};
        }
        return m_cache.data(m_cache.index(i.row(), i.column()), role);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return m_cache.headerData(section, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Editability also needs the field to be visible and not read-only in the cache's field
        // definitions.
        const FieldDef* field = &m_cache.fields().at(i.column());
        // A row being added may be typed in; an existing row only in the row being edited or
        // while nothing is edited.
        const bool editable =
            isInsertRow(i.row()) || (m_cache.state() != CachedDataset::State::Insert &&
                                     (!m_cache.isEditing() || i.row() == m_cache.currentIndex()));
        if (field->visible && !field->readOnly && editable)
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& i, const QVariant& value, int role) override
    {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        const QString field = m_cache.fields().at(i.column()).name;
        if (!isInsertRow(i.row())) {
            // Typing the same text into the current row changes nothing and starts no edit.
            if (m_cache.value(i.column()).toString() == value.toString() &&
                i.row() == m_cache.currentIndex())
                return false;
            if (!m_cache.isEditing()) {
                // With no edit open, the cache first moves to the typed-in row and compares
                // against that row's stored value. Only a real change opens an edit, and a failing
                // edit() is reported and the value dropped.
                m_cache.setCurrentIndex(i.row());
                if (m_cache.valueAt(i.row(), i.column()).toString() == value.toString())
                    return false;
                if (const Status s = m_cache.edit(); !s) {
                    messages::show(s.error());
                    return false;
                }
            }
        }
        // The value is stored as text under the field's name; a rejected value is reported and
        // setData tells the view it failed.
        if (const Status s = m_cache.setValue(field, value.toString()); !s) {
            messages::show(s.error());
            return false;
        }
        emit dataChanged(i, i);
        // The question waits until the grid has closed its editor.
        QTimer::singleShot(0, &m_owner, [o = &m_owner] { o->valueChanged(); });
        return true;
    }

private:
    TfrmAppInstellingen& m_owner;
    CachedDataset& m_cache;
    bool m_inserting = false;
};

// The grid works on the cache held by TdmSysteem. A failure to open the settings is reported, and
// the window is still built.
TfrmAppInstellingen::TfrmAppInstellingen(TdmSysteem& systeem, QWidget* parent)
    : QDialog(parent), m_systeem(systeem), m_cache(systeem.ibcdsAppInstellingen()),
      m_model(new Model(*this, m_cache)), m_grid(new QTableView(this)),
      m_add(new QToolButton(this)), m_del(new QToolButton(this))
{
    setObjectName(QStringLiteral("TfrmAppInstellingen"));
    setWindowTitle(QStringLiteral("Applicatie-instellingen"));
    THelpWindow::setContext(this, helpContext);
    if (const Status s = systeem.openappinstellingen(); !s)
        messages::show(s.error());

    auto* bar = new QHBoxLayout;
    // hints and symbols are matched by position, and the code below addresses the buttons by that
    // position: 0–3 move through the rows, 4 adds, 5 deletes, 6 edits, 7 saves, 8 cancels and 9
    // refreshes.
    const QStringList hints = QStringLiteral("Eerste,Vorige,Volgende,Laatste,Toevoegen,"
                                             "Verwijderen,Wijzigen,Opslaan,Annuleren,Vernieuwen")
                                  .split(u',');
    const QStringList symbols = {QStringLiteral("|<"), QStringLiteral("<"),
                                 QStringLiteral(">"),  QStringLiteral(">|"),
                                 QStringLiteral("+"),  QStringLiteral("-"),
                                 QStringLiteral("^"),  QStringLiteral("\u2713"),
                                 QStringLiteral("x"),  QStringLiteral("\u21bb")};
    for (int i = 0; i < hints.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Nav") + hints[i]);
        b->setText(symbols[i]);
        b->setToolTip(hints[i]);
        b->setAccessibleName(hints[i]);
        bar->addWidget(b);
        m_navigator << b;
    }
    connect(m_navigator[0], &QToolButton::clicked, this, [this] { m_cache.first(); });
    connect(m_navigator[1], &QToolButton::clicked, this, [this] { m_cache.prior(); });
    connect(m_navigator[2], &QToolButton::clicked, this, [this] { m_cache.next(); });
    connect(m_navigator[3], &QToolButton::clicked, this, [this] { m_cache.last(); });
    connect(m_navigator[4], &QToolButton::clicked, this, &TfrmAppInstellingen::add);
    connect(m_navigator[5], &QToolButton::clicked, this, &TfrmAppInstellingen::remove);
    connect(m_navigator[6], &QToolButton::clicked, this, [this] {
        const QModelIndex i = m_grid->currentIndex();
        // Opens the editor on the grid's current cell, or else on column 3 of the cache's current
        // row, using row 0 when there is none.
        m_grid->edit(i.isValid() ? i : m_model->index(std::max(0, m_cache.currentIndex()), 3));
    });
    connect(m_navigator[7], &QToolButton::clicked, this, [this] {
        if (const Status s = m_cache.post(); !s)
            messages::show(s.error());
        updateButtons();
    });
    connect(m_navigator[8], &QToolButton::clicked, this, [this] {
        m_cache.cancel();
        updateButtons();
    });
    // Refresh is ignored while an edit is pending.
    connect(m_navigator[9], &QToolButton::clicked, this, [this] {
        if (m_cache.isEditing())
            return;
        if (const Status s = m_cache.refresh(); !s)
            messages::show(s.error());
    });
    bar->addSpacing(16);
    m_add->setObjectName(QStringLiteral("ToevoegenTB"));
    m_add->setText(QStringLiteral("&Toevoegen"));
    m_del->setObjectName(QStringLiteral("VerwijderenTB"));
    m_del->setText(QStringLiteral("&Verwijderen"));
    connect(m_add, &QToolButton::clicked, this, &TfrmAppInstellingen::add);
    connect(m_del, &QToolButton::clicked, this, &TfrmAppInstellingen::remove);
    bar->addWidget(m_add);
    bar->addWidget(m_del);
    bar->addStretch();

    m_grid->setObjectName(QStringLiteral("InstellingenGrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    // Clicking a header sorts the cache ascending on that field, but only when nothing is being
    // edited; the grid then moves to the cache's current record in the new order.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_cache.isEditing())
            return;
        m_cache.setIndexFieldNames(m_cache.fields().at(section).name);
        m_grid->horizontalHeader()->setSortIndicator(section, Qt::AscendingOrder);
        syncGrid();
    });
    // Hides the fields marked invisible and gives three named fields fixed widths, then syncs the
    // grid and the buttons. It runs after every model reset and once at the end of the
    // constructor.
    const auto columns = [this] {
        for (int c = 0; c < m_cache.columnCount(); ++c) {
            const FieldDef& f = m_cache.fields().at(c);
            m_grid->setColumnHidden(c, !f.visible);
            if (f.name == u"CATEGORIE")
                m_grid->setColumnWidth(c, 130);
            else if (f.name == u"VELD")
                m_grid->setColumnWidth(c, 170);
            else if (f.name == u"WAARDE")
                m_grid->setColumnWidth(c, 275);
        }
        syncGrid();
        updateButtons();
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, columns);
    connect(&m_cache, &CachedDataset::currentChanged, this, [this] { syncGrid(); });
    // A row picked in the grid becomes the cache's current row. The extra insert row, a pending
    // edit, or picking the row that is already current leave the cache alone, so this handler and
    // syncGrid do not keep triggering each other.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                if (i.isValid() && !m_cache.isEditing() && i.row() < m_cache.rowCount() &&
                    i.row() != m_cache.currentIndex())
                    m_cache.setCurrentIndex(i.row());
            });
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    resize(640, 480);
    columns();
}

// An unsaved change is dropped before the settings are closed.
TfrmAppInstellingen::~TfrmAppInstellingen()
{
    if (m_cache.isEditing())
        m_cache.cancel();
    m_systeem.closeappinstellingen();
}

bool TfrmAppInstellingen::restartRequired() const
{
    return m_systeem.fappinstellingengewijzigd();
}

void TfrmAppInstellingen::syncGrid()
{
    // The grid row to show is the extra row while inserting (6 when the cache has 6 rows), or else
    // the cache's current row. A negative value means there is no current row and leaves the grid
    // as it is.
    const int row = m_cache.state() == CachedDataset::State::Insert ? m_cache.rowCount()
                                                                    : m_cache.currentIndex();
    if (row < 0)
        return;
    const QModelIndex cur = m_grid->currentIndex();
    // The column is kept, or column 1 is used when no cell was current.
    if (cur.row() != row)
        m_grid->setCurrentIndex(m_model->index(row, cur.isValid() ? cur.column() : 1));
}

void TfrmAppInstellingen::updateButtons()
{
    const bool editing = m_cache.isEditing();
    // Add works only when no edit is pending, delete also needs at least one row, and save and
    // cancel work only while an edit is pending.
    m_add->setEnabled(!editing);
    m_del->setEnabled(!editing && !m_cache.isEmpty());
    m_navigator[7]->setEnabled(editing);
    m_navigator[8]->setEnabled(editing);
}

void TfrmAppInstellingen::valueChanged()
{
    // m_asking stops a second question while the first is still open. Without a pending edit there
    // is nothing to store.
    if (m_asking || !m_cache.isEditing())
        return;
    // A new row is offered for storing once it names its category and field.
    if (m_cache.state() == CachedDataset::State::Insert &&
        (m_cache.value(QStringLiteral("CATEGORIE")).toString().trimmed().isEmpty() ||
         m_cache.value(QStringLiteral("VELD")).toString().trimmed().isEmpty())) {
        // Until both are filled the row stays open for typing and no question is asked; a value of
        // only spaces counts as empty.
        updateButtons();
        return;
    }
    m_asking = true;
    const bool yes = MessageService::instance().askYesNo(
        QStringLiteral("Systeeminstelling gewijzigd, opslaan?"));
    m_asking = false;
    if (yes) {
        // A failed post is reported, and the buttons are set from the state the post left the
        // cache in.
        if (const Status s = m_cache.post(); !s) {
            messages::show(s.error());
            updateButtons();
            return;
        }
    } else {
        // Answering no drops the change, or the whole new row when one was being added.
        m_cache.cancel();
    }
    updateButtons();
}

void TfrmAppInstellingen::add()
{
    // Ignored while an edit is pending.
    if (m_cache.isEditing())
        return;
    if (const Status s = m_model->insertRow(); !s) {
        messages::show(s.error());
        return;
    }
    updateButtons();
    // The cache's row count is also the number of the extra row, since the cache does not count
    // it. The grid moves there in column 1, scrolls to it and opens its editor, so typing goes
    // straight into the new row.
    const QModelIndex cell = m_model->index(m_cache.rowCount(), 1);
    m_grid->setCurrentIndex(cell);
    m_grid->scrollTo(cell);
    m_grid->edit(cell);
}

void TfrmAppInstellingen::remove()
{
    if (m_cache.isEditing() || m_cache.isEmpty())
        return;
    // Deletes the cache's current row only after the user confirms.
    if (!messages::ask(QStringLiteral("Weet u zeker dat u dit record wilt verwijderen")))
        return;
    if (const Status s = m_cache.remove(); !s)
        messages::show(s.error());
    updateButtons();
}

void TfrmAppInstellingen::done(int result)
{
    // A pending change is dropped without asking. The restart notice follows when the settings
    // were changed, before the dialog closes.
    if (m_cache.isEditing())
        m_cache.cancel();
    if (restartRequired())
        MessageService::instance().show(
            MessageService::Kind::Information, QStringLiteral("Mededeling"),
            QStringLiteral(
                "U heeft de systeeminstellingen van de applicatie gewijzigd.\rU dient de "
                "applicatie opnieuw te starten om de wijzigingen\rvan kracht te laten "
                "worden.\rKlik op OK om de applicatie af te sluiten."));
    QDialog::done(result);
}
