/*
 * Turns a parsed bank file into bookings. `checkBankFile` sorts every line: lines of other
 * accounts, returns and debits go to `notBooked`. Own-account credits are looked up by their
 * reference and become `rows`, and lines already in STATEMENT_LINES are marked as processed.
 * `processBankFile` then asks the DISKNRS register again and books `rows` in batches through
 * `processRows` and `bookOne`. It enters the statements in DISKNRS only when no payment failed.
 * Each booked line claims its key in STATEMENT_LINES, and each invoice payment removes the
 * invoice's KENMERK rows; together these keep a second workstation from booking the same line or
 * invoice twice. `makeMt940` writes payments out as an MT940 statement.
 */
#include "invoicing/PaymentRun.h"

#include "bookkeeping/Ledger.h"
#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/Procedures.h"
#include "core/Progress.h"
#include "invoicing/BankFile.h"
#include "invoicing/PaymentReference.h"
#include "members/MemberRules.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTime>

namespace payments {

namespace {

// Payments per commit of a bank file: small enough that a conflict repeats little work.
constexpr int kBatchSize = 250;
// On a conflict a batch is tried up to five times. On the last attempt a conflict is recorded as
// each row's failure instead of being retried.
constexpr int kBatchAttempts = 5;

// The procedure that deletes an invoice's payment references; the constructor declares that it
// writes KENMERK.
const QString kDeleteReferences = QStringLiteral("SP_KENMERK_DEL2");

QString errorText(const UserError& error)
{
    return messages::resolve(error);
}

bool isCredit(const PaymentRow& row)
{
    // Only these two kinds are ever booked. Debits, returns and lines of other accounts are shown
    // but never reach `bookOne`.
    return row.kind == PaymentKind::Invoice || row.kind == PaymentKind::Unknown;
}

QString formatKey(BankFileFormat format)
{
    // Capped at 10 characters, the width of the SOORT column in the register dataset.
    return bankfile::formatName(format).left(10);
}

QString compactAccount(const QString& account)
{
    // Example: "nl91 abna 0417 1643 00" becomes "NL91ABNA0417164300". The cap of 34 matches REKNR.
    return QString(account).remove(u' ').toUpper().left(34);
}

// The lines of a statement already in the register of booked lines, as "hash/occurrence".
Result<QSet<QString>> bookedLines(Database& db, const QString& account, const QString& statementId)
{
    QSet<QString> out;
    auto rows = db.select({"select LINE_HASH, OCCURRENCE from STATEMENT_LINES where ACCOUNT = ? "
                           "and STATEMENT_ID = ?",
                           {account, statementId}});
    if (!rows)
        return rows.error();
    for (const QSqlRecord& r : *rows)
        out.insert(r.value(0).toString().trimmed() + u'/' + QString::number(r.value(1).toInt()));
    return out;
}

} // namespace

QString kenmerkText(int reference)
{
    // Example: 123 gives "    123" (seven wide, padded with spaces on the left); zero or a
    // negative number gives an empty text.
    return reference <= 0 ? QString() : QString::number(reference).rightJustified(7, u' ');
}

QByteArray makeMt940(const QString& ownIban, const QString& statementId,
                     const QList<StatementPayment>& credits, Money opening)
{
    auto amount = [](Money m) { return m.toPlainString().replace(u'.', u','); };
    auto side = [](Money m) { return m.isNegative() ? QStringLiteral("D") : QStringLiteral("C"); };
    // With no credits, both dates of the statement are today.
    QDate first = credits.isEmpty() ? QDate::currentDate() : credits.first().date;
    QDate last = first;
    // The closing balance is the opening balance plus every credit amount.
    Money closing = opening;
    for (const StatementPayment& p : credits) {
        first = qMin(first, p.date);
        last = qMax(last, p.date);
        closing += p.amount;
    }
    const QString yymmdd = QStringLiteral("yyMMdd");
    QString out;
    out.reserve(160 + credits.size() * 200);
    // Balances are written without a sign, with the side given by D or C instead. The decimal
    // point of the amount becomes the MT940 decimal comma.
    out += QStringLiteral(":20:TOLVANE\r\n:25:%1\r\n:28C:%2\r\n:60F:%3%4EUR%5\r\n")
               .arg(ownIban, statementId, side(opening), first.toString(yymmdd),
                    amount(opening.isNegative() ? -opening : opening));
    for (const StatementPayment& p : credits) {
        // The entry date (MMdd) repeats the value date.
        out += QStringLiteral(":61:%1%2C%3NTRFNONREF\r\n")
                   .arg(p.date.toString(yymmdd), p.date.toString(QStringLiteral("MMdd")),
                        amount(p.amount));
        // Slashes in the payer and the free text become hyphens because "/" separates the /CODE/
        // fields. A positive reference is written as a structured STRD/CUR/ reference with its 16
        // digits.
        out +=
            QStringLiteral(":86:/TRTP/SEPA OVERBOEKING/IBAN/%1/NAME/%2/REMI/%3/EREF/"
                           "NOTPROVIDED\r\n")
                .arg(p.payerIban, QString(p.payer).replace(u'/', u'-'),
                     p.reference > 0 ? QStringLiteral("STRD/CUR/") + paymentref::digits(p.reference)
                                     : QString(p.text).replace(u'/', u'-'));
    }
    out += QStringLiteral(":62F:%1%2EUR%3\r\n-\r\n")
               .arg(side(closing), last.toString(yymmdd),
                    amount(closing.isNegative() ? -closing : closing));
    return out.toUtf8();
}

QList<LineKey> lineKeys(const BankStatement& statement)
{
    // Compacted and capped in the same way as in `checkBankFile`, so keys and the register query
    // agree.
    const QString account = compactAccount(statement.account);
    const QString statementId = statement.statementId.trimmed().left(35);
    QHash<QString, int> seen;
    QList<LineKey> keys;
    keys.reserve(statement.lines.size());
    for (const StatementLine& line : statement.lines) {
        // What the line says, not where it stands: a statement sent again with a line more
        // keeps the keys of the lines it had.
        const QStringList parts{line.bookingDate.toString(Qt::ISODate),
                                line.credit ? QStringLiteral("C") : QStringLiteral("D"),
                                QString::number(line.amount.cents()),
                                line.currency.trimmed(),
                                compactAccount(line.counterpartyAccount),
                                line.counterpartyName.simplified(),
                                line.remittance.simplified(),
                                line.creditorReference.simplified(),
                                line.endToEndId.trimmed(),
                                line.bankReference.trimmed()};
        LineKey key;
        key.account = account;
        key.statementId = statementId;
        // Fields are joined with the 0x1f unit separator so that their borders stay distinct:
        // "ab"+"c" and "a"+"bc" hash differently.
        key.hash = QString::fromLatin1(
            QCryptographicHash::hash(parts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha1)
                .toHex());
        // Identical lines get occurrences 1, 2, …, so two equal transfers from the same payer on
        // the same day both stay bookable.
        key.occurrence = ++seen[key.hash];
        keys << key;
    }
    return keys;
}

QString kindText(PaymentKind kind)
{
    switch (kind) {
    case PaymentKind::Debit:
        return QStringLiteral("Afschrijving");
    case PaymentKind::Return:
        return QStringLiteral("Storno");
    case PaymentKind::OtherAccount:
        return QStringLiteral("Andere rekening");
    case PaymentKind::Invoice:
    // Their description comes from the invoice lookup, so they get no text here.
    case PaymentKind::Unknown:
        break;
    }
    return {};
}

PaymentRun::PaymentRun(Ledger& ledger) : m_ledger(ledger), m_db(ledger.database())
{
    db::declareProcedureWrites(kDeleteReferences, {QStringLiteral("KENMERK")});
}

// Returns a row under the placeholder name and invoice text, of kind Unknown, when the reference
// is zero or less or when no KENMERK row matches. Only a database error is returned as an error.
Result<PaymentRow> PaymentRun::lookup(int reference, Money amount, const QString& payer,
                                      const QDate& date)
{
    PaymentRow row;
    row.reference = reference > 0 ? reference : 0;
    row.kenmerk = kenmerkText(row.reference);
    row.bedrag = amount;
    row.bgNummer = payer;
    row.date = date;
    row.naam = kNameNotFound;
    row.notaOmschr = kInvoiceUnknown;
    row.kind = PaymentKind::Unknown;
    if (row.reference == 0)
        return row;
    auto found = m_db.selectFirst(
        {"select n.NOTA_RECID, n.NOTAOMSCHR, l.NAAM, l.VOORLETTERS, l.TITEL, l.TUSSENVOEGSEL, "
         "l.RECORD_ID, n.NOTABEDR from KENMERK k join NOTA n on n.NOTA_RECID = k.NOTA_RECID "
         "left join LEDEN l on cast(l.RECORD_ID as varchar(15)) = n.LID_RECID "
         "where k.BETKENMERK = ?",
         {row.reference}});
    if (!found)
        return found.error();
    if (!found->has_value())
        return row;
    const QSqlRecord& r = **found;
    row.kind = PaymentKind::Invoice;
    row.invoiceId = r.value(0).toString();
    row.notaOmschr = r.value(1).toString();
    // An invoice amount that cannot be read counts as a zero Money.
    row.invoiceAmount = Money::fromVariant(r.value(7)).value_or(Money());
    // An invoice whose member has left the register is still paid, under the placeholder name.
    if (!r.value(6).isNull())
        row.naam = members::maaknaam(1, r.value(2).toString(), r.value(3).toString(),
                                     r.value(4).toString(), r.value(5).toString());
    return row;
}

// Books one row inside a savepoint of the caller's transaction. A failure rolls the savepoint
// back, and with it the claimed line key, so the line can be booked on a later read of the file.
Status PaymentRun::bookOne(PaymentRow& row, const PaymentTarget& target)
{
    Savepoint savepoint(m_db);
    if (!savepoint.isActive())
        return savepoint.startStatus();
    if (row.line) {
        // The key is the lock: a second workstation on the same statement waits here until this
        // line is committed, then meets the key and skips the line.
        const LineKey& key = *row.line;
        auto claimed = m_db.execute(
            {"insert into STATEMENT_LINES (ACCOUNT, STATEMENT_ID, LINE_HASH, OCCURRENCE, "
             "BOOKING_DATE, AMOUNT) values (?, ?, ?, ?, ?, ?)",
             {key.account, key.statementId, key.hash, key.occurrence, row.date,
              QVariant::fromValue(row.bedrag)}});
        // A duplicate key means the line was already booked. The row is marked as already
        // processed and success is returned, with nothing written.
        if (!claimed) {
            savepoint.rollback();
            if (!claimed.error().is(ErrorKind::Duplicate))
                return claimed.error();
            row.alreadyProcessed = true;
            return {};
        }
    }
    // Looked up again inside the transaction: the list may be minutes old.
    auto current = lookup(row.reference, row.bedrag, row.bgNummer, row.date);
    if (!current)
        return current.error();
    // Only the lookup's kind, invoice and texts are copied; the row keeps its own amount, date and
    // payer.
    const PaymentRow found = *current;
    row.kind = found.kind;
    row.invoiceId = found.invoiceId;
    row.naam = found.naam;
    row.notaOmschr = found.notaOmschr;

    // A default Status is success, so the invoice branch goes on to book unless the reference
    // deletion failed.
    Status s;
    if (row.kind == PaymentKind::Invoice) {
        // Removing the references first takes the row lock that keeps a second workstation
        // from paying the same invoice with the same reference; the savepoint puts them back
        // when the booking fails.
        if (auto deleted = procedures::call(m_db, kDeleteReferences, {row.invoiceId}); !deleted)
            s = deleted.error();
        if (s) {
            ledger::Payment p;
            p.account = target.account.trimmed();
            p.bookingPiece = target.bookingPiece;
            p.date = row.date;
            p.code = ledger::code::paidFromBankFile;
            p.party = row.naam;
            p.amount = row.bedrag;
            s = m_ledger.betaalnotaopid(row.invoiceId, p);
        }
    } else {
        // A payment without a known invoice is posted as a credit on the debtors account against
        // the target account. Its description is "!" followed by the payer, or " Onbekend" when
        // there is none.
        ledger::Posting p;
        p.account = m_ledger.settings().debtors;
        p.counterAccount = target.account.trimmed();
        p.bookingPiece = target.bookingPiece;
        const QString payer = row.bgNummer.trimmed();
        p.description = ledger::description(
            QStringLiteral("!") + (payer.isEmpty() ? QStringLiteral(" Onbekend") : payer),
            QStringLiteral("|") + ledger::code::paidFromBankFile);
        p.invoiceText = kInvoiceUnknown;
        p.side = ledger::credit;
        p.date = row.date;
        p.amount = row.bedrag;
        p.vatCode = 0;
        p.mirrored = true;
        p.accountRole = QStringLiteral("Debiteuren");
        p.counterRole = QStringLiteral("Betaalrekening");
        s = m_ledger.boekmutatie(p);
    }
    if (!s) {
        savepoint.rollback();
        return s;
    }
    return savepoint.release();
}

// Books a single row. Inside an open transaction it calls `bookOne` directly; otherwise it wraps
// the call in `ledger::withRetry`. The row's flags and failure text are reset first, so they
// describe this call only.
Status PaymentRun::verwerkbetaling(PaymentRow& row, const PaymentTarget& target)
{
    row.booked = false;
    row.alreadyProcessed = false;
    row.failure.clear();
    Status s = m_db.inTransaction()
                   ? bookOne(row, target)
                   : ledger::withRetry(m_db, [&]() { return bookOne(row, target); });
    if (s)
        row.booked = !row.alreadyProcessed;
    else
        row.failure = errorText(s.error());
    return s;
}

// Example: 600 rows are done in three batches, 0–249, 250–499 and 500–599, each committed on its
// own. A batch that fails therefore does not undo the batches already committed.
PaymentOutcome PaymentRun::processRows(QList<PaymentRow>& rows, const PaymentTarget& target,
                                       Progress& progress)
{
    PaymentOutcome outcome;
    progress.start(QStringLiteral("Verwerken betalingen"), int(rows.size()), false);
    for (qsizetype start = 0; start < rows.size(); start += kBatchSize) {
        const qsizetype end = qMin(rows.size(), start + kBatchSize);
        for (int attempt = 1; attempt <= kBatchAttempts; ++attempt) {
            // Each attempt starts from clean flags, because a rolled-back attempt left flags that
            // are no longer true.
            for (qsizetype i = start; i < end; ++i) {
                rows[i].booked = false;
                rows[i].alreadyProcessed = false;
                rows[i].failure.clear();
            }
            LedgerBatch batch(m_ledger);
            // When the batch cannot start, every credit row in it gets that failure and the next
            // batch is tried.
            if (!batch.isActive()) {
                for (qsizetype i = start; i < end; ++i)
                    if (isCredit(rows[i]))
                        rows[i].failure = errorText(batch.startStatus().error());
                break;
            }
            bool conflict = false;
            for (qsizetype i = start; i < end && !conflict; ++i) {
                PaymentRow& row = rows[i];
                // Zero amounts are left unbooked and are not counted in the outcome.
                if (!isCredit(row) || row.bedrag.isZero())
                    continue;
                const Status s = bookOne(row, target);
                if (s)
                    row.booked = !row.alreadyProcessed;
                else if (s.error().is(ErrorKind::Conflict) && attempt < kBatchAttempts)
                    conflict = true;
                else
                    row.failure = errorText(s.error());
                progress.step(int(i + 1));
            }
            Status committed;
            if (conflict) {
                batch.rollback();
                committed = UserError(QStringLiteral("Conflict")).as(ErrorKind::Conflict);
            } else {
                committed = batch.commit();
            }
            if (committed)
                break;
            if (committed.error().is(ErrorKind::Conflict) && attempt < kBatchAttempts) {
                // The wait grows with the attempt number and varies randomly: 10–29 ms after the
                // first attempt, 40–59 ms after the fourth.
                QThread::msleep(10UL * attempt + QRandomGenerator::global()->bounded(20U));
                continue;
            }
            // The whole batch was undone: none of its payments stands.
            for (qsizetype i = start; i < end; ++i)
                if (isCredit(rows[i]) && rows[i].failure.isEmpty()) {
                    rows[i].booked = false;
                    rows[i].alreadyProcessed = false;
                    rows[i].failure = errorText(committed.error());
                }
            break;
        }
    }
    // Counts only credits with an amount. An already-processed row is never counted as failed, and
    // only booked amounts add to the total.
    for (const PaymentRow& row : rows) {
        if (!isCredit(row) || row.bedrag.isZero())
            continue;
        if (row.alreadyProcessed) {
            ++outcome.alreadyProcessed;
            continue;
        }
        if (!row.booked) {
            ++outcome.failed;
            continue;
        }
        if (row.kind == PaymentKind::Invoice)
            ++outcome.bookedOnInvoice;
        else
            ++outcome.bookedUnknown;
        outcome.total += row.bedrag;
    }
    progress.finish();
    return outcome;
}

Result<int> PaymentRun::lowestReference()
{
    auto v = m_db.selectValue({"select min(BETKENMERK) from KENMERK"});
    if (!v)
        return v.error();
    // An empty KENMERK table gives a null minimum, which is returned as 0.
    return v->isNull() ? 0 : v->toInt();
}

QString BankFileCheck::report() const
{
    // The found and to-book counts are always shown; the other lines appear only when there is
    // something to report.
    QString text = QStringLiteral("Aantal betalingen gevonden: %1\nAantal te boeken betalingen: %2")
                       .arg(found)
                       .arg(toBook);
    if (unknown > 0)
        text += QStringLiteral("\nAantal onbekende betalingen: %1").arg(unknown);
    if (alreadyBooked > 0)
        text += QStringLiteral("\nAl verwerkte betalingen (worden overgeslagen): %1")
                    .arg(alreadyBooked);
    if (!notBooked.isEmpty())
        text += QStringLiteral("\nNiet te boeken regels (afschrijvingen, storno's, andere "
                               "rekeningen): %1")
                    .arg(notBooked.size());
    for (const QString& w : warnings)
        text += QStringLiteral("\n") + w;
    return text;
}

Result<BankFileCheck> checkBankFile(Ledger& ledger, const StatementFile& file,
                                    const QString& ownIban, const QString& fileName)
{
    // Without the association's own IBAN, no statement can be told apart as its own.
    if (ownIban.trimmed().isEmpty())
        return UserError(QStringLiteral("NoLicRekNr"));
    PaymentRun run(ledger);
    BankFileCheck check;
    check.file = file;
    check.warnings = file.warnings;
    // Only Gmu02 statements use their statement id as the numeric NR and give the header and the
    // bank reference per line.
    const bool fixedRecords = file.format == BankFileFormat::Gmu02;
    QString lastOther;
    for (const BankStatement& statement : file.statements) {
        QList<LineKey> keys;
        QSet<QString> bookedBefore;
        const bool own = bankfile::sameAccount(statement.account, ownIban);
        // Another account's statement is listed once, and all of its lines become OtherAccount
        // rows.
        if (!own) {
            if (!check.otherAccounts.contains(statement.account))
                check.otherAccounts << statement.account;
            lastOther = statement.account;
        } else {
            RegisterEntry entry;
            entry.format = file.format;
            entry.account = statement.account;
            entry.statementId = statement.statementId;
            entry.date = statement.date;
            entry.number = fixedRecords ? statement.statementId.toInt() : 0;
            check.statements << entry;
            check.testFile = check.testFile || statement.testFile;
            check.accountText = QStringLiteral("Bankreknr: ") + statement.account;
            keys = lineKeys(statement);
            // Compacted and capped as in `lineKeys`, so the "hash/occurrence" strings can be
            // compared.
            auto booked = bookedLines(ledger.database(), compactAccount(statement.account),
                                      statement.statementId.trimmed().left(35));
            if (!booked)
                return booked.error();
            bookedBefore = *booked;
            if (fixedRecords)
                check.headerText =
                    (statement.testFile ? QStringLiteral("Testbestand|") : QString()) +
                    QStringLiteral("Bestandsvolgnr: ") + statement.statementId +
                    QStringLiteral("|Aanmaakdatum: ") + formats::date(statement.date);
        }
        for (qsizetype n = 0; n < statement.lines.size(); ++n) {
            const StatementLine& line = statement.lines[n];
            const QString payer = line.counterpartyName.trimmed().isEmpty()
                                      ? line.counterpartyAccount.trimmed()
                                      : line.counterpartyName.trimmed();
            const std::optional<bankfile::FoundReference> ref = bankfile::referenceOf(line);
            PaymentKind kind = PaymentKind::Unknown;
            // The order decides: another account wins over a return, and a return over a debit.
            // Only own-account credits that are not returns stay Unknown until the lookup.
            if (!own)
                kind = PaymentKind::OtherAccount;
            else if (line.isReturn())
                kind = PaymentKind::Return;
            else if (!line.credit)
                kind = PaymentKind::Debit;
            PaymentRow row;
            if (kind == PaymentKind::Unknown) {
                ++check.found;
                // A zero amount counts as found, but it gets no row at all.
                if (line.amount.isZero())
                    continue;
                auto looked =
                    run.lookup(ref ? ref->number : 0, line.amount, payer, line.bookingDate);
                if (!looked)
                    return looked.error();
                row = *looked;
                // `lineKeys` returns one key per line in the same order, so index n points to this
                // line's key.
                row.line = keys[n];
                row.alreadyProcessed = bookedBefore.contains(row.line->hash + u'/' +
                                                             QString::number(row.line->occurrence));
                // The to-book count includes lines that were already processed and unknown
                // payments.
                ++check.toBook;
                if (row.alreadyProcessed)
                    ++check.alreadyBooked;
                else if (row.kind == PaymentKind::Unknown)
                    ++check.unknown;
            } else {
                row.reference = ref ? ref->number : 0;
                row.kenmerk = kenmerkText(row.reference);
                row.bedrag = line.amount;
                row.bgNummer = payer;
                row.date = line.bookingDate;
                row.naam = line.counterpartyName.trimmed();
                row.notaOmschr = kindText(kind);
                if (kind == PaymentKind::Return && !line.returnReason.isEmpty())
                    row.notaOmschr += QStringLiteral(" ") + line.returnReason;
                row.kind = kind;
            }
            row.runNr = fixedRecords ? QString() : QStringLiteral("0");
            row.navraagNr = fixedRecords ? line.bankReference : QStringLiteral(" ");
            row.volKenmerk = ref ? ref->asWritten.left(16) : QString();
            if (kind == PaymentKind::Unknown)
                check.rows << row;
            else
                check.notBooked << row;
        }
    }
    // Other formats name the file in the header; a Gmu02 header describes the last own statement.
    if (!fixedRecords)
        check.headerText = QStringLiteral("Bestand: ") + fileName;
    // Refused only when the file had statements but none of them was the association's own. An
    // empty file returns an empty check.
    if (check.statements.isEmpty() && !lastOther.isEmpty())
        return UserError(QStringLiteral("AnderReknr"), lastOther);
    for (const RegisterEntry& entry : check.statements) {
        // Statements already in DISKNRS are collected so the caller can ask before processing
        // again.
        auto seen = isProcessed(ledger.database(), entry);
        if (!seen)
            return seen.error();
        if (*seen)
            check.alreadyProcessed << entry;
    }
    return check;
}

Result<PaymentOutcome> processBankFile(Ledger& ledger, BankFileCheck& check,
                                       const PaymentTarget& target, bool processAgain,
                                       Progress& progress)
{
    if (check.testFile)
        return UserError::text(QStringLiteral("Dit is een testbestand van de bank; het wordt "
                                              "niet verwerkt."))
            .as(ErrorKind::Validation);
    // With bookkeeping on, a payment cannot be posted without a target account.
    if (ledger.settings().bookkeeping && target.account.trimmed().isEmpty())
        return UserError(QStringLiteral("NoBetReknr"));
    // Asked again here: another workstation may have processed the file since it was checked.
    for (const RegisterEntry& entry : check.statements) {
        auto seen = isProcessed(ledger.database(), entry);
        if (!seen)
            return seen.error();
        if (*seen && !processAgain)
            return UserError(QStringLiteral("AlVerwerkt"), formats::date(entry.date))
                .as(ErrorKind::Duplicate);
    }
    PaymentRun run(ledger);
    PaymentOutcome outcome = run.processRows(check.rows, target, progress);
    // A file with a failed payment stays out of the register, so it can be read again once
    // the cause is mended; the register question then names what did land.
    if (outcome.failed == 0) {
        // Each statement is asked about again inside the retry, so a repeated attempt or another
        // workstation never enters the same statement twice.
        const Status s = ledger::withRetry(ledger.database(), [&]() -> Status {
            for (const RegisterEntry& entry : check.statements) {
                // Another workstation that took part of the lines may have entered it already.
                auto seen = isProcessed(ledger.database(), entry);
                if (!seen)
                    return seen.error();
                if (*seen && !processAgain)
                    continue;
                if (const Status r = registerProcessed(ledger.database(), entry); !r)
                    return r;
            }
            return {};
        });
        // The error keeps its original kind, so callers can still tell a conflict from other
        // failures.
        if (!s)
            return UserError::text(QStringLiteral("De betalingen zijn geboekt, maar het "
                                                  "afschrift kon niet worden vastgelegd als "
                                                  "verwerkt."),
                                   errorText(s.error()))
                .as(s.error().kind);
    }
    return outcome;
}

Result<QList<RegisterEntry>> processedStatements(Database& db)
{
    auto rows = db.select({"select DATUM, NR, SOORT, REKNR, AFSCHRIFT from V_DISKNRS "
                           "order by DATUM, DISKNRS_ID"});
    if (!rows)
        return rows.error();
    QList<RegisterEntry> out;
    for (const QSqlRecord& r : *rows) {
        RegisterEntry e;
        e.date = r.value(0).toDate();
        e.number = r.value(1).toInt();
        // An unknown SOORT name reads as Gmu02.
        e.format = bankfile::formatFromName(r.value(2).toString()).value_or(BankFileFormat::Gmu02);
        e.account = r.value(3).toString();
        e.statementId = r.value(4).toString();
        out << e;
    }
    return out;
}

std::unique_ptr<CachedDataset> processedStatementsDataset(Database& db)
{
    // Ordered by date and then by id, so statements with the same date keep the order in which
    // they were entered.
    auto set = std::make_unique<CachedDataset>(db, QStringLiteral("DiskNrs"));
    set->setFields({fieldDef("DATUM", "Datum", FieldType::Date),
                    fieldDef("NR", "Nr", FieldType::Integer),
                    fieldDef("SOORT", "Soort", FieldType::Text, 10),
                    fieldDef("REKNR", "Rekening", FieldType::Text, 34),
                    fieldDef("AFSCHRIFT", "Afschrift", FieldType::Text, 35),
                    fieldDef("DISKNRS_ID", "Id", FieldType::BigInt, 0, false)});
    // The number of a 50-character file only; the other formats leave it empty.
    set->setSql({"select DATUM, nullif(NR, 0) as NR, SOORT, REKNR, AFSCHRIFT, DISKNRS_ID "
                 "from V_DISKNRS"});
    set->setKeyFields({QStringLiteral("DISKNRS_ID")});
    set->setIndexFieldNames(QStringLiteral("DATUM;DISKNRS_ID"));
    return set;
}

Result<bool> isProcessed(Database& db, const RegisterEntry& entry)
{
    // A CAMT statement's id is unique at its bank; an MT940 or 50-character statement is known
    // by its account, number and date together.
    Result<QVariant> v =
        entry.format == BankFileFormat::Camt053
            ? db.selectValue({"select count(*) from DISKNRS where SOORT = ? and "
                              "AFSCHRIFT = ?",
                              {formatKey(entry.format), entry.statementId.left(35)}})
            : db.selectValue({"select count(*) from DISKNRS where SOORT = ? and "
                              "REKNR = ? and AFSCHRIFT = ? and DATUM = ?",
                              {formatKey(entry.format), entry.account.left(34),
                               entry.statementId.left(35), entry.date}});
    if (!v)
        return v.error();
    return v->toInt() > 0;
}

Status registerProcessed(Database& db, const RegisterEntry& entry)
{
    // The write is declared before each call, so the register procedure can be called without a
    // PaymentRun.
    db::declareProcedureWrites(QStringLiteral("SP_DISKNRS_ADD"), {QStringLiteral("DISKNRS")});
    auto done = procedures::call(db, QStringLiteral("SP_DISKNRS_ADD"),
                                 {entry.date, formats::time(QTime::currentTime()), entry.number,
                                  formatKey(entry.format), entry.account.left(34),
                                  entry.statementId.left(35)});
    if (!done)
        return done.error();
    return {};
}

} // namespace payments

namespace payments {

TableRecords listRecords(const QList<PaymentRow>& rows)
{
    // Column names as the list layout expects them, in that order.
    TableRecords records({QStringLiteral("Kenmerk"), QStringLiteral("Naam"),
                          QStringLiteral("Bedrag"), QStringLiteral("BGNummer"),
                          QStringLiteral("RunNr"), QStringLiteral("NavraagNr"),
                          QStringLiteral("VolKenmerk"), QStringLiteral("NotaOmschr")});
    for (const PaymentRow& r : rows) {
        // A payment that could not be booked says so where the treasurer looks.
        const QString invoice = !r.failure.isEmpty() ? QStringLiteral("NIET GEBOEKT")
                                : r.alreadyProcessed ? kAlreadyProcessed
                                                     : r.notaOmschr;
        records.append({r.kenmerk, r.naam, QVariant::fromValue(r.bedrag), r.bgNummer, r.runNr,
                        r.navraagNr, r.volKenmerk, invoice});
    }
    return records;
}

PrintJob listJob(const QString& list, const QStringList& textLines)
{
    // Prints directly to the printer, with the given title and text lines and lvakjes set.
    PrintJob job;
    job.ctitel = list;
    job.lvakjes = true;
    job.slteksten = textLines;
    job.nprintmode = PrintJob::Output::Printer;
    return job;
}

} // namespace payments
