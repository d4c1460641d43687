#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QDate>
#include <QString>

// The checks behind every entry box for numbers, amounts and dates. Each gives the normalised
// text, or the message to show and the text the box keeps.
namespace entry {

struct EntryResult
{
    bool ok = false;
    QString text;    // normalised on success; what the box keeps on failure
    UserError error; // the message on failure
};

// Blank gives "0"; spaces are removed; the rest must be a whole number.
EntryResult wholeNumber(const QString& typed);
// Turns what a user typed as an amount into a plain number text with "." as decimal point
// (or "," with localComma). "1.250,50" → "1250.50", "€ 12,-" → "12", "1.234.567" → "1234567".
EntryResult amountText(const QString& typed, bool localComma = false);
// An amount shown with exactly `decimals` decimals and "," as decimal separator.
EntryResult amountDecimals(const QString& typed, int decimals);
// Dates: "1/2/24" → "01-02-2024"; "010224" → "01-02-2024".
EntryResult date(const QString& typed, bool allowEmpty);

// The century pivot of two-digit years typed in date boxes: (this year + 20) mod 100.
int centuryPivot();
// Bank files write years with two digits: below 51 is 20xx, else 19xx.
int fourDigitYear(int twoDigitYear);
// Whether the day and month of a lie before those of b (ages, anniversaries).
bool dayMonthBefore(const QDate& a, const QDate& b);

// The amount ranges of amount fields, by the field's size code (5..9; anything else is 6).
struct Range
{
    Money lower;
    Money upper;
};
Range fieldRange(int sizeCode, bool allowNegative);
// Empty when the value lies in range, else "Getal moet tussen 0 en 999999,99 liggen.".
QString checkFieldRange(Money value, int sizeCode, bool allowNegative);

// One edit check of an entry box: kind 0 whole number, 1 date (required), 2 amount with two
// decimals, 3 amount (local comma). A text in `accepted` passes untouched.
EntryResult editCheck(const QString& typed, int kind, const QStringList& accepted = {});

} // namespace entry
