#pragma once

#include "core/ui/MaintenanceDialog.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class TdmBoekhouding;
class TfraFind;
class Zoekframe;

// The ledger accounts screen: the account form, the list of accounts and the mutations of the
// current account, each page with its find frame.
class TBoekhoudDlg : public MaintenanceDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 622;

    explicit TBoekhoudDlg(TdmBoekhouding& dm, QWidget* parent = nullptr);
    ~TBoekhoudDlg() override;

    // Opens the caches; a failure is shown and the screen stays usable as far as it can.
    void open();
    void done(int result) override;

protected:
    void showRecord() override;
    void setFieldsEditable(bool editing, bool adding) override;
    bool saveRecord() override;
    void deleteRecord() override;
    bool deleteAllowed() const override;
    void updateCaption() override;
    QWidget* firstField(bool adding) const override;

private:
    QWidget* makeFormPage();
    QWidget* makeListPage();
    QWidget* makeMutationsPage();
    void fillVatCodes();
    void updateVatVisibility();
    QString chosenKind() const;

    TdmBoekhouding& m_dm;
    std::unique_ptr<Zoekframe> m_accountFinder;
    std::unique_ptr<Zoekframe> m_mutationFinder;
    bool m_vatOn = false;

    QLineEdit* m_number = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_group = nullptr;
    QRadioButton* m_balance = nullptr;
    QRadioButton* m_result = nullptr;
    QButtonGroup* m_balanceGroup = nullptr;
    QRadioButton* m_revenue = nullptr;
    QRadioButton* m_costs = nullptr;
    QRadioButton* m_neutral = nullptr;
    QButtonGroup* m_kindGroup = nullptr;
    QLabel* m_vatLabel = nullptr;
    QComboBox* m_vatCode = nullptr;
    QLineEdit* m_debit = nullptr;
    QLineEdit* m_credit = nullptr;
    QLineEdit* m_balanceTotal = nullptr;
    QTableView* m_accountGrid = nullptr;
    QTableView* m_mutationGrid = nullptr;
    QList<TfraFind*> m_finds;
};
