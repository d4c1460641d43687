/*
 * Declares the dialog that shows and stores whether a backup is made automatically at shutdown,
 * using the session's system settings.
 */
#pragma once

#include <QDialog>

class QRadioButton;
class QPushButton;
class Session;

// Whether the shutdown offers its backup ticked (Backup/Automatisch).
class TdlgOnOffAutoBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgOnOffAutoBackup(Session& session, QWidget* parent = nullptr);

private:
    void OkPBClick();

    Session& m_session;
    QRadioButton* m_neeRB;
    QRadioButton* m_jaRB;
    QPushButton* m_okPB;
    QPushButton* m_sluitenPB;
};
