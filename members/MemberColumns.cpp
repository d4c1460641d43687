/*
 * Holds the static column tables of the member data: the member columns, the deviating-address
 * (AFW) columns and the three federation columns. Lookup helpers sit on top of them. ledenColumns
 * and afwColumns build their lists once, on first use, and hand out references that stay valid for
 * the program's life. ledenColumn and memberFieldDef match names without regard to case.
 * memberFieldDef turns a column from any of the three tables into a FieldDef and searches them in
 * a fixed order.
 */
#include "members/MemberColumns.h"

namespace members {

namespace {

// Names and formats are read as Latin-1 and labels as UTF-8. When left out, a column is visible,
// has width 0 and has no display format.
MemberColumn col(const char* name, const char* label, FieldType type, int size, bool alwaysText,
                 bool hidden = false, int width = 0, const char* format = "")
{
    return {
        QString::fromLatin1(name),  QString::fromUtf8(label), type, size, alwaysText, hidden, width,
        QString::fromLatin1(format)};
}

} // namespace

const QList<MemberColumn>& ledenColumns()
{
    using T = FieldType;
    // The list order is the column order ledenColumnNames returns.
    static const QList<MemberColumn> columns = {
        col("RECORD_ID", "RECORD_ID", T::Integer, 0, false, true),
        col("LIDNR", "Lidnr.", T::Text, 10, true),
        col("NAAM", "Naam", T::Text, 40, true),
        col("VOORLETTERS", "Voorletters", T::Text, 15, true),
        col("TUSSENVOEGSEL", "Tussenvoegsel", T::Text, 15, true),
        col("STRAAT", "Straat", T::Text, 40, true),
        col("HUISNUMMER", "Huisnummer", T::Integer, 0, false, false, 5),
        col("TOEVOEGING", "Toevoeging", T::Text, 6, true),
        col("NUMMER", "Huisnr. + Toev.", T::Text, 12, true),
        col("POSTCODE", "Postcode", T::Text, 10, true),
        col("PLAATS", "Plaats", T::Text, 40, true),
        col("TELEFOON", "Telefoon", T::Text, 20, true),
        col("TELMOBIEL", "Telefoon(mobiel)", T::Text, 20, true),
        col("GESLACHT", "Geslacht", T::Text, 1, true),
        col("GEBOREN", "Geb. datum", T::Date, 0, false),
        col("BGNUMMER", "IBAN", T::Text, 34, true),
        col("LAND", "Land", T::Text, 30, true),
        col("LID_SINDS", "Inschr. datum", T::Date, 0, false),
        col("BETAALWIJZE", "Betaalwijze", T::Text, 1, true),
        col("TITEL", "Titel", T::Text, 26, true),
        col("EMAIL", "E-mail", T::Text, 120, true),
        col("MEMO", "Memo", T::Memo, 0, false),
        // A fixed contribution shows without thousands separators; zero (calculated) shows empty.
        col("CONTRIBUTIE", "Contributie", T::Money, 0, false, false, 0, "#.00;#.00;#.##"),
        col("OPZEGDATUM", "Opzegdatum", T::Date, 0, false),
        col("GEMERKT", "Gemerkt", T::SmallInt, 0, false),
        col("BETAALPER", "Betaalperiode", T::Text, 1, true),
        col("BEDRAGCODE", "Bedragcode", T::Text, 10, true),
        col("HOOFDBEW", "Hoofdbewoner", T::SmallInt, 0, false),
        col("MEDEBEW", "Medebewoner", T::SmallInt, 0, false),
        col("CATEGORIE", "Categorie", T::Text, 8, true),
        col("PB_STATUS", "Zuiver/Onzuiver", T::Text, 10, true, true),
        col("EXTRANAAM", "Extra naam", T::Text, 40, true),
        col("HISTORIE", "Historie", T::SmallInt, 0, false),
        col("BONDSLID", "Bondslid", T::SmallInt, 0, false),
        col("BONDSNUMMER", "Bondsnr", T::Text, 20, true),
        col("GEWIJZIGD", "Gewijzigd", T::SmallInt, 0, false),
        col("DEBET", "Openstaand", T::Money, 0, false),
        col("NOTATOTAAL", "Bedrag", T::Money, 0, false),
        col("BETAALD", "Betaald", T::Money, 0, false),
        col("VERJAARDAG", "Verjaardag", T::Text, 5, false),
        col("MANDATE_ID", "Machtigingsnr", T::Text, 35, false),
        col("DATE_SGN", "Datum ondertekening", T::Date, 0, false),
        col("SEQUENCE_TP", "Incasso type", T::Text, 1, false),
        col("LANDCODE_ID", "Afkorting land", T::Text, 2, false),
        col("BICCODES_CODE", "BIC", T::Text, 11, false),
        col("MANDATE_ID_LAST", "Machtigingsnr laatste SDD", T::Text, 35, false, true),
        col("CREDID_LAST", "Incassant ID laatste SDD", T::Text, 35, false, true),
        col("CREDNM_LAST", "Incassant naam laatste SDD", T::Text, 70, false, true),
        col("BGNUMMER_LAST", "IBAN laatste SDD", T::Text, 34, false, true),
        col("BIC_LAST", "BIC laatste SDD", T::Text, 11, false, true),
    };
    return columns;
}

const MemberColumn* ledenColumn(const QString& name)
{
    // The pointer points into the static list, so it stays valid. A name not in the table gives
    // nullptr.
    for (const MemberColumn& c : ledenColumns())
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList ledenColumnNames(bool includeBetaald)
{
    QStringList names;
    for (const MemberColumn& c : ledenColumns())
        if (includeBetaald || c.name != u"BETAALD")
            names << c.name;
    return names;
}

bool isInternalColumn(const QString& name)
{
    // Of all columns, only RECORD_ID is internal. It is also the one hidden as the table's first
    // entry.
    return name.compare(QLatin1String("RECORD_ID"), Qt::CaseInsensitive) == 0;
}

bool isInvoicingColumn(const QString& name)
{
    static const QStringList owned = {
        QStringLiteral("DEBET"),         QStringLiteral("NOTATOTAAL"),
        QStringLiteral("BETAALD"),       QStringLiteral("MANDATE_ID_LAST"),
        QStringLiteral("CREDID_LAST"),   QStringLiteral("CREDNM_LAST"),
        QStringLiteral("BGNUMMER_LAST"), QStringLiteral("BIC_LAST")};
    // Upper-casing the name makes this check case-insensitive for the eight invoicing columns.
    return owned.contains(name.toUpper());
}

const QList<AfwColumn>& afwColumns()
{
    // Each entry pairs an AFW-prefixed name with the member column name it follows, then a label.
    // Only AFWBGNUMMER and AFWHUISNUMMER give a type and flags, and only AFWHUISNUMMER gives a
    // width (5). The other entries take AfwColumn's defaults.
    static const QList<AfwColumn> columns = {
        {QStringLiteral("AFWBGNUMMER"), QStringLiteral("BGNUMMER"),
         QStringLiteral("IBAN (betaler)"), FieldType::Text, true},
        {QStringLiteral("AFWSTRAAT"), QStringLiteral("STRAAT"), QStringLiteral("Afw. Straat")},
        {QStringLiteral("AFWHUISNUMMER"), QStringLiteral("HUISNUMMER"),
         QStringLiteral("Afw. Huisnummer"), FieldType::Integer, false, 5},
        {QStringLiteral("AFWTOEVOEGING"), QStringLiteral("TOEVOEGING"),
         QStringLiteral("Afw. Toevoeging")},
        {QStringLiteral("AFWNUMMER"), QStringLiteral("NUMMER"),
         QStringLiteral("Afw. Huisnr. + Toev.")},
        {QStringLiteral("AFWPOSTCODE"), QStringLiteral("POSTCODE"),
         QStringLiteral("Afw. Postcode")},
        {QStringLiteral("AFWPLAATS"), QStringLiteral("PLAATS"), QStringLiteral("Afw. Plaats")},
        {QStringLiteral("AFWNAAM"), QStringLiteral("NAAM"), QStringLiteral("Afw. Naam")},
    };
    return columns;
}

const QStringList& federationColumns()
{
    static const QStringList names = {QStringLiteral("AANMELDDATUM"), QStringLiteral("AFMELDDATUM"),
                                      QStringLiteral("BONDSSTATUS")};
    return names;
}

std::optional<FieldDef> memberFieldDef(const QString& name)
{
    // ledenColumn ignores case on its own, but the AFW and federation comparisons below are exact.
    // They need the upper-cased name, so "afwplaats" still finds AFWPLAATS.
    const QString upper = name.toUpper();
    // Member columns are tried first, then AFW columns, then federation columns. The first table
    // that holds the name decides the definition.
    if (const MemberColumn* c = ledenColumn(upper)) {
        FieldDef f;
        f.name = c->name;
        f.label = c->label;
        f.type = c->type;
        f.size = c->size;
        // Hidden columns, such as RECORD_ID or the last-SDD columns, become invisible fields.
        f.visible = !c->hidden;
        f.displayWidth = c->displayWidth;
        f.displayFormat = c->displayFormat;
        return f;
    }
    for (const AfwColumn& a : afwColumns()) {
        if (a.name == upper) {
            // An AFW field sets no size or display format, so it keeps FieldDef's own defaults for
            // both.
            FieldDef f;
            f.name = a.name;
            f.label = a.label;
            f.type = a.type;
            f.visible = !a.hidden;
            f.displayWidth = a.displayWidth;
            return f;
        }
    }
    if (federationColumns().contains(upper)) {
        FieldDef f;
        f.name = upper;
        f.label = upper;
        // BONDSSTATUS is text. AANMELDDATUM and AFMELDDATUM are dates. All three are invisible and
        // use their own name as the label.
        f.type = upper == u"BONDSSTATUS" ? FieldType::Text : FieldType::Date;
        f.visible = false;
        return f;
    }
    // A name found in none of the three tables gives no definition.
    return std::nullopt;
}

} // namespace members
