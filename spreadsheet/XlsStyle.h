#pragma once

#include <QHashFunctions>
#include <QString>

// How a cell is shown: its number format, a solid fill from the 56-colour palette, bold text.
struct XlsStyle
{
    // A spreadsheet number format ("0.00", "dd-mm-yyyy"); empty for the general format.
    QString numberFormat;
    // A colour of the standard palette by its number 1..56 (1 black, 2 white, 3 red, ...);
    // 0 for no fill.
    int fill = 0;
    bool bold = false;

    bool operator==(const XlsStyle&) const = default;
};

inline size_t qHash(const XlsStyle& s, size_t seed = 0)
{
    return qHashMulti(seed, s.numberFormat, s.fill, s.bold);
}

namespace xls {

// Palette numbers as the federation comparison and other callers name them.
namespace palette {
inline constexpr int black = 1;
inline constexpr int white = 2;
inline constexpr int red = 3;
inline constexpr int brightGreen = 4;
inline constexpr int blue = 5;
inline constexpr int yellow = 6;
inline constexpr int green = 10;
inline constexpr int count = 56;
} // namespace palette

inline const QString moneyFormat = QStringLiteral("0.00");
inline const QString dateFormat = QStringLiteral("dd-mm-yyyy");

} // namespace xls
