#pragma once

#include "core/Money.h"
#include "core/Progress.h"
#include "core/Result.h"

#include <QDate>
#include <QString>

class Session;
class tpclsysteemvar;

// The two operations that clear the books: the closing of a book year and the reset of the whole
// bookkeeping. Both make an automatic backup first and run as one transaction.
namespace ledger {

struct YearClosingOptions
{
    bool deletePaidInvoices = true;      // every invoice with nothing open and an amount
    bool includeUnusedDonations = false; // ... and those of amount 0 as well
    bool deletePaidPurchaseInvoices = true;
    // The account that receives the year's result; empty: the setting EigenVermogenRekNr.
    QString equityAccount;
    // The date of the opening balances; invalid: 1 January after the book year.
    QDate openingDate;
    bool backupFirst = true;
};

struct YearClosingOutcome
{
    QString backupPath;
    int mutationsRemoved = 0;
    int invoicesDeleted = 0;
    int openingMutations = 0; // the opening balances and the result as mutations
    Money result;             // of the profit-and-loss accounts: negative is a profit
    QDate openingDate;
};

// 1 January of the year after Basis/Boekjaar (after this year when it is not set).
QDate defaultOpeningDate(const tpclsysteemvar& settings);

// afsluitenboekjaar: removes the year's mutations and (as chosen) the paid invoices, then books
// every balance account's balance as its opening mutation "Beginbalans" and the result of the
// profit-and-loss accounts on the equity account ("Resultaat beginbalans"). Nothing changes
// when the equity account does not exist (ReknrFout "Eigen vermogen") or the backup fails.
Result<YearClosingOutcome> afsluitenboekjaar(Session& session, const YearClosingOptions& options,
                                             Progress& progress = Progress::none());

struct ResetOptions
{
    bool backupFirst = true;
};

struct ResetOutcome
{
    QString backupPath;
    int invoicesRemoved = 0;
    int mutationsRemoved = 0;
};

// boekhoudingopnul, without asking: removes every invoice, payment reference and mutation (and
// the purchase invoices and depreciations once those exist) and sets all account totals to
// zero. The chart of accounts, the VAT codes and the settings stay. Callers ask the user first.
Result<ResetOutcome> boekhoudingopnul(Session& session, const ResetOptions& options = {});

} // namespace ledger
