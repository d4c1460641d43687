#pragma once

#include "invoicing/BankStatement.h"
#include "invoicing/PaymentRun.h"

#include <QDialog>
#include <QModelIndex>
#include <optional>

class AccountChooser;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class Session;
class TDatumEdit;
class TUpperLineEdit;

// Payments by reference: receipts typed in one by one, or the bank's statement file checked,
// printed or processed. The command chooses the page; the page's caption is the window's.
class TBetaalDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Page { Receipts, BankFile };
    enum class Action { Check, Print, Process };
    static constexpr int helpReceipts = 581;
    static constexpr int helpBankFile = 582;

    TBetaalDlg(Session& session, Page page, QWidget* parent = nullptr);
    ~TBetaalDlg() override;

    // Both commands: refuses (NoLicRekNr) without the association's own account, otherwise
    // shows the dialog until it is closed.
    static void run(Session& session, Page page, QWidget* parent);
    // False (after NoLicRekNr) when the association's own account is empty.
    bool prepare();

    // The file names looked for in the folder, by kind (settings BetaalGMU02File, ...).
    QString defaultFileName(std::optional<BankFileFormat> format) const;

    void accept() override;

private:
    friend class PaymentGrid;
    QModelIndex tabFrom(const QModelIndex& index);
    QModelIndex nextRow(int row, int reference);
    bool checkAmountCell(int row);
    void recount();
    void deleteRow();
    void formatChanged();
    void browse();
    bool receiptsOk();
    bool bankFileOk();
    bool dateAccepted();
    payments::PaymentTarget target() const;
    void printList(const QString& list, const QList<payments::PaymentRow>& rows,
                   const QStringList& textLines);
    std::optional<BankFileFormat> chosenFormat() const;

    Session& m_session;
    Page m_page;
    payments::PaymentRun m_run;
    QString m_ownIban;
    bool m_bookkeeping = false;

    TDatumEdit* m_date;
    QLabel* m_accountLabel;
    AccountChooser* m_account;
    QLabel* m_pieceLabel;
    TUpperLineEdit* m_piece;
    QCheckBox* m_printList;
    QStackedWidget* m_pages;
    QTableWidget* m_grid;
    QLabel* m_totals;
    QButtonGroup* m_action;
    QButtonGroup* m_format;
    QLineEdit* m_file;
    QPushButton* m_ok;
    QString m_lastDefaultName;
};
