/*
 * Converts between text and single bytes of the code page through one 32-entry table for
 * 0x80..0x9F; every other byte equals its code point. byteOf is the one encoding rule that
 * canEncode, fold and encode share, while decode reads the same table the other way and falls back
 * to the byte's own value where an entry is 0.
 */
#include "core/Windows1252.h"

#include <QList>

namespace {

// The characters of 0x80..0x9F; 0 where the code page has none (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr char16_t kHigh[32] = {0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
                                0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178};

// The byte of a character, or -1.
int byteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    // Code points above U+FFFF can never match a table entry, which holds only 16-bit values.
    if (c > 0xFFFF)
        return -1;
    // Zero entries are skipped, so a code point in 0x80..0x9F whose byte is unassigned, like any
    // other code point missing from the table, gets -1.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

namespace cp1252 {

bool canEncode(char32_t codePoint)
{
    return byteOf(codePoint) >= 0;
}

QString fold(QStringView text)
{
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    // toUcs4 yields whole code points, so a character outside the basic plane becomes one '?' and
    // not two.
    for (const uint u : composed.toUcs4()) {
        const char32_t c = u;
        out += canEncode(c) ? QString::fromUcs4(&c, 1) : QStringLiteral("?");
    }
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    // Nothing is composed here, so a letter followed by a separate combining mark gives the
    // letter's byte and then '?'.
    for (const uint u : text.toString().toUcs4()) {
        const int b = byteOf(char32_t(u));
        out.append(b >= 0 ? char(b) : '?');
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        const char16_t high = u >= 0x80 && u < 0xA0 ? kHigh[u - 0x80] : 0;
        *d++ = QChar(high != 0 ? high : char16_t(u));
    }
    return out;
}

} // namespace cp1252
