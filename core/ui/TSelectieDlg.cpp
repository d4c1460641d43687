/*
 * Manages the saved selections of one mode on two stacked pages. The list page (index 0) shows the
 * selections from load with the text of their parts; it renames or deletes any non-system
 * selection in place, or starts a new one. The condition page (index 1) builds a new selection
 * part by part from a field, a comparison and a value, joined by EN or OF. m_parts holds the
 * finished parts, m_connector the connector of the part being built and m_askingName the second OK
 * phase. The first OK commits the last part and asks for a name; the second stores it with add and
 * returns to the list with the new selection current.
 */
#include "core/ui/TSelectieDlg.h"

#include "core/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace selections;

namespace {
// Creates a push button with a caption and an object name, owned by the given parent.
QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
} // namespace

namespace {

// The editor offers the visible fields; hidden ones keep working in stored selections.
QList<Field> offered(QList<Field> fields)
{
    fields.removeIf([](const Field& f) { return !f.visible; });
    return fields;
}

} // namespace

TSelectieDlg::TSelectieDlg(Database& db, Mode mode, QList<Field> fields, bool groupsInUse,
                           QWidget* parent)
    : QDialog(parent), m_db(db), m_mode(mode), m_fields(offered(std::move(fields))),
      m_groupsInUse(groupsInUse), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("TSelectieDlg"));
    setWindowTitle(QStringLiteral("Selectievoorwaarden voor ") +
                   (mode == Mode::Leden ? QStringLiteral("leden") : QStringLiteral("nota's")));

    // List page.
    auto* listPage = new QWidget;
    // The list page starts without a parent; m_pages takes it over when it is added below, as it
    // does the condition page.
    m_list = new QListWidget(listPage);
    m_list->setObjectName(QStringLiteral("SelectieGrid"));
    m_list->setMinimumWidth(350);
    m_memo = new QPlainTextEdit(listPage);
    m_memo->setObjectName(QStringLiteral("TekstMemo"));
    m_memo->setReadOnly(true);
    m_rename = new QLineEdit(listPage);
    m_rename->setObjectName(QStringLiteral("NaamSLE"));
    m_rename->setMaxLength(60);
    // The rename box and its OK and Annuleren buttons stay hidden until startRename shows them.
    m_rename->hide();
    m_renamePB = button(QStringLiteral("&Hernoemen"), "HernoemenPB", listPage);
    m_deletePB = button(QStringLiteral("&Verwijderen"), "VerwijderenPB", listPage);
    m_addPB = button(QStringLiteral("&Toevoegen"), "ToevoegenPB", listPage);
    m_closePB = button(QStringLiteral("&Sluiten"), "SluitenPB", listPage);
    m_renameOkPB = button(QStringLiteral("&OK"), "HernoemOkPB", listPage);
    m_renameCancelPB = button(QStringLiteral("&Annuleren"), "HernoemAnnulerenPB", listPage);
    m_renameOkPB->hide();
    m_renameCancelPB->hide();
    auto* listButtons = new QHBoxLayout;
    for (QPushButton* b : {m_renamePB, m_deletePB, m_addPB, m_renameOkPB, m_renameCancelPB})
        listButtons->addWidget(b);
    listButtons->addStretch();
    listButtons->addWidget(m_closePB);
    auto* listLayout = new QVBoxLayout(listPage);
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 2);
    top->addWidget(m_memo, 1);
    listLayout->addLayout(top);
    listLayout->addWidget(m_rename);
    listLayout->addLayout(listButtons);

    // Condition page.
    auto* conditionPage = new QWidget;
    m_velden = new QListWidget(conditionPage);
    m_velden->setObjectName(QStringLiteral("VeldenLB"));
    // Rows of m_velden follow m_fields one to one, since both come from the filtered list;
    // currentField relies on that to map a row to its field.
    for (const Field& f : m_fields)
        m_velden->addItem(f.label);
    m_tekens = new QListWidget(conditionPage);
    m_tekens->setObjectName(QStringLiteral("TekensLB"));
    // The comparison list and the value box stay disabled until fieldChosen and comparisonChosen
    // enable them.
    m_tekens->setEnabled(false);
    m_waarde = new QLineEdit(conditionPage);
    m_waarde->setObjectName(QStringLiteral("WaardeSLE"));
    m_waarde->setEnabled(false);
    m_voorwaarden = new QListWidget(conditionPage);
    m_voorwaarden->setObjectName(QStringLiteral("VoorwaardenLB"));
    m_naam = new QLineEdit(conditionPage);
    m_naam->setObjectName(QStringLiteral("SelNaamSLE"));
    m_naam->setMaxLength(60);
    m_naam->setPlaceholderText(QStringLiteral("Naam van de nieuwe selectievoorwaarde"));
    // The name box only appears in the second phase of okPressed.
    m_naam->hide();
    m_enPB = button(QStringLiteral("&EN"), "EnPB", conditionPage);
    m_ofPB = button(QStringLiteral("&OF"), "OfPB", conditionPage);
    m_opnieuwPB = button(QStringLiteral("Op&nieuw"), "OpnieuwPB", conditionPage);
    m_okPB = button(QStringLiteral("&OK"), "OkPB", conditionPage);
    m_annulerenPB = button(QStringLiteral("&Annuleren"), "AnnulerenPB", conditionPage);
    auto* grid = new QGridLayout(conditionPage);
    grid->addWidget(new QLabel(QStringLiteral("Velden"), conditionPage), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Tekens"), conditionPage), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Waarde"), conditionPage), 0, 2);
    grid->addWidget(m_velden, 1, 0);
    grid->addWidget(m_tekens, 1, 1);
    auto* valueColumn = new QVBoxLayout;
    valueColumn->addWidget(m_waarde);
    valueColumn->addStretch();
    grid->addLayout(valueColumn, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Voorwaarden"), conditionPage), 2, 0);
    grid->addWidget(m_voorwaarden, 3, 0, 1, 3);
    grid->addWidget(m_naam, 4, 0, 1, 3);
    auto* conditionButtons = new QHBoxLayout;
    for (QPushButton* b : {m_enPB, m_ofPB, m_opnieuwPB})
        conditionButtons->addWidget(b);
    conditionButtons->addStretch();
    conditionButtons->addWidget(m_okPB);
    conditionButtons->addWidget(m_annulerenPB);
    grid->addLayout(conditionButtons, 5, 0, 1, 3);

    m_pages->addWidget(listPage);
    m_pages->addWidget(conditionPage);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);

    connect(m_list, &QListWidget::currentRowChanged, this, &TSelectieDlg::showCurrent);
    connect(m_renamePB, &QPushButton::clicked, this, &TSelectieDlg::startRename);
    connect(m_renameOkPB, &QPushButton::clicked, this, [this] { finishRename(true); });
    connect(m_renameCancelPB, &QPushButton::clicked, this, [this] { finishRename(false); });
    connect(m_deletePB, &QPushButton::clicked, this, &TSelectieDlg::deleteCurrent);
    connect(m_addPB, &QPushButton::clicked, this, &TSelectieDlg::startAdd);
    // Rename, delete and add write to the database as they happen, so closing has nothing left to
    // store.
    connect(m_closePB, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_velden, &QListWidget::currentRowChanged, this, &TSelectieDlg::fieldChosen);
    connect(m_tekens, &QListWidget::currentRowChanged, this, &TSelectieDlg::comparisonChosen);
    // Every keystroke in the value redraws the line being built.
    connect(m_waarde, &QLineEdit::textChanged, this, &TSelectieDlg::refreshLine);
    connect(m_enPB, &QPushButton::clicked, this, [this] { addConnector(Connector::And); });
    connect(m_ofPB, &QPushButton::clicked, this, [this] { addConnector(Connector::Or); });
    // Opnieuw throws away all finished parts and the line being built, starting the condition over
    // with no connector.
    connect(m_opnieuwPB, &QPushButton::clicked, this, [this] {
        m_parts.clear();
        m_connector = Connector::None;
        m_voorwaarden->clear();
        m_velden->setCurrentRow(-1);
        refreshLine();
    });
    connect(m_okPB, &QPushButton::clicked, this, &TSelectieDlg::okPressed);
    connect(m_annulerenPB, &QPushButton::clicked, this, &TSelectieDlg::cancelCondition);
    reload();
}

int TSelectieDlg::helpContext() const
{
    return m_mode == Mode::Leden ? 140 : 144;
}

void TSelectieDlg::reload(int selectId)
{
    auto rows = load(m_db, m_mode, m_groupsInUse);
    if (!rows) {
        messages::show(rows.error());
        return;
    }
    m_rows = *rows;
    m_list->clear();
    // Falls back to the first row when no selection has selectId.
    int select = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_list->addItem(m_rows[i].name);
        if (m_rows[i].id == selectId)
            select = i;
    }
    // An empty list gets no current row, so showCurrent blanks the memo.
    m_list->setCurrentRow(m_rows.isEmpty() ? -1 : select);
    showCurrent();
}

void TSelectieDlg::showCurrent()
{
    QStringList lines;
    const int row = m_list->currentRow();
    // The memo shows one line per part that has text; parts with empty text are left out.
    if (row >= 0 && row < m_rows.size())
        for (const Part& p : m_rows[row].parts)
            if (!p.text.isEmpty())
                lines << p.text;
    m_memo->setPlainText(lines.join(u'\n'));
}

void TSelectieDlg::setListButtonsEnabled(bool on)
{
    for (QPushButton* b : {m_renamePB, m_deletePB, m_addPB, m_closePB})
        b->setEnabled(on);
    m_list->setEnabled(on);
}

void TSelectieDlg::startRename()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    // System selections can be neither renamed nor deleted.
    if (m_rows[row].system) {
        messages::show(QStringLiteral("SelNoEdit"), QStringLiteral("wijzigen"));
        return;
    }
    m_rename->setText(m_rows[row].name);
    m_rename->show();
    m_renameOkPB->show();
    m_renameCancelPB->show();
    // The list and its buttons are disabled while renaming, so the current row cannot change
    // before finishRename reads it.
    setListButtonsEnabled(false);
    m_rename->setFocus();
}

void TSelectieDlg::finishRename(bool ok)
{
    const int row = m_list->currentRow();
    if (ok && row >= 0 && row < m_rows.size()) {
        const Status s = rename(m_db, m_rows[row], m_rename->text());
        // A failed rename keeps the box open and focused so the name can be corrected.
        if (!s) {
            messages::show(s.error());
            m_rename->setFocus();
            return;
        }
    }
    m_rename->hide();
    m_renameOkPB->hide();
    m_renameCancelPB->hide();
    setListButtonsEnabled(true);
    // Reloads after Annuleren too and reselects the row by id; the id is read before reload
    // replaces m_rows.
    reload(row >= 0 && row < m_rows.size() ? m_rows[row].id : 0);
}

void TSelectieDlg::deleteCurrent()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    if (m_rows[row].system) {
        messages::show(QStringLiteral("SelNoEdit"), QStringLiteral("verwijderen"));
        return;
    }
    if (!messages::ask(QStringLiteral("Werkelijk verwijderen")))
        return;
    if (const Status s = remove(m_db, m_rows[row]); !s)
        messages::show(s.error());
    // Reloads whether or not the removal succeeded, so the list matches the database.
    reload();
}

// Resets all construction state, the name phase included, before switching to the condition page.
void TSelectieDlg::startAdd()
{
    m_parts.clear();
    m_connector = Connector::None;
    m_voorwaarden->clear();
    m_velden->setCurrentRow(-1);
    m_naam->clear();
    m_naam->hide();
    m_askingName = false;
    m_pages->setCurrentIndex(1);
    refreshLine();
}

const Field* TSelectieDlg::currentField() const
{
    const int row = m_velden->currentRow();
    // A null field means no row is chosen; callers treat that as an incomplete part.
    return row >= 0 && row < m_fields.size() ? &m_fields[row] : nullptr;
}

int TSelectieDlg::currentComparison() const
{
    const QListWidgetItem* item = m_tekens->currentItem();
    // The item's user data is the index into comparisons() stored by fieldChosen; -1 means none is
    // chosen.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void TSelectieDlg::fieldChosen()
{
    m_tekens->clear();
    m_waarde->clear();
    const Field* f = currentField();
    m_tekens->setEnabled(f != nullptr);
    m_waarde->setEnabled(false);
    if (f) {
        // Only the comparisons that comparisonsFor allows for the field's kind are offered, each
        // item remembering its comparison index.
        for (int i : comparisonsFor(f->kind)) {
            auto* item = new QListWidgetItem(comparisons()[i].caption, m_tekens);
            item->setData(Qt::UserRole, i);
        }
        // Value length by field: kind 'D' takes 10 characters, POSTCODE 7, every other field 60.
        m_waarde->setMaxLength(f->kind == u'D' ? 10 : (f->name == u"POSTCODE" ? 7 : 60));
    }
    refreshLine();
}

void TSelectieDlg::comparisonChosen()
{
    const int c = currentComparison();
    // A comparison whose text template contains NULL takes no value, so the value box stays
    // disabled for it.
    m_waarde->setEnabled(c >= 0 && !comparisons()[c].textTemplate.contains(QStringLiteral("NULL")));
    refreshLine();
}

void TSelectieDlg::refreshLine()
{
    const Field* f = currentField();
    if (f && (f->name == u"PLAATS" || f->name == u"POSTCODE")) {
        const QString upper = m_waarde->text().toUpper();
        // Writing the capitals fires textChanged, which runs refreshLine again; returning here
        // keeps the rest from running twice.
        if (upper != m_waarde->text()) {
            m_waarde->setText(upper);
            return;
        }
    }
    // The last line of the list is the part being built.
    while (m_voorwaarden->count() > m_parts.size())
        delete m_voorwaarden->takeItem(m_voorwaarden->count() - 1);
    const QString line = lineText(m_connector, f, currentComparison(), m_waarde->text());
    // A line is only added when lineText gives text for the current choices.
    if (!line.isEmpty())
        m_voorwaarden->addItem(line);
    const bool complete = f && currentComparison() >= 0;
    // EN and OF need room for a part after this one: with m_parts at maxParts - 2 they are
    // enabled, but once the part being built is number maxParts they are disabled and OK must
    // finish it.
    m_enPB->setEnabled(complete && m_parts.size() + 1 < maxParts);
    m_ofPB->setEnabled(complete && m_parts.size() + 1 < maxParts);
    // In the name phase the part widgets are disabled, but OK stays usable to store the name.
    m_okPB->setEnabled(complete || m_askingName);
}

bool TSelectieDlg::appendCurrentPart()
{
    const Field* f = currentField();
    if (!f || currentComparison() < 0)
        return false;
    // buildPart may reject the value; the part is then not appended and the value box gets the
    // focus.
    auto part = buildPart(m_connector, *f, currentComparison(), m_waarde->text());
    if (!part) {
        messages::show(part.error());
        m_waarde->setFocus();
        return false;
    }
    m_parts.append(*part);
    return true;
}

void TSelectieDlg::addConnector(Connector next)
{
    // Same limit as in refreshLine; nothing changes if the current part is incomplete or rejected.
    if (m_parts.size() + 1 >= maxParts || !appendCurrentPart())
        return;
    // The chosen connector belongs to the next part, whose field, comparison and value are emptied
    // here.
    m_connector = next;
    m_velden->setCurrentRow(-1);
    m_tekens->clear();
    m_waarde->clear();
    refreshLine();
}

void TSelectieDlg::okPressed()
{
    // First press: commit the last part and switch to asking for a name, with the part widgets
    // frozen.
    if (!m_askingName) {
        if (!appendCurrentPart())
            return;
        m_askingName = true;
        for (QWidget* w : {static_cast<QWidget*>(m_velden), static_cast<QWidget*>(m_tekens),
                           static_cast<QWidget*>(m_waarde), static_cast<QWidget*>(m_enPB),
                           static_cast<QWidget*>(m_ofPB)})
            w->setEnabled(false);
        m_naam->show();
        m_naam->setFocus();
        return;
    }
    // Second press: add stores the name with all parts and yields the new id; on failure the name
    // box keeps the focus.
    auto id = add(m_db, m_naam->text(), m_parts, m_mode);
    if (!id) {
        messages::show(id.error());
        m_naam->setFocus();
        return;
    }
    m_pages->setCurrentIndex(0);
    m_velden->setEnabled(true);
    // Reloading with the new id makes it the current row of the list.
    reload(*id);
}

void TSelectieDlg::cancelCondition()
{
    // Leaves the construction without storing anything; startAdd clears the parts the next time.
    m_askingName = false;
    m_naam->hide();
    m_velden->setEnabled(true);
    m_pages->setCurrentIndex(0);
}
