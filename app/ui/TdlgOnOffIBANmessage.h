#pragma once

#include <QDialog>

class QRadioButton;

// "Melding aan/uit": switches the start-up reminder about old bank account numbers.
class TdlgOnOffIBANmessage : public QDialog
{
    Q_OBJECT
public:
    TdlgOnOffIBANmessage(QString iniPath, QWidget* parent = nullptr);

private:
    void OkPBClick();

    QString m_iniPath;
    QRadioButton* m_aan;
    QRadioButton* m_uit;
};
