#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class tpclsysteemvar;

// The choice of printer for every print run: the association's printer in the settings, or
// this workstation's own in Tolvane.ini.
class TPrinterDlg : public QDialog
{
    Q_OBJECT
public:
    TPrinterDlg(tpclsysteemvar& settings, QString iniPath, QWidget* parent = nullptr);

    bool save();

private:
    tpclsysteemvar& m_settings;
    QString m_iniPath;
    QComboBox* m_printers;
    QCheckBox* m_workstationOnly;
};
