/*
 * Maintains code tables in one dialog. Each table gets a page with a read-only grid over its
 * CachedDataset and a hidden panel of line edits built from its field definitions. The mode picks
 * the tables; with more than one, a tab bar switches pages and m_current follows it. openTables
 * opens any closed dataset and moves each one to its first row. An edit runs beginEdit, then
 * either OK (checks, setValues, post, refresh, locate) or cancel, then endEdit. While m_editing is
 * set, the grid, tabs, navigator and edit buttons are disabled.
 */
#include "app/ui/TMultInstDlg.h"

#include "app/ui/TExitChecks.h"
#include "app/ui/THelpWindow.h"
#include "core/CachedDataset.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "members/TdmLeden.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using codetables::Entry;
using codetables::Table;

// The accelerators of the boxes keep clear of the buttons (S, O, A, W, T, V).
QString caption(const codetables::Field& f)
{
    // Built once. A label missing from the table keeps its text unchanged, without an accelerator.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("Titel"), QStringLiteral("T&itel")},
        {QStringLiteral("Categorie"), QStringLiteral("&Categorie")},
        {QStringLiteral("Hoogste postcode"), QStringLiteral("Hoogste &postcode")},
        {QStringLiteral("Plaatsnaam"), QStringLiteral("Plaats&naam")},
        {QStringLiteral("BIC"), QStringLiteral("&BIC")},
        {QStringLiteral("Omschrijving"), QStringLiteral("O&mschrijving")},
        {QStringLiteral("Afkorting land"), QStringLiteral("Afkorting &land")},
        {QStringLiteral("Bedragcode"), QStringLiteral("Bedrag&code")},
        {QStringLiteral("Contributie"), QStringLiteral("Contri&butie")},
        {QStringLiteral("Inschrijfgeld"), QStringLiteral("&Inschrijfgeld")},
        {QStringLiteral("Vanaf leeftijd"), QStringLiteral("Vanaf &leeftijd")},
    };
    return captions.value(f.label, f.label);
}

QPushButton* button(const char* text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    // Only OK is made the default button below; the others do not become the Enter button when
    // focused.
    b->setAutoDefault(false);
    return b;
}

} // namespace

int TMultInstDlg::helpContext(Mode mode)
{
    // Help number per mode, with 0 for any other value, which contextOf treats as no context.
    switch (mode) {
    case Mode::Algemeen:
        return 456;
    case Mode::Bedragcodes:
        return 483;
    case Mode::Leeftijdsgroepen:
        return 484;
    }
    return 0;
}

TMultInstDlg::TMultInstDlg(TdmLeden& leden, Mode mode, QWidget* parent)
    : QDialog(parent), m_leden(leden), m_mode(mode), m_checks(new TExitChecks(this))
{
    setObjectName(QStringLiteral("TMultInstDlg"));
    THelpWindow::setContext(this, helpContext(mode));
    QList<Table> tables;
    // Algemeen shows five tables on tabs; the other two modes show one table each and get no tab
    // bar.
    switch (mode) {
    case Mode::Algemeen:
        tables = {Table::Titels, Table::Categorieen, Table::Postcodes, Table::Biccodes,
                  Table::Landcodes};
        break;
    case Mode::Bedragcodes:
        tables = {Table::Bedragcodes};
        break;
    case Mode::Leeftijdsgroepen:
        tables = {Table::Leeftijden};
        break;
    }

    m_stack = new QStackedWidget(this);
    // Every page is appended before any is built, because buildPage keeps pointers into m_pages
    // that a later append could move.
    for (Table t : tables) {
        Page p;
        p.definition = &codetables::definition(t);
        p.cache = &codetables::cacheOf(leden, t);
        m_pages.append(p);
    }
    for (Page& p : m_pages)
        m_stack->addWidget(buildPage(p));

    m_ok = button("&Sluiten", "OkPB", this);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_cancel = button("&Annuleren", "CancelPB", this);
    m_edit = button("&Wijzigen", "EditPB", this);
    m_add = button("&Toevoegen", "AddPB", this);
    m_del = button("&Verwijderen", "DelPB", this);
    m_checks->addEscape(m_cancel);
    connect(m_ok, &QPushButton::clicked, this, &TMultInstDlg::okClick);
    connect(m_cancel, &QPushButton::clicked, this, &TMultInstDlg::cancelClick);
    connect(m_edit, &QPushButton::clicked, this, [this] { beginEdit(false); });
    connect(m_add, &QPushButton::clicked, this, [this] { beginEdit(true); });
    connect(m_del, &QPushButton::clicked, this, &TMultInstDlg::deleteClick);

    auto* navigator = new QHBoxLayout;
    const struct
    {
        const char* name;
        const char* hint;
        Qt::ArrowType arrow;
        // A pointer to a CachedDataset member function; the bool it returns is ignored.
        bool (CachedDataset::*move)();
    } moves[] = {
        {"FirstTB", "Eerste", Qt::LeftArrow, &CachedDataset::first},
        {"PriorTB", "Vorige", Qt::UpArrow, &CachedDataset::prior},
        {"NextTB", "Volgende", Qt::DownArrow, &CachedDataset::next},
        {"LastTB", "Laatste", Qt::RightArrow, &CachedDataset::last},
    };
    for (const auto& m : moves) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(m.name));
        b->setArrowType(m.arrow);
        b->setToolTip(QString::fromLatin1(m.hint));
        const auto move = m.move;
        // The move acts on the dataset of whichever page is current at click time.
        connect(b, &QToolButton::clicked, this, [this, move] { (current().cache->*move)(); });
        navigator->addWidget(b);
        m_navigator << b;
    }
    navigator->addStretch();

    auto* knoppen = new QVBoxLayout;
    for (QPushButton* b : {m_ok, m_cancel, m_edit, m_add, m_del})
        knoppen->addWidget(b);
    knoppen->addStretch();

    auto* links = new QVBoxLayout;
    // With a single page m_tabs stays null, and later code checks for that.
    if (m_pages.size() > 1) {
        m_tabs = new QTabBar(this);
        m_tabs->setObjectName(QStringLiteral("TabSet"));
        for (const Page& p : m_pages)
            m_tabs->addTab(p.definition->page);
        // m_current is set before pageChanged, so the title and buttons follow the new page.
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
            m_current = i;
            m_stack->setCurrentIndex(i);
            pageChanged();
        });
        links->addWidget(m_tabs);
    }
    links->addWidget(m_stack, 1);
    links->addLayout(navigator);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(links, 1);
    layout->addLayout(knoppen);
    resize(640, 460);
    // Sets the title and button state for the first page.
    pageChanged();
}

TMultInstDlg::~TMultInstDlg()
{
    // A row left in edit when the window goes stays unsaved.
    for (Page& p : m_pages)
        if (p.cache->isEditing())
            p.cache->cancel();
}

QWidget* TMultInstDlg::buildPage(Page& page)
{
    const codetables::Definition& d = *page.definition;
    auto* w = new QWidget(this);
    w->setObjectName(d.page + QStringLiteral("Page"));
    page.widget = w;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);

    page.grid = new QTableView(w);
    page.grid->setObjectName(d.page + QStringLiteral("Grid"));
    page.grid->setModel(page.cache);
    page.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    page.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    page.grid->verticalHeader()->hide();
    page.grid->horizontalHeader()->setStretchLastSection(true);
    // Points into m_pages and stays valid as long as the list is not resized.
    Page* p = &page;
    auto columns = [this, p] {
        // Widths are counted in 'M' characters. If M is 10 pixels and gridWidth is 8, the column
        // gets 92 pixels, capped at 360.
        const int charWidth = p->grid->fontMetrics().horizontalAdvance(u'M');
        for (int c = 0; c < p->cache->columnCount(); ++c) {
            const QString name = p->cache->fields().value(c).name;
            // A column with no matching field, or a negative gridWidth, is hidden. A width of 0
            // shows the column at its default width.
            int width = -1;
            for (const codetables::Field& f : p->definition->fields)
                if (f.name == name)
                    width = f.gridWidth;
            p->grid->setColumnHidden(c, width < 0);
            if (width > 0)
                p->grid->setColumnWidth(c, std::min(charWidth * width + 12, 360));
        }
        syncGrid(*p);
    };
    // Column layout is redone on every model reset, since a reset may bring new columns.
    connect(page.cache, &QAbstractItemModel::modelReset, this, columns);
    connect(page.cache, &CachedDataset::currentChanged, this, [this, p] {
        syncGrid(*p);
        updateButtons();
    });
    connect(page.grid, &QTableView::clicked, this, [this, p](const QModelIndex& i) {
        // Clicks are ignored during an edit, so the dataset row cannot change under the open
        // panel.
        if (!m_editing)
            p->cache->setCurrentIndex(i.row());
    });
    connect(page.grid, &QTableView::doubleClicked, this, [this, p](const QModelIndex& i) {
        if (m_editing)
            return;
        p->cache->setCurrentIndex(i.row());
        beginEdit(false);
    });
    connect(page.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, p](const QModelIndex& i) {
                // Keyboard moves in the grid move the dataset row as well. The comparison stops
                // the selectRow in syncGrid from setting the row a second time.
                if (!m_editing && i.isValid() && i.row() != p->cache->currentIndex())
                    p->cache->setCurrentIndex(i.row());
            });
    layout->addWidget(page.grid, 1);

    if (d.yearlyAmounts) {
        auto* jaar =
            new QLabel(QStringLiteral("Let op: jaarbedragen. De contributieberekening gaat uit van "
                                      "jaarbedragen."),
                       w);
        jaar->setWordWrap(true);
        layout->addWidget(jaar);
    }

    page.panel = new QWidget(w);
    page.panel->setObjectName(d.page + QStringLiteral("Panel"));
    auto* form = new QFormLayout(page.panel);
    for (const codetables::Field& f : d.fields) {
        auto* e = new QLineEdit(page.panel);
        e->setObjectName(QStringLiteral("Edit") + f.name);
        e->setMaxLength(f.maxLength);
        if (f.entry == Entry::Number)
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(f.maxLength)), e));
        if (f.entry == Entry::UpperText)
            connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                // setText moves the cursor to the end, so its position is saved and restored
                // around the upper-casing.
                const int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            });
        if (f.entry == Entry::Amount) {
            e->setAlignment(Qt::AlignRight);
            e->setToolTip(QStringLiteral("Let op: Jaarbedrag"));
            e->setStatusTip(QStringLiteral("De contributieberekening gaat uit van jaarbedragen."));
        }
        const int charWidth = e->fontMetrics().horizontalAdvance(u'M');
        // If M is 10 pixels and maxLength is 4, the box gets max(4,6)*10+16 = 76 pixels; the width
        // is capped at 420.
        e->setMinimumWidth(std::min(charWidth * std::max(f.maxLength, 6) + 16, 420));
        auto* label = new QLabel(caption(f), page.panel);
        label->setBuddy(e);
        form->addRow(label, e);
        // A copy of the field, so the check carries its own definition.
        const codetables::Field field = f;
        // The check shows checkValue's error and fails. For amounts it rewrites the box in display
        // form.
        m_checks->add(e, [field](QLineEdit& box) {
            auto v = codetables::checkValue(field, box.text());
            if (!v) {
                messages::show(v.error());
                return false;
            }
            if (field.entry == Entry::Amount)
                box.setText(codetables::displayValue(field, *v));
            return true;
        });
        page.edits << e;
    }
    // The panel stays hidden until beginEdit.
    page.panel->hide();
    layout->addWidget(page.panel);
    return w;
}

Status TMultInstDlg::openTables()
{
    // Stops at the first failure and leaves later tables closed; datasets that are already open
    // are not reopened.
    for (Page& p : m_pages)
        if (!p.cache->isOpen())
            if (const Status s = p.cache->open(); !s)
                return s;
    for (Page& p : m_pages) {
        p.cache->first();
        syncGrid(p);
    }
    updateButtons();
    return {};
}

codetables::Table TMultInstDlg::currentTable() const
{
    return m_pages.value(m_current).definition->table;
}

void TMultInstDlg::showTable(codetables::Table table)
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].definition->table == table) {
            // With tabs, setting the index fires currentChanged, which updates m_current and the
            // page. Without tabs, the same steps are done here.
            if (m_tabs)
                m_tabs->setCurrentIndex(i);
            else {
                m_current = i;
                m_stack->setCurrentIndex(i);
                pageChanged();
            }
        }
}

TMultInstDlg::Page& TMultInstDlg::current()
{
    return m_pages[m_current];
}

void TMultInstDlg::pageChanged()
{
    const QString page = current().definition->page;
    // With tabs the title gets an "Onderhoud tabellen - " prefix; a single table shows only its
    // page name.
    setWindowTitle(m_tabs ? QStringLiteral("Onderhoud tabellen - ") + page : page);
    updateButtons();
}

void TMultInstDlg::syncGrid(Page& page)
{
    const int row = page.cache->currentIndex();
    // Selects only when the rows differ. A negative row, as in an empty dataset, leaves the grid
    // alone.
    if (row >= 0 && page.grid->currentIndex().row() != row)
        page.grid->selectRow(row);
}

void TMultInstDlg::updateButtons()
{
    const bool rows = !current().cache->isEmpty();
    // One button serves both roles: it confirms while editing and closes the dialog otherwise.
    m_ok->setText(m_editing ? QStringLiteral("&OK") : QStringLiteral("&Sluiten"));
    m_edit->setEnabled(!m_editing && rows);
    m_del->setEnabled(!m_editing && rows);
    m_add->setEnabled(!m_editing);
    for (QToolButton* b : m_navigator)
        b->setEnabled(!m_editing && rows);
    // Only the current grid is disabled; the other pages cannot be reached because the tabs are
    // disabled too.
    current().grid->setEnabled(!m_editing);
    if (m_tabs)
        m_tabs->setEnabled(!m_editing);
}

void TMultInstDlg::fillEdits()
{
    Page& p = current();
    // Boxes and fields share an index, since buildPage creates the boxes in field order.
    for (int i = 0; i < p.edits.size(); ++i)
        p.edits[i]->setText(codetables::displayValue(p.definition->fields[i],
                                                     p.cache->value(p.definition->fields[i].name)));
}

void TMultInstDlg::beginEdit(bool adding)
{
    Page& p = current();
    // Editing without a row is ignored, while adding works on an empty table.
    if (m_editing || (!adding && p.cache->isEmpty()))
        return;
    const Status s = adding ? p.cache->insert() : p.cache->edit();
    // When insert or edit fails, only the error shows; the panel stays hidden.
    if (!s) {
        messages::show(s.error());
        return;
    }
    fillEdits();
    m_editing = true;
    p.panel->show();
    updateButtons();
    p.edits.first()->setFocus();
    // The first box's text is selected, so typing replaces it.
    p.edits.first()->selectAll();
}

void TMultInstDlg::endEdit()
{
    Page& p = current();
    m_editing = false;
    p.panel->hide();
    updateButtons();
    syncGrid(p);
    p.grid->setFocus();
}

void TMultInstDlg::okClick()
{
    if (!m_editing) {
        accept();
        return;
    }
    Page& p = current();
    for (QLineEdit* e : p.edits)
        if (!m_checks->run(e)) {
            e->setFocus();
            return;
        }
    QStringList values;
    for (QLineEdit* e : p.edits)
        values << e->text();
    Status s = codetables::setValues(*p.cache, *p.definition, values);
    // post runs only after setValues has succeeded.
    if (s)
        s = p.cache->post();
    if (!s) {
        // The row stays in edit with what was typed; the user corrects it or cancels.
        messages::show(s.error());
        p.edits.first()->setFocus();
        return;
    }
    // The first field is taken as the key, so the row can be found again after the refresh.
    const QString key = p.cache->value(p.definition->fields.first().name).toString();
    if (const Status r = p.cache->refresh(); !r)
        messages::show(r.error());
    codetables::locate(*p.cache, *p.definition, key);
    endEdit();
}

void TMultInstDlg::cancelClick()
{
    if (!m_editing) {
        // The base reject is called directly, because this class's reject calls cancelClick and
        // would recurse.
        QDialog::reject();
        return;
    }
    current().cache->cancel();
    endEdit();
}

void TMultInstDlg::reject()
{
    // Esc ends an edit first; only outside an edit does it close the window.
    cancelClick();
}

void TMultInstDlg::deleteClick()
{
    Page& p = current();
    if (m_editing || p.cache->isEmpty())
        return;
    // Answering No leaves the row in place.
    if (!MessageService::instance().askYesNo(codetables::deleteQuestion(*p.definition)))
        return;
    if (const Status s = p.cache->remove(); !s) {
        messages::show(s.error());
        return;
    }
    // The refresh lets the grid show the remaining rows; a failure is only shown.
    if (const Status s = p.cache->refresh(); !s)
        messages::show(s.error());
    // If the table is now empty, edit, delete and the navigator become disabled.
    updateButtons();
}
