#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "invoicing/BankStatement.h"
#include "reports/PrintJob.h"
#include "reports/ReportRecords.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class CachedDataset;
class Database;
class Ledger;
class Progress;

// Payments that members make by bank transfer, quoting the payment reference of their invoice:
// typed in from the bank's receipts or read from a statement file. Every payment with a known
// reference lands on its invoice ("/Ola"), every other credit on the debtors account as an
// unknown payment for a person to look at, and nothing is booked twice.
//
//   PaymentRun run(ledger);
//   PaymentRow row = run.lookup(1234567, amount, payer, date);     // check mode
//   PaymentOutcome done = run.processRows(rows, {account, piece}); // processing mode
//
//   Result<BankFileCheck> check = payments::checkBankFile(db, file, ownIban, name);
//   if (!check->alreadyProcessed.isEmpty()) ... ask "AlVerwerkt" ...
//   Result<PaymentOutcome> done = payments::processBankFile(ledger, *check, target, again);
namespace payments {

// What a line of the check list is.
enum class PaymentKind {
    Invoice,      // a credit whose reference found an invoice
    Unknown,      // a credit without a known reference: the debtors account
    Debit,        // money out: listed, not booked
    Return,       // a returned or reversed collection: listed, not booked as income
    OtherAccount, // a line of another account in the same file: listed, never booked
};

// Which line of which statement a payment comes from: its key in the register of booked
// statement lines (STATEMENT_LINES). The hash covers what the line says; `occurrence` tells
// identical lines of one statement apart (two members paying the same amount with the same
// text on the same day), and does not move when the bank inserts other lines before it.
struct LineKey
{
    QString account; // the statement's account, compact and upper-case
    QString statementId;
    QString hash; // 40 hexadecimal digits
    int occurrence = 1;
};

// One line of the check list ("Verwerk"): a payment found, with what it will do.
struct PaymentRow
{
    int reference = 0;   // the stored 7-digit reference; 0 when absent
    QString kenmerk;     // the reference right-aligned in 7, empty when absent
    QString naam;        // the invoice's member in list form, or "Naam niet gevonden ....."
    Money bedrag;        // the amount paid
    QString bgNummer;    // who paid, as the bank says it: the name or else the account
    QString runNr;       // file listing: empty (50-character file) or "0" (statement)
    QString navraagNr;   // file listing: the bank's inquiry number, or one space
    QString volKenmerk;  // file listing: the reference as it stood in the file
    QString notaOmschr;  // the invoice's NOTAOMSCHR, or "Nota onbekend"
    QString invoiceId;   // NOTA_RECID when found
    Money invoiceAmount; // its NOTABEDR (0: the payment decides the amount)
    QDate date;          // the payment's own booking date
    PaymentKind kind = PaymentKind::Unknown;
    std::optional<LineKey> line; // the statement line it came from; absent for typed receipts

    // Its statement line was booked before (an earlier run, or another workstation just now):
    // skipped, listed as "al verwerkt".
    bool alreadyProcessed = false;

    // After processing: booked, or why not. A failure is never silent.
    bool booked = false;
    QString failure;
};

// Where the payments are booked: the receiving ledger account and the booking piece.
struct PaymentTarget
{
    QString account;
    QString bookingPiece;
};

struct PaymentOutcome
{
    int bookedOnInvoice = 0;
    int bookedUnknown = 0;
    int failed = 0;
    int alreadyProcessed = 0; // statement lines skipped because they were booked before
    Money total;              // what was booked
};

inline const QString kAlreadyProcessed = QStringLiteral("al verwerkt");

inline const QString kNameNotFound = QStringLiteral("Naam niet gevonden .....");
inline const QString kInvoiceUnknown = QStringLiteral("Nota onbekend");

// The payment step (verwerkbetaling) over one connection's posting engine.
class PaymentRun
{
public:
    explicit PaymentRun(Ledger& ledger);

    // Check mode: the invoice that a reference finds (KENMERK, then NOTA) and its member's name.
    // Nothing is written.
    Result<PaymentRow> lookup(int reference, Money amount, const QString& payer, const QDate& date);
    // Processing mode, one payment: the invoice update, its booking and the removal of its
    // references land together or not at all; a payment without invoice goes to the debtors
    // account as unknown. Looked up again, so an invoice paid meanwhile by another workstation
    // makes the second payment unknown rather than lost. A row from a statement line first
    // claims the line in the register of booked lines, in the same unit of work; a line booked
    // before is skipped (`alreadyProcessed`, not a failure). Inside a caller's transaction it
    // runs under a savepoint.
    Status verwerkbetaling(PaymentRow& row, const PaymentTarget& target);
    // Processing mode for a whole list, committed in batches; credits only (other kinds are
    // left alone). Every row says afterwards whether it was booked, and why not.
    PaymentOutcome processRows(QList<PaymentRow>& rows, const PaymentTarget& target,
                               Progress& progress);

    // The lowest stored payment reference (the one the typed grid starts with), or 0.
    Result<int> lowestReference();

private:
    Status bookOne(PaymentRow& row, const PaymentTarget& target);

    Ledger& m_ledger;
    Database& m_db;
};

// The reference as the check list shows it: right-aligned in 7, empty for 0.
QString kenmerkText(int reference);

// What checking a bank file found (the check and print actions), and what processing needs.
struct RegisterEntry
{
    BankFileFormat format = BankFileFormat::Mt940;
    QString account;
    QString statementId;
    QDate date;
    int number = 0; // the 50-character file's sequence number
};

struct BankFileCheck
{
    StatementFile file;
    QList<PaymentRow> rows;                // credits of the association's account, to book
    QList<PaymentRow> notBooked;           // debits, returned collections, other accounts
    int found = 0;                         // credits found on the association's account
    int toBook = 0;                        // of those, with an amount above 0
    int unknown = 0;                       // of those, without a known invoice
    int alreadyBooked = 0;                 // of `rows`, lines booked by an earlier run
    QStringList warnings;                  // what the reader noticed (totals, balances)
    QStringList otherAccounts;             // accounts in the file that are not the association's
    bool testFile = false;                 // a 50-character test file: printed, never processed
    QList<RegisterEntry> statements;       // the association's statements in the file
    QList<RegisterEntry> alreadyProcessed; // of those, the ones in the register
    QString headerText;                    // "Bestandsvolgnr: ..." or "Bestand: ..."
    QString accountText;                   // "Bankreknr: ..."

    // The "Controleverslag" of the check action.
    QString report() const;
};

// Reads a bank file against the invoices: which lines pay what. `ownIban` is RekNrLic;
// `fileName` goes into the header text. Refused when no statement of the file is of the
// association's account (AnderReknr).
Result<BankFileCheck> checkBankFile(Ledger& ledger, const StatementFile& file,
                                    const QString& ownIban, const QString& fileName);

// Processes what checkBankFile found. A statement processed before is refused (AlVerwerkt, kind
// Duplicate) unless `processAgain` says the user answered yes; a test file is refused. The
// statements are entered in the register only when every payment was booked.
Result<PaymentOutcome> processBankFile(Ledger& ledger, BankFileCheck& check,
                                       const PaymentTarget& target, bool processAgain,
                                       Progress& progress);

// The register keys of a statement's lines, in the order of its lines.
QList<LineKey> lineKeys(const BankStatement& statement);

// The register of processed statements (DISKNRS).
Result<QList<RegisterEntry>> processedStatements(Database& db);
// The same register as a dataset to browse and search (DATUM, NR, SOORT, REKNR, AFSCHRIFT and
// the hidden DISKNRS_ID), unopened.
std::unique_ptr<CachedDataset> processedStatementsDataset(Database& db);
Result<bool> isProcessed(Database& db, const RegisterEntry& entry);
Status registerProcessed(Database& db, const RegisterEntry& entry);

// A credit on a statement made by makeMt940.
struct StatementPayment
{
    int reference = 0; // quoted as the 16-digit structured reference; 0: `text` only
    Money amount;
    QString payer;
    QString payerIban;
    QDate date;
    QString text;
};
// An MT940 statement of the association's account with these credits, as a bank would send it
// (the demonstration reads one; tests and benchmarks make their files with it).
QByteArray makeMt940(const QString& ownIban, const QString& statementId,
                     const QList<StatementPayment>& credits, Money opening = {});

// How a kind of row is named in the lists ("Afschrijving", "Storno", "Andere rekening").
QString kindText(PaymentKind kind);

} // namespace payments

namespace payments {

// The printed lists of a run, on the system list layouts of the same name:
// "VERWERKINGSLIJST ONTVANGSTEN", "VERWERKINGSLIJST BETAALBESTAND", "INHOUD BETAALBESTAND".
TableRecords listRecords(const QList<PaymentRow>& rows);
// The job of a list with its text lines: the receiving account after processing (with the
// bookkeeping on), the header and account texts for the file's contents.
PrintJob listJob(const QString& list, const QStringList& textLines);

} // namespace payments
