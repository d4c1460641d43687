/*
 * Reads a NOTA row into an Invoice and works out how much of an invoice is still open after a
 * payment. openRemainder spreads the paid amount over the base, its VAT, the fee and its VAT with
 * takeFrom. Each part gives up at most its own size, and only when its sign matches the payment.
 * The call is refused when anything of the payment is left over. magnotaverwijderen decides on
 * deletion from the open and paid amounts alone.
 */
#include "bookkeeping/Invoice.h"

#include "core/Database.h"

namespace {

// A missing or unreadable amount becomes zero, not an error.
Money moneyField(const QSqlRecord& r, const char* field)
{
    return Money::fromVariant(r.value(QString::fromLatin1(field))).value_or(Money());
}

// Ids and account numbers are trimmed, but NOTAOMSCHR is read as stored.
QString textField(const QSqlRecord& r, const char* field)
{
    return r.value(QString::fromLatin1(field)).toString().trimmed();
}

// Takes what is left of the payment from one part that has the payment's sign.
void takeFrom(Money& part, Money& remaining)
{
    if (remaining.isZero())
        return;
    // A zero part never has the payment's sign, so it takes nothing.
    const bool sameSign = remaining.isNegative() ? part.isNegative() : part > Money();
    if (!sameSign)
        return;
    const qint64 partSize = part.isNegative() ? -part.cents() : part.cents();
    const qint64 restSize = remaining.isNegative() ? -remaining.cents() : remaining.cents();
    // Works on sizes, so both signs behave alike. Part 80.00 with 50.00 remaining leaves a part of
    // 30.00 and nothing remaining. Part 30.00 with 50.00 remaining leaves a part of zero and 20.00
    // remaining.
    if (partSize >= restSize) {
        part -= remaining;
        remaining = Money();
    } else {
        remaining -= part;
        part = Money();
    }
}

bool hasSign(Money part, Money sign)
{
    return sign.isNegative() ? part.isNegative() : part > Money();
}

} // namespace

QString Invoice::columns()
{
    return QStringLiteral(
        "NOTA_RECID, LID_RECID, NOTAOMSCHR, NOTABEDR, BETAALD, BET_DATUM, BET_REKNR, SUB1, REKNR1, "
        "BTW_CODE1, SUB2, REKNR2, BTW_CODE2, SUB3, REKNR3, SUB4, REKNR4, GEBOEKT, "
        "PAID_SEVERAL_ACCOUNTS");
}

Invoice Invoice::fromRecord(const QSqlRecord& r)
{
    Invoice i;
    i.id = textField(r, "NOTA_RECID");
    i.memberId = textField(r, "LID_RECID");
    i.text = r.value(QStringLiteral("NOTAOMSCHR")).toString();
    i.amount = moneyField(r, "NOTABEDR");
    i.paid = moneyField(r, "BETAALD");
    i.paidDate = r.value(QStringLiteral("BET_DATUM")).toDate();
    i.paidAccount = textField(r, "BET_REKNR");
    i.base = moneyField(r, "SUB1");
    i.baseAccount = textField(r, "REKNR1");
    i.baseVatCode = r.value(QStringLiteral("BTW_CODE1")).toInt();
    i.fee = moneyField(r, "SUB2");
    i.feeAccount = textField(r, "REKNR2");
    i.feeVatCode = r.value(QStringLiteral("BTW_CODE2")).toInt();
    i.baseVat = moneyField(r, "SUB3");
    i.baseVatAccount = textField(r, "REKNR3");
    i.feeVat = moneyField(r, "SUB4");
    i.feeVatAccount = textField(r, "REKNR4");
    i.booked = db::toBool(r.value(QStringLiteral("GEBOEKT")));
    i.paidOnSeveralAccounts = db::toBool(r.value(QStringLiteral("PAID_SEVERAL_ACCOUNTS")));
    return i;
}

namespace ledger {

bool magnotaverwijderen(const Invoice& invoice, bool bookkeeping)
{
    // Nothing open covers fully paid invoices, and nothing paid covers untouched ones; only partly
    // paid invoices are kept while bookkeeping is on.
    return !bookkeeping || invoice.open().isZero() || invoice.paid.isZero();
}

Result<Invoice> openRemainder(const Invoice& invoice)
{
    Invoice r = invoice;
    if (invoice.paid.isZero())
        return r;
    r.amount = invoice.amount - invoice.paid;
    Money remaining = invoice.paid;
    // Judged on the invoice's own parts before takeFrom empties them, so a base fully used by the
    // payment still lets its VAT be taken.
    const bool baseCounts = hasSign(invoice.base, invoice.paid);
    const bool feeCounts = hasSign(invoice.fee, invoice.paid);
    takeFrom(r.base, remaining);
    if (baseCounts)
        takeFrom(r.baseVat, remaining);
    takeFrom(r.fee, remaining);
    if (feeCounts)
        takeFrom(r.feeVat, remaining);
    // For example, 120.00 paid on a base of 100.00 with no VAT and no fee leaves 20.00 here, which
    // refuses the call.
    if (!remaining.isZero())
        return UserError::text(
            QStringLiteral("Op nota %1 is %2 betaald, meer dan de notaregels open laten. "
                           "Storneer eerst de betaling en verwijder de nota daarna.")
                .arg(invoice.text.trimmed().isEmpty() ? invoice.id : invoice.text.trimmed(),
                     invoice.paid.toString()));
    return r;
}

} // namespace ledger
