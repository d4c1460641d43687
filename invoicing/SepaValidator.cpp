/*
 * Collects refusals while values for a SEPA file are checked and put into the form they will be
 * written in. Each checking method returns the value ready for writing and, when the value is
 * missing or wrong, appends a Refusal through refuse() instead of stopping. This lets one pass
 * report every problem at once. The list of refusals is the only state, and it grows across all
 * calls made on one instance. ok(), refusals() and error() read that list afterwards.
 */
#include "invoicing/SepaValidator.h"

#include "core/Iban.h"

#include <QRegularExpression>

void SepaValidator::refuse(const QString& who, const QString& message)
{
    // The stored message always begins with who and a colon: who "Vereniging" with "de plaats
    // ontbreekt." gives "Vereniging: de plaats ontbreekt.". who is also kept on its own in the
    // Refusal.
    m_refusals.append({who, who + QStringLiteral(": ") + message});
}

QString SepaValidator::text(const QString& who, const QString& field, const QString& value,
                            int maxLength, bool required)
{
    // Cutting to maxLength happens inside fold, so text that is too long is shortened and never
    // refused.
    const QString folded = sepa::fold(value, maxLength);
    // The raw value chooses the message. Blank input means the field is missing. Otherwise folding
    // removed everything, so the characters themselves are at fault.
    if (required && folded.isEmpty())
        refuse(who, value.trimmed().isEmpty()
                        ? QStringLiteral("%1 ontbreekt.").arg(field)
                        : QStringLiteral("%1 bestaat alleen uit tekens die niet in een "
                                         "SEPA-bestand mogen.")
                              .arg(field));
    return folded;
}

QString SepaValidator::identifier(const QString& who, const QString& field, const QString& value,
                                  int maxLength, bool required)
{
    // Folded with a limit far above the usual maxLength so that an overlong identifier reaches the
    // length check and is refused instead of being cut as text() does. For example, a 40-character
    // mandate id against 35 is refused.
    const QString folded = sepa::fold(value, 1000);
    // Only the first rule that fails is reported for one value.
    if (folded.isEmpty()) {
        if (required)
            refuse(who, QStringLiteral("%1 ontbreekt.").arg(field));
    } else if (folded.size() > maxLength) {
        refuse(
            who,
            QStringLiteral("%1 \"%2\" is langer dan %3 tekens.").arg(field, folded).arg(maxLength));
    } else if (folded.startsWith(u'/') || folded.endsWith(u'/') ||
               folded.contains(QLatin1String("//"))) {
        refuse(who, QStringLiteral("%1 \"%2\" mag niet met \"/\" beginnen of eindigen en geen "
                                   "\"//\" bevatten.")
                        .arg(field, folded));
    }
    // The folded value is returned whether or not it was refused.
    return folded;
}

QString SepaValidator::iban(const QString& who, const QString& field, const QString& value,
                            const QString& invalidMessage)
{
    // compactCode gives the form that is validated and returned. The refusal shows the value as
    // typed, only trimmed.
    const QString code = sepa::compactCode(value);
    if (code.isEmpty())
        refuse(who, QStringLiteral("%1 ontbreekt.").arg(field));
    else if (!iban::isValid(code))
        refuse(who, invalidMessage.isEmpty()
                        ? QStringLiteral("%1 %2 is geen geldige IBAN.").arg(field, value.trimmed())
                        : invalidMessage.arg(value.trimmed()));
    return code;
}

QString SepaValidator::bic(const QString& who, const QString& field, const QString& value,
                           bool required)
{
    const QString code = sepa::compactCode(value);
    if (code.isEmpty()) {
        if (required)
            refuse(who, QStringLiteral("%1 ontbreekt.").arg(field));
    } else if (!sepa::isValidBic(code)) {
        refuse(who, QStringLiteral("%1 %2 is geen geldige BIC.").arg(field, value.trimmed()));
    }
    return code;
}

QString SepaValidator::country(const QString& who, const QString& value)
{
    // Static, so the pattern is compiled once. After trimming and upper-casing, exactly two
    // letters A–Z must remain: " nl" passes as "NL", while "N1" or "NLD" is refused.
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Z]{2}$"));
    const QString code = value.trimmed().toUpper();
    if (!twoLetters.match(code).hasMatch())
        refuse(who, code.isEmpty() ? QStringLiteral("de landcode ontbreekt.")
                                   : QStringLiteral("de landcode \"%1\" bestaat niet uit twee "
                                                    "letters.")
                                         .arg(value.trimmed()));
    return code;
}

void SepaValidator::date(const QString& who, const QString& field, const QDate& value)
{
    // Only validity is checked. Nothing is returned because a date needs no folding.
    if (!value.isValid())
        refuse(who, QStringLiteral("%1 ontbreekt.").arg(field));
}

sepa::Address SepaValidator::address(const QString& who, const sepa::Address& a, bool required)
{
    sepa::Address out;
    out.street = sepa::fold(a.street, 70);
    out.buildingNumber = sepa::fold(a.buildingNumber, 16);
    out.postBox = sepa::fold(a.postBox, 16);
    out.postcode = sepa::fold(a.postcode, 16);
    out.town = sepa::fold(a.town, 35);
    out.country = a.country.trimmed().toUpper();
    // An optional address with nothing in it passes without refusal. A required one, even when
    // empty, still needs a town.
    if (out.isEmpty() && !required)
        return out;
    if (out.town.isEmpty())
        refuse(who, QStringLiteral("de plaats ontbreekt; een adres wordt alleen met plaats en "
                                   "land doorgegeven."));
    return out;
}

UserError SepaValidator::error() const
{
    // No refusals gives a default-constructed UserError.
    if (m_refusals.isEmpty())
        return UserError();
    QStringList all;
    for (const Refusal& r : m_refusals)
        all.append(r.message);
    // For example, with three refusals the message is the first one plus " (en nog 2 andere
    // fouten)", and the detail lists all three, one per line.
    QString message = m_refusals.first().message;
    if (m_refusals.size() > 1)
        message += QStringLiteral(" (en nog %1 andere fouten)").arg(m_refusals.size() - 1);
    return UserError::text(message, all.join(u'\n'));
}
