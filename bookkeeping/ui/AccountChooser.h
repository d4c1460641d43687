#pragma once

#include "bookkeeping/LedgerAccounts.h"

#include <QComboBox>

// An account pick list: items "number|description" drawn in two columns (the number, then the
// description at a fixed place); the Delete key clears the choice.
class AccountChooser : public QComboBox
{
    Q_OBJECT
public:
    explicit AccountChooser(QWidget* parent = nullptr);

    // Fills the list and selects the item the list says (none when -1).
    void fill(const ledger::AccountList& list);
    // The chosen account number, empty for none.
    QString account() const;
    // Selects the account of that number; none when it is not listed.
    void setAccount(const QString& number);
    bool hasChoice() const { return currentIndex() >= 0; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
