#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <optional>

// An amount of money in whole cents. Every amount in the program is one of these; never a double.
class Money
{
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    static constexpr Money fromEuros(qint64 euros) { return Money(euros * 100); }

    // Reads a plain decimal text with "." as decimal point ("1234.5", "-0.125"); more than two
    // decimals are rounded half to even. No thousands separators.
    static std::optional<Money> fromDecimalString(QStringView text);
    // Reads a value as the database layer delivers it (number, decimal text or null).
    static std::optional<Money> fromVariant(const QVariant& value);
    // Reads an amount as the user types it, in the Dutch conventions ("1.234,56", "€ 12,-").
    static std::optional<Money> parse(QStringView text);

    constexpr qint64 cents() const { return m_cents; }
    constexpr bool isZero() const { return m_cents == 0; }
    constexpr bool isNegative() const { return m_cents < 0; }

    // "1.234,56": thousands separators and two decimals, as shown everywhere.
    QString toString() const;
    // "1234,56": no thousands separators (entry boxes).
    QString toEntryString() const;
    // "1234.56": the form files and SQL texts take.
    QString toPlainString() const;
    // The value handed to a bound parameter of a scaled numeric column.
    QVariant toVariant() const;

    // This amount times num / den, rounded half to even to whole cents.
    Money scaled(qint64 num, qint64 den) const;

    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr Money operator+(Money o) const { return Money(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return Money(m_cents - o.m_cents); }
    constexpr Money operator*(qint64 factor) const { return Money(m_cents * factor); }
    constexpr Money& operator+=(Money o)
    {
        m_cents += o.m_cents;
        return *this;
    }
    constexpr Money& operator-=(Money o)
    {
        m_cents -= o.m_cents;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

Q_DECLARE_METATYPE(Money)

namespace money {
// Shows an amount, or empty text for none.
QString format(const std::optional<Money>& amount);
// Integer division of a by b rounded half to even.
qint64 divideHalfEven(qint64 a, qint64 b);
} // namespace money
