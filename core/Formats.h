#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// The fixed formats of the whole program, whatever the desktop locale says: dates "dd-mm-yyyy",
// times "hh:mm", thousands separator "." and decimal separator ",".
namespace formats {

inline constexpr QChar dateSeparator = u'-';
inline constexpr QChar timeSeparator = u':';
inline constexpr QChar thousandsSeparator = u'.';
inline constexpr QChar decimalSeparator = u',';
// A two-digit year falls in the hundred years that begin this many years before this year.
inline constexpr int twoDigitYearWindow = 80;

QString date(const QDate& d);          // "dd-mm-yyyy"; empty for an invalid date
QString time(const QTime& t);          // "hh:mm"
QString dateTime(const QDateTime& dt); // "dd-mm-yyyy hh:mm:ss"
QString sqlDate(const QDate& d);       // "yyyy-mm-dd"
QString compactDate(const QDate& d);   // "yyyymmdd"

// Reads a date in the process format: day, month and year separated by "-", "/" or ".";
// a two-digit year falls in the window above; without a year the current year is taken.
std::optional<QDate> parseDate(QStringView text);

// Whole numbers with or without thousands separators: 1234567 → "1.234.567".
QString number(qint64 value, bool thousands = false);
// A scaled decimal: units / 10^scale with `decimals` decimals shown (rounded half to even).
QString decimal(qint64 units, int scale, int decimals, bool thousands = false);
std::optional<qint64> parseInteger(QStringView text);

// A number shown through a display format of the layouts: up to three sections separated by ";"
// (positive; negative; zero). "0" is a digit always shown, "#" a digit shown when it counts, "."
// the place of the decimal comma, "," anywhere before it asks for thousands separators; other
// characters stand as they are. The negative section shows the value without its sign; an empty
// zero section falls back on the first. `units` / 10^scale is the value; decimals beyond the
// format's are rounded half to even. "#.##" shows 0 as empty text.
QString formatted(QStringView format, qint64 units, int scale);

} // namespace formats
