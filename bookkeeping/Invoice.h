#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>

// An invoice as the ledger reads and books it (table NOTA). It has two revenue parts, each with
// its VAT: the base amount (SUB1 on REKNR1, VAT SUB3 on REKNR3 under BTW_CODE1) and the entry fee
// (SUB2 on REKNR2, VAT SUB4 on REKNR4 under BTW_CODE2); the amount is their sum.
struct Invoice
{
    QString id; // NOTA_RECID
    QString memberId;
    QString text; // NOTAOMSCHR
    Money amount; // NOTABEDR
    Money paid;   // BETAALD
    QDate paidDate;
    QString paidAccount;
    Money base;
    QString baseAccount;
    int baseVatCode = 0;
    Money fee;
    QString feeAccount;
    int feeVatCode = 0;
    Money baseVat;
    QString baseVatAccount;
    Money feeVat;
    QString feeVatAccount;
    bool booked = false;
    bool paidOnSeveralAccounts = false;

    Money open() const { return amount - paid; }

    // The columns fromRecord reads, for a select of NOTA.
    static QString columns();
    static Invoice fromRecord(const QSqlRecord& record);
};

namespace ledger {

// Whether one invoice may be deleted on its own: always with the bookkeeping off, otherwise only
// when nothing is open or nothing was paid (a partly paid invoice keeps its payments' trail).
bool magnotaverwijderen(const Invoice& invoice, bool bookkeeping);

// The invoice as far as it is still open: the paid amount taken away from the base amount, its
// VAT, the entry fee and its VAT, in that order (a VAT part only when its net part had the sign
// of the payment). Refused when the payment cannot be spread that way (more was paid than the
// invoice holds), since the reversal would not balance.
Result<Invoice> openRemainder(const Invoice& invoice);

} // namespace ledger
