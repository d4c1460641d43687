/*
 * Does exact cent arithmetic for Money with half-to-even rounding. fromDecimalString is the single
 * text reader: parse first passes user text through entry::amountText, and fromVariant falls back
 * to it for values that are not numbers. The three string forms share the split of the absolute
 * amount into whole units and a two-digit part, and scaled rounds through divideHalfEven.
 */
#include "core/Money.h"

#include "core/EntryChecks.h"

#include <cmath>
#include <limits>

namespace money {

qint64 divideHalfEven(qint64 a, qint64 b)
{
    Q_ASSERT(b != 0);
    // A positive divisor lets the tie test compare against b; the remainder keeps the sign of a
    // because division truncates toward zero.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    qint64 q = a / b;
    qint64 r = a % b;
    if (r == 0)
        return q;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    const int sign = r < 0 ? -1 : 1;
    // Examples: 7/2 gives q 3, r 1, a tie with odd q, so 4; 5/2 stays 2; -7/2 gives q -3, r -1, so
    // -4.
    if (twice > b || (twice == b && (q % 2 != 0)))
        q += sign;
    return q;
}

QString format(const std::optional<Money>& amount)
{
    return amount ? amount->toString() : QString();
}

} // namespace money

std::optional<Money> Money::fromDecimalString(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.front() == u'-' || t.front() == u'+') {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    const qsizetype dot = t.indexOf(u'.');
    const QStringView whole = dot < 0 ? t : t.left(dot);
    const QStringView frac = dot < 0 ? QStringView() : t.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    qint64 units = 0;
    for (QChar c : whole) {
        // isDigit also accepts digits of other scripts, all above '9', so only ASCII 0 to 9 pass.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        // Rejects a whole part before units times 100 plus the cents could overflow.
        if (units > (std::numeric_limits<qint64>::max() / 10 - 10) / 100)
            return std::nullopt;
        units = units * 10 + (c.unicode() - '0');
    }
    // Keep the first two decimals, and decide the rounding from the rest.
    qint64 cents = units * 100;
    int position = 0;
    int firstDropped = -1;
    bool restNonZero = false;
    for (QChar c : frac) {
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        const int digit = c.unicode() - '0';
        if (position == 0)
            cents += digit * 10;
        else if (position == 1)
            cents += digit;
        else if (position == 2)
            firstDropped = digit;
        else if (digit != 0)
            restNonZero = true;
        ++position;
    }
    // Examples: "0.125" keeps 12, "0.135" becomes 14, "0.1251" becomes 13; rounding works on the
    // magnitude, so "-0.125" gives -12.
    if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || cents % 2 != 0)))
        ++cents;
    return Money(negative ? -cents : cents);
}

std::optional<Money> Money::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integer values are taken as whole euros.
        return Money(value.toLongLong() * 100);
    case QMetaType::Double:
    case QMetaType::Float: {
        // The driver delivers scaled numerics as doubles; the nearest double of an exact
        // amount in cents is never half a cent off, so rounding recovers the stored cents.
        const double scaled = value.toDouble() * 100.0;
        // The limit lies below 2^53, where every whole number of cents is an exact double and
        // llround cannot overflow.
        if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15)
            return std::nullopt;
        return Money(static_cast<qint64>(std::llround(scaled)));
    }
    default:
        if (value.canConvert<Money>() && value.typeId() == qMetaTypeId<Money>())
            return value.value<Money>();
        // A decimal text such as "12.5" reads as 1250 cents; a text with a decimal comma fails.
        return fromDecimalString(value.toString());
    }
}

std::optional<Money> Money::parse(QStringView text)
{
    const auto plain = entry::amountText(text.toString());
    if (!plain.ok)
        return std::nullopt;
    return fromDecimalString(plain.text);
}

QString Money::toPlainString() const
{
    // The sign is written on its own because -5 cents divided by 100 is 0 and would lose it; -5
    // gives "-0.05".
    const qint64 absolute = m_cents < 0 ? -m_cents : m_cents;
    return QStringLiteral("%1%2.%3")
        .arg(m_cents < 0 ? QStringLiteral("-") : QString())
        .arg(absolute / 100)
        .arg(absolute % 100, 2, 10, QLatin1Char('0'));
}

QString Money::toEntryString() const
{
    QString s = toPlainString();
    s.replace(u'.', u',');
    return s;
}

QString Money::toString() const
{
    const qint64 absolute = m_cents < 0 ? -m_cents : m_cents;
    QString whole = QString::number(absolute / 100);
    // Example: 123456789 cents gives whole "1234567", dots inserted at 4 and 1, so "1.234.567,89".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u'.');
    return QStringLiteral("%1%2,%3")
        .arg(m_cents < 0 ? QStringLiteral("-") : QString(), whole)
        .arg(absolute % 100, 2, 10, QLatin1Char('0'));
}

QVariant Money::toVariant() const
{
    // The driver scales a bound double back to cents by rounding, which is exact for any
    // amount a double holds to within a cent (far beyond what an association handles).
    return QVariant(static_cast<double>(m_cents) / 100.0);
}

Money Money::scaled(qint64 num, qint64 den) const
{
    // The product is taken first and then rounded once: 5 cents scaled by 1/2 is 2.5, which gives
    // 2.
    return Money(money::divideHalfEven(m_cents * num, den));
}
