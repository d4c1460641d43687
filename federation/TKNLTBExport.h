#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class MemberRecord;

// One line of the federation's export file: a member's registration, change or ending in 302
// fixed positions. The fields hold the member's values whole (trimmed, and reduced to what the
// file's code page can carry); the line cuts and pads them to their positions, and the check
// looks at the whole values, so that nothing is silently lost from a line that goes out.
struct TKNLTBExport
{
    QString Verenigingsnummer;       // 5
    QString Bondsnummer;             // 8
    QString Mutatiecode;             // 1: "1" new, "2" changed, "3" ended
    QString Achternaam;              // 25
    QString Voornaam;                // 15
    QString Voorvoegsel;             // 10
    QString Voorletters;             // 8
    QString Adres;                   // 25
    QString Huisnummer;              // 5, right-aligned
    QString Toevoeging;              // 5
    QString Postcode;                // 6: a Dutch postcode without its space
    QString Woonplaats;              // 25
    QString Landcode;                // 2
    QString Telefoonnummer;          // 11
    QString Internationale_postcode; // 7: a postcode that is not Dutch
    QString Geslacht;                // 1: "M", "V" or blank
    QString Geboortedatum;           // 8: ddmmyyyy
    QString Speelsterkte_enkel;      // 2
    QString Speelsterkte_dubbel;     // 2
    QString Fotonummer;              // 9
    QString Verenigingslidnummer;    // 6
    QString Telefoon_mobiel;         // 15
    QString Emailadres;              // 100

    static constexpr int length = 302;

    // The record of a member: LEDEN columns and the extra fields EXTRA1 (country), EXTRA3 and
    // EXTRA4 (playing strengths), EXTRA5 (photo number), EXTRA7 (federation number) and the
    // change status GEWIJZIGD, whose units digit is the mutation code.
    static TKNLTBExport fromMember(const MemberRecord& member, const QString& associationNumber);

    // The line without its line end: exactly 302 characters, every one of them in the code page.
    QString line() const;
    // The same as the file holds it, with CR LF.
    QByteArray bytes() const;

    // The first rule the record breaks, with the message the log gives; none when it may go.
    std::optional<QString> check() const;
};

namespace federation {

// The federation's check digit rules.
// Eleven-test: the digits times 1, 2, 3, ... from the right add up to a multiple of 11.
bool elevenTest(const QString& digits);
// 26-test of a nine-digit photo number: characters 1-3 and 4-9 read as numbers add up to a
// multiple of 26.
bool twentySixTest(const QString& photoNumber);
// Four digits, a space and two capital letters.
bool isDutchPostcode(const QString& postcode);

} // namespace federation
