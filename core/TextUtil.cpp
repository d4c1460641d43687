/*
 * Small text helpers: XML escaping, case-blind replacement, folding to the SEPA character set,
 * decoding of bank files, and splitting, trimming and padding of short strings. foldToSepa
 * rewrites its input unit by unit in place: keptInSepa decides what stays, foldLatin1 handles
 * 192..255, foldWide everything above 255, and any other unit becomes a space.
 * fromUtf8OrWindows1252 tries a strict UTF-8 decode first and falls back to one character per
 * byte.
 */
#include "core/TextUtil.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace text {

QString xmlEscape(const QString& s)
{
    QString r = s;
    // The ampersand goes first, so the "&" of the entities added after it is not escaped again.
    r.replace(u'&', QStringLiteral("&amp;"));
    r.replace(u'\'', QStringLiteral("&apos;"));
    r.replace(u'"', QStringLiteral("&quot;"));
    r.replace(u'<', QStringLiteral("&lt;"));
    r.replace(u'>', QStringLiteral("&gt;"));
    return r;
}

QString replaceIgnoreCase(const QString& s, const QString& what, const QString& with)
{
    // An empty pattern would make QString::replace insert `with` around every character, so the
    // text is returned unchanged instead.
    if (what.isEmpty())
        return s;
    QString r = s;
    r.replace(what, with, Qt::CaseInsensitive);
    return r;
}

namespace {

bool keptInSepa(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u' ':
    case u'/':
    case u'-':
    case u'?':
    case u':':
    case u'(':
    case u')':
    case u'.':
    case u',':
    case u'\'':
    case u'+':
        return true;
    default:
        return false;
    }
}

char16_t foldLatin1(char16_t c)
{
    // Codes 192..255 are mapped by range; for example, 233 lies in 232..235 and gives 'e'. Codes
    // no range covers, such as 215 or 247, become a space.
    if (c >= 192 && c <= 197)
        return u'A';
    if (c == 199)
        return u'C';
    if (c >= 200 && c <= 203)
        return u'E';
    if (c >= 204 && c <= 207)
        return u'I';
    if (c == 209)
        return u'N';
    if ((c >= 210 && c <= 214) || c == 216)
        return u'O';
    if (c >= 217 && c <= 220)
        return u'U';
    if (c == 221)
        return u'Y';
    if (c >= 224 && c <= 229)
        return u'a';
    if (c == 231)
        return u'c';
    if (c >= 232 && c <= 235)
        return u'e';
    if (c >= 236 && c <= 239)
        return u'i';
    if (c == 241)
        return u'n';
    if ((c >= 242 && c <= 246) || c == 248)
        return u'o';
    if (c >= 249 && c <= 252)
        return u'u';
    if (c == 253 || c == 255)
        return u'y';
    return u' ';
}

char16_t foldWide(char16_t c)
{
    // Letters with a stroke or bar have no decomposition of their own.
    switch (c) {
    case u'Ł':
        return u'L';
    case u'ł':
        return u'l';
    case u'Đ':
        return u'D';
    case u'đ':
        return u'd';
    case u'Ħ':
        return u'H';
    case u'ħ':
        return u'h';
    case u'ı':
        return u'i';
    case u'Ŧ':
        return u'T';
    case u'ŧ':
        return u't';
    case u'Ŀ':
        return u'L';
    case u'ŀ':
        return u'l';
    default:
        break;
    }
    // Any other character is decomposed and kept as its first unit when that is an unaccented
    // ASCII letter; a character whose decomposition starts with anything else, including a lone
    // half of a surrogate pair, becomes a space.
    const QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_D);
    if (!decomposed.isEmpty()) {
        const char16_t base = decomposed.at(0).unicode();
        if ((base >= u'A' && base <= u'Z') || (base >= u'a' && base <= u'z'))
            return base;
    }
    return u' ';
}

} // namespace

QString foldToSepa(const QString& s)
{
    // Composed first, so that "e" followed by a combining accent folds to "e" and not "e ".
    const bool mayHaveMarks =
        std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() >= 0x300; });
    QString r = mayHaveMarks ? s.normalized(QString::NormalizationForm_C) : s;
    // Each UTF-16 unit is replaced in place, so the result has as many units as r; a character
    // outside the basic plane is two units and becomes two spaces.
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char16_t c = r[i].unicode();
        if (keptInSepa(c))
            continue;
        // Units below 192 that keptInSepa refused, such as control characters, other ASCII
        // punctuation and 128..191, become a space.
        if (c >= 192 && c <= 255)
            r[i] = QChar(foldLatin1(c));
        else if (c > 255)
            r[i] = QChar(foldWide(c));
        else
            r[i] = QChar(u' ');
    }
    return r;
}

QString fromUtf8OrWindows1252(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Stateless, so hasError reflects this one buffer; a single invalid sequence sends the whole
    // text to the fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // 0x80..0x9F of Windows-1252; the rest of the bytes are Latin-1.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // One character per byte, written over the failed decode's buffer once it is resized to the
    // byte count. Bytes 0x80..0x9F read kHigh at b - 0x80 (0x85 reads index 5); every other byte
    // becomes the code point of the same number.
    text.resize(bytes.size());
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

QString unquote(const QString& s)
{
    // Both ends must be quotes and the size at least 2, so a lone '"' stays as it is, and only the
    // outer pair of a doubly quoted text is removed.
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        return s.mid(1, s.size() - 2);
    return s;
}

QString capitalize(const QString& s)
{
    if (s.isEmpty())
        return s;
    // "aMSTERDAM" becomes "Amsterdam"; only the very first character is upper-cased, so later
    // words are lowered too.
    return s.left(1).toUpper() + s.mid(1).toLower();
}

QString stripAccelerator(const QString& caption)
{
    QString r = caption;
    // Only the first '&' goes, so "&Opslaan" becomes "Opslaan".
    const qsizetype amp = r.indexOf(u'&');
    if (amp >= 0)
        r.remove(amp, 1);
    return r;
}

int countChar(const QString& s, QChar c)
{
    return int(s.count(c));
}

QString piece(const QString& s, QChar c, int n)
{
    // split keeps empty parts, so piece("a;;b", ';', 3) is "b" and n = 2 gives empty text; n below
    // 1 or past the last part also gives empty text.
    const QStringList parts = s.split(c);
    if (n < 1 || n > parts.size())
        return {};
    return parts[n - 1];
}

QString fixedWidth(const QString& s, int width)
{
    // "abc" at width 5 becomes "abc  ", and "abcdef" at width 3 becomes "abc".
    return s.left(width).leftJustified(width, u' ');
}

} // namespace text
