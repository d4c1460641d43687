/*
 * Lets the user make one backup of the configured database. The constructor shows the database
 * and, through formPath, the next backup path. Choosing another folder forms the path again. Start
 * makes the backup with the connections closed and then disables itself.
 */
#include "app/ui/TfrmBackup.h"

#include "app/Backup.h"
#include "app/Session.h"
#include "core/MessageService.h"
#include "core/Messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmBackup::TfrmBackup(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_databaseSLE(new QLineEdit(this)),
      m_backupSLE(new QLineEdit(this)), m_zoekPB(new QPushButton(QStringLiteral("..."), this)),
      m_startPB(new QPushButton(QStringLiteral("Start &Backup"), this)),
      m_sluitenPB(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    setWindowTitle(QStringLiteral("Tolvane - Database Backup"));
    setObjectName(QStringLiteral("frmBackup"));
    m_databaseSLE->setObjectName(QStringLiteral("DatabaseSLE"));
    m_backupSLE->setObjectName(QStringLiteral("BackupSLE"));
    m_zoekPB->setObjectName(QStringLiteral("ZoekPB"));
    m_startPB->setObjectName(QStringLiteral("StartPB"));
    m_sluitenPB->setObjectName(QStringLiteral("SluitenPB"));
    m_databaseSLE->setReadOnly(true);
    m_backupSLE->setReadOnly(true);
    m_databaseSLE->setMinimumWidth(420);
    m_zoekPB->setToolTip(QStringLiteral("Zoek pad"));
    m_zoekPB->setStatusTip(QStringLiteral("Zoeken in de bestaande directory-structuur"));
    m_zoekPB->setAutoDefault(false);
    m_startPB->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Database:"), this), 0, 0);
    grid->addWidget(m_databaseSLE, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Backup: "), this), 1, 0);
    grid->addWidget(m_backupSLE, 1, 1);
    grid->addWidget(m_zoekPB, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_startPB);
    buttons->addWidget(m_sluitenPB);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_zoekPB, &QPushButton::clicked, this, &TfrmBackup::ZoekPBClick);
    connect(m_startPB, &QPushButton::clicked, this, &TfrmBackup::StartPBClick);
    connect(m_sluitenPB, &QPushButton::clicked, this, &QDialog::reject);

    m_databaseSLE->setText(m_session.config().database);
    formPath();
}

void TfrmBackup::formPath()
{
    // An empty path field marks that no path could be formed. The reason is kept in m_folderError
    // for StartPBClick, and it is cleared when a path was found.
    auto path = backup::nextPath(m_session.config());
    m_backupSLE->setText(path ? *path : QString());
    m_folderError = path ? QString() : messages::resolve(path.error());
}

void TfrmBackup::ZoekPBClick()
{
    // After the folder choice, whether changed or not, the path is formed again from the session's
    // config.
    backup::chooseFolder(m_session);
    formPath();
}

void TfrmBackup::StartPBClick()
{
    const QString path = m_backupSLE->text();
    // No path means the folder could not be used, so the stored reason is shown instead of
    // starting.
    if (path.isEmpty()) {
        messages::error(m_folderError);
        return;
    }
    // The busy cursor and a disabled close button last while the backup runs; both are restored
    // before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_sluitenPB->setEnabled(false);
    const Status made = backup::makeWithConnectionsClosed(m_session, path);
    m_sluitenPB->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (made) {
        messages::information(windowTitle(), backup::readyText());
    } else {
        messages::errorWithDetail(made.error());
    }
    // One backup per opening of the window.
    m_startPB->setEnabled(false);
}
