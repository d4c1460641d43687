/*
 * Posts ledger mutations and keeps the DEBIBOEK account totals in step with them, for single
 * postings, invoices, payments, payment reversals and invoice deletions. Each public operation
 * fills a Work value through post, which writes DEBITMUT rows at once and gathers debit and credit
 * totals per account. finish then refuses an unbalanced Work and either applies the totals or,
 * inside a LedgerBatch, only checks that the accounts exist. run picks the frame: withRetry with a
 * transaction of its own outside one, and a savepoint inside one. A LedgerBatch registers itself
 * on its Ledger, collects the totals of every operation and applies them once in commit.
 */
#include "bookkeeping/Ledger.h"

#include "core/Database.h"
#include "core/Procedures.h"
#include "core/tpclsysteemvar.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

namespace {

// Enough for many workstations posting on the debtors account at the same moment, also on a
// busy server; the pauses grow to a fifth of a second, so a user waits a few seconds at most
// before hearing that it did not work out.
constexpr int kAttempts = 25;

// Builds the error for an account that is empty or has no DEBIBOEK row. An empty role is replaced
// by a placeholder so the message still names something.
UserError missingAccount(const QString& role)
{
    return UserError(QStringLiteral("ReknrFout"),
                     role.isEmpty() ? QStringLiteral("(zonder nummer)") : role)
        .as(ErrorKind::Validation);
}

// Returned by withRetry once every attempt has conflicted. It keeps ErrorKind::Conflict, so a
// caller can still tell it apart from a validation error.
UserError conflictGaveUp()
{
    return UserError::text(QStringLiteral("Een andere werkplek werkte tegelijk aan dezelfde "
                                          "gegevens; er is niets geboekt. Probeer het opnieuw."))
        .as(ErrorKind::Conflict);
}

// An invalid (null) QDate becomes a null QVariant, so the column is written as NULL rather than as
// an invalid date.
QVariant dateValue(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Truncates to the column width. A shorter string comes back whole.
QString cut(const QString& text, int length)
{
    return text.left(length);
}

// amount * num / den, half to even, without overflow for any amount the ledger holds.
Money scaledExactly(Money amount, qint64 num, qint64 den)
{
    // A 128-bit intermediate keeps cents * num from overflowing qint64 before the division.
    __extension__ using Wide = __int128;
    Wide a = Wide(amount.cents()) * num;
    Wide b = den;
    // Makes the divisor positive so the remainder comparison below only has to look at one sign of
    // b.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    // C++ division truncates toward zero, so q is the quotient rounded toward zero and r carries
    // the sign of a.
    Wide q = a / b;
    const Wide r = a % b;
    if (r != 0) {
        const Wide twice = 2 * (r < 0 ? -r : r);
        // Rounds away from zero when the remainder is more than half the divisor, and on an exact
        // half only when q is odd. Example: 7/2 gives q=3, r=1, twice=2==b and q is odd, so the
        // result is 4. 5/2 stays 2, and -5/2 gives q=-2, which stays -2.
        if (twice > b || (twice == b && q % 2 != 0))
            q += r < 0 ? -1 : 1;
    }
    return Money::fromCents(static_cast<qint64>(q));
}

} // namespace

namespace ledger {

// The party is padded or truncated to exactly 25 characters before the code is appended. For
// example "ABC" becomes "ABC" plus 22 spaces, then the code, so the code always starts at the 26th
// character.
QString description(const QString& party, const QString& bookingCode)
{
    return party.left(25).leftJustified(25, u' ') + bookingCode;
}

void declareProcedureWrites()
{
    // A function-local static is initialised once, even with concurrent callers, so the table is
    // handed to db::declareProcedureWrites only on the first call. Later calls do nothing.
    static const bool declared = [] {
        const struct
        {
            const char* procedure;
            QStringList tables;
        } writes[] = {
            {"SP_NOTA_ADD", {QStringLiteral("NOTA")}},
            {"SP_NOTA_UPD", {QStringLiteral("NOTA")}},
            {"SP_NOTA_DEL", {QStringLiteral("NOTA")}},
            {"SP_NOTA_GEBOEKT", {QStringLiteral("NOTA")}},
            {"SP_NOTAREGEL_ADD", {QStringLiteral("NOTAREG")}},
            {"SP_NOTAREGELS_DEL2", {QStringLiteral("NOTAREG")}},
            {"SP_KENMERK_ADD", {QStringLiteral("KENMERK")}},
            {"SP_KENMERK_DEL2", {QStringLiteral("KENMERK")}},
            {"SP_DEBIBOEK_ADD", {QStringLiteral("DEBIBOEK")}},
            {"SP_DEBIBOEK_UPD", {QStringLiteral("DEBIBOEK")}},
            {"SP_DEBIBOEK_DEL", {QStringLiteral("DEBIBOEK")}},
            {"SP_BTWCODES_ADD", {QStringLiteral("BTWCODES")}},
            {"SP_BTWCODES_UPD", {QStringLiteral("BTWCODES")}},
            {"SP_BTWCODES_DEL", {QStringLiteral("BTWCODES")}},
            {"SP_DEBITMUT_CLEAR", {QStringLiteral("DEBITMUT")}},
            {"SP_SLUITBOEKJAAR", {QStringLiteral("DEBITMUT"), QStringLiteral("DEBIBOEK")}},
            {"SP_BOEKHOUDING_OP_NUL",
             {QStringLiteral("KENMERK"), QStringLiteral("NOTAREG"), QStringLiteral("NOTA"),
              QStringLiteral("DEBITMUT"), QStringLiteral("DEBIBOEK")}},
        };
        for (const auto& w : writes)
            db::declareProcedureWrites(QString::fromLatin1(w.procedure), w.tables);
        return true;
    }();
    // The flag exists only to trigger the one-time initialisation, so it is marked as used to
    // silence the warning.
    Q_UNUSED(declared);
}

Status withRetry(Database& db, const std::function<Status()>& body, int* retries)
{
    // attempt counts from 1, so kAttempts is the total number of runs of body, including the
    // first.
    for (int attempt = 1;; ++attempt) {
        Status s;
        {
            Transaction tx(db);
            // When the transaction cannot start, that status is returned at once and not retried.
            if (!tx.isActive())
                return tx.startStatus();
            s = body();
            // Commit is attempted only after body succeeded. A commit conflict is then handled
            // like a conflict in body.
            if (s)
                s = tx.commit();
        }
        // Success and any error that is not a conflict end the loop. Only conflicts are retried.
        if (s || !s.error().is(ErrorKind::Conflict))
            return s;
        if (attempt >= kAttempts)
            return conflictGaveUp();
        // The counter grows only when another attempt will actually follow.
        if (retries)
            ++*retries;
        // The pause grows 10 ms per attempt up to 200 ms, plus 0 to 39 ms of random jitter so that
        // competing workstations do not retry in step. Summed over the 24 pauses the fixed part is
        // 1900 + 1000 = 2900 ms.
        QThread::msleep(std::min(200UL, 10UL * attempt) + QRandomGenerator::global()->bounded(40U));
    }
}

} // namespace ledger

// Settings are read only when the database is open. Otherwise the defaults stay until
// laadboekhoudinstellingen is called.
Ledger::Ledger(Database& db, const tpclsysteemvar& settings)
    : m_db(db), m_settingsStore(settings),
      m_settings(db.isOpen() ? LedgerSettings::load(settings) : LedgerSettings())
{
    ledger::declareProcedureWrites();
}

Ledger::~Ledger() = default;

bool Ledger::laadboekhoudinstellingen()
{
    // The new settings replace the old ones even when they are incomplete; the return value only
    // reports it.
    m_settings = LedgerSettings::load(m_settingsStore);
    return m_settings.complete();
}

// Runs SQL through a per-Ledger cache of prepared statements keyed by the exact SQL text. Returns
// the statement's result, which applyTotals uses as an affected-row count.
Result<int> Ledger::exec(const QString& text, const QVariantList& values)
{
    auto it = m_statements.find(text);
    if (it == m_statements.end()) {
        auto prepared = PreparedStatement::prepare(m_db, text);
        // A failed prepare is not cached, so the next call with the same text tries to prepare
        // again.
        if (!prepared)
            return prepared.error();
        it = m_statements.insert(text, std::shared_ptr<PreparedStatement>(std::move(*prepared)));
    }
    return (*it)->execute(values);
}

// ---------------------------------------------------------------------------------------------
// Units of work

Status Ledger::run(const std::function<Status(Work&)>& body)
{
    // Inside a caller's transaction there is no retry. A conflict goes back to the caller, who
    // must retry the whole transaction.
    if (m_db.inTransaction())
        return runOnce(body);
    return ledger::withRetry(
        m_db,
        [&]() -> Status {
            // Work is created inside the retried body, so totals and sums start at zero on every
            // attempt and a failed attempt leaves nothing behind.
            Work work;
            if (const Status s = body(work); !s)
                return s;
            return finish(work);
        },
        &m_retries);
}

Status Ledger::runOnce(const std::function<Status(Work&)>& body)
{
    // The savepoint lets this operation undo only itself while the caller's transaction goes on.
    Savepoint savepoint(m_db);
    if (!savepoint.isActive())
        return savepoint.startStatus();
    Work work;
    Status s = body(work);
    if (s)
        s = finish(work);
    if (!s) {
        savepoint.rollback();
        return s;
    }
    if (const Status r = savepoint.release(); !r)
        return r;
    // Batch totals and known accounts are merged only after the savepoint is released. A
    // rolled-back operation therefore contributes nothing to what LedgerBatch::commit applies.
    if (m_batch)
        for (const auto& [account, t] : work.totals) {
            Totals& total = m_batchTotals[account];
            total.debit += t.debit;
            total.credit += t.credit;
            // Accounts are remembered as existing because finish already checked them through
            // checkAccountsExist.
            m_batchAccounts.insert(account);
        }
    return {};
}

Status Ledger::finish(Work& work)
{
    // The balance check comes before any total is applied. Example: a non-mirrored debit of 10.00
    // alone gives debitSum 10.00 and creditSum 0, and the whole operation is refused.
    if (work.debitSum != work.creditSum)
        return UserError::text(QStringLiteral("De boeking is niet in evenwicht (debet %1, credit "
                                              "%2); er is niets geboekt.")
                                   .arg(work.debitSum.toString(), work.creditSum.toString()))
            .as(ErrorKind::Validation);
    // In a batch the totals are only checked here; they are added to DEBIBOEK once, in
    // LedgerBatch::commit.
    if (m_batch)
        return checkAccountsExist(work.totals);
    return applyTotals(work.totals);
}

Status Ledger::checkAccountsExist(const TotalsMap& totals)
{
    for (const auto& entry : totals) {
        // Accounts already seen in this batch skip the query, so a long batch queries each account
        // at most once after its first successful operation.
        if (m_batchAccounts.contains(entry.first))
            continue;
        auto found =
            m_db.selectValue({"select count(*) from DEBIBOEK where REKNR = ?", {entry.first}});
        if (!found)
            return found.error();
        // A count of zero means the account has no DEBIBOEK row, which is reported as a missing
        // account.
        if (found->toInt() == 0)
            return missingAccount(entry.first);
    }
    return {};
}

Status Ledger::applyTotals(const TotalsMap& totals)
{
    // std::map walks the accounts in one fixed order, whoever posts.
    for (const auto& [account, t] : totals) {
        auto updated =
            exec(QStringLiteral("UPDATE DEBIBOEK SET DEBET = DEBET + ?, KREDIT = KREDIT + ? "
                                "WHERE REKNR = ?"),
                 {t.debit.toVariant(), t.credit.toVariant(), account});
        if (!updated)
            return updated.error();
        // Any result other than exactly one updated row, including none for an unknown account, is
        // reported as a missing account, and the operation rolls back.
        if (*updated != 1)
            return missingAccount(account);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Postings

Status Ledger::insertMutation(const QString& account, const QString& counter,
                              const ledger::Posting& p, QChar side)
{
    // Each mutation row names the counter account. Booking piece is trimmed and uppercased to 10
    // characters, description cut to 30, invoice text to 13, and side stored as one character.
    auto done = exec(QStringLiteral("INSERT INTO DEBITMUT (GRBKNR, MUTDATUM, BKSTKNR, TGRBKNR, "
                                    "MUTOMSCHR, BEDRAG, DEB_KRED, NOTAOMSCHR, BTW_CODE) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {account, dateValue(p.date), cut(p.bookingPiece.trimmed().toUpper(), 10),
                      counter, cut(p.description, 30), p.amount.toVariant(), QString(side),
                      cut(p.invoiceText, 13), p.vatCode});
    if (!done)
        return done.error();
    return {};
}

Status Ledger::post(Work& work, const ledger::Posting& p)
{
    // With bookkeeping off or a zero amount the posting succeeds without writing anything or
    // touching the totals.
    if (!m_settings.bookkeeping || p.amount.isZero())
        return {};
    // Validation happens before any row is written, so a refused posting leaves no partial
    // mutation in this Work.
    if (!ledger::fits(p.amount))
        return UserError::text(QStringLiteral("Het bedrag %1 is te groot voor de boekhouding; er "
                                              "is niets geboekt.")
                                   .arg(p.amount.toString()))
            .as(ErrorKind::Validation);
    if (p.vatCode < 0 || p.vatCode > 255)
        return UserError(QStringLiteral("Invalid"), QStringLiteral("BTW-code"))
            .as(ErrorKind::Validation);
    if (p.side != ledger::debit && p.side != ledger::credit)
        return UserError::text(QStringLiteral("Een boeking is debet (D) of credit (K)."))
            .as(ErrorKind::Internal);
    const QString account = p.account.trimmed();
    const QString counter = p.counterAccount.trimmed();
    // An account left empty would leave the other side of the booking standing alone.
    if (account.isEmpty())
        return missingAccount(p.accountRole);
    // A counter account is required only for a mirrored posting. A plain posting may leave it
    // empty.
    if (p.mirrored && counter.isEmpty())
        return missingAccount(p.counterRole);

    // Updates both the per-account totals and the Work's overall sums that finish compares.
    auto add = [&work](const QString& on, QChar side, Money amount) {
        Totals& t = work.totals[on];
        if (side == ledger::debit) {
            t.debit += amount;
            work.debitSum += amount;
        } else {
            t.credit += amount;
            work.creditSum += amount;
        }
    };
    // The first mutation names the counter account, and its mirror below names the account, so
    // each row points at the other side.
    if (const Status s = insertMutation(account, counter, p, p.side); !s)
        return s;
    add(account, p.side, p.amount);
    // A mirrored posting balances by itself. Example: credit 50.00 on debtors with a bank counter
    // account gives debtors credit 50.00 and bank debit 50.00, so debitSum and creditSum are both
    // 50.00.
    if (p.mirrored) {
        const QChar other = ledger::opposite(p.side);
        if (const Status s = insertMutation(counter, account, p, other); !s)
            return s;
        add(counter, other, p.amount);
    }
    return {};
}

Status Ledger::boekmutatie(const ledger::Posting& posting)
{
    // A single non-mirrored posting with a nonzero amount fails finish's balance check, so only
    // mirrored postings pass here while bookkeeping is on.
    return run([&](Work& work) { return post(work, posting); });
}

Status Ledger::boekmutaties(const QList<ledger::Posting>& postings)
{
    return run([&](Work& work) -> Status {
        // The first failing posting stops the loop; run then undoes what earlier postings wrote.
        for (const ledger::Posting& p : postings)
            if (const Status s = post(work, p); !s)
                return s;
        return {};
    });
}

Result<ledger::VatPart> Ledger::splitsbtw(Money amount, const QString& account)
{
    ledger::VatPart part;
    part.net = amount;
    // When no split applies, the whole amount is returned as net with zero VAT and code 0.
    if (!m_settings.vatActive() || account.trimmed().isEmpty())
        return part;
    auto rows =
        procedures::selectRows(m_db, QStringLiteral("SP_BTW_REKENINGNUMMER"), {account.trimmed()});
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return part;
    // Only the first row returned for the account is used.
    const QSqlRecord& row = rows->first();
    const int vatCode = row.value(QStringLiteral("CODE")).toInt();
    if (vatCode <= 0)
        return part;
    if (vatCode > 255)
        return UserError(QStringLiteral("Invalid"), QStringLiteral("BTW-code"));
    // The percentage has two decimals: read it as hundredths of a percent.
    const qint64 perc =
        Money::fromVariant(row.value(QStringLiteral("PERC"))).value_or(Money()).cents();
    part.vatCode = vatCode;
    part.vatAccount = row.value(QStringLiteral("OMZ_REKNR")).toString().trimmed();
    // Exclusive VAT is added on top: 100.00 at 2100 gives 10000*2100/10000 = 21.00 VAT, and net
    // stays 100.00.
    if (row.value(QStringLiteral("INCL_EXCL")).toString().trimmed().toUpper() == u"E") {
        part.vat = scaledExactly(amount, perc, 10000);
    } else {
        // Inclusive VAT is taken out of the amount. For 121.00 at 2100 the VAT is 12100*2100/12100
        // = 21.00 and net becomes 100.00, so net + vat always equals the amount.
        part.vat = scaledExactly(amount, perc, 10000 + perc);
        part.net = amount - part.vat;
    }
    return part;
}

// ---------------------------------------------------------------------------------------------
// Invoices

Result<std::optional<Invoice>> Ledger::invoice(const QString& id)
{
    auto row = m_db.selectFirst({QStringLiteral("select ") + Invoice::columns() +
                                     QStringLiteral(" from NOTA where NOTA_RECID = ?"),
                                 {id.trimmed()}});
    if (!row)
        return row.error();
    // A missing invoice is not an error here; it comes back as an empty optional.
    if (!row->has_value())
        return std::optional<Invoice>();
    return std::optional<Invoice>(Invoice::fromRecord(**row));
}

Result<Invoice> Ledger::lockInvoice(const QString& id)
{
    // The row stays locked until the operation ends: a payment or booking on another
    // workstation waits for it, or conflicts and is run again on the new amounts.
    auto row = m_db.selectFirst({QStringLiteral("select ") + Invoice::columns() +
                                     QStringLiteral(" from NOTA where NOTA_RECID = ? with lock"),
                                 {id.trimmed()}});
    if (!row)
        return row.error();
    // Unlike invoice(), a missing invoice is an error, because every caller of lockInvoice needs
    // the row.
    if (!row->has_value())
        return UserError::text(QStringLiteral("De nota %1 bestaat niet (meer).").arg(id.trimmed()))
            .as(ErrorKind::NotFound);
    return Invoice::fromRecord(**row);
}

Status Ledger::bookInvoice(Work& work, Invoice& inv, const QString& party, bool book,
                           const QDate& date, bool mark)
{
    // Nothing is posted when bookkeeping is off or the invoice is already booked or unbooked as
    // asked. inv.booked is then left unchanged.
    if (!m_settings.bookkeeping || book == inv.booked)
        return {};
    // Booking credits revenue and VAT and debits debtors; reversing swaps both sides.
    const QChar revenueSide = book ? ledger::credit : ledger::debit;
    // Each revenue or VAT line is a plain posting on its own account, with debtors as its counter.
    // Balance comes from the single debtors posting below.
    auto line = [&](Money amount, const QString& account, int vatCode, const QString& code,
                    const QString& role) {
        ledger::Posting p;
        p.account = account;
        p.counterAccount = m_settings.debtors;
        p.description = ledger::description(party, book ? code : ledger::code::deleted);
        p.invoiceText = inv.text;
        p.side = revenueSide;
        p.date = date;
        p.amount = amount;
        p.vatCode = vatCode;
        p.accountRole = role;
        return post(work, p);
    };
    // Only an invoice of one part without VAT names the revenue account on its debtors line.
    bool single = false;
    if (!inv.base.isZero()) {
        if (const Status s = line(inv.base, inv.baseAccount, inv.baseVatCode, ledger::code::invoice,
                                  QStringLiteral("Basisreknr"));
            !s)
            return s;
        single = true;
        if (inv.baseVatCode > 0) {
            // VAT lines carry VAT code 0 on their own mutation rows.
            if (const Status s = line(inv.baseVat, inv.baseVatAccount, 0, ledger::code::vat,
                                      QStringLiteral("BTWreknr1"));
                !s)
                return s;
            single = false;
        }
    }
    if (!inv.fee.isZero()) {
        single = false;
        if (const Status s = line(inv.fee, inv.feeAccount, inv.feeVatCode, ledger::code::entryFee,
                                  QStringLiteral("Inschrijfreknr"));
            !s)
            return s;
        if (inv.feeVatCode > 0)
            if (const Status s = line(inv.feeVat, inv.feeVatAccount, 0, ledger::code::vat,
                                      QStringLiteral("BTWreknr2"));
                !s)
                return s;
    }
    // The debtors line carries the full invoice amount, so the operation balances only when amount
    // equals the sum of the posted parts. Example: base 100.00 plus base VAT 21.00 and amount
    // 121.00 gives credits of 121.00 against a debit of 121.00.
    ledger::Posting debtors;
    debtors.account = m_settings.debtors;
    debtors.counterAccount = single ? inv.baseAccount : QString();
    debtors.description =
        ledger::description(party, book ? ledger::code::invoice : ledger::code::deleted);
    debtors.invoiceText = inv.text;
    debtors.side = ledger::opposite(revenueSide);
    debtors.date = date;
    debtors.amount = inv.amount;
    debtors.accountRole = QStringLiteral("Debiteuren");
    if (const Status s = post(work, debtors); !s)
        return s;
    // The stored flag is written only when asked. Callers that rewrite or delete the row
    // afterwards pass false.
    if (mark) {
        auto marked = exec(QStringLiteral("UPDATE NOTA SET GEBOEKT = ? WHERE NOTA_RECID = ?"),
                           {db::fromBool(book), inv.id});
        if (!marked)
            return marked.error();
    }
    // The in-memory flag changes even without mark, so betaalnotaopid can see that this call
    // booked the invoice.
    inv.booked = book;
    return {};
}

Status Ledger::boeknotaopid(const QString& id, const QString& party, bool book, const QDate& date)
{
    // The invoice row is locked inside the unit of work. A retry after a conflict reads it again
    // with its current amounts.
    return run([&](Work& work) -> Status {
        auto inv = lockInvoice(id);
        if (!inv)
            return inv.error();
        return bookInvoice(work, *inv, party, book, date, true);
    });
}

Status Ledger::betaalnotaopid(const QString& id, const ledger::Payment& payment)
{
    return run([&](Work& work) -> Status {
        // An oversized payment is refused before the invoice row is locked.
        if (!ledger::fits(payment.amount))
            return UserError::text(QStringLiteral("Het bedrag %1 is te groot voor de "
                                                  "boekhouding; er is niets geboekt.")
                                       .arg(payment.amount.toString()))
                .as(ErrorKind::Validation);
        auto found = lockInvoice(id);
        if (!found)
            return found.error();
        Invoice& inv = *found;
        const QString account = payment.account.trimmed();

        // An invoice of amount 0 (a donation) takes the payment as its amount.
        if (inv.amount.isZero()) {
            auto split = splitsbtw(payment.amount, inv.baseAccount);
            if (!split)
                return split.error();
            // The invoice takes the payment's split as its amount: with inclusive VAT net + vat
            // equals the payment, with exclusive VAT it is the payment plus VAT.
            inv.amount = split->net + split->vat;
            inv.base = split->net;
            // booked is reset so that bookInvoice below books the new amounts, and GEBOEKT = 0 in
            // the statement matches it.
            inv.booked = false;
            QString sql = QStringLiteral("UPDATE NOTA SET NOTABEDR = ?, SUB1 = ?, GEBOEKT = 0");
            QVariantList values{inv.amount.toVariant(), inv.base.toVariant()};
            // The VAT columns are written only with VAT in use; otherwise only amount and base
            // change.
            if (m_settings.vatActive()) {
                inv.baseVat = split->vat;
                inv.baseVatAccount = split->vatAccount;
                inv.baseVatCode = split->vatCode;
                sql += QStringLiteral(", SUB3 = ?, REKNR3 = ?, BTW_CODE1 = ?");
                values << inv.baseVat.toVariant() << inv.baseVatAccount << inv.baseVatCode;
            }
            sql += QStringLiteral(" WHERE NOTA_RECID = ?");
            values << inv.id;
            auto changed = exec(sql, values);
            if (!changed)
                return changed.error();
        }

        // The booking's mark travels with the payment's update below: one write of the row.
        const bool wasBooked = inv.booked;
        if (const Status s = bookInvoice(work, inv, payment.party, true, payment.date, false); !s)
            return s;

        ledger::Posting p;
        p.account = m_settings.debtors;
        p.counterAccount = account;
        p.bookingPiece = payment.bookingPiece;
        // The payment code is prefixed with "|" unless it already starts with one.
        p.description = ledger::description(
            payment.party,
            payment.code.startsWith(u'|') ? payment.code : QStringLiteral("|") + payment.code);
        p.invoiceText = inv.text;
        p.side = ledger::credit;
        p.date = payment.date;
        p.amount = payment.amount;
        // Mirrored, so the payment account gets the matching debit. An empty payment account fails
        // here with the payment-account role.
        p.mirrored = true;
        p.accountRole = QStringLiteral("Debiteuren");
        p.counterRole = QStringLiteral("Betaalrekening");
        if (const Status s = post(work, p); !s)
            return s;

        // Payments on different accounts cannot be reversed as one amount later on.
        const bool several =
            inv.paidOnSeveralAccounts || (!inv.paid.isZero() && inv.paidAccount != account);
        const bool markBooked = inv.booked && !wasBooked;
        auto paid =
            markBooked
                ? exec(QStringLiteral("UPDATE NOTA SET BETAALD = BETAALD + ?, BET_DATUM = ?, "
                                      "BET_REKNR = ?, PAID_SEVERAL_ACCOUNTS = ?, GEBOEKT = -1 "
                                      "WHERE NOTA_RECID = ?"),
                       {payment.amount.toVariant(), dateValue(payment.date), account,
                        db::fromBool(several), inv.id})
                : exec(QStringLiteral("UPDATE NOTA SET BETAALD = BETAALD + ?, BET_DATUM = ?, "
                                      "BET_REKNR = ?, PAID_SEVERAL_ACCOUNTS = ? "
                                      "WHERE NOTA_RECID = ?"),
                       {payment.amount.toVariant(), dateValue(payment.date), account,
                        db::fromBool(several), inv.id});
        if (!paid)
            return paid.error();
        return {};
    });
}

Status Ledger::storneerbetaling(const QString& id, const QString& party, const QDate& date)
{
    return run([&](Work& work) -> Status {
        auto found = lockInvoice(id);
        if (!found)
            return found.error();
        const Invoice& inv = *found;
        // An invoice without payments has nothing to reverse and is refused before anything is
        // posted.
        if (inv.paid.isZero())
            return UserError(QStringLiteral("NotPaid")).as(ErrorKind::Validation);
        // The several-accounts refusal applies only with bookkeeping on. Without bookkeeping
        // nothing is posted and the payment fields are still cleared.
        if (m_settings.bookkeeping && inv.paidOnSeveralAccounts)
            return UserError::text(
                       QStringLiteral("De betalingen van deze nota zijn op verschillende "
                                      "rekeningen ontvangen en kunnen niet in één keer worden "
                                      "gestorneerd. De nota houdt haar betalingen."))
                .as(ErrorKind::Validation);
        ledger::Posting p;
        p.account = m_settings.debtors;
        p.counterAccount = inv.paidAccount;
        p.description = ledger::description(party, ledger::code::reversal);
        p.invoiceText = inv.text;
        // The debit on debtors mirrors the payment's credit, with the whole paid amount credited
        // back to the last payment account.
        p.side = ledger::debit;
        p.date = date;
        p.amount = inv.paid;
        p.mirrored = true;
        p.accountRole = QStringLiteral("Debiteuren");
        p.counterRole = QStringLiteral("Betaalrekening");
        if (const Status s = post(work, p); !s)
            return s;
        // The amount subtracted is the one read under the lock, so a concurrent payment cannot be
        // lost between the read and this write.
        auto cleared = exec(QStringLiteral("UPDATE NOTA SET BETAALD = BETAALD - ?, "
                                           "BET_DATUM = NULL, BET_REKNR = NULL, "
                                           "PAID_SEVERAL_ACCOUNTS = 0 WHERE NOTA_RECID = ?"),
                            {inv.paid.toVariant(), inv.id});
        if (!cleared)
            return cleared.error();
        return {};
    });
}

Status Ledger::deleteInvoiceRows(const QString& id)
{
    // Dependent rows are deleted before the invoice row. The first failing procedure stops the
    // loop, and the enclosing run rolls back what was already deleted.
    for (const char* procedure : {"SP_KENMERK_DEL2", "SP_NOTAREGELS_DEL2", "SP_NOTA_DEL"}) {
        auto done = procedures::call(m_db, QString::fromLatin1(procedure), {id});
        if (!done)
            return done.error();
    }
    return {};
}

Status Ledger::verwijdernota(const QString& id, const QString& party, const QDate& date)
{
    return run([&](Work& work) -> Status {
        auto found = lockInvoice(id);
        if (!found)
            return found.error();
        const Invoice& inv = *found;
        // A paid invoice's revenue and debtors lines stay, balanced by its payment; of a
        // partly paid one only the open part is reversed.
        if (m_settings.bookkeeping && inv.booked && inv.amount != inv.paid) {
            auto rest = ledger::openRemainder(inv);
            if (!rest)
                return rest.error();
            // mark is false because the row is deleted right after.
            if (const Status s = bookInvoice(work, *rest, party, false, date, false); !s)
                return s;
        }
        return deleteInvoiceRows(inv.id);
    });
}

// ---------------------------------------------------------------------------------------------

LedgerBatch::LedgerBatch(Ledger& ledger)
    : m_ledger(ledger), m_transaction(std::make_unique<Transaction>(ledger.m_db))
{
    // The batch registers itself only when its transaction started and no other batch is already
    // registered on this Ledger. Otherwise operations post their totals directly.
    if (m_transaction->isActive() && !m_ledger.m_batch) {
        m_ledger.m_batch = this;
        m_ledger.m_batchTotals.clear();
        m_ledger.m_batchAccounts.clear();
    }
}

LedgerBatch::~LedgerBatch()
{
    // Unregisters the batch if it is still registered, then calls rollback on the transaction.
    rollback();
}

bool LedgerBatch::isActive() const
{
    return m_transaction->isActive();
}

const Status& LedgerBatch::startStatus() const
{
    return m_transaction->startStatus();
}

Status LedgerBatch::commit()
{
    // Without an active transaction the transaction's own commit status is returned and no totals
    // are applied.
    if (!m_transaction->isActive())
        return m_transaction->commit();
    Status s;
    // Only the registered batch applies the gathered totals. The Ledger is unregistered before the
    // outcome is known, so later operations never see these totals again.
    if (m_ledger.m_batch == this) {
        s = m_ledger.applyTotals(m_ledger.m_batchTotals);
        m_ledger.m_batch = nullptr;
        m_ledger.m_batchTotals.clear();
        m_ledger.m_batchAccounts.clear();
    }
    // A failure applying totals rolls back the whole batch, including every mutation written
    // during it.
    if (!s) {
        m_transaction->rollback();
        return s;
    }
    return m_transaction->commit();
}

void LedgerBatch::rollback()
{
    // Clearing the registration first means later operations on this Ledger apply their totals
    // directly instead of adding them to a discarded batch.
    if (m_ledger.m_batch == this) {
        m_ledger.m_batch = nullptr;
        m_ledger.m_batchTotals.clear();
        m_ledger.m_batchAccounts.clear();
    }
    m_transaction->rollback();
}
