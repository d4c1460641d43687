#pragma once

#include "core/Selections.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TDatumEdit;
class TdmLeden;

// "Verwijderen van opzeggingen": the members of a selection whose cancellation date has passed
// and who owe nothing are moved to history, or removed.
class TDelOpzegDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TDelOpzegDlg(TdmLeden& leden, QWidget* parent = nullptr);

    void setSelection(const selections::Chosen& chosen);
    int helpContext() const { return 559; }

private:
    void chooseSelection();
    void okPressed();

    TdmLeden& m_leden;
    selections::Chosen m_selection;
    TDatumEdit* m_datum;
    QCheckBox* m_historie;
    QLabel* m_selectieLabel;
    QPushButton* m_ok;
};
