#pragma once

#include <QList>
#include <QString>

class tpclsysteemvar;

// The bookkeeping settings the postings work with, as laadboekhoudinstellingen reads them: the
// trimmed debtors, creditors, payments and purchase-VAT accounts and the two switches.
struct LedgerSettings
{
    QString debtors;
    QString creditors;
    QString payments;
    QString purchaseVat;
    bool bookkeeping = false;
    bool vat = false; // as stored; it counts only with the bookkeeping on
    bool loaded = false;

    bool vatActive() const { return bookkeeping && vat; }
    // Debtors, creditors and payments accounts set, and with VAT on the purchase-VAT account.
    bool complete() const;

    static LedgerSettings load(const tpclsysteemvar& settings);
};

namespace ledger {

// One of the standard accounts (category Boekhouding) with what its chooser lists: balance
// accounts, revenue accounts of the profit-and-loss side, or every profit-and-loss account.
struct StandardAccount
{
    enum class Lists { Balance, Revenue, ProfitAndLoss };
    QString key;
    QString label;
    QString chooser; // object name of its chooser in the standard-accounts dialog
    Lists lists = Lists::Balance;
    bool vatPage = false;
};

// The fourteen standard accounts in the order of the standard-accounts dialog.
const QList<StandardAccount>& standardAccounts();

// The trimmed value of a standard account setting (empty when not set).
QString standardAccount(const tpclsysteemvar& settings, const QString& key);

} // namespace ledger
