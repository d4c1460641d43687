/*
 * Checks international bank account numbers against a per-country length table and the modulo-97
 * rule, and groups them for reading. A hash built on first use maps each two-letter code to its
 * length. isValid reads it through registryLength, turns letters into numbers with lettersToDigits
 * and folds the digit text modulo 97 in pieces small enough for a qint64. checkAccount wraps
 * isValid for entry checks and lets a blank text pass.
 */
#include "core/Iban.h"

#include <QHash>

namespace iban {

namespace {

const QHash<QString, int>& registry()
{
    // Lengths of the IBAN registry, including the territories that use their mother country's
    // format and the countries of the partial registries.
    static const QHash<QString, int> lengths = [] {
        QHash<QString, int> h;
        const char* table =
            "AA16 AD24 AE23 AL28 AO25 AT20 AX18 AZ28 BA20 BE16 BF27 BG22 BH22 BI27 BJ28 BL27 "
            "BR29 BY28 CF27 CG27 CH21 CI28 CM27 CR22 CV25 CY28 CZ24 DE22 DJ27 DK18 DO28 DZ24 "
            "EE20 EG29 ES24 FI18 FK18 FO18 FR27 GA27 GB22 GE22 GF27 GI23 GL18 GP27 GQ27 GR27 "
            "GT28 GW25 HN28 HR21 HU28 IE22 IL23 IQ23 IR26 IS26 IT27 JO30 KM27 KW30 KZ20 LB28 "
            "LC32 LI21 LT20 LU20 LV21 LY25 MA28 MC27 MD24 ME22 MF27 MG27 MK19 ML28 MN20 MQ27 "
            "MR27 MT31 MU30 MZ25 NC27 NE28 NI28 NL18 NO15 OM23 PF27 PK24 PL28 PM27 PS29 PT25 "
            "QA29 RE27 RO24 RS22 RU33 SA24 SC31 SD18 SE24 SI19 SK24 SM27 SN28 SO23 ST25 SV28 "
            "TD27 TF27 TG28 TL23 TN24 TR26 UA29 VA22 VG24 WF27 XK20 YE30 YT27";
        const QString all = QString::fromLatin1(table);
        // Each space-separated item gives its first two characters as the key and the rest, read
        // as a number, as the length.
        for (const QString& item : all.split(u' ', Qt::SkipEmptyParts))
            h.insert(item.left(2), item.mid(2).toInt());
        return h;
    }();
    return lengths;
}

} // namespace

QString lettersToDigits(const QString& upper)
{
    QString out;
    out.reserve(upper.size() * 2);
    for (QChar c : upper) {
        if (c >= u'A' && c <= u'Z')
            out += QString::number(c.unicode() - 'A' + 10);
        else
            out += c;
    }
    return out;
}

int registryLength(const QString& countryCode)
{
    // An unknown or empty code gives 0, which never equals a text of five or more characters, so
    // isValid fails for it.
    return registry().value(countryCode.toUpper(), 0);
}

bool isValid(const QString& text)
{
    const QString t = text.toUpper();
    // Lower-case input is accepted because t is already upper-cased; fewer than five characters
    // cannot hold two letters, two digits and a body.
    if (t.size() < 5 || t.contains(u' '))
        return false;
    auto isLetter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!isLetter(t[0]) || !isLetter(t[1]) || !isDigit(t[2]) || !isDigit(t[3]))
        return false;
    for (QChar c : t)
        if (!isLetter(c) && !isDigit(c))
            return false;
    if (registryLength(t.left(2)) != t.size())
        return false;

    // The four leading characters move to the end before every letter becomes a two-digit number,
    // so the check runs over body, country and check digits in that order.
    const QString digits = lettersToDigits(t.mid(4) + t.left(4));
    // Piecewise modulo 97: nine digits at a time, each piece led by the previous remainder.
    int remainder = 0;
    qsizetype pos = 0;
    while (pos < digits.size()) {
        // The first piece takes nine digits; each later piece starts with the previous remainder
        // (one or two digits) and takes seven or eight more, so no piece exceeds nine digits. A
        // remainder of 0 after the first piece is written as "0" and uses one place.
        const QString prefix = remainder == 0 && pos == 0 ? QString() : QString::number(remainder);
        const qsizetype take = 9 - prefix.size();
        const QString piece = prefix + digits.mid(pos, take);
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        if (!ok)
            return false;
        remainder = int(n % 97);
        pos += take;
    }
    return remainder == 1;
}

Status checkAccount(const QString& text)
{
    // Only the blank test trims; isValid gets the text as given, so an account with surrounding
    // blanks fails.
    if (text.trimmed().isEmpty())
        return {};
    if (!isValid(text))
        return UserError(QStringLiteral("BankNrFout"));
    return {};
}

QString grouped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A blank goes before every fourth character but never at the end: 18 characters give
        // groups of 4, 4, 4, 4 and 2.
        if (i > 0 && i % 4 == 0)
            out += u' ';
        out += text[i];
    }
    return out;
}

} // namespace iban
