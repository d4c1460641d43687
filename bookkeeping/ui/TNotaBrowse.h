#pragma once

#include <QWidget>

class QLabel;
class QSplitter;
class QTableWidget;
class QToolButton;
class TdmBoekhouding;

// The invoice list of the member on the member card: the invoices with their lines, what the
// member still owes, and the actions on one invoice (add by hand, delete, pay, reverse) and the
// collective delete. A child window of the main window; at most one exists. It opens 1150 by 480
// pixels, or where it was last left when `Diversen`/`Nota's` is on.
class TNotaBrowse : public QWidget
{
    Q_OBJECT
public:
    TNotaBrowse(TdmBoekhouding& dm, qint32 memberId, bool historyMode, QWidget* parent = nullptr);

    qint32 memberId() const { return m_memberId; }
    // The invoice of the current row, empty when none.
    QString currentInvoice() const;
    // Reads the member's invoices again and updates the buttons, the total and the caption.
    void reload(const QString& keepInvoice = {});

    // nieuwenotadialoog: the page "Toevoegen van nota's" for one member; true when an invoice
    // was made.
    static bool nieuwenotadialoog(TdmBoekhouding& dm, qint32 memberId, QWidget* parent);

protected:
private:
    void showLines();
    void updateButtons();
    void addInvoice();
    void deleteInvoice();
    void deleteCollectively();
    void pay();
    void reverse();
    bool selectInNota(const QString& id);
    QString memberName(int style) const;

    TdmBoekhouding& m_dm;
    qint32 m_memberId;
    bool m_history;
    QTableWidget* m_invoices;
    QTableWidget* m_lines;
    QLabel* m_open;
    QToolButton* m_add;
    QToolButton* m_delete;
    QToolButton* m_collective;
    QToolButton* m_detail;
    QToolButton* m_pay;
    QToolButton* m_reverse;
};
