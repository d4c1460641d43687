#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class Database;
class KeyGenerator;
class Ledger;
class PreparedStatement;
class tpclsysteemvar;

namespace invoices {

// One detail line: the member it is for, its amount before VAT (base plus entry fee), how the
// amount was reached, and the member field that identifies the member on a household invoice
// (empty, "VOLLENAAM" or a member column).
struct NewLine
{
    QString memberId;
    Money amount;
    QString text;
    QString refField;
};

// What nieuwenota makes: the invoice of `memberId` over a base amount and an entry fee, each on
// its revenue account (VAT is split off when VAT is in use), with its lines.
struct NewInvoice
{
    QString memberId;
    QString shortText; // NOTAOMSCHR, at most 13 characters
    QString longText;  // OMSCHRLANG
    QDate date;
    Money base;
    QString baseAccount;
    Money fee;
    QString feeAccount;
    QList<NewLine> lines;
};

struct MadeInvoice
{
    QString id;        // NOTA_RECID
    int number = 0;    // UNIEKNUMMER (0: none written)
    int reference = 0; // BETKENMERK; printed as paymentref::make(reference)
    Money amount;      // NOTABEDR, VAT on top included
};

// A line text longer than its column: the first 38 characters and "..".
QString lineText(const QString& text);

} // namespace invoices

// Makes invoices (nieuwenota): the invoice, its lines and its payment reference land together or
// not at all. Outside a transaction each invoice commits on its own; inside the caller's
// transaction (the invoice run, several invoices per commit) it runs under a savepoint, so a
// failing invoice leaves nothing behind and the transaction goes on.
//
// Numbers come from the database: the payment reference from the sequence GEN_BETKENMERK (in
// blocks, so a long run asks for them once per block), the invoice number from
// SP_UNIEKNUMMER_VOLGEND, which counts on in a transaction of its own. Neither is handed out
// twice, also not to two workstations at the same time; a number of an invoice that is rolled
// back is skipped.
//
// The settings (book year, invoice reference) are read when the writer is made: make one per
// run or per hand-made invoice.
class InvoiceWriter
{
public:
    // `referenceBlock`: how many payment references to take from the sequence at a time.
    explicit InvoiceWriter(Ledger& ledger, int referenceBlock = 1);
    InvoiceWriter(Ledger& ledger, KeyGenerator& keys, int referenceBlock = 1);
    ~InvoiceWriter();
    InvoiceWriter(const InvoiceWriter&) = delete;
    InvoiceWriter& operator=(const InvoiceWriter&) = delete;

    // nieuwenota. Refused before anything is written when a text is too long for its column,
    // an amount is out of range or a part has no account while it has an amount (with the
    // bookkeeping on); MaxKenmerk when the payment references are used up.
    Result<invoices::MadeInvoice> nieuwenota(const invoices::NewInvoice& invoice);

    // volgendunieknummer: with the invoice reference "UNIEK NUMMER" the next invoice number
    // (book year x 1000000 + 1 at a new book year), otherwise the counter as it stands.
    Result<int> volgendunieknummer();

private:
    Result<int> nextReference();
    Result<std::pair<Money, Money>> split(Money amount, const QString& account, QString* vatAccount,
                                          int* vatCode);
    Status write(const invoices::NewInvoice& invoice, invoices::MadeInvoice& made);
    Result<int> exec(std::unique_ptr<PreparedStatement>& statement, const char* text,
                     const QVariantList& values);

    Ledger& m_ledger;
    Database& m_db;
    KeyGenerator& m_keys;
    int m_block;
    int m_year = 0;
    bool m_countNumbers = false;
    std::optional<int> m_standingNumber; // the counter as read, when this writer does not count
    qint64 m_nextReference = 0;          // the next of the reserved block
    qint64 m_lastReference = -1;
    struct VatSplit
    {
        Money net;
        Money vat;
        QString account;
        int code = 0;
    };
    QHash<QString, VatSplit> m_vat; // by account and amount
    std::unique_ptr<PreparedStatement> m_insertInvoice;
    std::unique_ptr<PreparedStatement> m_insertLine;
    std::unique_ptr<PreparedStatement> m_insertReference;
};

namespace invoices {

// The hand-made invoice of the page "Toevoegen van nota's": one member, one amount on one
// revenue account (empty: Boekhouding/OverigeInkomstenRekNr), no entry fee, one line.
struct ByHand
{
    QString memberId;
    Money amount; // more than 0 and at most 999999,99
    QDate date;
    QString account;
    QString shortText; // at most 13 characters
    QString longText;  // at most 32 characters
};
// The amount check of the page: "Bedrag moet groter zijn dan 0 en niet groter dan 999999,99".
Status checkHandAmount(Money amount);
Result<MadeInvoice> addByHand(Ledger& ledger, const ByHand& invoice);

} // namespace invoices
