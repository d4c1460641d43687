#include "federation/TKNLTBExport.h"

#include "core/Windows1252.h"
#include "members/MemberRecord.h"

#include <QRegularExpression>

namespace {

// A value as the file can carry it: characters outside the code page become "?", control
// characters (a tab or line break typed into a memo-like field) a space, and the ends trimmed.
QString schoon(const QString& value)
{
    QString s = cp1252::fold(value);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return s.trimmed();
}

QString tekst(const MemberRecord& lid, const char* column)
{
    return schoon(lid.value(QString::fromLatin1(column)).toString());
}

// Cut to the width, then padded on the right.
QString vak(const QString& s, int width)
{
    return s.left(width).leftJustified(width, u' ');
}

bool cijfers(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool leeg(const QString& s)
{
    return s.trimmed().isEmpty();
}

bool speelsterkte(const QString& s)
{
    const QString t = s.trimmed();
    return cijfers(t) && t.toInt() >= 1 && t.toInt() <= 9;
}

} // namespace

namespace federation {

bool elfproef(const QString& digits)
{
    if (!cijfers(digits))
        return false;
    int som = 0;
    int gewicht = 1;
    for (qsizetype i = digits.size() - 1; i >= 0; --i)
        som += (digits[i].unicode() - u'0') * gewicht++;
    return som % 11 == 0;
}

bool zesentwintigproef(const QString& fotonummer)
{
    if (fotonummer.size() != 9 || !cijfers(fotonummer))
        return false;
    return (fotonummer.left(3).toLongLong() + fotonummer.mid(3).toLongLong()) % 26 == 0;
}

bool isNederlandsePostcode(const QString& postcode)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{4} [A-Z]{2}$"));
    return re.match(postcode).hasMatch();
}

} // namespace federation

TKNLTBExport TKNLTBExport::van(const MemberRecord& lid, const QString& verenigingsnummer)
{
    TKNLTBExport r;
    r.Verenigingsnummer = schoon(verenigingsnummer);
    const QString bondsnummer = tekst(lid, "EXTRA7");
    r.Bondsnummer = bondsnummer.size() == 8 ? bondsnummer : QString();
    const int code = lid.integer(QStringLiteral("GEWIJZIGD")) % 10;
    r.Mutatiecode = QString::number(code < 0 ? -code : code);
    // Without a federation number the federation cannot place a change: it is sent as a new
    // registration. An ending stays an ending; without its number the check refuses it.
    if (r.Bondsnummer.isEmpty() && r.Mutatiecode != u"3")
        r.Mutatiecode = QStringLiteral("1");
    r.Achternaam = tekst(lid, "NAAM");
    r.Voornaam = tekst(lid, "EXTRANAAM");
    r.Voorvoegsel = tekst(lid, "TUSSENVOEGSEL");
    r.Voorletters = tekst(lid, "VOORLETTERS");
    r.Adres = tekst(lid, "STRAAT");
    r.Huisnummer = lid.isNull(QStringLiteral("HUISNUMMER")) ? QString() : tekst(lid, "HUISNUMMER");
    r.Toevoeging = tekst(lid, "TOEVOEGING");
    const QString postcode = tekst(lid, "POSTCODE");
    if (federation::isNederlandsePostcode(postcode))
        r.Postcode = postcode.left(4) + postcode.mid(5);
    else
        r.Internationale_postcode = postcode;
    r.Woonplaats = tekst(lid, "PLAATS");
    r.Landcode = tekst(lid, "EXTRA1");
    r.Telefoonnummer = tekst(lid, "TELEFOON");
    // An unknown sex is sent blank; the federation refuses a registration without one.
    const QString geslacht = tekst(lid, "GESLACHT").left(1).toUpper();
    r.Geslacht = geslacht == u"M" || geslacht == u"V" ? geslacht : QString();
    const QDate geboren = lid.date(QStringLiteral("GEBOREN"));
    r.Geboortedatum = geboren.isValid() ? geboren.toString(QStringLiteral("ddMMyyyy")) : QString();
    r.Speelsterkte_enkel = tekst(lid, "EXTRA3");
    r.Speelsterkte_dubbel = tekst(lid, "EXTRA4");
    r.Fotonummer = tekst(lid, "EXTRA5");
    const QString lidnr = tekst(lid, "LIDNR");
    r.Verenigingslidnummer = lidnr.size() <= 6 ? lidnr : QString();
    r.Telefoon_mobiel = tekst(lid, "TELMOBIEL");
    r.Emailadres = tekst(lid, "EMAIL");
    return r;
}

QString TKNLTBExport::regel() const
{
    QString s;
    s.reserve(lengte);
    s += vak(Verenigingsnummer, 5);
    s += vak(Bondsnummer, 8);
    s += vak(Mutatiecode, 1);
    s += vak(Achternaam, 25);
    s += vak(Voornaam, 15);
    s += vak(Voorvoegsel, 10);
    s += vak(Voorletters, 8);
    s += vak(Adres, 25);
    s += Huisnummer.left(5).rightJustified(5, u' ');
    s += vak(Toevoeging, 5);
    s += vak(Postcode, 6);
    s += vak(Woonplaats, 25);
    s += vak(Landcode, 2);
    s += vak(Telefoonnummer, 11);
    s += vak(Internationale_postcode, 7);
    s += u' ';
    s += vak(Geslacht, 1);
    s += vak(Geboortedatum, 8);
    s += vak(Speelsterkte_enkel, 2);
    s += vak(Speelsterkte_dubbel, 2);
    s += vak(Fotonummer, 9);
    s += vak(Verenigingslidnummer, 6);
    s += vak(Telefoon_mobiel, 15);
    s += vak(Emailadres, 100);
    return s;
}

QByteArray TKNLTBExport::bytes() const
{
    return cp1252::encode(regel()) + QByteArrayLiteral("\r\n");
}

std::optional<QString> TKNLTBExport::controle() const
{
    const QString code = Mutatiecode.trimmed();
    if (code.size() != 1)
        return QStringLiteral("De Mutatiecode moet 1 positie lang zijn");
    if (!cijfers(code))
        return QStringLiteral("De Mutatiecode moet numeriek zijn");
    if (code != u"1" && code != u"2" && code != u"3")
        return QStringLiteral("De Mutatiecode moet 1, 2 of 3 zijn");
    const bool aanmelding = code == u"1";

    const QString vereniging = Verenigingsnummer.trimmed();
    if (vereniging.size() != 5)
        return QStringLiteral("Het Verenigingsnummer moet 5 posities lang zijn");
    if (!cijfers(vereniging))
        return QStringLiteral("Het Verenigingsnummer moet numeriek zijn");

    if (!aanmelding) {
        const QString bond = Bondsnummer.trimmed();
        if (bond.size() != 8)
            return QStringLiteral("Het Bondsnummer moet 8 posities lang zijn");
        if (!cijfers(bond))
            return QStringLiteral("Het Bondsnummer moet numeriek zijn");
        if (bond.toLongLong() <= 10000000)
            return QStringLiteral("Het Bondsnummer moet groter dan 10000000 zijn");
        if (!federation::elfproef(bond))
            return QStringLiteral("Het Bondsnummer moet 11-proof zijn");
    }

    if (aanmelding && leeg(Achternaam))
        return QStringLiteral("Achternaam is verplicht bij het aanmelden van een nieuw lid");
    if (aanmelding && leeg(Voorletters))
        return QStringLiteral("Voorletters is verplicht bij het aanmelden van een nieuw lid");

    static const QRegularExpression voorletters(QStringLiteral("^([A-Z]\\.){0,4}$"));
    if (!voorletters.match(Voorletters.trimmed()).hasMatch())
        return QStringLiteral("Maximaal 4 voorletters gescheiden- en afgesloten door een punt.");

    if (aanmelding && leeg(Huisnummer))
        return QStringLiteral("Huisnummer is verplicht bij aanmeldingen");
    if (!cijfers(Huisnummer.trimmed()))
        return QStringLiteral("Huisnummer moet numeriek zijn");

    const QString land = Landcode.trimmed().toUpper();
    const bool nederland = land.isEmpty() || land == u"NL";
    if (aanmelding && nederland && leeg(Postcode))
        return QStringLiteral("Bij buitenlandse adressen is landcode verplicht");

    static const QRegularExpression postcode(QStringLiteral("^[0-9]{4}[A-Z]{2}$"));
    if (!leeg(Postcode) && !postcode.match(Postcode).hasMatch())
        return QStringLiteral("Ongeldige Nederlandse postcode");

    if (!leeg(Internationale_postcode) && nederland)
        return QStringLiteral("Internationale postcode mag alleen ingevuld worden bij een niet "
                              "Nederlands adres");

    if (aanmelding && Geslacht != u"M" && Geslacht != u"V")
        return QStringLiteral("Geslacht is verplicht bij aanmeldingen en moet de waarde 'M' of "
                              "'V' hebben");

    if (!speelsterkte(Speelsterkte_enkel))
        return QStringLiteral(
            "Speelsterkte enkel moet numeriek zijn en kan de waarden 1 t/m 9 bevatten.");
    if (!speelsterkte(Speelsterkte_dubbel))
        return QStringLiteral(
            "Speelsterkte dubbel moet numeriek zijn en kan de waarden 1 t/m 9 bevatten.");

    if (!leeg(Fotonummer) && !federation::zesentwintigproef(Fotonummer.trimmed()))
        return QStringLiteral(
            "Fotonummer moet exact 9 posities lang zijn en voldoen aan de 26-proof.");

    // The line has fixed positions: a value that does not fit would be cut into something else
    // (another number, another address), so it is refused instead.
    const struct
    {
        const QString& waarde;
        int breedte;
        const char* naam;
    } passend[] = {
        {Huisnummer, 5, "Huisnummer"},
        {Internationale_postcode, 7, "Internationale postcode"},
        {Landcode, 2, "Landcode"},
        {Telefoonnummer, 11, "Telefoonnummer"},
        {Telefoon_mobiel, 15, "Telefoonnummer mobiel"},
        {Emailadres, 100, "Emailadres"},
    };
    for (const auto& p : passend)
        if (p.waarde.size() > p.breedte)
            return QStringLiteral("%1 mag niet langer zijn dan %2 posities")
                .arg(QString::fromLatin1(p.naam))
                .arg(p.breedte);
    return std::nullopt;
}
