/*
 * Turns a ReportFont into a QFont sized at 1200 dots per inch and reports its measurements in
 * centimetres. Each font and its metrics are built once per family, size and style and then kept
 * for the rest of the run. The measuring functions divide the dot metrics by the dots per
 * centimetre.
 */
#include "reports/ReportFont.h"

#include <QFontMetricsF>
#include <cmath>
#include <map>

namespace reportfonts {

// Names are matched without regard to case; any other name is returned unchanged.
QString installedFamily(const QString& family)
{
    if (family.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 ||
        family.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return family;
}

} // namespace reportfonts

namespace {

struct Metrics
{
    QFont font;
    QFontMetricsF metrics;
};

// Fonts are made and measured thousands of times per list; keep one per size and style.
const Metrics& metricsOf(const ReportFont& f)
{
    // The key holds the family as the layouts name it, the size to three decimals and the three
    // style flags as one digit: bold adds 1, italic 2 and underline 4, so bold italic gives '3'.
    static std::map<QString, Metrics> cache;
    const QString key = f.family + u'|' + QString::number(f.points, 'f', 3) + u'|' +
                        QChar(u'0' + (f.bold ? 1 : 0) + (f.italic ? 2 : 0) + (f.underline ? 4 : 0));
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    QFont font(reportfonts::installedFamily(f.family));
    // Points become dots: 10 points gives 10 × 1200 / 72 ≈ 166.7, which rounds to 167; the size is
    // never below 1.
    font.setPixelSize(std::max(1, int(std::lround(f.points * reportfonts::dotsPerInch / 72.0))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleHint(f.family.contains(QLatin1String("Courier"), Qt::CaseInsensitive)
                          ? QFont::TypeWriter
                          : QFont::SansSerif);
    // The returned reference stays valid, because std::map never moves its elements when others
    // are inserted.
    return cache.emplace(key, Metrics{font, QFontMetricsF(font)}).first->second;
}

} // namespace

QFont ReportFont::qfont() const
{
    return metricsOf(*this).font;
}

double ReportFont::width(const QString& text) const
{
    return metricsOf(*this).metrics.horizontalAdvance(text) / reportfonts::dotsPerCm;
}

double ReportFont::lineHeight() const
{
    return metricsOf(*this).metrics.lineSpacing() / reportfonts::dotsPerCm;
}

double ReportFont::ascent() const
{
    return metricsOf(*this).metrics.ascent() / reportfonts::dotsPerCm;
}

double ReportFont::descent() const
{
    return metricsOf(*this).metrics.descent() / reportfonts::dotsPerCm;
}
