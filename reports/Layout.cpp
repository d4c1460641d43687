/*
 * Builds and checks list and label layouts: LayoutExpression::parse turns a stored expression into
 * a kind and a parameter, and tekst writes it back in stored form. valueText uses that kind to
 * pick how a record's value is printed: fieldText for fields, composedValue for the FormatVeld
 * letters (with kixText for the postal barcode), the fixed text, or the counter. The label-sheet
 * functions share floorToHundredth and ceilToHundredth, so proposed sizes and the later checks
 * round the page and its unprintable strips the same way.
 */
#include "reports/Layout.h"

#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/Formats.h"
#include "core/Money.h"
#include "members/MemberRules.h"
#include "reports/ReportRecords.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace reports {

// The tests run in a fixed order and the first match wins. Example: `FormatVeld ( "f" )` becomes
// FormatVeld with parm "F", and `"abc"` becomes Text "abc". Anything left over that is not a plain
// identifier becomes Text holding the whole trimmed string. An empty or blank string stays Spaces.
LayoutExpression LayoutExpression::parse(const QString& stored)
{
    const QString t = stored.trimmed();
    LayoutExpression e;
    if (t.isEmpty())
        return e;
    // Six is the length of "tabel.", matched in any case.
    if (t.startsWith(QLatin1String("tabel."), Qt::CaseInsensitive)) {
        e.kind = Kind::Field;
        e.parm = t.mid(6).trimmed();
        return e;
    }
    // The size check keeps a lone `"` from counting as both the opening and the closing quote;
    // such a string falls through to the final Text case.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) {
        e.kind = Kind::Text;
        e.parm = t.mid(1, t.size() - 2);
        return e;
    }
    if (t.compare(QLatin1String("GetTeller()"), Qt::CaseInsensitive) == 0) {
        e.kind = Kind::Counter;
        return e;
    }
    static const QRegularExpression formatveld(
        QStringLiteral("^formatveld\\s*\\(\\s*\"([A-Za-z])\"\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = formatveld.match(t); m.hasMatch()) {
        e.kind = Kind::FormatVeld;
        e.parm = m.captured(1).toUpper();
        return e;
    }
    // A bare field name, as some older layouts hold.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    e.kind = name.match(t).hasMatch() ? Kind::Field : Kind::Text;
    e.parm = t;
    return e;
}

// Field is always written with the "Tabel." prefix, so a bare field name read from an older layout
// comes back prefixed. Spaces writes an empty string, which parse reads back as Spaces.
QString LayoutExpression::tekst() const
{
    switch (kind) {
    case Kind::Spaces:
        return {};
    case Kind::Field:
        return fieldExpression(parm);
    case Kind::Text:
        return u'"' + parm + u'"';
    case Kind::Counter:
        return QStringLiteral("GetTeller()");
    case Kind::FormatVeld:
        return formatVeldExpression(parm.isEmpty() ? QChar(u'A') : parm.at(0));
    }
    return {};
}

QString fixedTextForDisplay(const QString& stored)
{
    QString t = stored;
    t.replace(QChar(0x80), QChar(0x20AC));
    return t;
}

// Adds two letters plus one for every three letters beyond the first two, using integer division.
// Example: 10 letters gives 12 + 8/3 = 14. For 1 letter, (-1)/3 truncates to 0, giving 3.
int widenedLetters(int letters)
{
    return letters + 2 + (letters + 2 - 4) / 3;
}

namespace {

QString tekstVan(const ReportRecords& records, int row, const char* field)
{
    return records.value(row, QString::fromLatin1(field)).toString().trimmed();
}

// The house number and its suffix of a record: HUISNUMMER and TOEVOEGING of the register, or
// the digits and the rest of a written number ("12-a") where only that is kept.
std::pair<QVariant, QString> huisnummerVan(const ReportRecords& records, int row)
{
    QString tekst;
    if (records.hasField(QStringLiteral("HUISNUMMER"))) {
        const QVariant h = records.value(row, QStringLiteral("HUISNUMMER"));
        bool ok = false;
        const int n = h.toString().trimmed().toInt(&ok);
        if (ok)
            return {n, tekstVan(records, row, "TOEVOEGING")};
        tekst = h.toString().trimmed();
    }
    // Used when the register has no HUISNUMMER field, or when its value is blank.
    if (tekst.isEmpty())
        tekst = tekstVan(records, row, "NUMMER");
    qsizetype i = 0;
    while (i < tekst.size() && tekst.at(i).isDigit())
        ++i;
    if (i == 0)
        return {QVariant(), QString()};
    return {tekst.left(i).toInt(), tekst.mid(i)};
}

} // namespace

// A non-empty KIXBRON is used as it stands. Otherwise the code is built from the postcode and the
// split house number.
QString kixText(const ReportRecords& records, int row)
{
    if (records.hasField(QStringLiteral("KIXBRON")))
        if (const QString bron = tekstVan(records, row, "KIXBRON"); !bron.isEmpty())
            return bron;
    const auto [nummer, toevoeging] = huisnummerVan(records, row);
    return members::kixcode(tekstVan(records, row, "POSTCODE"), nummer, toevoeging);
}

// The letter is upper-cased, so "a" works like "A". Letters outside A to H give an empty text. The
// left() calls cap the name parts only for styles A and G and the title for C.
QString composedValue(QChar letter, const ReportRecords& records, int row)
{
    const QString naam = tekstVan(records, row, "NAAM");
    const QString voorletters = tekstVan(records, row, "VOORLETTERS");
    const QString tussenvoegsel = tekstVan(records, row, "TUSSENVOEGSEL");
    switch (letter.toUpper().unicode()) {
    case u'A':
        return members::maaknaam(1, naam.left(40), voorletters.left(10), QString(),
                                 tussenvoegsel.left(7));
    case u'B':
        return members::maaknaam(2, naam, voorletters, QString(), tussenvoegsel);
    case u'C':
        return members::maaknaam(3, naam, voorletters, tekstVan(records, row, "TITEL").left(26),
                                 tussenvoegsel);
    case u'D': {
        QString nummer = tekstVan(records, row, "NUMMER");
        if (nummer.isEmpty() && records.hasField(QStringLiteral("HUISNUMMER")))
            nummer = members::huisnummertekst(records.value(row, QStringLiteral("HUISNUMMER")),
                                              tekstVan(records, row, "TOEVOEGING"));
        // trimmed() drops the joining space when the street or the number is empty. The same holds
        // for the postcode line of E.
        return (tekstVan(records, row, "STRAAT") + u' ' + nummer).trimmed();
    }
    case u'E':
        return (tekstVan(records, row, "POSTCODE") + u' ' + tekstVan(records, row, "PLAATS"))
            .trimmed();
    case u'F':
        return kixText(records, row);
    case u'G':
        return members::maaknaam(1, naam.left(40), tekstVan(records, row, "EXTRANAAM").left(28),
                                 QString(), tussenvoegsel.left(7));
    case u'H':
        return members::maaknaam(2, naam, tekstVan(records, row, "EXTRANAAM"), QString(),
                                 tussenvoegsel);
    default:
        return {};
    }
}

// An unknown field prints nothing. The logical test comes before the null test, so a logical field
// is passed to db::toBool even when it holds no value.
QString fieldText(const ReportRecords& records, int row, const QString& field, bool isbedrag,
                  QChar veldtype)
{
    const int f = records.fieldIndex(field);
    if (f < 0)
        return {};
    const QVariant v = records.value(row, f);
    const FieldDef& def = records.fieldDef(f);
    if (veldtype == u'L' || def.type == FieldType::Boolean || v.typeId() == QMetaType::Bool)
        return db::toBool(v) ? QStringLiteral("Ja") : QString();
    if (v.isNull() || !v.isValid())
        return {};
    if (isbedrag) {
        const auto m = Money::fromVariant(v);
        // With isbedrag, a value that Money cannot read and a zero amount both print as nothing.
        return !m || m->isZero() ? QString() : m->toString();
    }
    QString text;
    if (v.typeId() == qMetaTypeId<Money>())
        text = v.value<Money>().toString();
    else if (v.typeId() == QMetaType::QDate)
        text = formats::date(v.toDate());
    else if (v.typeId() == QMetaType::QDateTime && def.type != FieldType::DateTime)
        text = formats::date(v.toDateTime().date());
    else
        text = CachedDataset::displayText(def, v);
    // Line breaks become spaces so a value always stays on one printed line.
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

QString valueText(const LayoutExpression& e, const ReportRecords& records, int row, int teller,
                  int letters, bool isbedrag, QChar veldtype)
{
    switch (e.kind) {
    case LayoutExpression::Kind::Spaces:
        // Negative widths are clamped to zero, giving an empty text.
        return QString(std::max(0, letters), u' ');
    case LayoutExpression::Kind::Field:
        return fieldText(records, row, e.parm, isbedrag, veldtype);
    case LayoutExpression::Kind::Text:
        return fixedTextForDisplay(e.parm);
    case LayoutExpression::Kind::Counter:
        return QString::number(teller);
    case LayoutExpression::Kind::FormatVeld:
        return composedValue(e.parm.isEmpty() ? QChar(u'A') : e.parm.at(0), records, row);
    }
    return {};
}

double floorToHundredth(double cm)
{
    // The small bias keeps floating-point error from losing a hundredth. For example, 2.3 * 100
    // comes out just under 230, and without the bias it would floor to 2.29. ceilToHundredth
    // subtracts the same bias for the opposite reason.
    return std::floor(cm * 100.0 + 1e-7) / 100.0;
}

double ceilToHundredth(double cm)
{
    return std::ceil(cm * 100.0 - 1e-7) / 100.0;
}

// The margins are rounded up to the printable area and the label size is rounded down, so the
// labels never reach into the strips. Example: a 21 x 29.7 portrait page with 0.5 cm waste on
// every side gives a row height of floor((29.7-1)/8) = 3.58 and a label width of (21-1)/2 = 10.00.
LabelSheet defaultLabelSheet(const PageMetrics& page, bool landscape)
{
    const QSizeF size = page.size(landscape);
    const QMarginsF waste = page.wasteFor(landscape);
    LabelSheet v;
    v.landscape = landscape;
    v.banen = landscape ? 3 : 2;
    v.rijen = landscape ? 5 : 8;
    v.leftmarge = ceilToHundredth(waste.left());
    v.topmarge = ceilToHundredth(waste.top());
    const double right = ceilToHundredth(waste.right());
    const double bottom = ceilToHundredth(waste.bottom());
    v.rijhoogte = floorToHundredth((size.height() - v.topmarge - bottom) / v.rijen);
    v.baanbreed = floorToHundredth((size.width() - v.leftmarge - right) / v.banen);
    return v;
}

namespace {

QString centimeters(double cm)
{
    // The length is rounded to a whole number of hundredths and passed to formats::decimal.
    return formats::decimal(std::llround(cm * 100.0), 2, 2);
}

} // namespace

Status checkLabelSheet(const LabelSheet& vel, const PageMetrics& page)
{
    const QSizeF size = page.size(vel.landscape);
    const double breedte = ceilToHundredth(size.width());
    const double hoogte = ceilToHundredth(size.height());
    constexpr double eps = 1e-6;
    if (vel.banen * vel.baanbreed + vel.leftmarge + (vel.banen - 1) * vel.tussenhori >
        breedte + eps)
        return UserError(QStringLiteral("BreedFout"), centimeters(breedte));
    if (vel.rijen * vel.rijhoogte + vel.topmarge + (vel.rijen - 1) * vel.tussenvert > hoogte + eps)
        return UserError(QStringLiteral("HoogteFout"), centimeters(hoogte));
    if (vel.banen <= 0 || vel.rijen <= 0)
        return UserError(QStringLiteral("BaanRyFout"));
    return {};
}

QStringList outsidePrintableArea(const LabelSheet& vel, const PageMetrics& page)
{
    const QSizeF size = page.size(vel.landscape);
    const QMarginsF waste = page.wasteFor(vel.landscape);
    constexpr double eps = 1e-6;
    // This is the space left below the last row and to the right of the last column. Each margin
    // is compared with its unprintable strip, rounded up as in defaultLabelSheet.
    const double onder =
        size.height() - vel.topmarge - vel.rijen * vel.rijhoogte - (vel.rijen - 1) * vel.tussenvert;
    const double rechts =
        size.width() - vel.leftmarge - vel.banen * vel.baanbreed - (vel.banen - 1) * vel.tussenhori;
    QStringList sides;
    if (vel.topmarge + eps < ceilToHundredth(waste.top()))
        sides << QStringLiteral("boven");
    if (onder + eps < ceilToHundredth(waste.bottom()))
        sides << QStringLiteral("onder");
    if (vel.leftmarge + eps < ceilToHundredth(waste.left()))
        sides << QStringLiteral("links");
    if (rechts + eps < ceilToHundredth(waste.right()))
        sides << QStringLiteral("rechts");
    return sides;
}

// Every barcode row gets its width reset to kixLetters. When several rows differ, restoredFrom
// holds the value of the last one. Only the first error is kept, but later barcode rows still have
// their widths reset. A clash is any other row on the same label line (regel). The width check
// uses the sheet stored in that row.
KixCheck checkKixField(QList<LayoutRow>& rows)
{
    KixCheck result;
    for (LayoutRow& r : rows) {
        const LayoutExpression e = LayoutExpression::parse(r.expressie);
        if (e.kind != LayoutExpression::Kind::FormatVeld || e.parm != u"F")
            continue;
        if (r.letters != kixLetters) {
            result.restoredFrom = r.letters;
            r.letters = kixLetters;
        }
        if (result.error)
            continue;
        for (const LayoutRow& other : rows)
            if (&other != &r && other.regel == r.regel) {
                result.error = UserError(QStringLiteral("KixNotFree"));
                break;
            }
        if (!result.error && r.sheet.baanbreed + 1e-6 < kixMinimumWidth)
            result.error = UserError(QStringLiteral("BaanTeSmal"), QStringLiteral("Kix-code"));
    }
    return result;
}

} // namespace reports
