/*
 * Normalises what users type into number, amount and date boxes. amountText works out which dots
 * and commas are thousands separators and which one is the decimal point. amountDecimals builds on
 * its point-form text. date fills in separators and the century before formats::parseDate, and
 * editCheck picks one check by kind.
 */
#include "core/EntryChecks.h"

#include "core/Clock.h"
#include "core/Formats.h"

namespace entry {

namespace {

// On failure the box keeps the text as typed, not the partly cleaned one.
EntryResult failure(const QString& keep, const QString& id, const QString& param)
{
    return {false, keep, UserError(id, param)};
}

QString stripSpaces(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!c.isSpace())
            out += c;
    return out;
}

} // namespace

EntryResult wholeNumber(const QString& typed)
{
    const QString t = stripSpaces(typed);
    if (t.isEmpty())
        return {true, QStringLiteral("0"), {}};
    bool ok = false;
    // toLongLong rejects fractions and values beyond qint64; QString::number then drops leading
    // zeros, so " 0 12" gives "12".
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return failure(typed, QStringLiteral("GetalFout"), typed);
    return {true, QString::number(v), {}};
}

EntryResult amountText(const QString& typed, bool localComma)
{
    QString t = stripSpaces(typed);
    const qsizetype euro = t.indexOf(u'€');
    if (euro >= 0)
        t.remove(euro, 1);
    if (t.isEmpty())
        t = QStringLiteral("0");

    // Several dots and no comma: every dot is a thousands separator ("1.234.567").
    if (t.count(u'.') > 1 && !t.contains(u','))
        t.remove(u'.');
    // Dots are thousands separators, except one last dot with no comma after it.
    for (;;) {
        const qsizetype lastDot = t.lastIndexOf(u'.');
        if (lastDot < 0)
            break;
        const qsizetype firstDot = t.indexOf(u'.');
        const qsizetype lastComma = t.lastIndexOf(u',');
        // Trace "1.250,50": the dot at 1 lies before the comma at 5, so it goes, giving "1250,50";
        // the loop ends once no dot is left or one last dot has no comma after it.
        if (firstDot != lastDot || lastDot < lastComma)
            t.remove(firstDot, 1);
        else
            break;
    }
    // Several commas and no dot: the commas are thousands separators as well.
    if (!t.contains(u'.') && t.count(u',') > 1)
        t.remove(u',');

    QString kept;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // A minus counts only as the first character; letters and other signs are dropped, so
        // "12a3" becomes "123" and the "-" of "12,-" goes.
        if ((c >= u'0' && c <= u'9') || c == u',' || c == u'.' || (c == u'-' && i == 0))
            kept += c;
    }
    // With no point left, the last comma becomes the decimal point; any comma before a remaining
    // point is a thousands separator and is removed just below.
    if (!kept.contains(u'.')) {
        const qsizetype lastComma = kept.lastIndexOf(u',');
        if (lastComma >= 0)
            kept[lastComma] = u'.';
    }
    kept.remove(u',');
    if (kept.endsWith(u'.'))
        kept.chop(1);

    bool valid = !kept.isEmpty() && kept != u"-" && kept != u"." && kept != u"-.";
    if (valid) {
        bool ok = false;
        kept.toDouble(&ok);
        // Both a double parse and Money::fromDecimalString must accept the text, or it fails as
        // GetalFout.
        valid = ok && Money::fromDecimalString(kept).has_value();
    }
    if (!valid)
        return {false, QString(), UserError(QStringLiteral("GetalFout"), typed)};
    if (localComma)
        kept.replace(u'.', u',');
    return {true, kept, {}};
}

EntryResult amountDecimals(const QString& typed, int decimals)
{
    const EntryResult plain = amountText(typed);
    if (!plain.ok)
        return failure(typed, QStringLiteral("FloatFout"), typed);
    // Scale the plain text exactly, without passing through a double.
    const qsizetype dot = plain.text.indexOf(u'.');
    const QString whole = dot < 0 ? plain.text : plain.text.left(dot);
    const QString frac = dot < 0 ? QString() : plain.text.mid(dot + 1);
    const bool negative = whole.startsWith(u'-');
    const QString digits = (negative ? whole.mid(1) : whole) + frac;
    bool ok = false;
    // The point is removed and the decimal count becomes the scale: "12.345" gives units 12345 at
    // scale 3, which formats::decimal brings to `decimals`.
    const qint64 units = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!digits.isEmpty() && !ok)
        return failure(typed, QStringLiteral("FloatFout"), typed);
    return {true, formats::decimal(negative ? -units : units, int(frac.size()), decimals), {}};
}

int centuryPivot()
{
    // In 2024 the pivot is 44: date reads "43" as 2043 and "44" as 1944.
    return (Clock::today().year() + 20) % 100;
}

int fourDigitYear(int twoDigitYear)
{
    return twoDigitYear < 51 ? 2000 + twoDigitYear : 1900 + twoDigitYear;
}

bool dayMonthBefore(const QDate& a, const QDate& b)
{
    // Month times 100 plus day orders dates within a year: 3 February is 203, after 15 January at
    // 115; years are ignored.
    return a.month() * 100 + a.day() < b.month() * 100 + b.day();
}

EntryResult date(const QString& typed, bool allowEmpty)
{
    QString t;
    for (QChar c : typed) {
        if (c == u'/' || c == u'.')
            c = u'-';
        if ((c >= u'0' && c <= u'9') || c == u'-')
            t += c;
    }
    // A run of more than five digits gets separators after the second and fourth digit: "010224"
    // becomes "01-02-24" and "01022024" becomes "01-02-2024".
    if (!t.contains(u'-') && t.size() > 5) {
        t.insert(4, u'-');
        t.insert(2, u'-');
    }
    if (t.isEmpty() || t == u"--") {
        if (allowEmpty)
            return {true, QString(), {}};
        return failure(typed, QStringLiteral("DatumMoet"), QString());
    }
    if (t.count(u'-') == 2) {
        const qsizetype second = t.lastIndexOf(u'-');
        const QString year = t.mid(second + 1);
        // A one- or two-digit year gets its century from centuryPivot here, so formats::parseDate
        // never applies its own window to these; "5" is padded to "05".
        if (year.size() <= 2 && !year.isEmpty()) {
            const int y = year.toInt();
            const QString century =
                y < centuryPivot() ? QStringLiteral("20") : QStringLiteral("19");
            t = t.left(second + 1) + century + QStringLiteral("%1").arg(y, 2, 10, QLatin1Char('0'));
        }
    }
    const auto parsed = formats::parseDate(t);
    if (!parsed)
        return failure(typed, QStringLiteral("DatumFout"), typed);
    return {true, formats::date(*parsed), {}};
}

Range fieldRange(int sizeCode, bool allowNegative)
{
    // Bounds are in cents; with code 6 the range is -99999,99 to 999999,99, and without negatives
    // the lower bound is 0.
    qint64 lower = -9999999; // cents: code 6
    qint64 upper = 99999999;
    switch (sizeCode) {
    case 5:
        lower = -999999;
        upper = 9999999;
        break;
    case 7:
        lower = -99999999;
        upper = 999999999;
        break;
    case 8:
        lower = -999999999;
        upper = 9999999999;
        break;
    case 9:
        lower = -9999999999;
        upper = 99999999999;
        break;
    default:
        break;
    }
    return {Money::fromCents(allowNegative ? lower : 0), Money::fromCents(upper)};
}

QString checkFieldRange(Money value, int sizeCode, bool allowNegative)
{
    const Range r = fieldRange(sizeCode, allowNegative);
    if (value >= r.lower && value <= r.upper)
        return {};
    auto show = [](Money m) {
        QString s = m.toEntryString();
        // Whole bounds lose ",00", so a lower bound of 0 shows as "0".
        if (s.endsWith(QStringLiteral(",00")))
            s.chop(3);
        return s;
    };
    return QStringLiteral("Getal moet tussen ") + show(r.lower) + QStringLiteral(" en ") +
           show(r.upper) + QStringLiteral(" liggen.");
}

EntryResult editCheck(const QString& typed, int kind, const QStringList& accepted)
{
    // An accepted text is matched exactly as typed, before any cleaning; kinds above 2 and
    // negative kinds fall to amountText.
    if (accepted.contains(typed))
        return {true, typed, {}};
    switch (kind) {
    case 0:
        return wholeNumber(typed);
    case 1:
        return date(typed, false);
    case 2:
        return amountDecimals(typed, 2);
    default:
        return amountText(typed, true);
    }
}

} // namespace entry
