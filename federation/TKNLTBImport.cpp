#include "federation/TKNLTBImport.h"

#include "members/MemberRules.h"

#include <QRegularExpression>
#include <limits>

namespace {

UserError reden(const QString& tekst)
{
    return UserError::text(tekst);
}

std::optional<qint64> geheelGetal(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,10}$"));
    if (!re.match(s).hasMatch())
        return std::nullopt;
    return s.toLongLong();
}

// "ddmmyyyy" or "dd-mm-yyyy".
QDate datum(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{2})-?([0-9]{2})-?([0-9]{4})$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

} // namespace

Result<TKNLTBImport> TKNLTBImport::lees(const QString& regel)
{
    const QStringList velden = regel.split(u'\t');
    if (velden.size() != aantalVelden)
        return reden(QStringLiteral("regel heeft %1 velden in plaats van %2")
                         .arg(velden.size())
                         .arg(aantalVelden));
    const auto veld = [&velden](int nummer) { return velden[nummer - 1].trimmed(); };
    TKNLTBImport r;
    r.Verenigingsnummer = veld(1);
    r.Bondsnummer = veld(2);
    r.Mutatiecode = veld(3);
    r.Achternaam = veld(4);
    r.Voornaam = veld(5);
    r.Tussenvoegsel = veld(6);
    r.Voorletters = veld(7);
    r.Straatnaam = veld(8);
    r.Huisnummer = veld(9);
    r.Huisnummertoevoeging = veld(10);
    r.Postcode = veld(11);
    r.Plaats = veld(12);
    r.Landcode = veld(13);
    r.Telefoon_thuis = veld(14);
    r.Telefoon_werk = veld(15);
    r.Fax_mobiel = veld(16);
    r.Buitenlandse_postcode = veld(17);
    r.Geslacht = veld(18).toUpper();
    r.Geboortedatum = veld(19);
    r.Speelsterkte_enkel = veld(20);
    r.Speelsterkte_dubbel = veld(21);
    r.Fotonummer = veld(22);
    r.LidNr = veld(23);

    if (r.Geslacht == u"1")
        r.Geslacht = QStringLiteral("M");
    else if (r.Geslacht == u"2")
        r.Geslacht = QStringLiteral("V");
    else if (!r.Geslacht.isEmpty() && r.Geslacht != u"M" && r.Geslacht != u"V")
        return reden(QStringLiteral("geslacht onbekend: ") + r.Geslacht);

    // The federation writes Dutch postcodes without the space; a foreign one stays as it is.
    static const QRegularExpression nederlands(QStringLiteral("^[0-9]{4} ?[A-Za-z]{2}$"));
    if (nederlands.match(r.Postcode).hasMatch())
        r.Postcode = members::normaliseerpostcode(r.Postcode);

    if (!r.Geboortedatum.isEmpty()) {
        r.geboren = datum(r.Geboortedatum);
        if (!r.geboren.isValid())
            return reden(QStringLiteral("geboortedatum onleesbaar: ") + r.Geboortedatum);
    }
    if (!r.Huisnummer.isEmpty()) {
        const auto nr = geheelGetal(r.Huisnummer);
        if (!nr || *nr <= 0 || *nr > std::numeric_limits<qint32>::max())
            return reden(QStringLiteral("huisnummer onleesbaar: ") + r.Huisnummer);
        r.huisnummer = int(*nr);
    }
    if (!r.Bondsnummer.isEmpty()) {
        const auto nr = geheelGetal(r.Bondsnummer);
        if (!nr || *nr > std::numeric_limits<qint32>::max())
            return reden(QStringLiteral("bondsnummer onleesbaar: ") + r.Bondsnummer);
        r.bondsnummer = qint32(*nr);
    }
    // Member numbers are stored right-aligned in ten positions, in capitals.
    if (!r.LidNr.isEmpty() && r.LidNr.size() <= 10)
        r.LidNr = r.LidNr.toUpper().rightJustified(10, u' ');
    return r;
}
