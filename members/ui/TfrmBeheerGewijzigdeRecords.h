#pragma once

#include <QDialog>

class TdmLeden;
class tpclsysteemvar;

// "Beheer gewijzigde records": write a file of the changed members for another installation,
// read such a file, or mark every pending change as handled.
class TfrmBeheerGewijzigdeRecords : public QDialog
{
    Q_OBJECT
public:
    TfrmBeheerGewijzigdeRecords(TdmLeden& leden, tpclsysteemvar& settings,
                                QWidget* parent = nullptr);

private:
    void writeFile();
    void readFile();
    void markHandled();
    QString folder() const;

    TdmLeden& m_leden;
    tpclsysteemvar& m_settings;
};
