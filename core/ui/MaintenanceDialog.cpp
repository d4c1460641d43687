/*
 * Builds and drives a generic dialog for browsing and editing the rows of a CachedDataset. It has
 * a bar of navigator and Wijzigen, Toevoegen, Verwijderen and Stoppen buttons, tab pages supplied
 * by the caller, and Opslaan, Herstel and Annuleren buttons shown only while editing. Three flags
 * carry the state: m_editing after the dataset entered insert or edit, m_adding for a new row, and
 * m_modified once an existing row was changed; updateButtons derives every enabled and visible
 * state from them and the dataset's current row. startEdit enters editing, save runs every
 * registered field check and then saveRecord, and cancelEdit and restore go back through the
 * dataset's cancel. The free helpers build fields, radio groups, a grid bound to the dataset and
 * navigator buttons for such pages.
 */
#include "core/ui/MaintenanceDialog.h"

#include "core/CachedDataset.h"
#include "core/Messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The field is parented to the page but placed in no layout, so positioning it is left to the
// caller.
QLineEdit* maintenanceField(QWidget* page, const char* name, int maxLength)
{
    auto* field = new QLineEdit(page);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(maxLength);
    return field;
}

QGroupBox* maintenanceRadioGroup(QWidget* page, const char* name, const QString& title,
                                 QButtonGroup* group, std::initializer_list<RadioChoice> choices)
{
    auto* box = new QGroupBox(title, page);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    // Each new button is written back through c.button so the caller's pointer names it; the group
    // makes the choices exclusive, and the box stacks them in the given order.
    for (const RadioChoice& c : choices) {
        *c.button = new QRadioButton(c.caption, box);
        (*c.button)->setObjectName(QString::fromLatin1(c.name));
        group->addButton(*c.button);
        layout->addWidget(*c.button);
    }
    return box;
}

QTableView* maintenanceGrid(QWidget* page, const char* name, CachedDataset& dataset)
{
    auto* grid = new QTableView(page);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(&dataset);
    // Read-only, with one whole row selected at a time.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // Grid and dataset follow each other both ways, and each side acts only when the row differs,
    // which keeps the two signals from calling each other endlessly. While the dataset is being
    // edited, a click in the grid does not move it. The dataset is captured by reference, so it
    // must outlive the grid.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&dataset](const QModelIndex& current) {
                         if (current.isValid() && !dataset.isEditing() &&
                             dataset.currentIndex() != current.row())
                             dataset.setCurrentIndex(current.row());
                     });
    QObject::connect(&dataset, &CachedDataset::currentChanged, grid, [grid](int row) {
        if (row >= 0 && grid->currentIndex().row() != row)
            grid->selectRow(row);
    });
    return grid;
}

QList<QToolButton*> addNavigatorButtons(QWidget* owner, QHBoxLayout* bar,
                                        std::function<void(int)> move)
{
    // Directions -2, -1, 1 and 2 stand for first, prior, next and last, as MaintenanceDialog::move
    // reads them.
    const struct
    {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        int direction;
    } nav[] = {{"NavEerste", "Eerste", QStyle::SP_MediaSkipBackward, -2},
               {"NavVorige", "Vorige", QStyle::SP_MediaSeekBackward, -1},
               {"NavVolgende", "Volgende", QStyle::SP_MediaSeekForward, 1},
               {"NavLaatste", "Laatste", QStyle::SP_MediaSkipForward, 2}};
    QList<QToolButton*> buttons;
    for (const auto& n : nav) {
        auto* b = new QToolButton(owner);
        b->setObjectName(QString::fromLatin1(n.name));
        b->setToolTip(QString::fromLatin1(n.hint));
        b->setIcon(owner->style()->standardIcon(n.icon));
        const int direction = n.direction;
        // direction is copied into each lambda so that every button keeps its own value.
        QObject::connect(b, &QToolButton::clicked, owner, [move, direction] { move(direction); });
        bar->addWidget(b);
        buttons << b;
    }
    return buttons;
}

// m_bar starts without a parent and is owned by the dialog's layout once it is added below.
MaintenanceDialog::MaintenanceDialog(CachedDataset& dataset, QWidget* parent)
    : QDialog(parent), m_dataset(dataset), m_bar(new QHBoxLayout), m_tabs(new QTabWidget(this))
{
    m_navigator = addNavigatorButtons(this, m_bar, [this](int direction) { move(direction); });
    auto tool = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setToolTip(hint);
        m_bar->addWidget(b);
        return b;
    };
    m_bar->addSpacing(12);
    m_edit = tool("EditSpB", QStringLiteral("Wijzigen"), QStringLiteral("Wijzigen"));
    m_add = tool("AddSpB", QStringLiteral("Toevoegen"), QStringLiteral("Toevoegen"));
    m_delete = tool("DelSpB", QStringLiteral("Verwijderen"), QStringLiteral("Verwijderen"));
    m_stop = tool("StopSpB", QStringLiteral("Stoppen"), QStringLiteral("Scherm sluiten"));
    m_bar->addStretch();
    connect(m_edit, &QToolButton::clicked, this, [this] { startEdit(false); });
    connect(m_add, &QToolButton::clicked, this, [this] { startEdit(true); });
    // The guard repeats the button's own conditions, and the buttons are refreshed afterwards for
    // the new current row.
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (!m_editing && deleteAllowed())
            deleteRecord();
        updateButtons();
    });
    // QDialog::reject is virtual, so this reaches the dialog's own reject below.
    connect(m_stop, &QToolButton::clicked, this, &QDialog::reject);

    m_save = new QPushButton(QStringLiteral("&Opslaan"), this);
    m_save->setObjectName(QStringLiteral("PBOpslaan"));
    m_restore = new QPushButton(QStringLiteral("&Herstel"), this);
    m_restore->setObjectName(QStringLiteral("PBHerstel"));
    m_cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    m_cancel->setObjectName(QStringLiteral("PBCancel"));
    for (QPushButton* b : {m_save, m_restore, m_cancel}) {
        // With auto-default off, Return in a field presses none of these buttons; saving by key
        // goes through the Save shortcut instead.
        b->setAutoDefault(false);
        b->hide();
    }
    connect(m_save, &QPushButton::clicked, this, &MaintenanceDialog::save);
    connect(m_restore, &QPushButton::clicked, this, &MaintenanceDialog::restore);
    connect(m_cancel, &QPushButton::clicked, this, &MaintenanceDialog::cancelEdit);
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    // The standard Save key saves only while editing.
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (m_editing)
            save();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_bar);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        updateCaption();
        updateButtons();
    });
    // While editing, the fields keep what was typed; outside editing they follow the new current
    // row.
    connect(&m_dataset, &CachedDataset::currentChanged, this, [this] {
        if (!m_editing)
            showRecord();
        updateButtons();
    });
}

MaintenanceDialog::~MaintenanceDialog() = default;

void MaintenanceDialog::addPage(QWidget* page, const QString& caption)
{
    m_tabs->addTab(page, caption);
}

void MaintenanceDialog::setEditHint(const QString& hint)
{
    m_edit->setToolTip(hint);
}

void MaintenanceDialog::addCheckedField(QWidget* field, std::function<Status()> check)
{
    m_checks.append({field, std::move(check)});
    // The filter is installed on the field so that leaving it runs the check.
    field->installEventFilter(this);
}

void MaintenanceDialog::markModified()
{
    // Only edits of an existing row count, and only the first change refreshes the buttons, which
    // enables Herstel.
    if (m_editing && !m_adding && !m_modified) {
        m_modified = true;
        updateButtons();
    }
}

bool MaintenanceDialog::eventFilter(QObject* watched, QEvent* event)
{
    // m_checking blocks a second check while one is running, because a message box raised by the
    // check takes the focus away again.
    if (event->type() != QEvent::FocusOut || !m_editing || m_checking)
        return QDialog::eventFilter(watched, event);
    const auto* focus = static_cast<QFocusEvent*>(event);
    // A message box or another window taking the focus is no leaving of the field.
    if (focus->reason() == Qt::ActiveWindowFocusReason || focus->reason() == Qt::PopupFocusReason)
        return QDialog::eventFilter(watched, event);
    QWidget* next = QApplication::focusWidget();
    // Leaving for Herstel or Annuleren skips the check, so invalid input can still be abandoned.
    if (next == m_restore || next == m_cancel)
        return QDialog::eventFilter(watched, event);
    for (const auto& [field, check] : m_checks) {
        if (field != watched && !field->isAncestorOf(qobject_cast<QWidget*>(watched)))
            continue;
        m_checking = true;
        const Status s = check();
        if (!s) {
            messages::show(s.error());
            // The focus is put back once the current focus change has finished; setting it at once
            // inside FocusOut would be overtaken by that change.
            QTimer::singleShot(0, field, [field] { field->setFocus(); });
        }
        m_checking = false;
        // Only the first registration that matches the field is checked.
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool MaintenanceDialog::checkAllFields()
{
    for (const auto& [field, check] : m_checks) {
        // Checks run in registration order and stop at the first failure; hidden or disabled
        // fields are skipped.
        if (!field->isVisible() || !field->isEnabled())
            continue;
        m_checking = true;
        const Status s = check();
        m_checking = false;
        if (!s) {
            messages::show(s.error());
            field->setFocus();
            return false;
        }
    }
    return true;
}

void MaintenanceDialog::updateButtons()
{
    const bool hasRecord = m_dataset.isOpen() && m_dataset.currentIndex() >= 0;
    for (QToolButton* b : m_navigator)
        b->setEnabled(!m_editing);
    m_edit->setEnabled(!m_editing && hasRecord);
    m_add->setEnabled(!m_editing);
    m_delete->setEnabled(!m_editing && hasRecord && deleteAllowed());
    m_stop->setEnabled(!m_editing);
    // Every tab except the current one is locked while editing, so the user stays on the page
    // being edited.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (i != m_tabs->currentIndex())
            m_tabs->setTabEnabled(i, !m_editing);
    m_save->setVisible(m_editing);
    m_restore->setVisible(m_editing);
    m_cancel->setVisible(m_editing);
    // Herstel needs an existing row being edited that has been changed.
    m_restore->setEnabled(m_editing && !m_adding && m_modified);
}

void MaintenanceDialog::startEdit(bool adding)
{
    if (m_editing)
        return;
    if (!adding && m_dataset.currentIndex() < 0)
        return;
    // Editing always starts on the first page.
    m_tabs->setCurrentIndex(0);
    m_adding = adding;
    m_modified = false;
    // The dataset changes state before m_editing is set, so on failure the message is shown and
    // the dialog stays in browse mode.
    const Status s = adding ? m_dataset.insert() : m_dataset.edit();
    if (!s) {
        messages::show(s.error());
        return;
    }
    m_editing = true;
    showRecord();
    setFieldsEditable(true, adding);
    updateButtons();
    if (QWidget* first = firstField(adding))
        first->setFocus();
}

void MaintenanceDialog::cancelEdit()
{
    if (!m_editing)
        return;
    m_dataset.cancel();
    m_editing = false;
    m_adding = false;
    m_modified = false;
    setFieldsEditable(false, false);
    showRecord();
    updateButtons();
}

void MaintenanceDialog::restore()
{
    if (!m_editing || m_adding)
        return;
    // Cancelling and editing again brings back the stored values of the row; if edit fails, the
    // dialog leaves editing altogether.
    m_dataset.cancel();
    if (const Status s = m_dataset.edit(); !s) {
        messages::show(s.error());
        cancelEdit();
        return;
    }
    m_modified = false;
    showRecord();
    updateButtons();
}

void MaintenanceDialog::save()
{
    if (!m_editing)
        return;
    // Field checks run before saveRecord, and if either fails the dialog stays in edit mode with
    // the typed values.
    if (!checkAllFields())
        return;
    if (!saveRecord())
        return;
    m_editing = false;
    m_adding = false;
    m_modified = false;
    setFieldsEditable(false, false);
    showRecord();
    updateButtons();
}

void MaintenanceDialog::move(int direction)
{
    if (m_editing)
        return;
    // Any value other than -2, -1 and 1 moves to the last row.
    if (direction == -2)
        m_dataset.first();
    else if (direction == -1)
        m_dataset.prior();
    else if (direction == 1)
        m_dataset.next();
    else
        m_dataset.last();
}

void MaintenanceDialog::reject()
{
    // Escape or Stoppen while editing only cancels the edit; a second one closes the dialog.
    if (m_editing) {
        cancelEdit();
        return;
    }
    QDialog::reject();
}
