#pragma once

#include "core/Result.h"

#include <QDate>
#include <QString>
#include <optional>

// One line of the federation's return file: its view of one of the association's federation
// members, 23 fields separated by tabs. Read field by field; a line that cannot be read whole
// is refused with its reason and changes nothing.
struct TKNLTBImport
{
    QString Verenigingsnummer;
    QString Bondsnummer;
    QString Mutatiecode;
    QString Achternaam;
    QString Voornaam;
    QString Tussenvoegsel;
    QString Voorletters;
    QString Straatnaam;
    QString Huisnummer;
    QString Huisnummertoevoeging;
    QString Postcode; // a Dutch postcode in its stored form "1234 AB"
    QString Plaats;
    QString Landcode;
    QString Telefoon_thuis;
    QString Telefoon_werk;
    QString Fax_mobiel;
    QString Buitenlandse_postcode;
    QString Geslacht; // "M", "V" or empty
    QString Geboortedatum;
    QString Speelsterkte_enkel;
    QString Speelsterkte_dubbel;
    QString Fotonummer;
    QString LidNr; // the member number in its stored form (right-aligned in ten positions)

    // The values read from the text fields; empty when the field is empty.
    std::optional<qint32> federationNumber;
    std::optional<int> houseNumber;
    QDate birthDate;

    static constexpr int fieldCount = 23;

    // Splits and prepares a line (without its line end). Every field is trimmed. Refused, with
    // the reason in the error's text, for a wrong number of fields, or a date of birth, house
    // number, federation number or sex that cannot be read.
    static Result<TKNLTBImport> read(const QString& line);
    // Lines this short hold no member (a blank line, a stray end of file) and are skipped.
    static bool isBlank(const QString& line) { return line.size() <= 9; }
};
