/*
 * Turns one tab-separated line of the federation's return file into a TKNLTBImport. Every field is
 * trimmed, and the sex, postcode and member number are brought into their stored forms. The date
 * of birth, house number and federation number are then parsed, and the first unreadable one
 * refuses the line.
 */
#include "federation/TKNLTBImport.h"

#include "members/MemberRules.h"

#include <QRegularExpression>
#include <limits>

namespace {

UserError refused(const QString& reason)
{
    // Refusals are validation errors whose text is the reason alone.
    return UserError::text(reason).as(ErrorKind::Validation);
}

std::optional<qint64> wholeNumber(const QString& s)
{
    // One to ten digits, no sign or blanks, which always fits in qint64; callers check the qint32
    // range themselves.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,10}$"));
    if (!re.match(s).hasMatch())
        return std::nullopt;
    return s.toLongLong();
}

// "ddmmyyyy" or "dd-mm-yyyy".
QDate date(const QString& s)
{
    // Each dash is optional on its own: "05-03-1990", "05031990" and "05-031990" all match.
    static const QRegularExpression re(QStringLiteral("^([0-9]{2})-?([0-9]{2})-?([0-9]{4})$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return {};
    // A date that does not exist, such as "31021990", gives an invalid QDate, which read refuses.
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

} // namespace

Result<TKNLTBImport> TKNLTBImport::read(const QString& line)
{
    const QStringList fields = line.split(u'\t');
    // The count must be exactly 23; an extra tab inside a value makes 24 and the line is refused.
    if (fields.size() != fieldCount)
        return refused(QStringLiteral("regel heeft %1 velden in plaats van %2")
                           .arg(fields.size())
                           .arg(fieldCount));
    // Numbers count from 1, as the fields are numbered in the file.
    const auto field = [&fields](int number) { return fields[number - 1].trimmed(); };
    TKNLTBImport r;
    r.Verenigingsnummer = field(1);
    r.Bondsnummer = field(2);
    r.Mutatiecode = field(3);
    r.Achternaam = field(4);
    r.Voornaam = field(5);
    r.Tussenvoegsel = field(6);
    r.Voorletters = field(7);
    r.Straatnaam = field(8);
    r.Huisnummer = field(9);
    r.Huisnummertoevoeging = field(10);
    r.Postcode = field(11);
    r.Plaats = field(12);
    r.Landcode = field(13);
    r.Telefoon_thuis = field(14);
    r.Telefoon_werk = field(15);
    r.Fax_mobiel = field(16);
    r.Buitenlandse_postcode = field(17);
    r.Geslacht = field(18).toUpper();
    r.Geboortedatum = field(19);
    r.Speelsterkte_enkel = field(20);
    r.Speelsterkte_dubbel = field(21);
    r.Fotonummer = field(22);
    r.LidNr = field(23);

    // The federation may write the sex as 1 or 2; these become "M" and "V".
    if (r.Geslacht == u"1")
        r.Geslacht = QStringLiteral("M");
    else if (r.Geslacht == u"2")
        r.Geslacht = QStringLiteral("V");
    else if (!r.Geslacht.isEmpty() && r.Geslacht != u"M" && r.Geslacht != u"V")
        return refused(QStringLiteral("geslacht onbekend: ") + r.Geslacht);

    // The federation writes Dutch postcodes without the space; a foreign one stays as it is.
    static const QRegularExpression dutch(QStringLiteral("^[0-9]{4} ?[A-Za-z]{2}$"));
    if (dutch.match(r.Postcode).hasMatch())
        r.Postcode = members::normaliseerpostcode(r.Postcode);

    if (!r.Geboortedatum.isEmpty()) {
        r.birthDate = date(r.Geboortedatum);
        if (!r.birthDate.isValid())
            return refused(QStringLiteral("geboortedatum onleesbaar: ") + r.Geboortedatum);
    }
    if (!r.Huisnummer.isEmpty()) {
        const auto number = wholeNumber(r.Huisnummer);
        // Zero and anything beyond the qint32 range are refused as a house number.
        if (!number || *number <= 0 || *number > std::numeric_limits<qint32>::max())
            return refused(QStringLiteral("huisnummer onleesbaar: ") + r.Huisnummer);
        r.houseNumber = int(*number);
    }
    if (!r.Bondsnummer.isEmpty()) {
        const auto number = wholeNumber(r.Bondsnummer);
        // Unlike the house number, a federation number of 0 is accepted.
        if (!number || *number > std::numeric_limits<qint32>::max())
            return refused(QStringLiteral("bondsnummer onleesbaar: ") + r.Bondsnummer);
        r.federationNumber = qint32(*number);
    }
    // Member numbers are stored right-aligned in ten positions, in capitals.
    if (!r.LidNr.isEmpty() && r.LidNr.size() <= 10)
        r.LidNr = r.LidNr.toUpper().rightJustified(10, u' ');
    return r;
}
