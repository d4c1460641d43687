/*
 * Declares the collection dialog for a member selection. A tab widget holds the pages, and private
 * slots react to page changes, choosing members or invoices, browsing for a folder and memo edits.
 * The OK handler passes the collected rows to either the direct-debit run or the printed run. A
 * processing list and document printing serve as helpers.
 */
#pragma once

#include "core/Selections.h"
#include "invoicing/Collection.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class Session;

// "Incasso en kwitanties": the open invoices of a member selection collected as a direct-debit
// file, printed as cash receipts or printed as invoices, one page of the dialog each.
class TVerwNotaDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TVerwNotaDlg(Session& session, QWidget* parent = nullptr);

    static constexpr int helpContext = 576;
    collection::Kind kind() const;

private:
    void pageChanged(int index);
    void chooseMembers();
    void chooseInvoices();
    void browse();
    void updateOk();
    void memoChanged();
    void OkPBClick();
    bool runDirectDebit(const QList<collection::CollectionRow>& rows);
    bool runPrinted(const QList<collection::CollectionRow>& rows, bool testPage);
    bool printDocument(const ReportDocument& doc, const QString& title);
    bool printProcessingList(const QList<collection::CollectionRow>& rows);

    Session& m_session;
    QString m_dataRoot;
    int m_previousPage = 0;
    selections::Chosen m_members;
    // m_invoices is empty as long as no invoice selection has been stored, while m_members always
    // holds a selection.
    std::optional<selections::Chosen> m_invoices;
    QTabWidget* m_pages;
    QLabel* m_membersFT;
    QLabel* m_invoicesFT;
    QCheckBox* m_listCB;
    QCheckBox* m_testPageCB;
    QLineEdit* m_folderSLE;
    QPushButton* m_browsePB;
    QRadioButton* m_screenRB;
    QRadioButton* m_printerRB;
    QLineEdit* m_descriptionSLE;
    QDateEdit* m_dateDE;
    QLineEdit* m_reasonSLE;
    QPlainTextEdit* m_memo;
    QPushButton* m_okPB;
};
