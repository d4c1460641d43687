#pragma once

#include <QList>
#include <QString>

// The Dutch postal barcode: four-state bars drawn from the 36-character table (digits and
// capital letters), four bars per character, without start or stop bars and without a check
// character. Drawn as rectangles, so no barcode font is needed.
namespace kix {

enum class Bar { Full, Ascender, Descender, Tracker };

// The bars of a code; empty when the code is empty or holds a character outside 0-9 and A-Z.
QList<Bar> bars(const QString& code);
// The bars as letters (F full, A ascender, D descender, T tracker), four per character.
QString barLetters(const QString& code);

// Sizes in centimetres: 22 bars per inch, bars of half a millimetre, a full bar of 5 mm.
inline constexpr double barWidth = 0.05;
inline constexpr double pitch = 0.1155;
inline constexpr double minimumPitch = 0.106; // 24 bars per inch, the densest a sorter reads
inline constexpr double fullHeight = 0.50;
inline constexpr double trackerHeight = 0.13;

// The width of the printed code at the standard pitch.
double width(const QString& code);

} // namespace kix
