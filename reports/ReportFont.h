#pragma once

#include <QFont>
#include <QString>

// A font of printed output: family as the layouts name it, size in points and style. Sizes and
// positions of printed output are in centimetres; fonts are resolved at 1200 dots per inch, so
// their metrics are those of the paper whatever screen or printer shows the page.
struct ReportFont
{
    QString family; // "Courier New" or "Arial" as the layouts say; mapped to installed faces
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const ReportFont& o) const = default;

    QFont qfont() const;
    // Widths and heights in centimetres, from the real metrics of the font.
    double width(const QString& text) const;
    double lineHeight() const;
    double ascent() const;
    double descent() const;
};

namespace reportfonts {

inline constexpr double dotsPerInch = 1200.0;
inline constexpr double dotsPerCm = dotsPerInch / 2.54;

// "Courier New" and "Arial" print in the metric-compatible Liberation Mono and Liberation Sans,
// so that a list fits the same on every machine; other names stay as they are.
QString installedFamily(const QString& family);

// The faces of the printed lists.
inline QString courier()
{
    return QStringLiteral("Courier New");
}
inline QString arial()
{
    return QStringLiteral("Arial");
}

} // namespace reportfonts
