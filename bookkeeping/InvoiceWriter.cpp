/*
 * Writes new invoices. nieuwenota checks the entry, and then write splits off the VAT, takes an
 * invoice number and a payment reference, and inserts the NOTA row (through SP_NOTA_ADD), the
 * NOTAREG lines and the KENMERK row. A writer keeps state between invoices: the reserved block of
 * references, the number read once when it does not count, a cache of VAT splits, and three
 * statements prepared on first use. addByHand turns a single-amount invoice into a NewInvoice and
 * sends it through a new writer.
 */
#include "bookkeeping/InvoiceWriter.h"

#include "bookkeeping/Ledger.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/EntryChecks.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/KeyGenerator.h"
#include "invoicing/PaymentReference.h"

namespace invoices {

QString lineText(const QString& text)
{
    // For example, a text of 45 characters becomes its first 38 characters plus "..", 40 in all; a
    // text of exactly 40 is kept.
    return text.size() > 40 ? text.left(38) + QStringLiteral("..") : text;
}

} // namespace invoices

namespace {

// An amount that fits NUMERIC(18,2) with room for the sums of a household.
constexpr qint64 kMaxCents = 99999999999999LL;

const char* const kInsertInvoice =
    "EXECUTE PROCEDURE SP_NOTA_ADD(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?)";
const char* const kInsertLine = "INSERT INTO NOTAREG (NOTA_RECID, BEDRAG, REGOMSCHR, REFVELD, "
                                "LID_RECID, VERNR) VALUES (?, ?, ?, ?, ?, ?)";
const char* const kInsertReference = "EXECUTE PROCEDURE SP_KENMERK_ADD(?, ?)";

// An empty text is bound as NULL rather than as an empty string.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

InvoiceWriter::InvoiceWriter(Ledger& ledger, int referenceBlock)
    : InvoiceWriter(ledger, KeyGenerator::process(), referenceBlock)
{
}

InvoiceWriter::InvoiceWriter(Ledger& ledger, KeyGenerator& keys, int referenceBlock)
    : m_ledger(ledger), m_db(ledger.database()), m_keys(keys),
      m_block(std::clamp(referenceBlock, 1, 1000))
{
    ledger::declareProcedureWrites();
    const tpclsysteemvar settings(m_db);
    bool ok = false;
    m_year = settings.getsysvar(QStringLiteral("Basis"), QStringLiteral("Boekjaar"))
                 .trimmed()
                 .toInt(&ok);
    // A book year that is unreadable or outside 1900–2100 falls back to the current year.
    if (!ok || m_year < 1900 || m_year > 2100)
        m_year = Clock::today().year();
    // The writer counts only when KenmerkVeld reads "UNIEK NUMMER", in any letter case.
    m_countNumbers = settings.getsysvar(QStringLiteral("Basis"), QStringLiteral("KenmerkVeld"))
                         .trimmed()
                         .compare(QStringLiteral("UNIEK NUMMER"), Qt::CaseInsensitive) == 0;
}

InvoiceWriter::~InvoiceWriter() = default;

Result<int> InvoiceWriter::volgendunieknummer()
{
    // Without counting, only a writer that counts changes the number: read it once.
    if (!m_countNumbers && m_standingNumber)
        return *m_standingNumber;
    // The second argument tells the procedure whether to count on (1) or only to read (0).
    auto v = m_db.selectValue(
        {"SELECT VNUMMER FROM SP_UNIEKNUMMER_VOLGEND(?, ?)", {m_year, m_countNumbers ? 1 : 0}});
    if (!v)
        return v.error();
    if (!m_countNumbers)
        m_standingNumber = v->toInt();
    return v->toInt();
}

Result<int> InvoiceWriter::nextReference()
{
    // The first call (m_lastReference of -1), and every call after the block is used up, reserves
    // a new block.
    if (m_nextReference > m_lastReference || m_lastReference < 0) {
        auto last = m_db.selectValue({"SELECT VNUMMER FROM SP_KENMERK_RESERVEER(?)", {m_block}});
        if (!last)
            return last.error();
        m_lastReference = last->toLongLong();
        // For example, with a block of 10 and 250 returned, the numbers 241 to 250 are handed out
        // before the next reservation.
        m_nextReference = m_lastReference - m_block + 1;
    }
    const qint64 number = m_nextReference++;
    // A number past paymentref::kMaxNumber, or below 1, refuses the invoice with MaxKenmerk.
    if (number > paymentref::kMaxNumber || number < 1)
        return UserError(QStringLiteral("MaxKenmerk"));
    return static_cast<int>(number);
}

Result<std::pair<Money, Money>> InvoiceWriter::split(Money amount, const QString& account,
                                                     QString* vatAccount, int* vatCode)
{
    // For example, 125.00 on account 8000 has the key "8000|12500". Repeating that amount on that
    // account reuses the split without calling splitsbtw.
    const QString key = account.trimmed() + u'|' + QString::number(amount.cents());
    auto it = m_vat.constFind(key);
    if (it == m_vat.constEnd()) {
        auto part = m_ledger.splitsbtw(amount, account);
        if (!part)
            return part.error();
        it = m_vat.insert(key, VatSplit{part->net, part->vat, part->vatAccount, part->vatCode});
    }
    *vatAccount = it->account;
    *vatCode = it->code;
    return std::pair{it->net, it->vat};
}

Result<int> InvoiceWriter::exec(std::unique_ptr<PreparedStatement>& statement, const char* text,
                                const QVariantList& values)
{
    // Each statement is prepared on its first use and reused for every later invoice of this
    // writer.
    if (!statement) {
        auto prepared = PreparedStatement::prepare(m_db, QString::fromLatin1(text));
        if (!prepared)
            return prepared.error();
        statement = std::move(*prepared);
    }
    return statement->execute(values);
}

Result<invoices::MadeInvoice> InvoiceWriter::nieuwenota(const invoices::NewInvoice& invoice)
{
    if (const Status s =
            entry::maxLength(QStringLiteral("Omschrijving (kort)"), invoice.shortText, 13);
        !s)
        return s.error();
    if (const Status s =
            entry::maxLength(QStringLiteral("Omschrijving (lang)"), invoice.longText, 60);
        !s)
        return s.error();
    if (invoice.memberId.trimmed().isEmpty())
        return UserError::text(QStringLiteral("Een nota hoort bij een lid."));
    for (const Money m : {invoice.base, invoice.fee})
        if (m.cents() > kMaxCents || m.cents() < -kMaxCents)
            return UserError(QStringLiteral("Invalid"), QStringLiteral("Bedrag"));
    const bool bookkeeping = m_ledger.settings().bookkeeping;
    // An account is only demanded with bookkeeping on, and only for a part that has an amount.
    if (bookkeeping && !invoice.base.isZero() && invoice.baseAccount.trimmed().isEmpty())
        return UserError(QStringLiteral("ReknrFout"), QStringLiteral("Basisreknr"));
    if (bookkeeping && !invoice.fee.isZero() && invoice.feeAccount.trimmed().isEmpty())
        return UserError(QStringLiteral("ReknrFout"), QStringLiteral("Inschrijfreknr"));

    invoices::MadeInvoice made;
    // Inside the caller's transaction, only this invoice's writes are undone on failure. Otherwise
    // write runs through ledger::withRetry.
    if (m_db.inTransaction()) {
        Savepoint savepoint(m_db);
        if (!savepoint.isActive())
            return savepoint.startStatus().error();
        if (const Status s = write(invoice, made); !s)
            return s.error(); // the savepoint rolls back
        if (const Status s = savepoint.release(); !s)
            return s.error();
        return made;
    }
    const Status s = ledger::withRetry(m_db, [&] { return write(invoice, made); });
    if (!s)
        return s.error();
    return made;
}

Status InvoiceWriter::write(const invoices::NewInvoice& invoice, invoices::MadeInvoice& made)
{
    QString baseVatAccount;
    QString feeVatAccount;
    int baseVatCode = 0;
    int feeVatCode = 0;
    // The base is always split, even when it is zero. The fee is split only when it is not zero;
    // otherwise its pair stays at zero.
    auto base = split(invoice.base, invoice.baseAccount, &baseVatAccount, &baseVatCode);
    if (!base)
        return base.error();
    std::pair<Money, Money> fee;
    if (!invoice.fee.isZero()) {
        auto f = split(invoice.fee, invoice.feeAccount, &feeVatAccount, &feeVatCode);
        if (!f)
            return f.error();
        fee = *f;
    }
    const bool vat = m_ledger.settings().vatActive();
    const bool hasFee = !invoice.fee.isZero();
    // NOTABEDR is the sum of all four parts of the splits.
    made.amount = base->first + base->second + fee.first + fee.second;

    // The number and the reference are taken once, before the insert loop, so a retry after a
    // duplicate id keeps them.
    auto number = volgendunieknummer();
    if (!number)
        return number.error();
    made.number = *number;
    auto reference = nextReference();
    if (!reference)
        return reference.error();
    made.reference = *reference;

    // A new id is made again for as long as one with that id exists (another workstation's
    // invoice of a member with the same first five characters, made in the same millisecond).
    for (int attempt = 0;; ++attempt) {
        made.id = invoices::nieuwnotarecid(invoice.memberId.trimmed(), m_keys);
        // With VAT off, the VAT codes, amounts and accounts are written as 0 or NULL. Without a
        // fee, the fee columns are too. An invoice number of 0 is written as NULL.
        auto inserted =
            exec(m_insertInvoice, kInsertInvoice,
                 {invoice.memberId.trimmed(),
                  1,
                  invoice.shortText,
                  made.amount.toVariant(),
                  Money().toVariant(),
                  QVariant(),
                  invoice.date.isValid() ? invoice.date : Clock::today(),
                  QVariant(QMetaType::fromType<QDate>()),
                  QVariant(QMetaType::fromType<int>()),
                  made.id,
                  base->first.toVariant(),
                  textOrNull(invoice.baseAccount.trimmed()),
                  vat ? baseVatCode : 0,
                  hasFee ? fee.first.toVariant() : Money().toVariant(),
                  hasFee ? textOrNull(invoice.feeAccount.trimmed()) : QVariant(),
                  hasFee && vat ? feeVatCode : 0,
                  vat ? base->second.toVariant() : Money().toVariant(),
                  vat ? textOrNull(baseVatAccount) : QVariant(),
                  hasFee && vat ? fee.second.toVariant() : Money().toVariant(),
                  hasFee && vat ? textOrNull(feeVatAccount) : QVariant(),
                  0,
                  QVariant(),
                  invoice.longText,
                  QVariant(),
                  QVariant(QMetaType::fromType<int>()),
                  made.number != 0 ? QVariant(made.number) : QVariant(QMetaType::fromType<int>())});
        if (inserted)
            break;
        // Only a duplicate id is retried, at most six inserts in all (attempts 0 to 5); any other
        // error returns at once.
        if (!inserted.error().is(ErrorKind::Duplicate) || attempt >= 5)
            return inserted.error();
    }
    for (const invoices::NewLine& line : invoice.lines) {
        const QString text = invoices::lineText(line.text);
        // The reference field is checked per line here rather than in nieuwenota, so an overlong
        // one fails after the NOTA row has been inserted.
        if (const Status s = entry::maxLength(QStringLiteral("Referentieveld"), line.refField, 25);
            !s)
            return s;
        auto inserted = exec(m_insertLine, kInsertLine,
                             {made.id, line.amount.toVariant(), text, textOrNull(line.refField),
                              line.memberId.trimmed(), QVariant()});
        if (!inserted)
            return inserted.error();
    }
    // The payment reference row is written last, linking the reserved reference to the new invoice
    // id.
    auto ref = exec(m_insertReference, kInsertReference, {made.id, made.reference});
    if (!ref)
        return ref.error();
    return {};
}

namespace invoices {

Status checkHandAmount(Money amount)
{
    // 99999999 cents is 999999,99, so 0 itself is refused and 999999,99 is allowed.
    if (amount <= Money() || amount > Money::fromCents(99999999))
        return UserError::text(
            QStringLiteral("Bedrag moet groter zijn dan 0 en niet groter dan 999999,99"));
    return {};
}

Result<MadeInvoice> addByHand(Ledger& ledger, const ByHand& invoice)
{
    if (const Status s = checkHandAmount(invoice.amount); !s)
        return s.error();
    if (const Status s = entry::maxLength(QStringLiteral("Omschr (lang)"), invoice.longText, 32);
        !s)
        return s.error();
    NewInvoice n;
    n.memberId = invoice.memberId;
    n.shortText = invoice.shortText;
    n.longText = invoice.longText;
    n.date = invoice.date;
    n.base = invoice.amount;
    n.baseAccount = invoice.account.trimmed();
    // An empty account falls back to the system setting Boekhouding/OverigeInkomstenRekNr.
    if (n.baseAccount.isEmpty())
        n.baseAccount = tpclsysteemvar(ledger.database())
                            .readsysstring(QStringLiteral("Boekhouding"),
                                           QStringLiteral("OverigeInkomstenRekNr"))
                            .trimmed();
    // The single line carries the full amount and uses the long text, or the short text when the
    // long one is blank.
    n.lines = {{n.memberId, invoice.amount,
                invoice.longText.trimmed().isEmpty() ? invoice.shortText : invoice.longText,
                QString()}};
    // A new writer per hand-made invoice reads the book year and the reference setting afresh.
    InvoiceWriter writer(ledger);
    return writer.nieuwenota(n);
}

} // namespace invoices
