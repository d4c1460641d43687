#pragma once

#include "core/Result.h"
#include "invoicing/BankStatement.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reading the bank's statement files, whatever their format:
//
//   Result<StatementFile> file = bankfile::readFile(path);           // format from the content
//   Result<StatementFile> file = bankfile::readFile(path, BankFileFormat::Mt940);  // as chosen
//   for (const BankStatement& s : file->statements)
//       if (bankfile::sameAccount(s.account, ownIban))
//           for (const StatementLine& line : s.lines)
//               if (auto ref = bankfile::referenceOf(line)) ... ref->number ...
//
// A file that cannot be read is a UserError of kind File with a Dutch sentence that says what is
// wrong and where; nothing of it is returned.
namespace bankfile {

// The largest bank file read (a year of a large association is a few megabytes).
inline constexpr qsizetype kMaxFileBytes = 512LL * 1024 * 1024;

// The format the content shows, or none.
std::optional<BankFileFormat> detect(const QByteArray& bytes);
Result<StatementFile> read(const QByteArray& bytes, std::optional<BankFileFormat> format = {});
Result<StatementFile> readFile(const QString& path, std::optional<BankFileFormat> format = {});

// "GMU02", "MT940", "CAMT.053".
QString formatName(BankFileFormat format);
// "gmu02", "mt940", "camt053" (and the display names), without regard to case.
std::optional<BankFileFormat> formatFromName(const QString& name);

// Whether an account named in a bank file is the association's own IBAN: equal IBANs, or an
// older account number equal to the account part of the IBAN (leading zeros aside).
bool sameAccount(const QString& fileAccount, const QString& ownIban);

// The payment reference a statement line quotes, in this order: its structured reference; a
// 16-digit payment reference anywhere in the description (with or without spaces, check digit
// valid); the number after "BETALINGSKENM.". A structured reference with a wrong check digit
// means no reference at all.
struct FoundReference
{
    int number = 0;    // the stored 7-digit reference
    QString asWritten; // the reference as it stood in the file
};
std::optional<FoundReference> referenceOf(const StatementLine& line);

// Adds a warning for every statement whose opening balance plus credits minus debits is not its
// closing balance. The readers call it.
void checkBalances(StatementFile& file);

// An account as a bank file writes it, split from a currency written after it:
// "NL68INGB0000012345EUR" → ("NL68INGB0000012345", "EUR"); "2121.21.211EUR" → ("2121.21.211",
// "EUR"); "87052000/123456789" stays as it is.
struct AccountAndCurrency
{
    QString account;
    QString currency;
};
AccountAndCurrency splitAccount(const QString& text);

// "Het MT940-bestand is niet te lezen: <what>" as a UserError of kind File.
UserError unreadable(BankFileFormat format, const QString& what);

} // namespace bankfile
