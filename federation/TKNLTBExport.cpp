/*
 * Builds and checks the fixed-width lines of the federation export. fromMember reads a member's
 * columns through clean(), so every field holds a trimmed value the code page can carry. line()
 * cuts and pads each field to its width in file order, and bytes() encodes that in Windows-1252
 * and adds CR LF. check() judges the whole, uncut values against the federation's rules before a
 * line goes out, sharing the check-digit and postcode tests with fromMember.
 */
#include "federation/TKNLTBExport.h"

#include "core/Windows1252.h"
#include "members/MemberRecord.h"

#include <QRegularExpression>
#include <utility>

namespace {

// A value as the file can carry it: characters outside the code page become "?", control
// characters (a tab or line break typed into a box) a space, and the ends trimmed.
QString clean(const QString& value)
{
    QString s = cp1252::fold(value);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    // Trimming comes after the replacement, so a line break at either end disappears instead of
    // leaving a space.
    return s.trimmed();
}

QString text(const MemberRecord& member, const char* column)
{
    // Every column the export takes goes through clean, so each field already fits the code page
    // before the line cuts it.
    return clean(member.value(QString::fromLatin1(column)).toString());
}

// Cut to the width, then padded on the right.
QString field(const QString& s, int width)
{
    // "Jansen" at width 3 gives "Jan"; "AB" at width 4 gives "AB  ".
    return s.left(width).leftJustified(width, u' ');
}

bool digits(const QString& s)
{
    // An empty string is not numeric, so a blank value breaks every rule that asks for digits.
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool blank(const QString& s)
{
    return s.trimmed().isEmpty();
}

bool playingStrength(const QString& s)
{
    const QString t = s.trimmed();
    // "10" and a blank value fail; " 5" passes after trimming.
    return digits(t) && t.toInt() >= 1 && t.toInt() <= 9;
}

} // namespace

namespace federation {

bool elevenTest(const QString& number)
{
    // Weights run 1, 2, 3 from the last digit: "10000003" gives 3×1 + 1×8 = 11, a pass.
    if (!digits(number))
        return false;
    int sum = 0;
    int weight = 1;
    for (qsizetype i = number.size() - 1; i >= 0; --i)
        sum += (number[i].unicode() - u'0') * weight++;
    return sum % 11 == 0;
}

bool twentySixTest(const QString& photoNumber)
{
    if (photoNumber.size() != 9 || !digits(photoNumber))
        return false;
    // "100000004" passes: 100 + 4 = 104 = 4 × 26.
    return (photoNumber.left(3).toLongLong() + photoNumber.mid(3).toLongLong()) % 26 == 0;
}

bool isDutchPostcode(const QString& postcode)
{
    // Only the stored form with its space and capitals matches; "1234AB" or "1234 ab" does not and
    // goes out as an international postcode.
    static const QRegularExpression re(QStringLiteral("^[0-9]{4} [A-Z]{2}$"));
    return re.match(postcode).hasMatch();
}

} // namespace federation

TKNLTBExport TKNLTBExport::fromMember(const MemberRecord& member, const QString& associationNumber)
{
    TKNLTBExport r;
    r.Verenigingsnummer = clean(associationNumber);
    const QString federationNumber = text(member, "EXTRA7");
    // Anything other than exactly eight characters is sent blank rather than cut.
    r.Bondsnummer = federationNumber.size() == 8 ? federationNumber : QString();
    // The remainder keeps the sign of a negative value: -13 gives -3, sent as "3"; 12 gives "2".
    const int code = member.integer(QStringLiteral("GEWIJZIGD")) % 10;
    r.Mutatiecode = QString::number(code < 0 ? -code : code);
    // Without a federation number the federation cannot place a change: it is sent as a new
    // registration. An ending stays an ending; without its number the check refuses it.
    if (r.Bondsnummer.isEmpty() && r.Mutatiecode != u"3")
        r.Mutatiecode = QStringLiteral("1");
    r.Achternaam = text(member, "NAAM");
    r.Voornaam = text(member, "EXTRANAAM");
    r.Voorvoegsel = text(member, "TUSSENVOEGSEL");
    r.Voorletters = text(member, "VOORLETTERS");
    r.Adres = text(member, "STRAAT");
    // The null test keeps a null house number blank.
    r.Huisnummer =
        member.isNull(QStringLiteral("HUISNUMMER")) ? QString() : text(member, "HUISNUMMER");
    r.Toevoeging = text(member, "TOEVOEGING");
    const QString postcode = text(member, "POSTCODE");
    if (federation::isDutchPostcode(postcode))
        r.Postcode = postcode.left(4) + postcode.mid(5);
    else
        r.Internationale_postcode = postcode;
    r.Woonplaats = text(member, "PLAATS");
    r.Landcode = text(member, "EXTRA1");
    r.Telefoonnummer = text(member, "TELEFOON");
    // An unknown sex is sent blank; the federation refuses a registration without one.
    const QString sex = text(member, "GESLACHT").left(1).toUpper();
    // Lower case is accepted: "v" becomes "V", while "X" is sent blank.
    r.Geslacht = sex == u"M" || sex == u"V" ? sex : QString();
    const QDate born = member.date(QStringLiteral("GEBOREN"));
    // 5 March 1990 becomes "05031990"; an invalid date is sent blank.
    r.Geboortedatum = born.isValid() ? born.toString(QStringLiteral("ddMMyyyy")) : QString();
    r.Speelsterkte_enkel = text(member, "EXTRA3");
    r.Speelsterkte_dubbel = text(member, "EXTRA4");
    r.Fotonummer = text(member, "EXTRA5");
    const QString memberNumber = text(member, "LIDNR");
    // A number longer than six characters is left out, not cut.
    r.Verenigingslidnummer = memberNumber.size() <= 6 ? memberNumber : QString();
    r.Telefoon_mobiel = text(member, "TELMOBIEL");
    r.Emailadres = text(member, "EMAIL");
    return r;
}

QString TKNLTBExport::line() const
{
    QString s;
    s.reserve(length);
    s += field(Verenigingsnummer, 5);
    s += field(Bondsnummer, 8);
    s += field(Mutatiecode, 1);
    s += field(Achternaam, 25);
    s += field(Voornaam, 15);
    s += field(Voorvoegsel, 10);
    s += field(Voorletters, 8);
    s += field(Adres, 25);
    // Only the house number is right-aligned: "12" becomes "   12".
    s += Huisnummer.left(5).rightJustified(5, u' ');
    s += field(Toevoeging, 5);
    s += field(Postcode, 6);
    s += field(Woonplaats, 25);
    s += field(Landcode, 2);
    s += field(Telefoonnummer, 11);
    s += field(Internationale_postcode, 7);
    // One blank position between the international postcode and the sex; with it the widths add up
    // to the 302 of length.
    s += u' ';
    s += field(Geslacht, 1);
    s += field(Geboortedatum, 8);
    s += field(Speelsterkte_enkel, 2);
    s += field(Speelsterkte_dubbel, 2);
    s += field(Fotonummer, 9);
    s += field(Verenigingslidnummer, 6);
    s += field(Telefoon_mobiel, 15);
    s += field(Emailadres, 100);
    return s;
}

QByteArray TKNLTBExport::bytes() const
{
    // The CR LF is appended as bytes after encoding.
    return cp1252::encode(line()) + QByteArrayLiteral("\r\n");
}

std::optional<QString> TKNLTBExport::check() const
{
    const QString code = Mutatiecode.trimmed();
    const bool registration = code == u"1";
    const QString association = Verenigingsnummer.trimmed();
    const QString number = Bondsnummer.trimmed();
    const QString country = Landcode.trimmed().toUpper();
    // A blank country code counts as Dutch.
    const bool dutch = country.isEmpty() || country == u"NL";
    // Zero to four capitals, each followed by a full stop: "J.P." and a blank value pass, "JP" and
    // "j." do not.
    static const QRegularExpression initials(QStringLiteral("^([A-Z]\\.){0,4}$"));
    static const QRegularExpression postcode(QStringLiteral("^[0-9]{4}[A-Z]{2}$"));
    // The line has fixed positions: a value that does not fit would be cut into something else
    // (another number, another address), so it is refused instead.
    const auto tooLong = [](const QString& value, int width, const char* name) {
        // Each limit becomes one more rule: broken when the whole value is longer than its width,
        // with the field named in the message.
        return std::pair{value.size() > width,
                         QStringLiteral("%1 mag niet langer zijn dan %2 posities")
                             .arg(QString::fromLatin1(name))
                             .arg(width)};
    };

    // The federation's rules in the order its log names them; the first one broken is told.
    const std::pair<bool, QString> rules[] = {
        {code.size() != 1, QStringLiteral("De Mutatiecode moet 1 positie lang zijn")},
        {!digits(code), QStringLiteral("De Mutatiecode moet numeriek zijn")},
        {code != u"1" && code != u"2" && code != u"3",
         QStringLiteral("De Mutatiecode moet 1, 2 of 3 zijn")},
        {association.size() != 5,
         QStringLiteral("Het Verenigingsnummer moet 5 posities lang zijn")},
        {!digits(association), QStringLiteral("Het Verenigingsnummer moet numeriek zijn")},
        {!registration && number.size() != 8,
         QStringLiteral("Het Bondsnummer moet 8 posities lang zijn")},
        {!registration && !digits(number), QStringLiteral("Het Bondsnummer moet numeriek zijn")},
        {!registration && number.toLongLong() <= 10000000,
         QStringLiteral("Het Bondsnummer moet groter dan 10000000 zijn")},
        {!registration && !federation::elevenTest(number),
         QStringLiteral("Het Bondsnummer moet 11-proof zijn")},
        {registration && blank(Achternaam),
         QStringLiteral("Achternaam is verplicht bij het aanmelden van een nieuw lid")},
        {registration && blank(Voorletters),
         QStringLiteral("Voorletters is verplicht bij het aanmelden van een nieuw lid")},
        {!initials.match(Voorletters.trimmed()).hasMatch(),
         QStringLiteral("Maximaal 4 voorletters gescheiden- en afgesloten door een punt.")},
        {registration && blank(Huisnummer),
         QStringLiteral("Huisnummer is verplicht bij aanmeldingen")},
        {!digits(Huisnummer.trimmed()), QStringLiteral("Huisnummer moet numeriek zijn")},
        {registration && dutch && blank(Postcode),
         QStringLiteral("Bij buitenlandse adressen is landcode verplicht")},
        {!blank(Postcode) && !postcode.match(Postcode).hasMatch(),
         QStringLiteral("Ongeldige Nederlandse postcode")},
        {!blank(Internationale_postcode) && dutch,
         QStringLiteral("Internationale postcode mag alleen ingevuld worden bij een niet "
                        "Nederlands adres")},
        {registration && Geslacht != u"M" && Geslacht != u"V",
         QStringLiteral("Geslacht is verplicht bij aanmeldingen en moet de waarde 'M' of 'V' "
                        "hebben")},
        {!playingStrength(Speelsterkte_enkel),
         QStringLiteral(
             "Speelsterkte enkel moet numeriek zijn en kan de waarden 1 t/m 9 bevatten.")},
        {!playingStrength(Speelsterkte_dubbel),
         QStringLiteral(
             "Speelsterkte dubbel moet numeriek zijn en kan de waarden 1 t/m 9 bevatten.")},
        {!blank(Fotonummer) && !federation::twentySixTest(Fotonummer.trimmed()),
         QStringLiteral("Fotonummer moet exact 9 posities lang zijn en voldoen aan de 26-proof.")},
        tooLong(Huisnummer, 5, "Huisnummer"),
        tooLong(Internationale_postcode, 7, "Internationale postcode"),
        tooLong(Landcode, 2, "Landcode"),
        tooLong(Telefoonnummer, 11, "Telefoonnummer"),
        tooLong(Telefoon_mobiel, 15, "Telefoonnummer mobiel"),
        tooLong(Emailadres, 100, "Emailadres"),
    };
    // All conditions are worked out when the array is built; the loop gives the first true one, so
    // a code "4" on a record without surname is told about the code, not the surname.
    for (const auto& [broken, message] : rules)
        if (broken)
            return message;
    return std::nullopt;
}
