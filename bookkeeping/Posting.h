#pragma once

#include "core/Money.h"

#include <QDate>
#include <QString>

// What the posting engine takes: one posting (a mutation and, when mirrored, its counterpart on
// the counter account) and one payment of an invoice.
namespace ledger {

inline constexpr QChar debit = u'D';
inline constexpr QChar credit = u'K';
inline QChar opposite(QChar side)
{
    return side == debit ? credit : debit;
}

// The booking codes at the end of a mutation's description.
namespace code {
inline const QString invoice = QStringLiteral("|/Nta");  // an invoice's first part and debtors
inline const QString entryFee = QStringLiteral("|/Ins"); // an invoice's second part
inline const QString vat = QStringLiteral("|/Btw");      // an invoice's VAT lines
inline const QString deleted = QStringLiteral("|/Del");  // an invoice reversed on deletion
inline const QString reversal = QStringLiteral("|/Str"); // a payment reversed
// Payment codes as callers pass them; the engine puts the bar in front.
inline const QString paidByHand = QStringLiteral("/Bet");
inline const QString paidByCollection = QStringLiteral("/Inc");
inline const QString paidFromBankFile = QStringLiteral("/Ola");
} // namespace code

// A mutation's description: the party's name cut or padded to 25 characters, then the code.
QString description(const QString& party, const QString& bookingCode);

// The largest amount (in either sign) a mutation, an invoice or a total holds exactly.
inline constexpr qint64 maxCents = 9'000'000'000'000'000LL;
inline bool fits(Money amount)
{
    return amount.cents() <= maxCents && amount.cents() >= -maxCents;
}

struct Posting
{
    QString account;
    QString counterAccount;
    QString bookingPiece; // typed by the user (upper case, at most 10), empty for automatic ones
    QString description;  // the whole MUTOMSCHR
    QString invoiceText;  // NOTAOMSCHR of the invoice it comes from
    QChar side = debit;
    QDate date;
    Money amount;
    int vatCode = 0;
    bool mirrored = false; // also the opposite mutation on the counter account
    // How the messages name the accounts when one is missing ("Debiteuren", "Basisreknr").
    QString accountRole;
    QString counterRole;
};

struct Payment
{
    QString account; // the ledger account the money came in on
    QString bookingPiece;
    QDate date;
    QString code = code::paidByHand; // "/Bet", "/Inc" or "/Ola"
    QString party;                   // the payer's name in list form
    Money amount;
};

} // namespace ledger
