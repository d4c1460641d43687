#pragma once

#include "core/Selections.h"

#include <QDialog>

class QLabel;
class QRadioButton;
class Session;

// "Selectie-opties voor nota's": counts and totals, or deletes, the invoices of a member
// selection that also pass an invoice selection.
class TNotaOptDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TNotaOptDlg(Session& session, QWidget* parent = nullptr);

    // What "&OK" does; the outcome is shown as information.
    void perform();

private:
    void chooseMembers();
    void chooseInvoices();

    Session& m_session;
    QLabel* m_memberName;
    QLabel* m_invoiceName;
    QRadioButton* m_count;
    QRadioButton* m_delete;
    selections::Chosen m_members;
    selections::Chosen m_invoices;
};
