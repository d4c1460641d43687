/*
 * Builds and reads the invoice's 16-digit payment reference. `digits` pads the stored number to 15
 * digits and puts the check digit from `checkDigit` in front; `make` groups the result by four.
 * `read` takes out spaces, then checks the length, the check digit and that the first eight digits
 * after the check digit are zero.
 */
#include "invoicing/PaymentReference.h"

namespace paymentref {

int checkDigit(QStringView fifteenDigits)
{
    static constexpr int kWeights[] = {2, 4, 8, 5, 10, 9, 7, 3, 6, 1};
    int sum = 0;
    int w = 0;
    // Runs from the last digit to the first, so the weights start at the right-hand end. Example
    // for reference 1: the body is "000000000000001", the sum is 1 × 2 = 2, and 11 − 2 = 9 gives
    // "9000000000000001".
    for (qsizetype i = fifteenDigits.size() - 1; i >= 0; --i, ++w)
        sum += (fifteenDigits[i].unicode() - u'0') * kWeights[w % 10];
    const int check = 11 - sum % 11;
    // A remainder of 1 would give 10 and is written as 1; a remainder of 0 would give 11 and is
    // written as 0.
    return check == 10 ? 1 : check == 11 ? 0 : check;
}

QString digits(int number)
{
    Q_ASSERT(number >= 1 && number <= kMaxNumber);
    const QString body = QStringLiteral("%1").arg(number, 15, 10, QChar(u'0'));
    return QString::number(checkDigit(body)) + body;
}

QString make(int number)
{
    const QString d = digits(number);
    return d.mid(0, 4) + u' ' + d.mid(4, 4) + u' ' + d.mid(8, 4) + u' ' + d.mid(12, 4);
}

Result<int> read(QStringView text)
{
    QString d;
    d.reserve(16);
    for (QChar c : text) {
        if (c == u' ')
            continue;
        // Stops as soon as a 17th digit arrives, so an overlong input is refused without being
        // read further.
        if (c < u'0' || c > u'9' || d.size() == 16)
            return UserError::text(QStringLiteral("Een betalingskenmerk bestaat uit 16 cijfers."));
        d += c;
    }
    if (d.size() != 16)
        return UserError::text(QStringLiteral("Een betalingskenmerk bestaat uit 16 cijfers."));
    if (checkDigit(QStringView(d).mid(1)) != d[0].unicode() - u'0')
        return UserError::text(
            QStringLiteral("Het controlecijfer van betalingskenmerk %1 klopt niet.").arg(d));
    // The last seven digits are the stored reference. Seven digits always fit an int.
    const int number = QStringView(d).mid(9).toInt();
    if (QStringView(d).mid(1, 8) != u"00000000" || number == 0)
        return UserError::text(
            QStringLiteral("Betalingskenmerk %1 hoort niet bij een nota van de vereniging.")
                .arg(d));
    return number;
}

} // namespace paymentref
