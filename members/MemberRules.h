#pragma once

#include "core/Money.h"
#include "core/Result.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

// The rules and derivations of the member record that need no database: the stored forms of
// member numbers and postcodes, the field checks, the composed names, the mandate reference, the
// postal barcode text and the correspondence address. The data module applies them to its
// datasets; imports, the generator and the exchange call them directly.
namespace members {

enum class Lidnummers { Numeriek = 0, Alfanumeriek = 1 };

// Upper case and trimmed; in numeric mode only the digits stay; then right-aligned in ten
// positions (a longer value keeps its first ten characters). Empty input gives ten spaces.
QString normaliseerlidnummer(const QString& text, Lidnummers mode);

// Blank is valid. Otherwise four digits reading at least 1000, an optional space, and two capital
// letters A-Z; what follows is not examined.
bool isgeldigepostcode(const QString& text);
// Upper case without spaces, cut or padded to six, then "9999 XX".
QString normaliseerpostcode(const QString& text);
// The text a postcode box keeps: the normalised form when that is a valid Dutch postcode, the
// text as typed otherwise (a foreign postcode stays as the user wrote it).
QString postcodeVoorOpslag(const QString& typed);
// The number of the first four characters, when they are four digits.
std::optional<int> postcodeCijfers(const QString& postcode);

// "Jansen, J. van" (1), "J. van Jansen" (2), "Dr. J. van Jansen" (3).
QString maaknaam(int style, const QString& naam, const QString& voorletters, const QString& titel,
                 const QString& tussenvoegsel);
// "Mndt-12-5-3-2014", or "Mndt-z-<record id>-5-3-2014" for a member without number.
QString maakmachtigingskenmerk(const QString& lidnr, const QString& recordId, const QDate& date);
// The postal barcode text: postcode without space, the house number and, when there is a
// suffix, "X" and the suffix in capitals with everything but A-Z and 0-9 removed. Empty unless
// the postcode is a valid Dutch one and there is a house number.
QString kixcode(const QString& postcode, const QVariant& huisnummer, const QString& toevoeging);
// NUMMER as every save derives it: "12", or "12-a" with a suffix; empty without a house number.
QString huisnummertekst(const QVariant& huisnummer, const QString& toevoeging);
// VERJAARDAG: "MM-DD" of the birth date; null without one.
QVariant verjaardag(const QDate& geboren);
QString eerstehoofdletter(const QString& text);

// The field rules. Each gives the message the user sees when the value is refused.
// "Eerste positie van Huisnummer mag geen 0 zijn."
Status huisnummerregel(const QString& text);
// "Alleen (M)an, (V)rouw of spatie."
Status geslachtregel(const QString& text);
// "Geboortedatum ligt in de toekomst!" for a date after today.
Status geborenregel(const QDate& geboren);
// One or more addresses separated by ";" or white space; "Ongeldig emailadres.".
bool isgeldigemail(const QString& text);
Status emailregel(const QString& text);
// The range message for a contribution outside 0 .. 999999,99.
Status contributieregel(const std::optional<Money>& contributie);
// "De betaalwijze moet K, A of I zijn."
Status betaalwijzeregel(const QString& text);
// The period letter must be one of the configured letters (JHKM by default).
Status betaalperregel(const QString& text, const QString& periodeLetters);
// An IBAN (spaces removed, upper case) or blank; "BankNrFout" otherwise.
Status bgnummerregel(const QString& text);
// The label, " moet ingevuld worden.", a line break and "Gebruik Ctrl-Z om te herstellen".
UserError verplichtVeld(const QString& label);

// The address that mail for a member goes to: the member's own, or the deviating address of
// the account that pays, when there is one.
struct Correspondentieadres
{
    QString naam;
    QString straatregel; // street, a space, the house number text
    QString nummer;
    QString postcode;
    QString plaats;
};
struct Afwijkendadres
{
    QString naam;
    QString straat;
    QString nummer;
    QString postcode;
    QString plaats;
};
Correspondentieadres correspondentieadres(const QString& naam, const QString& straat,
                                          const QString& nummer, const QString& postcode,
                                          const QString& plaats,
                                          const std::optional<Afwijkendadres>& afwijkend);

} // namespace members
