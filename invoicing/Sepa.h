#pragma once

#include "core/CreditorId.h" // sepa::isValidCreditorId, one check for every caller

#include "core/Money.h"

#include <QDateTime>
#include <QString>

// The pieces both SEPA files (the direct debit and the credit transfer) are written with.
namespace sepa {

// A structured postal address as the EPC rules of November 2026 want it: street, building
// number or post box, postcode, town and country; no free address lines.
struct Address
{
    QString street;
    QString buildingNumber; // house number with its addition
    QString postBox;
    QString postcode;
    QString town;
    QString country; // ISO 3166 two-letter code

    // No part but the country: the address is left out of the file.
    bool isEmpty() const;
};

// An address as the program keeps one: a street that begins with "Postbus" (any case) means a
// post box, whose number stands in the house number.
Address address(const QString& street, const QString& houseNumber, const QString& postcode,
                const QString& town, const QString& country);

// A text as it goes into a file: folded to the SEPA character set, trimmed, cut to maxLength.
QString fold(const QString& text, int maxLength);
// An IBAN or BIC as written: without blanks, in upper case.
QString compactCode(const QString& code);

// ISO 9362: four letters or digits for the institution, two letters for the country, two
// letters or digits for the location, and optionally three for the branch.
bool isValidBic(const QString& bic);
// The country and bank code inside an IBAN ("NLABNA"); empty when the country's layout is not
// known.
QString bankCode(const QString& iban);
// Whether an account's country belongs to SEPA but not to the EEA (Switzerland, the United
// Kingdom, Monaco, ...): collections there need the bank's BIC and the debtor's address.
bool isNonEeaSepaCountry(const QString& countryCode);

// "2027-01-15T10:30:00+01:00", or with "Z" when the offset from UTC is 0.
QString creationTime(const QDateTime& t);
// "1234.56": the amounts and control sums of the files.
QString amount(Money m);
// The largest amount of one SEPA transaction.
inline constexpr qint64 kMaxAmountCents = 99999999999LL;

} // namespace sepa
