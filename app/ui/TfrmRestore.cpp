/*
 * Lets the user pick a backup from the backup folder and restore it over the configured database.
 * fillList fills the combo box from that folder, with each entry's path as item data, and choosing
 * another folder refills it. The restore runs with a BusyWhileRestoring progress that shows the
 * busy cursor and blocks closing. A successful restore disables the restore button.
 */
#include "app/ui/TfrmRestore.h"

#include "app/Backup.h"
#include "app/Session.h"
#include "core/MessageService.h"
#include "core/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The busy cursor, and no closing of the window, while the restore works on the database.
class BusyWhileRestoring : public Progress
{
public:
    explicit BusyWhileRestoring(QPushButton* close) : m_close(close) {}
    // The text, number and flag passed in are not used; only the busy state is shown.
    void start(const QString&, int, bool) override
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_close->setEnabled(false);
        m_busy = true;
    }
    void finish() override
    {
        // finish undoes only what start did. A finish without a start, or a second finish, changes
        // nothing, so the override cursor stays balanced.
        if (!m_busy)
            return;
        m_busy = false;
        m_close->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }

private:
    QPushButton* m_close;
    bool m_busy = false;
};

} // namespace

TfrmRestore::TfrmRestore(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_backupCB(new QComboBox(this)),
      m_databaseSLE(new QLineEdit(this)), m_zoekPB(new QPushButton(QStringLiteral("..."), this)),
      m_terugzettenPB(new QPushButton(QStringLiteral("&Backup terugzetten"), this)),
      m_sluitenPB(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    setWindowTitle(QStringLiteral("Tolvane - Backup terugzetten"));
    setObjectName(QStringLiteral("frmRestore"));
    m_backupCB->setObjectName(QStringLiteral("BackupCB"));
    m_databaseSLE->setObjectName(QStringLiteral("DatabaseSLE"));
    m_zoekPB->setObjectName(QStringLiteral("ZoekPB"));
    m_terugzettenPB->setObjectName(QStringLiteral("TerugzettenPB"));
    m_sluitenPB->setObjectName(QStringLiteral("SluitenPB"));
    m_backupCB->setEditable(false);
    m_backupCB->setMinimumWidth(460);
    m_databaseSLE->setEnabled(false);
    m_zoekPB->setToolTip(QStringLiteral("Zoek pad"));
    m_zoekPB->setStatusTip(QStringLiteral("Zoeken in de bestaande directory-structuur"));
    m_zoekPB->setAutoDefault(false);
    m_sluitenPB->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Backup: "), this), 0, 0);
    grid->addWidget(m_backupCB, 0, 1);
    grid->addWidget(m_zoekPB, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Database:"), this), 1, 0);
    grid->addWidget(m_databaseSLE, 1, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_terugzettenPB);
    buttons->addWidget(m_sluitenPB);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_zoekPB, &QPushButton::clicked, this, &TfrmRestore::ZoekPBClick);
    connect(m_terugzettenPB, &QPushButton::clicked, this, &TfrmRestore::TerugzettenPBClick);
    connect(m_sluitenPB, &QPushButton::clicked, this, &QDialog::reject);

    m_databaseSLE->setText(m_session.config().database);
    fillList();
}

void TfrmRestore::fillList()
{
    // The list is cleared first, so a folder that cannot be found leaves it empty.
    m_backupCB->clear();
    auto folder = backup::folder(m_session.config());
    if (!folder)
        return;
    for (const backup::ListEntry& e : backup::restoreList(*folder))
        m_backupCB->addItem(e.text, e.path);
    // The last entry is selected. With no entries, count() - 1 is -1, which leaves nothing
    // selected.
    m_backupCB->setCurrentIndex(m_backupCB->count() - 1);
}

void TfrmRestore::ZoekPBClick()
{
    backup::chooseFolder(m_session);
    fillList();
}

void TfrmRestore::TerugzettenPBClick()
{
    // No selection means the list is empty. The message names the folder that has no backups, or
    // gives the reason the folder could not be found.
    if (m_backupCB->currentIndex() < 0) {
        auto folder = backup::folder(m_session.config());
        messages::error(
            folder ? QStringLiteral("Er staat geen backup in de backupmap %1.").arg(*folder)
                   : messages::resolve(folder.error()));
        return;
    }
    const QString path = m_backupCB->currentData().toString();
    // busy lives on the stack for the whole restore and is handed to backup::restore as its
    // progress.
    BusyWhileRestoring busy(m_sluitenPB);
    auto outcome = backup::restore(m_session, path, busy);
    if (!outcome) {
        messages::errorWithDetail(outcome.error());
        return;
    }
    // A cancelled restore ends without a message and leaves the button enabled for another try.
    if (outcome->cancelled)
        return;
    messages::information(windowTitle(), backup::restoreReadyText());
    // One restore per opening of the window.
    m_terugzettenPB->setEnabled(false);
}
