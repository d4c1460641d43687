#pragma once

#include "core/Result.h"

#include <QString>

namespace iban {

// Every letter A..Z of an upper-case text replaced by its number, A=10 .. Z=35.
QString lettersToDigits(const QString& upper);
// ISO 13616: two letters, two digits, letters and digits to the registry length of the
// country, and the remainder modulo 97 equal to 1. A text with a blank fails.
bool isValid(const QString& text);
// Registry length of a country's IBAN, 0 for a country without IBAN.
int registryLength(const QString& countryCode);
// A blank account passes (accounts are optional); anything else must be a valid IBAN.
Status checkAccount(const QString& text);
// "NL91ABNA0417164300" → "NL91 ABNA 0417 1643 00" (for reading, never for storing).
QString grouped(const QString& text);

} // namespace iban
