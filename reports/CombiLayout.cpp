#include "reports/CombiLayout.h"

#include "core/tpclsysteemvar.h"
#include "reports/Layout.h"

namespace reports {

namespace {

const QString kCategorie = QStringLiteral("CombinatieOla");

double leesGetal(const tpclsysteemvar& s, const QString& key, double standaard)
{
    const QString v = s.getsysvar(kCategorie, key).trimmed();
    if (v.isEmpty())
        return standaard;
    bool ok = false;
    const double d = QString(v).replace(u',', u'.').toDouble(&ok);
    return ok ? d : 0.0;
}

bool leesVlag(const tpclsysteemvar& s, const QString& key)
{
    const QString v = s.getsysvar(kCategorie, key).trimmed();
    return v.isEmpty() || v == u"1" || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           v == u"-1";
}

QString getal(double cm)
{
    return QString::number(opHonderdsteOmlaag(cm + 1e-9), 'f', 2);
}

} // namespace

QString combiprefix(tcombimode mode)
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

double maxTekstHoogte(tcombimode mode)
{
    return mode == tcombimode::cmnota ? 9.24 : mode == tcombimode::cmdonatie ? 15.3 : 16.6;
}

double maxNawTop(tcombimode mode)
{
    return mode == tcombimode::cmnota ? 11 : mode == tcombimode::cmdonatie ? 17.5 : 18;
}

trpageinfo standaardpagina(tcombimode mode)
{
    trpageinfo p;
    p.TekstHeight = maxTekstHoogte(mode);
    p.DetailTop = mode == tcombimode::cmfactuur ? 20 : 12.8;
    return p;
}

trpageinfo leespagina(const tpclsysteemvar& s, tcombimode mode)
{
    const trpageinfo d = standaardpagina(mode);
    const QString x = combiprefix(mode);
    trpageinfo p;
    p.PrintTitel = leesVlag(s, x + QStringLiteral("PrintTitel"));
    p.PrintTekst = leesVlag(s, x + QStringLiteral("PrintTekst"));
    p.TekstTop = leesGetal(s, x + QStringLiteral("TekstTop"), d.TekstTop);
    p.TekstHeight = leesGetal(s, x + QStringLiteral("TekstHeight"), d.TekstHeight);
    p.PrintNaw = leesVlag(s, x + QStringLiteral("PrintNaw"));
    p.NawTop = leesGetal(s, x + QStringLiteral("NawTop"), d.NawTop);
    p.NawLeft = leesGetal(s, x + QStringLiteral("NawLeft"), d.NawLeft);
    p.DetailTop = leesGetal(s, x + QStringLiteral("DetailTop"), d.DetailTop);
    p.DetailHeight = leesGetal(s, x + QStringLiteral("DetailHeight"), d.DetailHeight);
    p.PrintKenmerk = leesVlag(s, x + QStringLiteral("PrintKenmerk"));
    p.KenmerkTop = leesGetal(s, x + QStringLiteral("KenmerkTop"), d.KenmerkTop);
    return p;
}

Status bewaarpagina(tpclsysteemvar& s, tcombimode mode, const trpageinfo& p)
{
    const QString x = combiprefix(mode);
    const auto vlag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const QList<std::pair<const char*, QString>> values = {
        {"PrintTitel", vlag(p.PrintTitel)}, {"PrintTekst", vlag(p.PrintTekst)},
        {"TekstTop", getal(p.TekstTop)},    {"TekstHeight", getal(p.TekstHeight)},
        {"PrintNaw", vlag(p.PrintNaw)},     {"NawTop", getal(p.NawTop)},
        {"NawLeft", getal(p.NawLeft)},      {"PrintKenmerk", vlag(p.PrintKenmerk)},
        {"KenmerkTop", getal(p.KenmerkTop)}};
    for (const auto& [key, value] : values)
        if (const Status st = s.write(kCategorie, x + QString::fromLatin1(key), value); !st)
            return st;
    return {};
}

std::optional<QString> controleerpagina(tcombimode mode, trpageinfo& p, double paginahoogte)
{
    constexpr double eps = 1e-9;
    if (p.PrintTitel && p.PrintTekst && p.TekstTop < 2.5 - eps) {
        p.TekstTop = 2.5;
        return QStringLiteral("CombiFT1");
    }
    if (mode != tcombimode::cmdonatie && p.PrintTekst &&
        p.DetailTop - 0.5 < p.TekstTop + p.TekstHeight - eps) {
        p.TekstTop = opHonderdsteOmlaag(p.DetailTop - 0.51 - p.TekstHeight + 1e-9);
        return QStringLiteral("CombiFT2");
    }
    if (mode == tcombimode::cmdonatie && p.PrintTekst &&
        (paginahoogte - acceptgiroHoogte) - 0.5 < p.TekstTop + p.TekstHeight - eps) {
        p.TekstTop =
            opHonderdsteOmlaag(paginahoogte - acceptgiroHoogte - 0.51 - p.TekstHeight + 1e-9);
        return QStringLiteral("CombiFT3");
    }
    return std::nullopt;
}

} // namespace reports
