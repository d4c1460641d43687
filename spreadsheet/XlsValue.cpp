/*
 * Builds and shows the cell values that the writer takes and the reader gives back. Each factory
 * sets the type and one payload field: text in m_text, dates in m_date and m_time, and numbers,
 * booleans and error codes all in m_number. That shared field is why equality and the accessors
 * read m_number for those three types. toString gives the text a user sees, toMoney gives whole
 * cents, and errorText gives the display text of an error code.
 */
#include "spreadsheet/XlsValue.h"

#include "core/Formats.h"

#include <QLocale>
#include <cmath>

XlsValue XlsValue::text(const QString& text)
{
    XlsValue v;
    v.m_type = Type::Text;
    v.m_text = text;
    return v;
}

XlsValue XlsValue::number(double value)
{
    XlsValue v;
    v.m_type = Type::Number;
    v.m_number = value;
    return v;
}

XlsValue XlsValue::date(const QDate& date, const QTime& time)
{
    XlsValue v;
    // An invalid date gives an Empty value, not a Date.
    if (!date.isValid())
        return v;
    v.m_type = Type::Date;
    v.m_date = date;
    // A time of exactly midnight is dropped, so a date at 00:00:00 prints and compares as a plain
    // date.
    v.m_time = time.isValid() && time.msecsSinceStartOfDay() != 0 ? time : QTime();
    return v;
}

XlsValue XlsValue::boolean(bool value)
{
    XlsValue v;
    v.m_type = Type::Boolean;
    v.m_number = value ? 1 : 0;
    return v;
}

XlsValue XlsValue::error(quint8 code)
{
    XlsValue v;
    v.m_type = Type::Error;
    v.m_number = code;
    return v;
}

QString XlsValue::toString() const
{
    switch (m_type) {
    case Type::Empty:
        return {};
    case Type::Text:
        return m_text;
    case Type::Number: {
        // The shortest text that reads back as the same number, with the program's decimal comma.
        QString s = QString::number(m_number, 'g', QLocale::FloatingPointShortest);
        // 'g' writes 0.00001 as "1e-05". Inside 1e-6 up to 1e15 the fixed form "0.00001" is used
        // instead, while 1e20 keeps its exponent.
        if (s.contains(u'e')) {
            const double magnitude = std::fabs(m_number);
            if (magnitude >= 1e-6 && magnitude < 1e15)
                s = QString::number(m_number, 'f', QLocale::FloatingPointShortest);
        }
        return s.replace(u'.', formats::decimalSeparator);
    }
    case Type::Date:
        if (!m_time.isValid())
            return formats::date(m_date);
        return formats::date(m_date) + u' ' + m_time.toString(QStringLiteral("HH:mm:ss"));
    case Type::Boolean:
        return m_number != 0 ? QStringLiteral("WAAR") : QStringLiteral("ONWAAR");
    case Type::Error:
        return xls::errorText(errorCode());
    }
    return {};
}

std::optional<Money> XlsValue::toMoney() const
{
    // The 9e15 limit stays below 2^53, where a double still holds every whole number exactly.
    if (m_type != Type::Number || !std::isfinite(m_number) || std::fabs(m_number) > 9e15)
        return std::nullopt;
    // Through the shortest decimal text, so that 0.285 (stored as 0.28499999...) is 0.28 by the
    // half-to-even rule on what the user typed, not on the binary fraction.
    return Money::fromDecimalString(QString::number(m_number, 'f', QLocale::FloatingPointShortest));
}

bool XlsValue::operator==(const XlsValue& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Empty:
        return true;
    case Type::Text:
        return m_text == other.m_text;
    case Type::Date:
        return m_date == other.m_date && m_time == other.m_time;
    // Number, Boolean and Error all keep their payload in m_number.
    default:
        return m_number == other.m_number;
    }
}

namespace xls {

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return {};
    }
}

} // namespace xls
