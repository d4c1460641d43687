/*
 * Holds one fixed list of code-table definitions, built on first use in the order of the dialog's
 * pages, and maps each table to its cache in TdmLeden. A write first opens the cache if it is
 * closed, then finds the row by its first field, starts an insert or an edit, checks and sets the
 * typed values, and posts. Any failure cancels the row, so the cache is left browsing. checkValue
 * and displayValue convert between typed text and stored values for each kind of box.
 */
#include "members/CodeTables.h"

#include "core/CachedDataset.h"
#include "core/EntryChecks.h"
#include "core/Money.h"
#include "members/TdmLeden.h"

namespace codetables {

namespace {

// Column names are converted from Latin-1 and labels from UTF-8, because labels such as
// "Categorieën" hold non-ASCII letters.
Field field(const char* name, const char* label, Entry entry, int maxLength, int gridWidth)
{
    return {QString::fromLatin1(name), QString::fromUtf8(label), entry, maxLength, gridWidth};
}

// The amount fields take at most nine typed characters (999999,99).
Field amount(const char* name, const char* label)
{
    // Every amount box gets a grid column twelve characters wide.
    return field(name, label, Entry::Amount, 9, 12);
}

// The two trailing booleans fill clearsMembers and yearlyAmounts in that order. Postcodes and
// Landcodes pass false so their delete question stays short. Bedragcodes and Leeftijden keep
// clearsMembers and also show yearly amounts. The rest keep the defaults.
QList<Definition> build()
{
    return {
        {Table::Titels,
         QStringLiteral("titles"),
         QStringLiteral("Titulatuur"),
         {field("TITEL", "Titel", Entry::Text, 26, 26)}},
        {Table::Categorieen,
         QStringLiteral("categories"),
         QStringLiteral("Categorieën"),
         {field("CAT", "Categorie", Entry::Text, 8, 8)}},
        {Table::Postcodes,
         QStringLiteral("postcodes"),
         QStringLiteral("Postcodetabel"),
         {field("ITEM", "Hoogste postcode", Entry::Number, 4, 8),
          field("NAAM", "Plaatsnaam", Entry::UpperText, 24, 24)},
         false},
        {Table::Biccodes,
         QStringLiteral("bic"),
         QStringLiteral("Biccodes"),
         {field("CODE", "BIC", Entry::UpperText, 11, 11),
          field("OMSCHRIJVING", "Omschrijving", Entry::Text, 100, 40)}},
        {Table::Landcodes,
         QStringLiteral("countries"),
         QStringLiteral("Landcodes"),
         {field("ID", "Afkorting land", Entry::UpperText, 2, 6),
          field("OMSCHRIJVING", "Omschrijving", Entry::Text, 75, 40)},
         false},
        {Table::Bedragcodes,
         QStringLiteral("amountcodes"),
         QStringLiteral("Bedragcodes"),
         {field("BEDRAGCODE", "Bedragcode", Entry::Text, 10, 10), amount("CONTRIB", "Contributie"),
          amount("INSCHRIJFG", "Inschrijfgeld")},
         true,
         true},
        {Table::Leeftijden,
         QStringLiteral("agegroups"),
         QStringLiteral("Leeftijdsgroepen"),
         {field("VANAF", "Vanaf leeftijd", Entry::Number, 2, 8), amount("CONTRIB", "Contributie"),
          amount("INSCHRIJFG", "Inschrijfgeld")},
         true,
         true},
    };
}

// The "GetalFout" message shows the text it is given: the typed text, or "<leeg>" or "<negatief>".
UserError notANumber(const QString& shown)
{
    return UserError(QStringLiteral("GetalFout"), shown);
}

} // namespace

const QList<Definition>& definitions()
{
    // A function-local static is built once, on the first call, so the references and pointers
    // that definition() and find() hand out stay valid for the rest of the program.
    static const QList<Definition> all = build();
    return all;
}

const Definition& definition(Table table)
{
    for (const Definition& d : definitions())
        if (d.table == table)
            return d;
    // build() has an entry for each Table value, so the loop always returns.
    Q_UNREACHABLE();
}

const Definition* find(const QString& name)
{
    // The trimmed name is matched against both the command-line key and the page name, ignoring
    // case; " Titulatuur " and "TITLES" both give the titles table.
    const QString n = name.trimmed();
    for (const Definition& d : definitions())
        if (d.key.compare(n, Qt::CaseInsensitive) == 0 ||
            d.page.compare(n, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

CachedDataset& cacheOf(TdmLeden& leden, Table table)
{
    switch (table) {
    case Table::Titels:
        return leden.Titels();
    case Table::Categorieen:
        return leden.Cats();
    case Table::Postcodes:
        return leden.PCTabel();
    case Table::Biccodes:
        return leden.BICcode();
    case Table::Landcodes:
        return leden.Landcode();
    case Table::Bedragcodes:
        return leden.BedragCode();
    case Table::Leeftijden:
        return leden.LftGroep();
    }
    Q_UNREACHABLE();
}

QString deleteQuestion(const Definition& d)
{
    return d.clearsMembers ? QStringLiteral("Bij verwijderen wordt het geselecteerde item ook bij "
                                            "alle leden verwijderd!\r\nWerkelijk verwijderen?")
                           : QStringLiteral("Werkelijk verwijderen?");
}

Result<QVariant> checkValue(const Field& f, const QString& typed)
{
    switch (f.entry) {
    case Entry::Text:
    case Entry::UpperText: {
        // The text is trimmed, and uppercased for UpperText, before its length is checked, so
        // spaces typed around a value do not count toward maxLength.
        const QString t = f.entry == Entry::UpperText ? typed.trimmed().toUpper() : typed.trimmed();
        if (t.size() > f.maxLength)
            return UserError::text(QStringLiteral("%1 mag niet meer dan %2 tekens bevatten.")
                                       .arg(f.label)
                                       .arg(f.maxLength));
        return QVariant(t);
    }
    case Entry::Number: {
        const QString t = typed.trimmed();
        // Order matters here. "-5" parses and is reported as "<negatief>" before the digit loop
        // would report it as "-5". "12a" fails toInt, so the loop reports "12a". "00123" with
        // maxLength 4 passes both checks but fails the length check with five digits.
        if (t.isEmpty())
            return notANumber(QStringLiteral("<leeg>"));
        bool ok = false;
        const int n = t.toInt(&ok);
        if (ok && n < 0)
            return notANumber(QStringLiteral("<negatief>"));
        for (const QChar c : t)
            if (!c.isDigit())
                return notANumber(t);
        if (t.size() > f.maxLength)
            return UserError::text(
                QStringLiteral("%1 heeft hoogstens %2 cijfers.").arg(f.label).arg(f.maxLength));
        return QVariant(n);
    }
    case Entry::Amount: {
        // Text that Money cannot parse is reported as typed, after trimming; a parsed amount still
        // has to pass entry::checkFieldRange, whose non-empty message becomes the error.
        const auto m = Money::parse(typed);
        if (!m)
            return notANumber(typed.trimmed());
        if (const QString range = entry::checkFieldRange(*m, 6, false); !range.isEmpty())
            return UserError::text(range);
        return QVariant::fromValue(*m);
    }
    }
    // Reached only for an Entry value outside the four cases; the typed text is returned
    // unchanged.
    return QVariant(typed);
}

QString displayValue(const Field& f, const QVariant& value)
{
    // A null or invalid value shows as an empty box. An amount that Money cannot read also shows
    // empty rather than as raw text.
    if (value.isNull() || !value.isValid())
        return {};
    if (f.entry == Entry::Amount) {
        const auto m = Money::fromVariant(value);
        return m ? m->toEntryString() : QString();
    }
    return value.toString().trimmed();
}

// The key is always the first field. A numeric key that does not parse finds nothing. A text key
// is tried exactly first; failing that, every row is scanned ignoring case, and a second match
// returns false. So with rows "Dhr" and "DHR", the key "dhr" finds no row.
bool locate(CachedDataset& cache, const Definition& d, const QString& key)
{
    const Field& k = d.fields.first();
    if (k.entry == Entry::Number) {
        bool ok = false;
        const int n = key.trimmed().toInt(&ok);
        return ok && cache.locate(k.name, n);
    }
    if (cache.locate(k.name, key.trimmed()))
        return true;
    int found = -1;
    for (int i = 0; i < cache.recordCount(); ++i)
        if (cache.valueAt(i, k.name).toString().trimmed().compare(key.trimmed(),
                                                                  Qt::CaseInsensitive) == 0) {
            if (found >= 0)
                return false;
            found = i;
        }
    return found >= 0 && cache.setCurrentIndex(found);
}

Status setValues(CachedDataset& cache, const Definition& d, const QStringList& values)
{
    // The loop stops at the shorter of the two lists: extra values are ignored, and fields with no
    // value keep what the row holds. On the first failure, fields already set stay in the edited
    // row until the caller cancels.
    for (int i = 0; i < d.fields.size() && i < values.size(); ++i) {
        const Field& f = d.fields[i];
        auto v = checkValue(f, values[i]);
        if (!v)
            return v.error();
        // The key field may not be empty after its check; for a text key that means after
        // trimming.
        if (i == 0 && v->toString().isEmpty())
            return UserError(QStringLiteral("NotEmpty"), f.label);
        if (const Status s = cache.setValue(f.name, *v); !s)
            return s;
    }
    return {};
}

namespace {

Status opened(CachedDataset& cache)
{
    // A cache that is already open is used as it stands.
    return cache.isOpen() ? Status() : cache.open();
}

// The post runs only when every value was set. Any failure, of a check or of the post, cancels the
// insert or edit.
Status postOrCancel(CachedDataset& cache, const Definition& d, const QStringList& values)
{
    Status s = setValues(cache, d, values);
    if (s)
        s = cache.post();
    if (!s)
        cache.cancel();
    return s;
}

UserError notFound(const Definition& d, const QString& key)
{
    return UserError::text(QStringLiteral("%1 '%2' bestaat niet in de tabel %3.")
                               .arg(d.fields.first().label, key.trimmed(), d.page))
        .as(ErrorKind::NotFound);
}

} // namespace

Status add(TdmLeden& leden, const Definition& d, const QStringList& values)
{
    CachedDataset& cache = cacheOf(leden, d.table);
    if (const Status s = opened(cache); !s)
        return s;
    // An empty key is refused before insert(), so no row is started that would need cancelling.
    if (values.size() < 1 || values.first().trimmed().isEmpty())
        return UserError(QStringLiteral("NotEmpty"), d.fields.first().label);
    if (const Status s = cache.insert(); !s)
        return s;
    return postOrCancel(cache, d, values);
}

Status change(TdmLeden& leden, const Definition& d, const QString& key, const QStringList& values)
{
    CachedDataset& cache = cacheOf(leden, d.table);
    if (const Status s = opened(cache); !s)
        return s;
    if (!locate(cache, d, key))
        return notFound(d, key);
    if (const Status s = cache.edit(); !s)
        return s;
    return postOrCancel(cache, d, values);
}

Status remove(TdmLeden& leden, const Definition& d, const QString& key)
{
    CachedDataset& cache = cacheOf(leden, d.table);
    if (const Status s = opened(cache); !s)
        return s;
    // Nothing is asked here; deleteQuestion gives callers the text to confirm with before they
    // call this.
    if (!locate(cache, d, key))
        return notFound(d, key);
    return cache.remove();
}

} // namespace codetables
