/*
 * Converts between QDate/QTime values and day numbers in the 1900 and 1904 date systems, maps
 * built-in number-format indices to their format text and back, decides from its first section
 * whether a format shows a date or a number, and looks up colours of the standard palette. The
 * functions keep no state; all tables are constants in an anonymous namespace. serialFromDate
 * writes only the 1900 system, while dateFromSerial reads both. builtinFormatIndex relies on
 * builtinFormat, so a text maps back only to an index whose table text matches it exactly.
 */
#include "spreadsheet/Biff8.h"

#include <array>
#include <cmath>

namespace biff8 {

namespace {

// Milliseconds in a day. A time of day becomes the fraction after the day number, and a rounded
// millisecond count splits back into whole days and a rest.
constexpr qint64 msecsPerDay = 86400000;

// Day numbers from 61 on count from 30-12-1899; below that from 31-12-1899, because day 60 is
// the 29-02-1900 that never was, kept for compatibility with the oldest spreadsheets.
const QDate epochFrom1March(1899, 12, 30);
// Used below day 60. From this epoch, 01-01-1900 is day 1 and 28-02-1900 is day 59, while from
// epochFrom1March, 01-03-1900 is day 61.
const QDate epochBefore1March(1899, 12, 31);
// Day 0 of the 1904 system is 01-01-1904, and unlike in the 1900 system it is a valid date.
const QDate epoch1904(1904, 1, 1);
const QDate firstOf1900(1900, 1, 1);
const QDate march1900(1900, 3, 1);
// Upper bound for both conversions: serialFromDate refuses later dates, and dateFromSerial refuses
// results past it.
const QDate lastDate(9999, 12, 31);

// Palette number n is entry n - 1 here; paletteRgb does the shift.
constexpr std::array<quint32, 56> standardPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

struct Builtin
{
    int index;
    const char* format;
};

// The locale-dependent ones (5-8, 14, 22, 37-44) with their usual English form.
constexpr Builtin builtins[] = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"$\"#,##0_);(\"$\"#,##0)"},
    {6, "\"$\"#,##0_);[Red](\"$\"#,##0)"},
    {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
    {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/??"},
    {14, "m/d/yy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yy h:mm"},
    {37, "#,##0_);(#,##0)"},
    {38, "#,##0_);[Red](#,##0)"},
    {39, "#,##0.00_);(#,##0.00)"},
    {40, "#,##0.00_);[Red](#,##0.00)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};

} // namespace

std::optional<double> serialFromDate(const QDate& date, const QTime& time)
{
    if (!date.isValid() || date < firstOf1900 || date > lastDate)
        return std::nullopt;
    // Example: 28-02-1900 is 59 days after 31-12-1899 and 01-03-1900 is 61 days after 30-12-1899,
    // so serial 60 is never produced.
    const qint64 days =
        date < march1900 ? epochBefore1March.daysTo(date) : epochFrom1March.daysTo(date);
    double serial = double(days);
    // The default invalid time adds nothing, so the serial stays whole; 12:00 adds 43200000 /
    // 86400000 = 0.5.
    if (time.isValid())
        serial += double(time.msecsSinceStartOfDay()) / double(msecsPerDay);
    return serial;
}

std::optional<std::pair<QDate, QTime>> dateFromSerial(double serial, bool date1904)
{
    // NaN, infinities and negatives are refused before the multiplication, so llround only sees
    // finite values.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    // Round to the millisecond first, so that 23:59:59.9996 becomes the next day.
    const qint64 msecs = qint64(std::llround(serial * double(msecsPerDay)));
    // Both parts are non-negative because msecs is. Example: serial 1.5 gives 129600000 ms, which
    // is 1 day and a rest of 43200000 ms (12:00).
    const qint64 days = msecs / msecsPerDay;
    const qint64 rest = msecs % msecsPerDay;
    QDate date;
    if (date1904) {
        date = epoch1904.addDays(days);
    } else {
        // With the 1900 epochs, day 0 would be 31-12-1899 and day 60 the 29-02-1900 that does not
        // exist, so neither counts as a date.
        if (days == 0 || days == 60)
            return std::nullopt;
        date = days < 60 ? epochBefore1March.addDays(days) : epochFrom1March.addDays(days);
    }
    if (!date.isValid() || date > lastDate)
        return std::nullopt;
    // A zero rest gives an invalid QTime, which marks a whole day.
    const QTime time = rest == 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(int(rest));
    return std::make_pair(date, time);
}

QString builtinFormat(int index)
{
    // Linear search of the table. An index that is neither in the table nor in the ranges below,
    // such as 23 to 26, gives an empty string.
    for (const Builtin& b : builtins) {
        if (b.index == index)
            return QString::fromLatin1(b.format);
    }
    // The Far East date formats of 27-36 and 50-58.
    if ((index >= 27 && index <= 36) || (index >= 50 && index <= 58))
        return QStringLiteral("yyyy-mm-dd");
    return {};
}

int builtinFormatIndex(const QString& format)
{
    // An empty format and "General" in any case both map to index 0.
    if (format.isEmpty() || format.compare(u"General", Qt::CaseInsensitive) == 0)
        return 0;
    // Only the formats that read the same everywhere; the locale-dependent ones would show
    // differently from what the caller asked.
    for (int index : {1, 2, 3, 4, 9, 10, 11, 49}) {
        // Exact, case-sensitive comparison, so "0.00" gives 2 but "#,##0.0" gives -1.
        if (builtinFormat(index) == format)
            return index;
    }
    return -1;
}

bool isDateFormat(const QString& format)
{
    // A date or time part outside quotes, escapes and brackets: "[Red]0.00" and
    // "0.00 \"days\"" are numbers, "dd-mm-yyyy" and "[h]:mm" are not.
    bool inQuotes = false;
    // Scans left to right. The first date letter outside quotes, escapes and fill characters, or
    // the first bracketed elapsed-time code, decides.
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (inQuotes) {
            if (c == u'"')
                inQuotes = false;
            continue;
        }
        switch (c.unicode()) {
        case '"':
            inQuotes = true;
            break;
        // These three take the character after them as text, so it is stepped over and cannot
        // count as a date letter; in "0\d" the d is not seen.
        case '\\':
        case '_':
        case '*':
            ++i;
            break;
        case '[': {
            const qsizetype close = format.indexOf(u']', i);
            // An unclosed bracket makes the whole format count as a number format.
            if (close < 0)
                return false;
            // Only elapsed-time codes count inside brackets. Other contents such as [Red] or
            // [>100] are stepped over by moving i to the closing bracket.
            const QString inside = format.mid(i + 1, close - i - 1).toLower();
            if (inside == u"h" || inside == u"hh" || inside == u"m" || inside == u"mm" ||
                inside == u"s" || inside == u"ss")
                return true;
            i = close;
            break;
        }
        case ';':
            // The first section decides.
            return false;
        default:
            // Letters are compared in lower case, so "DD" counts as well as "dd".
            switch (c.toLower().unicode()) {
            case 'd':
            case 'm':
            case 'y':
            case 'h':
            case 's':
                return format.compare(u"General", Qt::CaseInsensitive) != 0;
            default:
                break;
            }
        }
    }
    return false;
}

quint32 paletteRgb(int number)
{
    // Numbers outside 1..56 give 0. Number 1 reads entry 0.
    if (number < 1 || number > int(standardPalette.size()))
        return 0;
    return standardPalette[size_t(number - 1)];
}

} // namespace biff8
