/*
 * Provides the user-management dialog. It has three tabs along the bottom: users, extended rights
 * and failed logins. A navigator row above the tabs moves the current row of whichever list the
 * current page shows. The constructor opens the users, rights and login-log datasets of
 * TdmGebruikers, and the destructor closes them. Adding a user is a mode, set through setAdding();
 * updateControls() then enables and disables the buttons and tabs and relabels OK. The rights
 * lists are rebuilt each time that tab is entered. Closing, whether by button, Escape or the
 * window frame, goes once through the mayClose() question.
 */
#include "app/ui/TGebruikersDlg.h"

#include "app/TdmGebruikers.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TUpperLineEdit.h"
#include "core/CachedDataset.h"
#include "core/Messages.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Tab indexes, matching the order in which the constructor adds the tabs.
enum Page { UsersPage = 0, RightsPage = 1, LogPage = 2 };
// Passed to navigate() as an int. Any value other than First, Prior or Next acts as Last.
enum Move { First, Prior, Next, Last };

// The password column as a check mark instead of a value.
class CheckMarkModel : public QIdentityProxyModel
{
public:
    // `column` is the source column to show as a check box. The source model is set afterwards
    // with setSourceModel().
    CheckMarkModel(int column, QObject* parent) : QIdentityProxyModel(parent), m_column(column) {}
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == m_column) {
            // The mark is Checked when the underlying EditRole value converts to true with
            // QVariant::toBool().
            if (role == Qt::CheckStateRole)
                return QIdentityProxyModel::data(index, Qt::EditRole).toBool() ? Qt::Checked
                                                                               : Qt::Unchecked;
            // The text is suppressed so that only the mark is drawn in this column.
            if (role == Qt::DisplayRole)
                return QVariant();
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    int m_column;
};

// Builds a read-only table that selects one whole row at a time.
QTableView* makeTable(QWidget* parent, const char* name)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    // The lists are short: every column as wide as its heading and its values.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return view;
}

// Assumes view column c is dataset field c, so the model's columns must follow the order of
// fields().
void hideInvisibleColumns(QTableView* view, const CachedDataset& ds)
{
    for (int c = 0; c < ds.fields().size(); ++c)
        view->setColumnHidden(c, !ds.fields()[c].visible);
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TGebruikersDlg::TGebruikersDlg(TdmGebruikers& gebruikers, QWidget* parent)
    : QDialog(parent), m_dm(gebruikers), m_users(gebruikers.Gebruikers())
{
    setObjectName(QStringLiteral("TGebruikersDlg"));
    setWindowTitle(QStringLiteral("Gebruikersbeheer"));
    THelpWindow::setContext(this, HelpContext);

    auto* navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("Navigator"));
    auto* navLayout = new QHBoxLayout(navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    // Each row describes one navigator button: its text, its object name and the move it makes.
    const struct
    {
        const char* text;
        const char* name;
        Move how;
    } moves[] = {{"|<", "NavFirst", First},
                 {"<", "NavPrior", Prior},
                 {">", "NavNext", Next},
                 {">|", "NavLast", Last}};
    for (const auto& m : moves) {
        QPushButton* b = button(QString::fromLatin1(m.text), m.name, navigator);
        // The move is copied out of the loop element so that the lambda captures a value and not
        // the local array, which is gone once the constructor returns.
        const Move how = m.how;
        connect(b, &QPushButton::clicked, this, [this, how] { navigate(how); });
        navLayout->addWidget(b);
    }
    m_navigatorCaption = new QLabel(navigator);
    m_navigatorCaption->setObjectName(QStringLiteral("NavigatorFT"));
    // A stretch factor of 1 lets the caption take the width the buttons leave.
    navLayout->addWidget(m_navigatorCaption, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->addTab(makeUsersPage(), QStringLiteral("Gebruikers"));
    m_tabs->addTab(makeRightsPage(), QStringLiteral("Uitgebreide rechten"));
    m_tabs->addTab(makeLogPage(), QStringLiteral("Foute aanmeldingen"));
    connect(m_tabs, &QTabWidget::currentChanged, this, &TGebruikersDlg::PageChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(navigator);
    layout->addWidget(m_tabs);
    resize(560, 420);

    // A failed open is reported, but the dialog is still built.
    if (const Status s = m_users.open(); !s)
        messages::showError(s.error());
    if (const Status s = m_dm.Rechten().open(); !s)
        messages::showError(s.error());
    if (const Status s = m_dm.LogLogin().open(); !s)
        messages::showError(s.error());
    // Repeated after the datasets are opened, and again in reopenUsers(), so column visibility
    // follows the fields as they are after opening.
    hideInvisibleColumns(m_usersView, m_users);
    hideInvisibleColumns(m_logView, m_dm.LogLogin());
    m_logView->setColumnWidth(0, 80);
    m_logView->setColumnWidth(1, 80);
    m_logView->setColumnWidth(2, 180);
    m_tabs->setCurrentIndex(UsersPage);
    // Runs updateControls(), so the tabs and buttons start in a state that matches the opened
    // data.
    setAdding(false);
}

TGebruikersDlg::~TGebruikersDlg()
{
    // Closes the three datasets the constructor opened, whether or not opening them succeeded.
    m_users.close();
    m_dm.Rechten().close();
    m_dm.LogLogin().close();
}

QWidget* TGebruikersDlg::makeUsersPage()
{
    // Created without a parent; addTab() reparents the page into the tab widget.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("GebruikersPage"));
    m_usersView = makeTable(page, "GebruikersGrid");
    // The CHECKED column is shown as a check mark. The proxy is owned by the page.
    auto* model = new CheckMarkModel(m_users.fieldIndex(QStringLiteral("CHECKED")), page);
    model->setSourceModel(&m_users);
    m_usersView->setModel(model);
    m_usersView->setToolTip(QStringLiteral(
        "Met dubbelklikken kunt u een eventueel wachtwoord verwijderen. Het wachtwoord kan worden "
        "ingegeven bij aanmelden."));
    connect(m_usersView, &QTableView::doubleClicked, this, &TGebruikersDlg::GebruikersDblClick);
    // Keeps the dataset's current record in step with the selected row, so that m_users.value()
    // reads the selected user. An invalid index leaves the record unchanged.
    connect(m_usersView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_users.setCurrentIndex(current.row());
            });
    // After every reopen or refresh, the delete button and the tabs are updated to follow the new
    // record count.
    connect(&m_users, &QAbstractItemModel::modelReset, this, &TGebruikersDlg::updateControls);

    m_addPanel = new QWidget(page);
    m_addPanel->setObjectName(QStringLiteral("ToevoegenPanel"));
    auto* addLayout = new QHBoxLayout(m_addPanel);
    addLayout->addWidget(new QLabel(QStringLiteral("Naam"), m_addPanel));
    m_name = new TUpperLineEdit(TdmGebruikers::MaxNameLength, m_addPanel);
    m_name->setObjectName(QStringLiteral("NaamSLE"));
    addLayout->addWidget(m_name);

    // m_ok serves both as Close and as the confirm button while adding; updateControls() sets its
    // label.
    m_add = button(QStringLiteral("&Toevoegen"), "ToevoegenPB", page);
    m_delete = button(QStringLiteral("&Verwijderen"), "VerwijderenPB", page);
    m_ok = button(QStringLiteral("&Sluiten"), "OkPB", page);
    m_cancel = button(QStringLiteral("&Annuleren"), "AnnulerenPB", page);
    connect(m_add, &QPushButton::clicked, this, &TGebruikersDlg::ToevoegenPBClick);
    connect(m_delete, &QPushButton::clicked, this, &TGebruikersDlg::VerwijderenPBClick);
    connect(m_ok, &QPushButton::clicked, this, &TGebruikersDlg::OkPBClick);
    connect(m_cancel, &QPushButton::clicked, this, &TGebruikersDlg::AnnulerenPBClick);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* left = new QVBoxLayout;
    left->addWidget(m_usersView);
    left->addWidget(m_addPanel);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TGebruikersDlg::makeRightsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("RechtenPage"));
    m_available = new QListWidget(page);
    m_available->setObjectName(QStringLiteral("BeschikbaarLB"));
    m_granted = new QListWidget(page);
    m_granted->setObjectName(QStringLiteral("ToegekendLB"));
    QPushButton* grant = button(QStringLiteral(">"), "ToekennenPB", page);
    QPushButton* withdraw = button(QStringLiteral("<"), "IntrekkenPB", page);
    // One helper moves items both ways. Nothing is saved until RechtenOkPBClick().
    connect(grant, &QPushButton::clicked, this, [this] { moveRight(m_available, m_granted); });
    connect(withdraw, &QPushButton::clicked, this, [this] { moveRight(m_granted, m_available); });
    QPushButton* ok = button(QStringLiteral("&OK"), "RechtenOkPB", page);
    QPushButton* cancel = button(QStringLiteral("&Annuleren"), "RechtenAnnulerenPB", page);
    connect(ok, &QPushButton::clicked, this, &TGebruikersDlg::RechtenOkPBClick);
    // Leaves the rights page without saving. The lists are rebuilt on the next visit, so unsaved
    // moves are lost.
    connect(cancel, &QPushButton::clicked, this, [this] { m_tabs->setCurrentIndex(UsersPage); });

    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(grant);
    arrows->addWidget(withdraw);
    arrows->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Beschikbare rechten:"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Toegekende rechten:"), page), 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(m_granted, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    return page;
}

QWidget* TGebruikersDlg::makeLogPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("LogPage"));
    m_logView = makeTable(page, "LogGrid");
    m_logView->setModel(&m_dm.LogLogin());
    hideInvisibleColumns(m_logView, m_dm.LogLogin());
    QPushButton* clear = button(QStringLiteral("&Legen"), "LegenPB", page);
    QPushButton* close = button(QStringLiteral("&Sluiten"), "LogSluitenPB", page);
    connect(clear, &QPushButton::clicked, this, &TGebruikersDlg::LegenPBClick);
    // Goes through closeEvent(), and therefore through the mayClose() question.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_logView);
    layout->addLayout(buttons);
    return page;
}

// Prefers the view's current row. Without one, it falls back to the dataset's current record, and
// it returns an empty string when there are no users. The name is trimmed of surrounding spaces.
QString TGebruikersDlg::selectedUser() const
{
    const QModelIndex current = m_usersView->currentIndex();
    if (current.isValid())
        return m_users.valueAt(current.row(), QStringLiteral("NAAM")).toString().trimmed();
    if (m_users.recordCount() > 0)
        return m_users.value(QStringLiteral("NAAM")).toString().trimmed();
    return {};
}

void TGebruikersDlg::updateControls()
{
    // A tab stays enabled if it is the current one, or if there are users and no add is in
    // progress. The current tab is therefore never disabled, and while adding, every other tab is.
    const bool hasUsers = m_users.recordCount() > 0;
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabEnabled(i, i == m_tabs->currentIndex() || (hasUsers && !m_adding));
    m_add->setEnabled(!m_adding);
    m_delete->setEnabled(!m_adding && hasUsers);
    m_usersView->setEnabled(!m_adding);
    // Cancel only has a meaning while adding.
    m_cancel->setEnabled(m_adding);
    m_ok->setText(m_adding ? QStringLiteral("&OK") : QStringLiteral("&Sluiten"));
    m_addPanel->setVisible(m_adding);
    // Relies on the object name the constructor gave the navigator.
    findChild<QWidget*>(QStringLiteral("Navigator"))->setEnabled(!m_adding);
}

void TGebruikersDlg::setAdding(bool adding)
{
    m_adding = adding;
    updateControls();
    // Moves the focus straight into the name box so the user can type at once.
    if (adding)
        m_name->setFocus();
}

// Reopens the user list so it shows an added or deleted user, then reapplies column visibility and
// the control states.
void TGebruikersDlg::reopenUsers()
{
    if (const Status s = m_users.open(); !s)
        messages::showError(s.error());
    hideInvisibleColumns(m_usersView, m_users);
    updateControls();
}

void TGebruikersDlg::ToevoegenPBClick()
{
    // Clears the name so that an earlier entry is not offered again.
    m_name->clear();
    setAdding(true);
}

void TGebruikersDlg::OkPBClick()
{
    // Outside adding mode, the button reads "Sluiten" and closes the dialog.
    if (!m_adding) {
        close();
        return;
    }
    const QString name = m_name->text().trimmed();
    bool failed = false;
    // An empty name simply ends adding mode and adds nothing.
    if (!name.isEmpty()) {
        if (const Status s = m_dm.addUser(name); !s) {
            messages::showError(s.error());
            failed = true;
        }
        // The list is reopened even after a failed add. Only on success does locate() move the
        // current record to the new user, whose row is then selected in the view.
        reopenUsers();
        if (!failed)
            m_users.locate(QStringLiteral("NAAM"), name);
    }
    setAdding(false);
    if (failed) {
        m_name->setFocus();
    } else if (m_users.currentIndex() >= 0) {
        m_usersView->selectRow(m_users.currentIndex());
    }
}

void TGebruikersDlg::AnnulerenPBClick()
{
    setAdding(false);
}

void TGebruikersDlg::VerwijderenPBClick()
{
    // The name is upper-cased before the administrator test and the deletion.
    const QString name = selectedUser().toUpper();
    if (name.isEmpty())
        return;
    if (TdmGebruikers::isAdministrator(name)) {
        messages::information(windowTitle(),
                              QStringLiteral("De beheerder kan niet verwijderd worden."));
        return;
    }
    if (!messages::ask(QStringLiteral("Gebruiker ") + name +
                       QStringLiteral(" werkelijk verwijderen")))
        return;
    if (const Status s = m_dm.deleteUser(name); !s)
        messages::showError(s.error());
    // The list is reopened whether or not the deletion succeeded.
    reopenUsers();
}

void TGebruikersDlg::GebruikersDblClick()
{
    // The double-click has already made the clicked cell current, so this row is the clicked row.
    const int row = m_usersView->currentIndex().row();
    if (row < 0)
        return;
    // A user with neither a hash nor a stored password has nothing to remove, so no question is
    // asked.
    if (m_users.valueAt(row, QStringLiteral("PHASH")).isNull() &&
        m_users.valueAt(row, QStringLiteral("WACHTWOORD")).isNull())
        return;
    if (!messages::ask(QStringLiteral("Wachtwoord verwijderen")))
        return;
    const QString name = m_users.valueAt(row, QStringLiteral("NAAM")).toString().trimmed();
    if (const Status s = m_dm.clearPassword(name); !s)
        messages::showError(s.error());
    // Reloads the rows so the check mark reflects the cleared password.
    if (const Status s = m_users.refresh(); !s)
        messages::showError(s.error());
}

void TGebruikersDlg::PageChanged(int index)
{
    // The caption is cleared on every tab change and is filled only on the rights page.
    m_navigatorCaption->clear();
    if (index != RightsPage)
        return;
    const QString name = selectedUser();
    // Switching back from inside this currentChanged handler calls this function again with
    // UsersPage, which only clears the caption.
    if (TdmGebruikers::isAdministrator(name)) {
        messages::show(QStringLiteral("Rechten van de beheerder mogen niet gewijzigd worden"));
        m_tabs->setCurrentIndex(UsersPage);
        return;
    }
    // Remembers whose rights are shown, so that RechtenOkPBClick() saves for this user even if the
    // selection changes later.
    m_rightsUser = name;
    m_navigatorCaption->setText(QStringLiteral("Gebruiker: ") + name + QStringLiteral("  "));
    m_available->clear();
    m_granted->clear();
    auto all = m_dm.laadRechten();
    auto granted = m_dm.laadGebrRechten(name);
    if (!all || !granted) {
        messages::showError(!all ? all.error() : granted.error());
        m_tabs->setCurrentIndex(UsersPage);
        return;
    }
    m_available->addItems(*all);
    m_granted->addItems(*granted);
    // Removes granted rights from the available list. MatchFixedString compares
    // case-insensitively. For example, with all = A, B, C and granted = B, the available list
    // becomes A, C.
    for (const QString& r : *granted)
        for (QListWidgetItem* item : m_available->findItems(r, Qt::MatchFixedString))
            delete item;
    if (m_available->count() > 0)
        m_available->setCurrentRow(0);
    if (m_granted->count() > 0)
        m_granted->setCurrentRow(0);
}

void TGebruikersDlg::moveRight(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    if (!item)
        return;
    // takeItem() detaches the item, and addItem() gives it to the other list. The source list's
    // selection then returns to its first row.
    to->addItem(from->takeItem(from->row(item)));
    if (from->count() > 0)
        from->setCurrentRow(0);
}

void TGebruikersDlg::RechtenOkPBClick()
{
    if (TdmGebruikers::isAdministrator(m_rightsUser)) {
        messages::show(QStringLiteral("Rechten van beheerder kunnen niet gewijzigd worden."));
    } else {
        // The whole granted list is saved as the user's rights. The dialog returns to the users
        // page whether or not saving succeeded.
        QStringList rights;
        for (int i = 0; i < m_granted->count(); ++i)
            rights << m_granted->item(i)->text();
        if (const Status s = m_dm.setRights(m_rightsUser, rights); !s)
            messages::showError(s.error());
    }
    m_tabs->setCurrentIndex(UsersPage);
}

void TGebruikersDlg::LegenPBClick()
{
    // Asks for confirmation, then reloads the log so the view shows it empty.
    if (!messages::ask(QStringLiteral("Alle gegevens verwijderen")))
        return;
    if (const Status s = m_dm.clearLog(); !s)
        messages::showError(s.error());
    if (const Status s = m_dm.LogLogin().refresh(); !s)
        messages::showError(s.error());
}

void TGebruikersDlg::navigate(int how)
{
    QAbstractItemView* view = nullptr;
    // On the rights page the navigator moves through the available list.
    switch (m_tabs->currentIndex()) {
    case UsersPage:
        view = m_usersView;
        break;
    case RightsPage:
        view = m_available;
        break;
    default:
        view = m_logView;
        break;
    }
    const int rows = view->model() ? view->model()->rowCount() : 0;
    if (rows == 0)
        return;
    // With no current row, the move starts from row 0. For example, in a list of 5 rows, Next goes
    // from no current row to row 1, Next on row 4 stays on row 4, and Prior on row 0 stays on row
    // 0.
    int row = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
    switch (how) {
    case First:
        row = 0;
        break;
    case Prior:
        row = std::max(0, row - 1);
        break;
    case Next:
        row = std::min(rows - 1, row + 1);
        break;
    default:
        row = rows - 1;
        break;
    }
    view->setCurrentIndex(view->model()->index(row, 0));
}

bool TGebruikersDlg::mayClose()
{
    // With fewer than two users, closing needs no confirmation.
    if (m_users.recordCount() < 2)
        return true;
    if (messages::ask(QStringLiteral("U kunt dit pakket alleen opstarten als u\reen geldige "
                                     "gebruikersnaam opgeeft.\rHeeft u die onthouden")))
        return true;
    // If the user does not confirm, the dialog stays open on the users page.
    m_tabs->setCurrentIndex(UsersPage);
    return false;
}

void TGebruikersDlg::closeEvent(QCloseEvent* event)
{
    // Once the question has been answered yes, m_closeAsked lets later closes through without
    // asking again, both here and in reject().
    if (!m_closeAsked && !mayClose()) {
        event->ignore();
        return;
    }
    m_closeAsked = true;
    QDialog::closeEvent(event);
}

void TGebruikersDlg::reject()
{
    // Escape and the window's close button go through the same question.
    if (!m_closeAsked && !mayClose())
        return;
    m_closeAsked = true;
    QDialog::reject();
}
