#pragma once

#include <QDialog>
#include <QHash>

class AccountChooser;
class QTabWidget;
class TdmBoekhouding;

// The standard accounts the automatic postings use, each chosen from a list of the accounts of
// its kind. The accounts that carry the association's money and debts are locked once set.
class TBoekStdDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 658;

    explicit TBoekStdDlg(TdmBoekhouding& dm, QWidget* parent = nullptr);

    // Loads the settings and fills the lists; a failure is shown and the dialog stays empty.
    void open();
    AccountChooser* chooser(const QString& key) const { return m_choosers.value(key); }

private:
    void accept() override;

    TdmBoekhouding& m_dm;
    QTabWidget* m_tabs;
    QHash<QString, AccountChooser*> m_choosers;
};
