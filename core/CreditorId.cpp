/*
 * Turns typed creditor identifiers into normalised form and validates them with the ISO 7064 mod
 * 97 check. checkCreditorId normalises first, lets a blank id pass, and otherwise returns a user
 * error that quotes the normalised id.
 */
#include "core/CreditorId.h"

#include "core/Iban.h"

namespace sepa {

QString normalisedCreditorId(const QString& typed)
{
    QString out;
    for (const QChar c : typed)
        if (!c.isSpace())
            out += c.toUpper();
    return out;
}

bool isValidCreditorId(const QString& id)
{
    // The shortest accepted id is 8 characters: country, check digits, a three-character business
    // code and one national character.
    if (id.size() < 8 || id.size() > 35)
        return false;
    auto letter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!letter(id[0]) || !letter(id[1]) || !digit(id[2]) || !digit(id[3]))
        return false;
    for (const QChar c : id)
        if (!letter(c) && !digit(c))
            return false;
    // Positions 4 to 6, the business code, are skipped. The national part goes first, then the
    // country code and check digits, and the IBAN helper turns the letters into digits.
    const QString digits = iban::lettersToDigits(id.mid(7) + id.left(4));
    int remainder = 0;
    for (const QChar c : digits)
        remainder = (remainder * 10 + (c.unicode() - '0')) % 97;
    return remainder == 1;
}

Status checkCreditorId(const QString& typed)
{
    const QString id = normalisedCreditorId(typed);
    if (id.isEmpty() || isValidCreditorId(id))
        return {};
    return UserError::text(
        QStringLiteral("Het Incassant ID %1 is ongeldig. Een incassant-ID bestaat uit de landcode, "
                       "twee controlecijfers, een zakelijke code van drie tekens en het nationale "
                       "nummer, bijvoorbeeld NL57ZZZ999999999999. Neem het over uit de "
                       "overeenkomst met de bank.")
            .arg(id));
}

} // namespace sepa
