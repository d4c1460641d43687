/*
 * Turns dates, times and fixed-point numbers into text and parses dates and integers back. Dates
 * show as day-month-year and, for SQL, as year-month-day. Numbers arrive as whole units plus a
 * scale and are rescaled with money::divideHalfEven before printing. formatted reads a format of
 * up to three sections, for positive, negative and zero values. It works in two passes: one learns
 * the digits asked for, the other writes the section's own text around the number.
 */
#include "core/Formats.h"

#include "core/Clock.h"
#include "core/Money.h"

namespace formats {

QString date(const QDate& d)
{
    if (!d.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString time(const QTime& t)
{
    if (!t.isValid())
        return {};
    return QStringLiteral("%1:%2")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString dateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    // Seconds are added after time's "hh:mm", giving "dd-mm-yyyy hh:mm:ss".
    return date(dt.date()) + u' ' + time(dt.time()) +
           QStringLiteral(":%1").arg(dt.time().second(), 2, 10, QLatin1Char('0'));
}

QString sqlDate(const QDate& d)
{
    if (!d.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString compactDate(const QDate& d)
{
    // An invalid date gives empty text.
    return sqlDate(d).remove(u'-');
}

std::optional<QDate> parseDate(QStringView text)
{
    QString t = text.trimmed().toString();
    t.replace(u'/', u'-').replace(u'.', u'-');
    const QStringList parts = t.split(u'-');
    // Day and month are required; with no year part the current year is used.
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.isEmpty() || p.size() > 4)
            return std::nullopt;
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        values[i] = p.toInt();
    }
    const int thisYear = Clock::today().year();
    int year = thisYear;
    if (parts.size() == 3) {
        year = values[2];
        // Only one or two digits take the window: the year lands in the hundred years starting at
        // thisYear - twoDigitYearWindow. With that start at 1944, "30" gives 1930, which lies
        // below it, hence 2030. Three or four digits are taken as they are.
        if (parts[2].size() <= 2) {
            const int first = thisYear - twoDigitYearWindow;
            year = (first / 100) * 100 + year;
            if (year < first)
                year += 100;
        }
    }
    // QDate refuses impossible dates such as 31-04.
    const QDate d(year, values[1], values[0]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString number(qint64 value, bool thousands)
{
    QString digits = QString::number(value < 0 ? -value : value);
    if (thousands)
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, thousandsSeparator);
    return value < 0 ? u'-' + digits : digits;
}

QString decimal(qint64 units, int scale, int decimals, bool thousands)
{
    qint64 v = units;
    int s = scale;
    while (s > decimals) {
        v = money::divideHalfEven(v, 10);
        --s;
    }
    // Scaling up multiplies: units 5 at scale 0 with 2 decimals become 500, shown as 5 with "00"
    // after the separator.
    while (s < decimals) {
        v *= 10;
        ++s;
    }
    qint64 pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    const qint64 absolute = v < 0 ? -v : v;
    QString result = number(absolute / pow, thousands);
    if (decimals > 0)
        result += decimalSeparator +
                  QStringLiteral("%1").arg(absolute % pow, decimals, 10, QLatin1Char('0'));
    // The sign goes on the whole text, so -5 at scale 2 shows as minus 0 with "05".
    return v < 0 ? u'-' + result : result;
}

std::optional<qint64> parseInteger(QStringView text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString formatted(QStringView format, qint64 units, int scale)
{
    const QList<QStringView> sections = format.split(u';');
    QStringView section = sections.value(0);
    bool withSign = true;
    // A non-empty second section takes negative values and writes no minus itself.
    if (units < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        withSign = false;
    }

    // What the section asks for: required whole digits, decimals shown and required, and
    // thousands separators. Quoted text counts for nothing.
    const auto isQuote = [](QChar c) { return c == u'"' || c == u'\''; };
    qsizetype point = -1;
    int required = 0;
    int decimals = 0;
    int decimalsRequired = 0;
    bool thousands = false;
    QChar quote;
    // Only the first '.' starts decimals. A '0' before it is a required whole digit, a '#' there
    // counts nothing, and a ',' anywhere asks for thousands separators.
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u'.' && point < 0) {
            point = 0;
        } else if (point >= 0 && (c == u'0' || c == u'#')) {
            ++decimals;
            if (c == u'0')
                decimalsRequired = decimals;
        } else if (c == u'0') {
            ++required;
        } else if (c == u',') {
            thousands = true;
        }
    }

    // The value rounded to the decimals the section can show.
    qint64 v = units;
    for (int s = scale; s > decimals; --s)
        v = money::divideHalfEven(v, 10);
    for (int s = scale; s < decimals; ++s)
        v *= 10;
    // A value that rounds to 0 is written with the third section, unless the chosen section
    // already has the same text.
    if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty() && section != sections[2])
        return formatted(sections[2], 0, 0);

    qint64 pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    const qint64 absolute = v < 0 ? -v : v;
    // A zero whole part prints nothing unless digits are required: "#.00" with 0.5 shows only the
    // separator and "50".
    QString whole = absolute / pow == 0 ? QString() : QString::number(absolute / pow);
    if (whole.size() < required)
        whole = QString(required - whole.size(), u'0') + whole;
    if (thousands)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, thousandsSeparator);
    QString fraction =
        decimals > 0 ? QStringLiteral("%1").arg(absolute % pow, decimals, 10, QLatin1Char('0'))
                     : QString();
    // Trailing zeros go down to the last required decimal: "0.0#" with 1.50 keeps "1" and "5".
    while (fraction.size() > decimalsRequired && fraction.endsWith(u'0'))
        fraction.chop(1);

    // The section's own text with the number in the place of its placeholders.
    QString out;
    bool placed = false;
    bool pastPoint = false;
    quote = QChar();
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u'0' || c == u'#' || c == u',' || (c == u'.' && !pastPoint)) {
            if (!placed) {
                out += whole;
                if (!fraction.isEmpty())
                    out += decimalSeparator + fraction;
                placed = true;
            }
            pastPoint = pastPoint || c == u'.';
        } else {
            out += c;
        }
    }
    // A section with no placeholder gets the whole part appended, without decimals.
    if (!placed)
        out += whole;
    // The minus goes before the section's text: "'$'0" with -5 gives "-$5".
    if (withSign && v < 0 && !out.isEmpty())
        out.prepend(u'-');
    return out;
}

} // namespace formats
