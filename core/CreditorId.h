#pragma once

#include "core/Result.h"

#include <QString>

namespace sepa {

// Upper case, without blanks: "nl57 zzz 9999 9999 9999" → "NL57ZZZ999999999999".
QString normalisedCreditorId(const QString& typed);
// A SEPA creditor identifier: country code, two check digits, a business code of three letters
// or digits and the national identifier (at most 35 characters in all). The check digits follow
// ISO 7064 mod 97-10 over the national identifier and the country code; the business code is
// left out, so a creditor may change it without new check digits.
bool isValidCreditorId(const QString& normalised);
// A blank id passes (an association that does not collect has none); anything else must be a
// valid creditor identifier.
Status checkCreditorId(const QString& typed);

} // namespace sepa
