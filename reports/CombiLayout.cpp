/*
 * Keeps one page layout per kind of page as text settings under keyPrefix keys, gives each kind
 * its defaults and maxima, and checks a layout before it is accepted. readPage and savePage build
 * the same keys, so a saved value is read back from where it was written.
 */
#include "reports/CombiLayout.h"

#include "core/tpclsysteemvar.h"
#include "reports/Layout.h"

namespace reports {

namespace {

const QString kCategory = QStringLiteral("CombinatieOla");

// An empty setting gives the default, and a comma decimal is accepted, so "2,5" reads as 2.5. Text
// that does not parse reads as 0, not as the default.
double readNumber(const tpclsysteemvar& s, const QString& key, double standaard)
{
    const QString v = s.getsysvar(kCategory, key).trimmed();
    if (v.isEmpty())
        return standaard;
    bool ok = false;
    const double d = QString(v).replace(u',', u'.').toDouble(&ok);
    return ok ? d : 0.0;
}

// An empty setting counts as on, as do "1", "-1" and "True" in any casing; every other value is
// off.
bool readFlag(const tpclsysteemvar& s, const QString& key)
{
    const QString v = s.getsysvar(kCategory, key).trimmed();
    return v.isEmpty() || v == u"1" || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           v == u"-1";
}

// Writes two decimals with a dot, so readNumber reads the value back; the 1e-9 is added before
// floorToHundredth.
QString getal(double cm)
{
    return QString::number(floorToHundredth(cm + 1e-9), 'f', 2);
}

} // namespace

QString keyPrefix(tcombimode mode)
{
    switch (mode) {
    case tcombimode::cmnota:
        return QStringLiteral("N_");
    case tcombimode::cmdonatie:
        return QStringLiteral("D_");
    case tcombimode::cmfactuur:
        return QStringLiteral("F_");
    }
    return {};
}

double maxTextHeight(tcombimode mode)
{
    return mode == tcombimode::cmnota ? 9.24 : mode == tcombimode::cmdonatie ? 15.3 : 16.6;
}

double maxNawTop(tcombimode mode)
{
    return mode == tcombimode::cmnota ? 11 : mode == tcombimode::cmdonatie ? 17.5 : 18;
}

// Starts from the struct's defaults. The text height is the kind's maximum, and an invoice page
// puts its details at 20 instead of 12.8.
trpageinfo defaultPage(tcombimode mode)
{
    trpageinfo p;
    p.TekstHeight = maxTextHeight(mode);
    p.DetailTop = mode == tcombimode::cmfactuur ? 20 : 12.8;
    return p;
}

// A missing number falls back to the kind's default page and a missing flag to on. DetailTop and
// DetailHeight come only from stored keys or defaults, since savePage never writes them.
trpageinfo readPage(const tpclsysteemvar& s, tcombimode mode)
{
    const trpageinfo d = defaultPage(mode);
    const QString x = keyPrefix(mode);
    trpageinfo p;
    p.PrintTitel = readFlag(s, x + QStringLiteral("PrintTitel"));
    p.PrintTekst = readFlag(s, x + QStringLiteral("PrintTekst"));
    p.TekstTop = readNumber(s, x + QStringLiteral("TekstTop"), d.TekstTop);
    p.TekstHeight = readNumber(s, x + QStringLiteral("TekstHeight"), d.TekstHeight);
    p.PrintNaw = readFlag(s, x + QStringLiteral("PrintNaw"));
    p.NawTop = readNumber(s, x + QStringLiteral("NawTop"), d.NawTop);
    p.NawLeft = readNumber(s, x + QStringLiteral("NawLeft"), d.NawLeft);
    p.DetailTop = readNumber(s, x + QStringLiteral("DetailTop"), d.DetailTop);
    p.DetailHeight = readNumber(s, x + QStringLiteral("DetailHeight"), d.DetailHeight);
    p.PrintKenmerk = readFlag(s, x + QStringLiteral("PrintKenmerk"));
    p.KenmerkTop = readNumber(s, x + QStringLiteral("KenmerkTop"), d.KenmerkTop);
    return p;
}

Status savePage(tpclsysteemvar& s, tcombimode mode, const trpageinfo& p)
{
    const QString x = keyPrefix(mode);
    const auto vlag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const QList<std::pair<const char*, QString>> values = {
        {"PrintTitel", vlag(p.PrintTitel)}, {"PrintTekst", vlag(p.PrintTekst)},
        {"TekstTop", getal(p.TekstTop)},    {"TekstHeight", getal(p.TekstHeight)},
        {"PrintNaw", vlag(p.PrintNaw)},     {"NawTop", getal(p.NawTop)},
        {"NawLeft", getal(p.NawLeft)},      {"PrintKenmerk", vlag(p.PrintKenmerk)},
        {"KenmerkTop", getal(p.KenmerkTop)}};
    // Stops at the first failed write, and keys written before it stay changed.
    for (const auto& [key, value] : values)
        if (const Status st = s.write(kCategory, x + QString::fromLatin1(key), value); !st)
            return st;
    return {};
}

std::optional<QString> checkPage(tcombimode mode, trpageinfo& p, double pageHeight)
{
    constexpr double eps = 1e-9;
    if (p.PrintTitel && p.PrintTekst && p.TekstTop < 2.5 - eps) {
        p.TekstTop = 2.5;
        return QStringLiteral("CombiFT1");
    }
    // On non-donation pages the text must end at least 0.5 above the details and is moved up to
    // 0.51 above. With DetailTop 12.8, TekstHeight 9.24 and TekstTop 5, the text ends at 14.24,
    // past 12.3, so TekstTop becomes 3.05.
    if (mode != tcombimode::cmdonatie && p.PrintTekst &&
        p.DetailTop - 0.5 < p.TekstTop + p.TekstHeight - eps) {
        p.TekstTop = floorToHundredth(p.DetailTop - 0.51 - p.TekstHeight + 1e-9);
        return QStringLiteral("CombiFT2");
    }
    // Donation pages measure against the payment form instead. On a 29.7 high page the limit is
    // 29.7 - 10.16 - 0.5 = 19.04, so TekstTop 5 with height 15.3 becomes 3.73.
    if (mode == tcombimode::cmdonatie && p.PrintTekst &&
        (pageHeight - paymentFormHeight) - 0.5 < p.TekstTop + p.TekstHeight - eps) {
        p.TekstTop = floorToHundredth(pageHeight - paymentFormHeight - 0.51 - p.TekstHeight + 1e-9);
        return QStringLiteral("CombiFT3");
    }
    return std::nullopt;
}

} // namespace reports
