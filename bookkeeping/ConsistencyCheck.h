#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;
class TableRecords;

// The consistency check of the ledger: for every account the stored totals beside the sums of
// its mutations, and the repair that sets the totals of the accounts that differ from their
// mutations (the mutations are taken as the truth).
namespace ledger {

struct ConsistencyRow
{
    QString account;
    QString description; // its first 25 characters
    Money ledgerDebit;
    Money ledgerCredit;
    bool compared = false; // an account without mutations is not compared
    Money mutationDebit;
    Money mutationCredit;
    bool wrong = false;

    Money ledgerBalance() const { return ledgerDebit - ledgerCredit; }
    Money mutationBalance() const { return mutationDebit - mutationCredit; }
};

// Every account with its stored totals; with `compare` also the sums of its mutations and
// whether they differ, read at one moment.
Result<QList<ConsistencyRow>> consistencyRows(Database& db, bool compare);

// Sets DEBET and KREDIT of each account from its mutations, all in one transaction; an account
// without mutations is left alone. Gives the number of accounts set.
Result<int> repairTotals(Database& db, const QStringList& accounts);

// The rows as a text listing (the print of the check, and the command line).
QStringList consistencyListing(const QList<ConsistencyRow>& rows, bool onlyWrong);

// The rows as the records of the printed list (system list "CONSISTENTIECONTROLE": CHECKED,
// REKNR, OMSCHR, the ledger and the mutation totals); with `onlyWrong` only the accounts that
// differ, as the print of the check selects them.
TableRecords consistencyRecords(const QList<ConsistencyRow>& rows, bool onlyWrong);
inline constexpr const char* kConsistencyList = "CONSISTENTIECONTROLE";
inline constexpr const char* kConsistencySelection = "Rekeningen waarin fouten zijn gevonden";

} // namespace ledger
