/*
 * Holds entry rules and formatting for member data. Member numbers and postcodes are normalised to
 * fixed widths, and names, mandate references, KIX codes, house numbers and birthdays are built
 * from their parts. Field checks return an empty Status on success, or a UserError with the
 * message to show. The postcode helpers build on each other: the digits are read, the shape is
 * checked, the layout is normalised, and storage and KIX codes use the normal form only once it is
 * valid.
 */
#include "members/MemberRules.h"

#include "core/Clock.h"
#include "core/EntryChecks.h"
#include "core/Iban.h"

#include <QStringList>

namespace members {

namespace {

// Only ASCII digits count, unlike QChar::isDigit, which accepts digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isCapital(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// "x + space, left-trimmed": x and one space, nothing at all for an empty part.
QString withSpace(const QString& part)
{
    // Whitespace-only parts count as empty too.
    return (part + u' ').trimmed().isEmpty() ? QString() : part + u' ';
}

// Unlike QString::trimmed, trailing white space is kept.
QString leftTrimmed(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

// In numeric mode every non-digit is dropped: " ab-123 " becomes "123", then "       123" (padded
// to ten). Text without digits becomes ten spaces. Longer input keeps its first ten characters.
QString normaliseerlidnummer(const QString& text, Lidnummers mode)
{
    QString t = text.toUpper().trimmed();
    if (!t.isEmpty() && mode == Lidnummers::Numeriek) {
        QString digits;
        for (QChar c : t)
            if (isDigit(c))
                digits += c;
        t = digits;
    }
    if (t.size() > 10)
        t.truncate(10);
    return t.rightJustified(10, u' ');
}

// Only the first four characters are looked at.
std::optional<int> postcodeCijfers(const QString& postcode)
{
    if (postcode.size() < 4)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (!isDigit(postcode[i]))
            return std::nullopt;
    return postcode.left(4).toInt();
}

// Blank text passes. Otherwise the text needs four digits making at least 1000, an optional single
// space and two capitals. "1234AB" passes; "0123 AB" and "1234 ab" fail. Anything after the
// letters is not checked.
bool isgeldigepostcode(const QString& text)
{
    if (text.trimmed().isEmpty())
        return true;
    const auto digits = postcodeCijfers(text);
    if (!digits || *digits < 1000)
        return false;
    int pos = 4;
    if (pos < text.size() && text[pos] == u' ')
        ++pos;
    return pos + 1 < text.size() && isCapital(text[pos]) && isCapital(text[pos + 1]);
}

// Spaces are removed, and the text is cut or padded to six characters with a space put after the
// fourth. The result is always seven characters, even for invalid input: "1234ab" gives "1234 AB".
QString normaliseerpostcode(const QString& text)
{
    QString t = text.toUpper();
    t.remove(u' ');
    if (t.size() > 6)
        t.truncate(6);
    t = t.leftJustified(6, u' ');
    return t.left(4) + u' ' + t.mid(4, 2);
}

// Invalid or blank input is kept exactly as typed.
QString postcodeVoorOpslag(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return typed;
    const QString normal = normaliseerpostcode(typed);
    return isgeldigepostcode(normal) ? normal : typed;
}

// Style 1 sorts by surname ("Berg, J. van") and returns a name that already holds a comma
// unchanged. Style 3 puts the title first. Any other style gives "J. van Berg".
QString maaknaam(int style, const QString& naam, const QString& voorletters, const QString& titel,
                 const QString& tussenvoegsel)
{
    const QString n = naam.trimmed();
    const QString v = voorletters.trimmed();
    const QString t = titel.trimmed();
    const QString tv = tussenvoegsel.trimmed();
    switch (style) {
    case 1:
        if (n.contains(u','))
            return n;
        return (n + QStringLiteral(", ") + withSpace(v) + tv).trimmed();
    case 3:
        return (withSpace(t) + withSpace(v) + withSpace(tv) + n).trimmed();
    default:
        return (withSpace(v) + withSpace(tv) + n).trimmed();
    }
}

// Day and month are not zero-padded: day 5 and month 3 give "5-3-" before the year. Without a
// member number, the record id is used after "z-".
QString maakmachtigingskenmerk(const QString& lidnr, const QString& recordId, const QDate& date)
{
    const QString when =
        QStringLiteral("%1-%2-%3").arg(date.day()).arg(date.month()).arg(date.year());
    if (!lidnr.trimmed().isEmpty())
        return QStringLiteral("Mndt-") + lidnr.trimmed() + u'-' + when;
    return QStringLiteral("Mndt-z-") + recordId.trimmed() + u'-' + when;
}

// Empty unless the normal postcode is valid and the house number is a positive integer. Only
// letters and digits of the suffix are kept: "1234 ab", 5 and "a-1" give "1234AB5XA1".
QString kixcode(const QString& postcode, const QVariant& huisnummer, const QString& toevoeging)
{
    const QString normal = normaliseerpostcode(postcode);
    if (postcode.trimmed().isEmpty() || !isgeldigepostcode(normal))
        return {};
    if (!huisnummer.isValid() || huisnummer.isNull() || huisnummer.toString().trimmed().isEmpty())
        return {};
    bool ok = false;
    const int number = huisnummer.toString().trimmed().toInt(&ok);
    if (!ok || number <= 0)
        return {};
    QString suffix;
    for (QChar c : toevoeging.toUpper())
        if (isCapital(c) || isDigit(c))
            suffix += c;
    QString code = normal;
    code.remove(u' ');
    code += QString::number(number);
    if (!suffix.isEmpty())
        code += u'X' + suffix;
    return code;
}

// A missing number gives empty text even when a suffix exists. The suffix is appended untrimmed:
// 12 and "a" give "12-a".
QString huisnummertekst(const QVariant& huisnummer, const QString& toevoeging)
{
    if (!huisnummer.isValid() || huisnummer.isNull())
        return QStringLiteral("");
    const QString number = huisnummer.toString().trimmed();
    if (toevoeging.isEmpty())
        return number;
    return number + u'-' + toevoeging;
}

// Month comes first and both parts are zero-padded, so the text sorts in calendar order: day 7 of
// March gives "03-07".
QVariant verjaardag(const QDate& geboren)
{
    if (!geboren.isValid())
        return QVariant();
    return QStringLiteral("%1-%2")
        .arg(geboren.month(), 2, 10, QLatin1Char('0'))
        .arg(geboren.day(), 2, 10, QLatin1Char('0'));
}

QString eerstehoofdletter(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

Status huisnummerregel(const QString& text)
{
    // Only the first character is checked: "012" fails, and empty text passes.
    if (!text.isEmpty() && text[0] == u'0')
        return UserError::text(QStringLiteral("Eerste positie van Huisnummer mag geen 0 zijn."));
    return {};
}

Status geslachtregel(const QString& text)
{
    // Case-sensitive, so "m" fails.
    if (!text.isEmpty() && text[0] != u' ' && text[0] != u'M' && text[0] != u'V')
        return UserError::text(QStringLiteral("Alleen (M)an, (V)rouw of spatie."));
    return {};
}

Status geborenregel(const QDate& geboren)
{
    // An invalid date passes, and today is allowed.
    if (geboren.isValid() && geboren > Clock::today())
        return UserError::text(QStringLiteral("Geboortedatum ligt in de toekomst!"));
    return {};
}

// Several addresses may be separated by ";" or white space. A part fails on any code of 34 or
// below (control characters, space, "!" and the double quote), on DEL, on any of ,:;<=>[\]|, or on
// a second "@". A part without "@" passes.
bool isgeldigemail(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // Split at ";" and white space; a part in double quotes stays whole (without its quotes).
    QStringList parts;
    QString current;
    bool quoted = false;
    for (QChar c : t) {
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == u';' || c.isSpace())) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    static const QString forbidden = QStringLiteral(",:;<=>[\\]|");
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        for (QChar c : part)
            if (c.unicode() <= 34 || c.unicode() == 127 || forbidden.contains(c))
                return false;
        if (part.indexOf(u'@') != part.lastIndexOf(u'@'))
            return false;
    }
    return true;
}

Status emailregel(const QString& text)
{
    if (!isgeldigemail(text))
        return UserError::text(QStringLiteral("Ongeldig emailadres."));
    return {};
}

Status contributieregel(const std::optional<Money>& contributie)
{
    // A missing amount is not checked; any message from the range check becomes the error.
    if (!contributie)
        return {};
    const QString message = entry::checkFieldRange(*contributie, 6, false);
    if (!message.isEmpty())
        return UserError::text(message);
    return {};
}

Status betaalwijzeregel(const QString& text)
{
    if (!text.isEmpty() && text[0] != u'A' && text[0] != u'I' && text[0] != u'K')
        return UserError::text(QStringLiteral("De betaalwijze moet K, A of I zijn."));
    return {};
}

Status betaalperregel(const QString& text, const QString& periodeLetters)
{
    // Unlike the other rules, empty text fails. The message names J, H, K and M whatever letters
    // are passed.
    if (text.size() != 1 || !periodeLetters.contains(text))
        return UserError::text(QStringLiteral("De betaalperiode moet J, H, K of M zijn."));
    return {};
}

Status bgnummerregel(const QString& text)
{
    // Upper-casing and dropping spaces first lets an account typed in groups be checked as one
    // string.
    QString t = text.toUpper();
    t.remove(u' ');
    return iban::checkAccount(t);
}

UserError verplichtVeld(const QString& label)
{
    return UserError::text(
        label + QStringLiteral(" moet ingevuld worden.\n\rGebruik Ctrl-Z om te herstellen"));
}

Correspondentieadres correspondentieadres(const QString& naam, const QString& straat,
                                          const QString& nummer, const QString& postcode,
                                          const QString& plaats,
                                          const std::optional<Afwijkendadres>& afwijkend)
{
    Correspondentieadres a;
    a.naam = naam;
    a.straatregel = straat.trimmed() + u' ' + leftTrimmed(nummer);
    a.nummer = nummer;
    a.postcode = postcode;
    a.plaats = plaats;
    // A non-blank deviating name replaces the name alone. A non-blank deviating street replaces
    // the street line, number, postcode and place together, so a deviating name without a street
    // keeps the member's own address. Example: "Dorpstraat" and " 12-a" give "Dorpstraat 12-a".
    if (!afwijkend)
        return a;
    if (!afwijkend->naam.trimmed().isEmpty())
        a.naam = afwijkend->naam;
    if (!afwijkend->straat.trimmed().isEmpty()) {
        a.straatregel = afwijkend->straat.trimmed() + u' ' + leftTrimmed(afwijkend->nummer);
        a.nummer = afwijkend->nummer;
        a.postcode = afwijkend->postcode;
        a.plaats = afwijkend->plaats;
    }
    return a;
}

} // namespace members
