#pragma once

#include "bookkeeping/Invoice.h"
#include "bookkeeping/LedgerSettings.h"
#include "bookkeeping/Posting.h"
#include "core/Result.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Database;
class Transaction;
class LedgerBatch;
class PreparedStatement;
class tpclsysteemvar;

namespace ledger {

// One amount split into its net part and its VAT (splitsbtw).
struct VatPart
{
    Money net;
    Money vat;
    QString vatAccount;
    int vatCode = 0;
};

} // namespace ledger

// The one posting engine: every ledger mutation is written here. Each public operation is one
// unit of work: it lands whole or not at all, and a failure says why.
//
// - Outside a transaction an operation commits on its own; when another workstation changed the
//   same accounts or invoice meanwhile (an update conflict) it is run again from the start.
// - Inside the caller's transaction it runs under a savepoint: a failing operation undoes only
//   itself and the caller's transaction goes on. A conflict then comes back to the caller, who
//   rolls back and retries its whole transaction.
// - Inside a LedgerBatch (many operations in one transaction, as the collection does) the
//   account totals are gathered and written once when the batch commits.
//
// Every operation balances: the debit and credit mutations it writes are equal, or nothing is
// written. The account totals change only by adding the posted amounts, in the same
// transaction as the mutations, account by account in one fixed order (so two workstations
// never wait for each other in a circle).
class Ledger
{
public:
    Ledger(Database& db, const tpclsysteemvar& settings);
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    Database& database() const { return m_db; }
    const LedgerSettings& settings() const { return m_settings; }
    // Reads the bookkeeping settings again; gives whether they are complete.
    bool laadboekhoudinstellingen();

    // One posting as a unit of work: it must balance by itself (a mirrored posting).
    Status boekmutatie(const ledger::Posting& posting);
    // Several postings as one unit of work (a booking with more lines); together they balance.
    Status boekmutaties(const QList<ledger::Posting>& postings);

    // The VAT of an amount posted on an account (only with VAT in use; otherwise none): "E"
    // puts the VAT on top, anything else takes it out of the amount. Half to even, to the cent.
    Result<ledger::VatPart> splitsbtw(Money amount, const QString& account);

    // The invoice as it is stored, or none.
    Result<std::optional<Invoice>> invoice(const QString& id);

    // Books (book) or reverses (!book) an invoice's revenue, VAT and debtors lines. An invoice
    // already in that state is left alone.
    Status boeknotaopid(const QString& id, const QString& party, bool book, const QDate& date);
    // Registers a payment: a zero invoice first takes the payment as its amount; the invoice is
    // booked when it was not; the payment is posted (debtors credited, the payment account
    // debited) and added to the invoice.
    Status betaalnotaopid(const QString& id, const ledger::Payment& payment);
    // Reverses every payment of the invoice as one amount against the account of the last one.
    // Refused (the payments stay) when they came in on more than one account.
    Status storneerbetaling(const QString& id, const QString& party, const QDate& date);
    // Deletes an invoice with its lines and payment references, reversing first whatever of a
    // booked invoice is still open.
    Status verwijdernota(const QString& id, const QString& party, const QDate& date);

    // For tests and benchmarks: how many times operations were run again after a conflict.
    int retries() const { return m_retries; }

private:
    friend class LedgerBatch;
    struct Totals
    {
        Money debit;
        Money credit;
    };
    using TotalsMap = std::map<QString, Totals>;
    struct Work
    {
        TotalsMap totals;
        Money debitSum;
        Money creditSum;
    };

    Status run(const std::function<Status(Work&)>& body);
    Status runOnce(const std::function<Status(Work&)>& body);
    Status finish(Work& work);
    Status post(Work& work, const ledger::Posting& posting);
    Status insertMutation(const QString& account, const QString& counter,
                          const ledger::Posting& posting, QChar side);
    Status applyTotals(const TotalsMap& totals);
    Result<Invoice> lockInvoice(const QString& id);
    Status bookInvoice(Work& work, Invoice& invoice, const QString& party, bool book,
                       const QDate& date, bool mark);
    Status deleteInvoiceRows(const QString& id);
    Status checkAccountsExist(const TotalsMap& totals);
    Result<int> exec(const QString& text, const QVariantList& values);

    Database& m_db;
    const tpclsysteemvar& m_settingsStore;
    LedgerSettings m_settings;
    LedgerBatch* m_batch = nullptr;
    TotalsMap m_batchTotals;
    QSet<QString> m_batchAccounts; // accounts known to exist in this batch
    QHash<QString, std::shared_ptr<PreparedStatement>> m_statements;
    int m_retries = 0;
};

// Many ledger operations in one transaction, for runs that register thousands of payments: the
// operations' mutations are written as they go, the account totals once at commit. Nothing of
// it is visible to others before commit, and an uncommitted batch rolls back as a whole.
class LedgerBatch
{
public:
    explicit LedgerBatch(Ledger& ledger);
    ~LedgerBatch();
    LedgerBatch(const LedgerBatch&) = delete;
    LedgerBatch& operator=(const LedgerBatch&) = delete;

    bool isActive() const;
    const Status& startStatus() const;
    // Writes the gathered totals and commits. On failure everything of the batch is undone.
    Status commit();
    void rollback();

private:
    Ledger& m_ledger;
    std::unique_ptr<Transaction> m_transaction;
};

namespace ledger {

// The tables each ledger procedure writes (for the change notices); declared once.
void declareProcedureWrites();

// Runs `body` in a transaction of its own and commits; when another workstation's change
// conflicted, the whole body runs again (a few times, with a short pause), so a lock or update
// conflict never reaches the user while a retry can still succeed.
Status withRetry(Database& db, const std::function<Status()>& body, int* retries = nullptr);

} // namespace ledger
