/*
 * Keeps the column settings of each member field for three uses (list, form and export): whether
 * the field is ticked and its place. laad reads V_INSTELKOLOM, adds rows for known fields the
 * table lacks, names every row, and gives places to rows without one for the chosen use. The
 * screens work in offered positions (rijen), which index() turns into places in m_rijen. Ticks and
 * moves change only the chosen use, while opslaan writes all three uses of every row. laad comes
 * before everything else, and velden does its own laad.
 */
#include "members/KolomInstellingen.h"

#include "core/Procedures.h"
#include "members/ExtraFields.h"
#include "members/MemberColumns.h"

#include <QSqlRecord>
#include <algorithm>

namespace members {

namespace {

// Both tables are indexed by int(KolomGebruik), so their order must follow that enum's values.
const char* const kSortVeld[3] = {"SORTLIJST", "SORTFORMULIER", "SORTEXPORT"};
const char* const kAanVeld[3] = {"OPLIJST", "OPFORMULIER", "VOOREXPORT"};

// Every field a member select can bring, in its natural order.
QStringList bekendeVelden()
{
    // The member columns first, then EXTRA1 .. EXTRA20, then the columns of afwColumns.
    QStringList names = ledenColumnNames(true);
    for (int i = 1; i <= 20; ++i)
        names << QStringLiteral("EXTRA%1").arg(i);
    for (const AfwColumn& a : afwColumns())
        names << a.name;
    return names;
}

std::optional<int> positieVan(const QVariant& v)
{
    // NULL or no value gives no place, so laad later gives the row a new one after the highest.
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}

} // namespace

QStringList KolomInstellingen::standaardset(KolomGebruik gebruik)
{
    // Used by standaard(); any other value gives an empty set.
    switch (gebruik) {
    case KolomGebruik::Lijst:
        return {"LIDNR",  "VOORLETTERS", "TUSSENVOEGSEL", "NAAM", "STRAAT",
                "NUMMER", "POSTCODE",    "PLAATS",        "LAND", "GEBOREN"};
    case KolomGebruik::Formulier:
        return {"LIDNR",     "VOORLETTERS", "TUSSENVOEGSEL", "NAAM",     "STRAAT",
                "NUMMER",    "POSTCODE",    "PLAATS",        "LAND",     "TELEFOON",
                "EXTRANAAM", "GESLACHT",    "GEBOREN",       "CATEGORIE"};
    case KolomGebruik::Export:
        return {"LIDNR",    "VOORLETTERS", "TUSSENVOEGSEL", "NAAM",     "STRAAT",    "NUMMER",
                "POSTCODE", "PLAATS",      "LAND",          "TELEFOON", "EXTRANAAM", "GESLACHT",
                "GEBOREN",  "LID_SINDS",   "OPZEGDATUM",    "TITEL"};
    }
    return {};
}

Status KolomInstellingen::laad(Database& db, KolomGebruik gebruik)
{
    // The rows are cleared before the read, so a failed read leaves an empty list for the new use.
    m_gebruik = gebruik;
    m_rijen.clear();
    auto rows = db.select({"select VELDNAAM, VELDNUMMER, OPLIJST, SORTLIJST, OPFORMULIER, "
                           "SORTFORMULIER, VOOREXPORT, SORTEXPORT from V_INSTELKOLOM "
                           "order by VELDNUMMER"});
    if (!rows)
        return rows.error();
    const QStringList bekend = bekendeVelden();
    int hoogste = 0;
    for (const QSqlRecord& r : *rows) {
        Kolominstelling k;
        k.veldnaam = r.value(QStringLiteral("VELDNAAM")).toString().trimmed().toUpper();
        // Only fields a member select has reach the screens; anything else stays as it is.
        if (!bekend.contains(k.veldnaam))
            continue;
        k.veldnummer = r.value(QStringLiteral("VELDNUMMER")).toInt();
        // hoogste follows the highest field number among the kept rows, so added rows are numbered
        // after them.
        hoogste = std::max(hoogste, k.veldnummer);
        for (int u = 0; u < 3; ++u) {
            k.aan[u] = r.value(QString::fromLatin1(kAanVeld[u])).toInt() != 0;
            k.positie[u] = positieVan(r.value(QString::fromLatin1(kSortVeld[u])));
        }
        m_rijen << k;
    }
    for (const QString& naam : bekend) {
        const bool heeft =
            std::any_of(m_rijen.begin(), m_rijen.end(),
                        [&](const Kolominstelling& k) { return k.veldnaam == naam; });
        if (heeft)
            continue;
        // An added row starts unticked for every use and without places, apart from the list place
        // below.
        Kolominstelling k;
        k.veldnaam = naam;
        k.veldnummer = ++hoogste;
        // A field the member datasets hide never becomes a column of the list.
        const auto def = memberFieldDef(naam);
        if ((def && !def->visible) || naam == u"GEMERKT")
            k.positie[0] = 0;
        m_rijen << k;
    }

    // A failed read of the definitions is ignored and the rows keep the names of the member
    // fields.
    const QList<ExtraVeld> extra = leesExtraVelden(db).valueOr({});
    // The name comes first from an extra-field definition, then from the member field label, then
    // from the default for extra fields, and otherwise the raw field name.
    for (Kolominstelling& k : m_rijen) {
        if (const auto def = memberFieldDef(k.veldnaam))
            k.leesbareNaam = def->label;
        for (const ExtraVeld& v : extra)
            if (v.veldnaam == k.veldnaam) {
                k.leesbareNaam =
                    v.omschrijving.isEmpty() ? standaardomschrijving(v.veldnaam) : v.omschrijving;
                k.extraVeldZichtbaar = v.zichtbaar;
            }
        if (k.leesbareNaam.isEmpty())
            k.leesbareNaam =
                isExtraVeldnaam(k.veldnaam) ? standaardomschrijving(k.veldnaam) : k.veldnaam;
    }

    // New places come after the highest one, so no two rows share a place.
    const int u = int(gebruik);
    int plek = 0;
    for (const Kolominstelling& k : m_rijen)
        plek = std::max(plek, k.positie[u].value_or(0));
    // Sorting by field number first means new places follow the field order. Example: places 1, 2
    // and 5 with two rows lacking one give those rows 6 and 7, the lower field number first.
    std::stable_sort(m_rijen.begin(), m_rijen.end(),
                     [](const Kolominstelling& a, const Kolominstelling& b) {
                         return a.veldnummer < b.veldnummer;
                     });
    for (Kolominstelling& k : m_rijen)
        if (!k.positie[u])
            k.positie[u] = ++plek;
    // The final order is by place, with equal places broken by field number.
    sorteer();
    return {};
}

void KolomInstellingen::sorteer()
{
    const int u = int(m_gebruik);
    std::stable_sort(m_rijen.begin(), m_rijen.end(),
                     [u](const Kolominstelling& a, const Kolominstelling& b) {
                         // A missing place counts as 0 and sorts first; after laad the chosen use
                         // has a place in every row.
                         const int pa = a.positie[u].value_or(0);
                         const int pb = b.positie[u].value_or(0);
                         if (pa != pb)
                             return pa < pb;
                         return a.veldnummer < b.veldnummer;
                     });
}

QList<const Kolominstelling*> KolomInstellingen::rijen() const
{
    QList<const Kolominstelling*> out;
    for (const Kolominstelling* k : alleRijen())
        if (!isInternalColumn(k->veldnaam))
            out << k;
    return out;
}

QList<const Kolominstelling*> KolomInstellingen::alleRijen() const
{
    QList<const Kolominstelling*> out;
    const int u = int(m_gebruik);
    for (const Kolominstelling& k : m_rijen) {
        // The list offers only rows with a place above 0. The form and export offer every row
        // except an extra field not marked visible, which includes an extra field without a
        // definition.
        const bool aangeboden = m_gebruik == KolomGebruik::Lijst
                                    ? k.positie[u].value_or(0) > 0
                                    : !(isExtraVeldnaam(k.veldnaam) && !k.extraVeldZichtbaar);
        if (aangeboden)
            out << &k;
    }
    return out;
}

int KolomInstellingen::index(int offered) const
{
    const QList<const Kolominstelling*> r = rijen();
    if (offered < 0 || offered >= r.size())
        return -1;
    // The offset of the row within m_rijen, since rijen() returns pointers into it; -1 when the
    // offered position is out of range.
    return int(r[offered] - m_rijen.constData());
}

bool KolomInstellingen::aan(int offered) const
{
    const int i = index(offered);
    return i >= 0 && m_rijen[i].aan[int(m_gebruik)];
}

void KolomInstellingen::wissel(int offered)
{
    const int i = index(offered);
    if (i >= 0)
        m_rijen[i].aan[int(m_gebruik)] = !m_rijen[i].aan[int(m_gebruik)];
}

int KolomInstellingen::wissel(int offered, int richting)
{
    const int i = index(offered);
    const int j = index(offered + richting);
    // Only a ticked row moves, and it moves past its offered neighbour whether that one is ticked
    // or not.
    if (i < 0 || j < 0 || !m_rijen[i].aan[int(m_gebruik)])
        return offered;
    const int u = int(m_gebruik);
    const QString naam = m_rijen[i].veldnaam;
    std::swap(m_rijen[i].positie[u], m_rijen[j].positie[u]);
    // Equal places (an older table) still move the row.
    if (m_rijen[i].positie[u] == m_rijen[j].positie[u])
        m_rijen[i].positie[u] = m_rijen[i].positie[u].value_or(0) + richting;
    sorteer();
    // The row is found again by name, because sorting changes the offered positions.
    const QList<const Kolominstelling*> r = rijen();
    for (int k = 0; k < r.size(); ++k)
        if (r[k]->veldnaam == naam)
            return k;
    return offered;
}

int KolomInstellingen::naarVoren(int offered)
{
    return wissel(offered, -1);
}

int KolomInstellingen::naarAchter(int offered)
{
    return wissel(offered, 1);
}

void KolomInstellingen::standaard()
{
    const int u = int(m_gebruik);
    const QStringList set = standaardset(m_gebruik);
    QList<int> aangeboden;
    for (const Kolominstelling* k : rijen())
        aangeboden << int(k - m_rijen.constData());
    std::sort(aangeboden.begin(), aangeboden.end(),
              [this](int a, int b) { return m_rijen[a].veldnummer < m_rijen[b].veldnummer; });
    int plek = 0;
    for (int i : aangeboden) {
        m_rijen[i].positie[u] = ++plek;
        m_rijen[i].aan[u] = set.contains(m_rijen[i].veldnaam);
    }
    sorteer();
}

Status KolomInstellingen::opslaan(Database& db)
{
    Transaction tx(db);
    if (!tx.isActive())
        return tx.startStatus();
    // Every row is written for all three uses in one transaction: a tick as -1 or 0, a missing
    // place as NULL. The first failure returns its error before commit.
    for (const Kolominstelling& k : m_rijen) {
        QVariantList values{k.veldnaam};
        for (int u = 0; u < 3; ++u)
            values << (k.aan[u] ? -1 : 0) << (k.positie[u] ? QVariant(*k.positie[u]) : QVariant());
        auto r = procedures::call(db, QStringLiteral("SP_INSTELKOLOM_UPD"), values);
        if (!r)
            return r.error();
    }
    return tx.commit();
}

Result<QStringList> KolomInstellingen::velden(Database& db, KolomGebruik gebruik)
{
    KolomInstellingen k;
    if (const Status s = k.laad(db, gebruik); !s)
        return s.error();
    QStringList out;
    // An internal column ticked for the export in an older database still goes into the file
    // as it did; it is only no longer offered to tick.
    for (const Kolominstelling* r : gebruik == KolomGebruik::Export ? k.alleRijen() : k.rijen())
        if (r->aan[int(gebruik)] && !(gebruik == KolomGebruik::Lijst && r->veldnaam == u"GEMERKT"))
            out << r->veldnaam;
    return out;
}

} // namespace members
