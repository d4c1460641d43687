/*
 * Builds the entries a layout dialog offers, in a fixed order: a counter, the composed names and
 * addresses, one entry per usable member field, the totals, household flags, spaces and the fixed
 * text. memberFields supplies the field definitions that fieldCatalogue turns into entries.
 */
#include "reports/FieldCatalogue.h"

#include "members/TdmLeden.h"
#include "reports/Layout.h"

namespace reports {

namespace {

bool isNumeriek(FieldType t)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Money:
    case FieldType::Float:
        return true;
    default:
        return false;
    }
}

// A width set on the field wins. Otherwise dates and amounts take 10, small and plain integers
// take 6, and the rest take their size capped at 40, or 10 when the size is 0. A 60-character text
// field therefore gets 40.
int breedteVan(const FieldDef& f)
{
    if (f.displayWidth > 0)
        return f.displayWidth;
    switch (f.type) {
    case FieldType::Date:
        return 10;
    case FieldType::Money:
        return 10;
    case FieldType::SmallInt:
    case FieldType::Integer:
        return 6;
    default:
        return f.size > 0 ? std::min(f.size, 40) : 10;
    }
}

} // namespace

QList<trveldinfo> fieldCatalogue(const QList<FieldDef>& memberFields, bool etiketten)
{
    QList<trveldinfo> c;
    // Each composed entry is text whose expression formatVeldExpression builds from the given
    // letter.
    auto composed = [&c](const char* name, int width, QChar letter) {
        c.append(
            {QString::fromUtf8(name), width, u'C', formatVeldExpression(letter), false, false});
    };
    c.append({QStringLiteral("Teller"), 4, u'N', QStringLiteral("GetTeller()"), false, false});
    composed("Naam, Voorletters tvoeg", 35, u'A');
    composed("Voorletters tvoeg Naam", 35, u'B');
    composed("Titel Voorletters tvoeg Naam", 48, u'C');
    composed("Adres", 35, u'D');
    composed("PC Plaats", 27, u'E');
    // The barcode entry is offered for labels only.
    if (etiketten)
        composed("Kix-code", 18, u'F');
    composed("Naam, Extranaam tvoeg", 35, u'G');
    composed("Extranaam tvoeg Naam", 35, u'H');
    static const QStringList bedragen = {
        QStringLiteral("CONTRIBUTIE"), QStringLiteral("NOTATOTAAL"), QStringLiteral("DEBET"),
        QStringLiteral("BETAALD"),     QStringLiteral("EXTRA8"),     QStringLiteral("EXTRA18")};
    for (const FieldDef& f : memberFields) {
        // Hidden, memo and blob fields are not offered.
        if (!f.visible || f.type == FieldType::Memo || f.type == FieldType::Blob)
            continue;
        trveldinfo e;
        e.cveldnaam = f.label.isEmpty() ? f.name : f.label;
        e.nbreedte = breedteVan(f);
        // Booleans become L, the five types isNumeriek accepts become N, and everything else,
        // dates included, becomes C.
        e.ctype = f.type == FieldType::Boolean ? QChar(u'L')
                  : isNumeriek(f.type)         ? QChar(u'N')
                                               : QChar(u'C');
        e.cexpressie = fieldExpression(f.name);
        // Matched case-insensitively, so a field named "Contributie" counts as an amount. Every
        // numeric field may show a total.
        e.lisbedrag = bedragen.contains(f.name.toUpper());
        e.lshowtotal = e.ctype == u'N';
        c.append(e);
    }
    c.append({QStringLiteral("Totaal notabedrag"), 10, u'N', QStringLiteral("Tabel.NOTATOTAAL"),
              true, true});
    c.append(
        {QStringLiteral("Totaal betaald"), 10, u'N', QStringLiteral("Tabel.BETAALD"), true, true});
    c.append(
        {QStringLiteral("Openstaand bedrag"), 10, u'N', QStringLiteral("Tabel.DEBET"), true, true});
    c.append({QStringLiteral("Hoofd-|bewoner"), 7, u'L', QStringLiteral("Tabel.HOOFDBEW"), false,
              false});
    c.append(
        {QStringLiteral("Mede-|bewoners"), 8, u'L', QStringLiteral("Tabel.MEDEBEW"), false, false});
    c.append({QStringLiteral("Spaties"), 2, u'C', QString(), false, false});
    c.append({fixedTextEntry(), 0, u'C', QString(), false, false});
    return c;
}

Result<QList<FieldDef>> memberFields(TdmLeden& leden)
{
    MemberSelect select = leden.MaakLedenSelectSQL(true);
    // The condition matches no row, so opening the set yields only its column definitions. An
    // error from opening is returned in place of fields.
    select.addCondition(QStringLiteral("1 = 0"));
    CachedDataset probe(leden.database(), QStringLiteral("LedenVelden"));
    if (const Status s = leden.openLedenset(probe, select); !s)
        return s.error();
    return probe.fields();
}

} // namespace reports
