#pragma once

#include "core/Result.h"

#include <QString>
#include <QStringView>

// The Dutch structured payment reference ("betalingskenmerk") of an invoice: a check digit and
// the invoice's stored 7-digit reference padded to 15 digits, shown in groups of four:
// "5000 0000 0123 4567". Invoices and receipts print it, members quote it, bank files bring it
// back.
namespace paymentref {

// The largest stored reference (7 digits).
inline constexpr int kMaxNumber = 9999999;

// The check digit of 15 digits: weights 2, 4, 8, 5, 10, 9, 7, 3, 6, 1 (repeating) from the
// rightmost digit, 11 minus the sum modulo 11, with 10 written as 1 and 11 as 0.
int checkDigit(QStringView fifteenDigits);
// The 16 digits of a stored reference (1 .. kMaxNumber), without spaces.
QString digits(int number);
// The same in groups of four, as printed.
QString make(int number);
// Reads a 16-digit reference, with or without spaces, back to the stored reference. Refused
// (kind Validation) when it is not 16 digits, when its check digit is wrong, or when it cannot
// be one of ours (more than 7 significant digits, or zero).
Result<int> read(QStringView text);

} // namespace paymentref
