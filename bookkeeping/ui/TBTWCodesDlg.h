#pragma once

#include "core/Money.h"
#include "core/ui/MaintenanceDialog.h"

class AccountChooser;
class QLineEdit;
class QRadioButton;
class QTableView;
class TdmBoekhouding;

// The VAT codes: a form and a list. A new code gets its number, percentage, kind and account; of
// an existing code only the description changes, since its postings were made with the rest.
class TBTWCodesDlg : public MaintenanceDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 653;

    explicit TBTWCodesDlg(TdmBoekhouding& dm, QWidget* parent = nullptr);
    void open();
    void done(int result) override;

protected:
    void showRecord() override;
    void setFieldsEditable(bool editing, bool adding) override;
    bool saveRecord() override;
    void deleteRecord() override;
    void updateCaption() override;
    QWidget* firstField(bool adding) const override;

private:
    QWidget* makeFormPage();
    QWidget* makeListPage();
    Result<Money> typedPercentage() const;

    TdmBoekhouding& m_dm;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_percentage = nullptr;
    QRadioButton* m_inclusive = nullptr;
    QRadioButton* m_exclusive = nullptr;
    AccountChooser* m_account = nullptr;
    QTableView* m_grid = nullptr;
};
