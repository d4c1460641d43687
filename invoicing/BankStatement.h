#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The bank files the program reads. Each reader gives the same statements and lines.
enum class BankFileFormat {
    Gmu02,   // the fixed file of 50-character records
    Mt940,   // SWIFT MT940 statement
    Camt053, // ISO 20022 bank-to-customer statement
};

// One booked transaction on a statement.
struct StatementLine
{
    QString account;     // the statement's own account, as the file names it
    QString statementId; // the statement's id (see BankStatement)
    QDate bookingDate;   // the day the bank booked it; the payment's date
    QDate valueDate;
    Money amount;          // never negative: the side is `credit`
    bool credit = true;    // money in (MT940 "C" and "RD", CAMT CRDT)
    bool reversal = false; // a storno (MT940 "RC"/"RD", CAMT RvslInd)
    QString currency;      // "EUR" unless the file says otherwise
    QString counterpartyName;
    QString counterpartyAccount; // an IBAN, or the account number as an older file gives it
    QString remittance;          // the payer's description, as one text
    QString creditorReference;   // a structured reference (CAMT CdtrRefInf/Ref, MT940 /CDTRREF/)
    QString returnReason;        // the reason code of a returned direct debit (MS03, AC04, ...)
    QString transactionType;     // the bank's code: "N541", "NTRF", "PMNT/RCDT/ESCT"
    QString bookingText;         // the bank's own words for it ("SEPA OVERBOEKING", ...)
    QString endToEndId;
    QString mandateId;
    QString bankReference; // the bank's reference of the transaction (inquiry number, ...)

    Money signedAmount() const { return credit ? amount : -amount; }
    // A returned or reversed collection: listed for the treasurer, never booked as income.
    bool isReturn() const { return reversal || !returnReason.isEmpty(); }
};

// One statement: the lines of one account over one period.
struct BankStatement
{
    QString account;     // IBAN when the file gives one, otherwise the account as written
    QString currency;    // of the balances
    QString statementId; // MT940 :28C:, CAMT Stmt/Id, GMU02 file sequence number
    QString reference;   // MT940 :20:, CAMT message id
    QDate date;          // closing date (MT940, CAMT) or creation date (GMU02)
    std::optional<Money> openingBalance;
    std::optional<Money> closingBalance;
    bool testFile = false;              // GMU02: the header marks a test file
    std::optional<Money> declaredTotal; // GMU02 account trailer
    std::optional<int> declaredCount;   // GMU02 account trailer
    QList<StatementLine> lines;

    Money credits() const;
    Money debits() const;
};

// Everything one bank file holds.
struct StatementFile
{
    BankFileFormat format = BankFileFormat::Mt940;
    QList<BankStatement> statements;
    // What the reader noticed but could read past, in Dutch: balances that do not add up,
    // entries left out because they were not booked.
    QStringList warnings;

    qsizetype lineCount() const;
    QList<StatementLine> lines() const;
};
