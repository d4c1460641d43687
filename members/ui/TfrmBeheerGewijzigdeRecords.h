#pragma once

#include "core/Selections.h"

#include <QDialog>

class TdmLeden;
class tpclsysteemvar;

// "Beheer gewijzigde records": write a file of the changed members for another installation,
// read such a file (print its contents, process it, or both), or mark every pending change as
// handled. Writing and reading first show their options page.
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
    // Prints the members of a file (the changed-records list of the print window).
    void printContents(const QString& path);

    TdmLeden& m_leden;
    tpclsysteemvar& m_settings;
};
