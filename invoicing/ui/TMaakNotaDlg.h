#pragma once

#include "core/Selections.h"

#include <QDialog>

class AccountChooser;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class Session;
class TDatumEdit;

// "Nota's aanmaken": the contribution run or the fixed-amount run over a member selection,
// with household invoicing, the per-period texts and the processing list.
class TMaakNotaDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TMaakNotaDlg(Session& session, QWidget* parent = nullptr);

    // The run as "&OK" starts it; false when it did not run or was stopped before any invoice.
    bool runInvoices();
    int invoicesMade() const { return m_made; }

private:
    void pageChosen(int index);
    void updateOk();
    void chooseSelection();
    void editPeriodTexts();
    bool checkDate();

    Session& m_session;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    TDatumEdit* m_ageDate;
    TDatumEdit* m_feeDate;
    QLineEdit* m_surcharge;
    QCheckBox* m_periods[4];
    AccountChooser* m_contribAccount;
    QLabel* m_contribAccountLabel;
    QLineEdit* m_fixedAmount;
    AccountChooser* m_fixedAccount;
    QLabel* m_fixedAccountLabel;
    QLineEdit* m_detail;
    QLabel* m_selectionName;
    QLineEdit* m_shortText;
    QPlainTextEdit* m_longText;
    TDatumEdit* m_date;
    QCheckBox* m_household;
    QComboBox* m_refField;
    QLabel* m_refFieldLabel;
    QCheckBox* m_list;
    QRadioButton* m_toScreen;
    QRadioButton* m_toPrinter;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    selections::Chosen m_chosen;
    QStringList m_refColumns; // parallel to the items of m_refField
    int m_made = 0;
};
