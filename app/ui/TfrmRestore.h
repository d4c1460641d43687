#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class Session;

// The restore window: replaces the configured database with one of the backups in the backup
// folder, then brings it up to the program's schema.
class TfrmRestore : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRestore(Session& session, QWidget* parent = nullptr);

    // Help topic of the window.
    static constexpr int helpContext = 519;

private:
    void fillList();
    void ZoekPBClick();
    void TerugzettenPBClick();

    Session& m_session;
    QComboBox* m_backupCB;
    QLineEdit* m_databaseSLE;
    QPushButton* m_zoekPB;
    QPushButton* m_terugzettenPB;
    QPushButton* m_sluitenPB;
};
