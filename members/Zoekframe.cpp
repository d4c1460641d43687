/*
 * Sorts a dataset by one of a few keys and moves to the nearest row as the user types. addfields
 * fills parallel key and label lists, picks the remembered key and applies it through pasToe; kies
 * switches keys and stores the dataset's resulting index field names under INDEX. On the two
 * member datasets pasToe first drops a unique selection block and widens a short key with its tie
 * fields. zoek turns the typed text into a value of the first key field's type and binary-searches
 * for it with zoekdichtstbij. The members helpers give the position text and the named orders, and
 * store the user's own order.
 */
#include "members/Zoekframe.h"

#include "core/Formats.h"
#include "core/Money.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberRules.h"
#include "members/TdmLeden.h"

namespace {

// Settings category under which the chosen order of each frame is remembered.
const QString kIndex = QStringLiteral("INDEX");

// Only these two datasets get widened keys, a restored key and a dropped unique block; any other
// dataset keeps the keys exactly as given.
bool isLedenset(const CachedDataset* d)
{
    return d && (d->name() == u"Leden" || d->name() == u"MutatieLeden");
}

// Adds tie-breaking fields so equal values still sort in a fixed order, e.g. "NAAM" becomes
// "NAAM;VOORLETTERS"; any other key comes back unchanged.
QString uitgebreid(const QString& key)
{
    if (key == u"NAAM")
        return QStringLiteral("NAAM;VOORLETTERS");
    if (key == u"POSTCODE")
        return QStringLiteral("POSTCODE;HUISNUMMER;TOEVOEGING");
    return key;
}

} // namespace

Zoekframe::Zoekframe(tpclsysteemvar& settings, TdmLeden* leden, QObject* parent)
    : QObject(parent), m_settings(settings), m_leden(leden)
{
}

void Zoekframe::addfields(CachedDataset* dataset, const QStringList& keys,
                          const QString& csortering)
{
    Q_ASSERT(dataset);
    m_dataset = dataset;
    m_csortering = csortering;
    // Read once here: the search box asks for it at every keystroke.
    m_lidnummers = int(m_leden ? m_leden->lidnummermodus() : members::Lidnummers::Numeriek);
    // Keys and labels are refilled together and skip the same blank keys, so an item number
    // indexes both lists.
    m_keys.clear();
    m_labels.clear();
    for (const QString& key : keys) {
        if (key.trimmed().isEmpty())
            continue;
        // The label comes from the key's first field: "POSTCODE;HUISNUMMER" shows the POSTCODE
        // label, and a field the dataset lacks shows its own name.
        const QString first = key.section(u';', 0, 0).trimmed();
        const FieldDef* f = dataset->field(first);
        m_labels << (f ? f->label : first);
        m_keys << key;
    }
    int item = 0;
    if (isLedenset(dataset)) {
        // kies stores the widened form, e.g. "NAAM;VOORLETTERS", which is not in m_keys ("NAAM"),
        // so indexOf misses. The fallback maps those forms back to their item, and any other
        // stored order counts as the user's own order at item 3.
        const QString stored = m_settings.readsysstring(kIndex, csortering);
        item = int(m_keys.indexOf(stored));
        if (item < 0) {
            if (stored == u"POSTCODE;HUISNUMMER;TOEVOEGING")
                item = 2;
            else if (stored == u"LIDNR")
                item = 1;
            else if (stored == u"NAAM;VOORLETTERS")
                item = 0;
            else
                item = 3;
        }
    }
    // Keeps the fallback in range; with only three keys, for example, item 3 becomes 0.
    if (item >= m_keys.size())
        item = 0;
    // With no keys the item is -1, and pasToe, zoek and the caption then do nothing.
    m_item = m_keys.isEmpty() ? -1 : item;
    pasToe();
    emit veldenGewijzigd();
}

void Zoekframe::addLedenvelden(CachedDataset* dataset)
{
    // The fourth key is the user's own order. When it is empty, addfields skips it and only three
    // keys remain.
    addfields(dataset,
              {QStringLiteral("NAAM"), QStringLiteral("LIDNR"), QStringLiteral("POSTCODE"),
               m_settings.readsysstring(QStringLiteral("Index"), QStringLiteral("IndexVelden"))},
              QStringLiteral("LAATSTELEDENSORTERING"));
}

void Zoekframe::setfieldlabel(int item, const QString& label)
{
    if (item >= 0 && item < m_labels.size())
        m_labels[item] = label;
}

QString Zoekframe::zoekveld() const
{
    return key().section(u';', 0, 0).trimmed();
}

void Zoekframe::pasToe()
{
    if (!m_dataset || m_item < 0)
        return;
    QString k = key();
    if (isLedenset(m_dataset)) {
        // A unique selection block hides rows with equal values, so the dataset is read again
        // without the block before another order is applied.
        if (m_leden && m_leden->select(*m_dataset).hasUniqueIndex())
            // Rereading without the block may fail (the connection is gone): then the list
            // keeps its rows and is still sorted below.
            (void)m_leden->zetledenset(*m_dataset, false, QString());
        k = uitgebreid(k);
    }
    m_dataset->setIndexFieldNames(k);
}

void Zoekframe::kies(int item)
{
    if (item < 0 || item >= m_keys.size())
        return;
    m_item = item;
    pasToe();
    // Stores the applied, possibly widened field list rather than the key, which is why addfields
    // needs its fallback.
    if (m_dataset)
        m_settings.writesysstring(kIndex, m_csortering, m_dataset->indexFieldNames());
    emit volgordeGewijzigd(item);
}

QString Zoekframe::getsortordercaption() const
{
    if (!m_dataset || m_item < 0)
        return {};
    const auto label = [this](const QString& name) {
        const FieldDef* f = m_dataset->field(name.trimmed());
        return (f ? f->label : name.trimmed()).toLower();
    };
    // A key of several fields is captioned from every field of the dataset's actual order. A
    // single-field key names only that field, even when it was widened.
    if (key().contains(u';')) {
        QStringList parts;
        for (const QString& name : m_dataset->indexFieldNames().split(u';', Qt::SkipEmptyParts))
            parts << label(name);
        return parts.join(QStringLiteral(", "));
    }
    return label(zoekveld());
}

bool Zoekframe::hoofdletters() const
{
    const QString f = zoekveld();
    return f == u"POSTCODE" || f == u"PLAATS";
}

QString Zoekframe::invoermasker() const
{
    return zoekveld() == u"DATUM" ? QStringLiteral("00/00/0000") : QString();
}

Zoekframe::Zoekresultaat Zoekframe::zoek(const QString& text)
{
    Zoekresultaat r;
    if (!m_dataset || text.isEmpty() || m_dataset->isEmpty())
        return r;
    const QString veld = zoekveld();
    const FieldDef* f = m_dataset->field(veld);
    if (!f)
        return r;
    const QString sortering = m_dataset->indexFieldNames();
    QVariant waarde;
    // The text is converted to the field's type; text that cannot be parsed leaves the result
    // empty, and the current row stays put.
    switch (f->type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt: {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            return r;
        // BigInt keeps the 64-bit value; smaller integer fields compare as int.
        waarde = f->type == FieldType::BigInt ? QVariant(n) : QVariant(int(n));
        break;
    }
    case FieldType::Money: {
        const auto m = Money::parse(text);
        if (!m)
            return r;
        waarde = QVariant::fromValue(*m);
        break;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        const auto d = formats::parseDate(text);
        if (!d)
            return r;
        waarde = *d;
        break;
    }
    default: {
        QString t = text;
        // Tested against the whole order, so this applies only while the order is exactly LIDNR,
        // using the numbering mode read in addfields.
        if (sortering == u"LIDNR") {
            t = members::normaliseerlidnummer(t, members::Lidnummers(m_lidnummers));
        } else if (veld == u"POSTCODE") {
            // Postcodes are stored as "1234 AB": a loosely typed one is put in that form.
            t = t.toUpper();
            const QString n = members::normaliseerpostcode(t);
            // Compared with the text as typed, so "1234ab" becomes "1234 AB" and is sent back to
            // the search box. A postcode that is not valid after normalising is searched as
            // upper-cased text.
            if (members::isgeldigepostcode(n) && n != text) {
                r.vervang = n;
                t = n;
            }
        } else if (veld == u"NAAM") {
            // Surnames are stored with a capital, as the card writes them.
            t = members::eerstehoofdletter(t);
        } else if (sortering == u"REKNR") {
            t = t.trimmed();
        } else if (hoofdletters()) {
            t = t.toUpper();
        }
        waarde = t;
        break;
    }
    }
    // The row is the first one at or after the value, or the last row. gevonden only says that a
    // row was made current, not that the value matched exactly.
    r.rij = members::zoekdichtstbij(*m_dataset, veld, waarde);
    r.gevonden = r.rij >= 0 && m_dataset->setCurrentIndex(r.rij);
    return r;
}

namespace members {

QString positietekst(const CachedDataset& dataset)
{
    return QStringLiteral("%1/%2%3")
        .arg(dataset.currentIndex() + 1)
        .arg(dataset.loadedCount())
        .arg(dataset.isLoading() ? QStringLiteral("…") : QString());
}

// Lower-bound binary search; it holds only while the dataset is sorted on `field` by
// compareForSorting.
int zoekdichtstbij(const CachedDataset& dataset, const QString& field, const QVariant& value)
{
    const int c = dataset.fieldIndex(field);
    const int n = dataset.recordCount();
    if (c < 0 || n == 0)
        return -1;
    // Example: values 10, 20, 30 and value 25. mid=1 (20<25) gives lo=2, then mid=2 (30 is not
    // below 25) gives hi=2, so the result is row 2. For value 40, lo ends at 3 and is clamped to
    // 2.
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareForSorting(dataset.rowAt(mid).value(c), value) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return std::min(lo, n - 1);
}

bool kiesindex(CachedDataset& dataset, int order, tpclsysteemvar& settings)
{
    // The name test ignores case, but "MutatieLeden" does not begin with "LEDEN" and is refused.
    if (!dataset.name().toUpper().startsWith(u"LEDEN"))
        return false;
    QString fields;
    switch (order) {
    // Order 0 sets empty index field names, which removes the order.
    case 0:
        break;
    case 1:
        fields = QStringLiteral("NAAM;TUSSENVOEGSEL;VOORLETTERS");
        break;
    case 2:
        fields = QStringLiteral("POSTCODE;HUISNUMMER;OPZEGDATUM;GEBOREN");
        break;
    case 3:
        fields = QStringLiteral("LIDNR");
        break;
    case 4:
        fields = settings.readsysstring(QStringLiteral("Index"), QStringLiteral("IndexVelden"));
        break;
    case 5:
        fields = QStringLiteral("RECORD_ID");
        break;
    default:
        return false;
    }
    dataset.setIndexFieldNames(fields);
    return true;
}

Status bewaarVrijeVolgorde(tpclsysteemvar& settings, const QStringList& velden, bool uniek,
                           Zoekframe* zoekframe)
{
    // An empty list is refused before anything is written.
    if (velden.isEmpty())
        return UserError::text(QStringLiteral("Kies ten minste één veld voor de volgorde."));
    if (const Status s = settings.write(QStringLiteral("Index"), QStringLiteral("IndexVelden"),
                                        velden.join(u';'));
        !s)
        return s;
    // When the field list was written but this write fails, the new fields stay stored with the
    // old unique flag.
    if (const Status s = settings.write(QStringLiteral("Index"), QStringLiteral("UNIEKEINDEX"),
                                        uniek ? QStringLiteral("1") : QStringLiteral("0"));
        !s)
        return s;
    // Refills the frame so the new own order becomes key 3. When the own order was chosen, kies(3)
    // applies it again and stores the new field list; otherwise the old stored value could map to
    // another item.
    if (zoekframe && zoekframe->dataset()) {
        const int item = zoekframe->item();
        zoekframe->addLedenvelden(zoekframe->dataset());
        if (item == 3)
            zoekframe->kies(3);
    }
    return {};
}

QStringList vrijeVolgorde(tpclsysteemvar& settings)
{
    // Empty parts are dropped, so an unset order gives an empty list.
    return settings.readsysstring(QStringLiteral("Index"), QStringLiteral("IndexVelden"))
        .split(u';', Qt::SkipEmptyParts);
}

bool vrijeVolgordeUniek(tpclsysteemvar& settings)
{
    return settings.readsysbool(QStringLiteral("Index"), QStringLiteral("UNIEKEINDEX"));
}

} // namespace members
