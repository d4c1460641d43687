#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Session;

// The backup window: one backup of the configured database into the backup folder, under the
// next free name there. Older backups stay.
class TfrmBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBackup(Session& session, QWidget* parent = nullptr);

    // Help topic of the window.
    static constexpr int helpContext = 518;

private:
    void formPath();
    void ZoekPBClick();
    void StartPBClick();

    Session& m_session;
    QLineEdit* m_databaseSLE;
    QLineEdit* m_backupSLE;
    QPushButton* m_zoekPB;
    QPushButton* m_startPB;
    QPushButton* m_sluitenPB;
    QString m_folderError;
};
