/*
 * Turns stored selections into usable conditions and back. When editing, buildPart fills a
 * comparison template from comparisons() with the field name and a typed value (normalised,
 * checked by kind, quoted), and it refuses any part the parser cannot read back; add then hands
 * the parts to SP_SELECTIE_ADD. When using, load or loadOne reads the stored selections, prompts
 * and checkValue handle parts whose VELD names an open column, choose fills those values in,
 * parses and resolves, and applyFilter ANDs the result onto a dataset's filter. The normalisers
 * kept by setNormalisers are file-wide state read in both paths, so they must be set before parts
 * are built or chosen.
 */
#include "core/Selections.h"

#include "core/Database.h"
#include "core/EntryChecks.h"
#include "core/Messages.h"
#include "core/Procedures.h"

#include <QSet>

namespace selections {

namespace {

// Empty until setNormalisers is called; normalise tests each function before calling it, so with
// none set every value passes through unchanged.
Normalisers g_normalisers;

// The marker the templates hold for the value; buildPart replaces it when a value is typed, and a
// marker left in a stored part is what parse turns into an open value.
const QString kPlaceholder = QStringLiteral("<waarde>");

// Connector::None gives an empty prefix, so the part's condition is stored bare.
QString connectorExpression(Connector c)
{
    switch (c) {
    case Connector::And:
        return QStringLiteral(" AND ");
    case Connector::Or:
        return QStringLiteral(" OR ");
    default:
        return {};
    }
}

// The displayed counterpart of connectorExpression; both switches must cover the same connectors.
QString connectorText(Connector c)
{
    switch (c) {
    case Connector::And:
        return QStringLiteral("... EN ");
    case Connector::Or:
        return QStringLiteral("... OF ");
    default:
        return {};
    }
}

// BESTAND is compared without case, and any value other than "Notas" reads as Leden.
Selection fromRecord(const QSqlRecord& r)
{
    Selection s;
    s.id = r.value(QStringLiteral("SEL_ID")).toInt();
    s.name = r.value(QStringLiteral("OMSCHR")).toString();
    s.mode = r.value(QStringLiteral("BESTAND"))
                         .toString()
                         .compare(QStringLiteral("Notas"), Qt::CaseInsensitive) == 0
                 ? Mode::Notas
                 : Mode::Leden;
    s.system = r.value(QStringLiteral("SYSTEM")).toInt() != 0;
    // A slot with a blank expression and no VELD is skipped, so s.parts is compacted: stored slot
    // 5 may become part 3. prompts and choose both index by position in s.parts, so they stay in
    // step.
    for (int i = 1; i <= maxParts; ++i) {
        Part p;
        p.expression = r.value(QStringLiteral("EXPRESSIE%1").arg(i)).toString();
        p.text = r.value(QStringLiteral("TEKST%1").arg(i)).toString();
        p.veld = r.value(QStringLiteral("VELD%1").arg(i)).toString().trimmed();
        if (p.expression.trimmed().isEmpty() && p.veld.isEmpty())
            continue;
        s.parts.append(p);
    }
    return s;
}

} // namespace

QString bestand(Mode mode)
{
    return mode == Mode::Notas ? QStringLiteral("Notas") : QStringLiteral("Leden");
}

const QList<Comparison>& comparisons()
{
    // Order is part of the contract: indices are what buildPart and lineText take, and
    // comparisonsFor leaves out the first two for non-text kinds because those have no
    // otherTemplate. Text templates apply UPPER to both sides, so text compares without case, and
    // "is leeg" also counts blank text as empty.
    static const QList<Comparison> table = {
        {QStringLiteral("begint met"),
         QStringLiteral("UPPER(<veld>) like UPPER(\"<waarde>%\")"),
         {}},
        {QStringLiteral("bevat de tekst"),
         QStringLiteral("UPPER(<veld>) like UPPER(\"%<waarde>%\")"),
         {}},
        {QStringLiteral("is gelijk aan"), QStringLiteral("UPPER(<veld>) = UPPER(\"<waarde>\")"),
         QStringLiteral("<veld> = <waarde>")},
        {QStringLiteral("is kleiner dan"), QStringLiteral("UPPER(<veld>) < UPPER(\"<waarde>\")"),
         QStringLiteral("<veld> < <waarde>")},
        {QStringLiteral("is groter dan"), QStringLiteral("UPPER(<veld>) > UPPER(\"<waarde>\")"),
         QStringLiteral("<veld> > <waarde>")},
        {QStringLiteral("is kleiner of gelijk aan"),
         QStringLiteral("UPPER(<veld>) <= UPPER(\"<waarde>\")"),
         QStringLiteral("<veld> <= <waarde>")},
        {QStringLiteral("is groter of gelijk aan"),
         QStringLiteral("UPPER(<veld>) >= UPPER(\"<waarde>\")"),
         QStringLiteral("<veld> >= <waarde>")},
        {QStringLiteral("is ongelijk aan"), QStringLiteral("UPPER(<veld>) <> UPPER(\"<waarde>\")"),
         QStringLiteral("<veld> <> <waarde>")},
        {QStringLiteral("is leeg"), QStringLiteral("(<veld> is NULL OR TRIM(<veld>) = \"\")"),
         QStringLiteral("<veld> is NULL")},
        {QStringLiteral("is niet leeg"),
         QStringLiteral("NOT(<veld> is NULL OR TRIM(<veld>) = \"\")"),
         QStringLiteral("<veld> is not NULL")},
    };
    return table;
}

QList<int> comparisonsFor(QChar kind)
{
    QList<int> out;
    // Ten entries: kind 'C' gives 0 to 9, 'N' or 'D' gives 2 to 9.
    for (int i = kind == u'C' ? 0 : 2; i < comparisons().size(); ++i)
        out << i;
    return out;
}

QList<Field> fieldsOf(const CachedDataset& dataset)
{
    QList<Field> out;
    for (const FieldDef& f : dataset.fields()) {
        // Memo, blob and hidden fields are never offered; names are uppercased so prompts can
        // match its uppercased VELD against them.
        if (!f.visible || f.type == FieldType::Memo || f.type == FieldType::Blob)
            continue;
        out.append({f.name.toUpper(), f.label.isEmpty() ? f.name : f.label, f.kindLetter()});
    }
    return out;
}

QList<selection::Column> columnsOf(const QList<Field>& fields)
{
    QList<selection::Column> out;
    for (const Field& f : fields)
        out.append({f.name, f.kind});
    return out;
}

Result<QList<Field>> fieldsOfRelation(Database& db, const QString& relation)
{
    // The name goes in as a bound value; a relation that does not exist gives an empty list, not
    // an error.
    auto exists = db.selectValue(
        {"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = ?", {relation.toUpper()}});
    if (!exists)
        return exists.error();
    if (exists->toInt() == 0)
        return QList<Field>();
    // The name is checked against the catalogue above before it becomes part of the text.
    CachedDataset probe(db, QStringLiteral("Velden"));
    // "1 = 0" returns no rows; opening only serves to learn the field definitions.
    probe.setSql({QStringLiteral("select * from \"%1\" where 1 = 0").arg(relation.toUpper())});
    if (const Status s = probe.open(); !s)
        return s.error();
    return fieldsOf(probe);
}

void setNormalisers(Normalisers n)
{
    g_normalisers = std::move(n);
}

QString normalise(const QString& column, const QString& value)
{
    // Only LIDNR and POSTCODE, matched without case, are rewritten.
    if (column.compare(QStringLiteral("LIDNR"), Qt::CaseInsensitive) == 0 && g_normalisers.lidnr)
        return g_normalisers.lidnr(value);
    if (column.compare(QStringLiteral("POSTCODE"), Qt::CaseInsensitive) == 0 &&
        g_normalisers.postcode)
        return g_normalisers.postcode(value);
    return value;
}

Result<Part> buildPart(Connector connector, const Field& field, int comparison,
                       const QString& value)
{
    // Refuses an out-of-range index and a comparison the kind is not offered, such as 0 ("begint
    // met") on an 'N' field.
    if (comparison < 0 || comparison >= comparisons().size() ||
        !comparisonsFor(field.kind).contains(comparison))
        return UserError(
            QStringLiteral("SelFout"), {},
            QStringLiteral("Deze vergelijking past niet bij het veld %1.").arg(field.label));
    const Comparison& c = comparisons()[comparison];
    // For 'N' and 'D' this takes otherTemplate; the two comparisons without one were refused
    // above.
    QString expression = field.kind == u'C' ? c.textTemplate : c.otherTemplate;
    expression.replace(u'"', u'\'');
    const QString typed = value.trimmed();
    // Only the NULL comparisons ("is leeg", "is niet leeg") hold NULL; they take no value, so one
    // typed for them is ignored.
    const bool asksNothing = expression.contains(QStringLiteral("NULL"), Qt::CaseInsensitive);
    Part part;
    // Three cases: a typed value is put in now; an empty value leaves the placeholder and records
    // the column in VELD so it is asked at use; a NULL comparison does neither.
    if (!typed.isEmpty() && !asksNothing) {
        QString stored = normalise(field.name, typed);
        if (field.kind == u'D') {
            const auto d = entry::date(stored, false);
            if (!d.ok)
                return d.error;
            // Dates are stored as entry::date's text in quotes, numbers as amountText's text
            // without quotes, and text through quoteForStorage inside the template's own quotes.
            expression.replace(kPlaceholder, u'\'' + d.text + u'\'');
        } else if (field.kind == u'N') {
            const auto n = entry::amountText(stored);
            if (!n.ok)
                return n.error;
            expression.replace(kPlaceholder, n.text);
        } else {
            expression.replace(kPlaceholder, selection::quoteForStorage(stored));
        }
    } else if (!asksNothing) {
        part.veld = field.name;
    }
    expression.replace(QStringLiteral("<veld>"), field.name);
    // E.g. connector And, a text field NAAM, comparison 2 and no value give " AND UPPER(NAAM) =
    // UPPER('<waarde>')" with VELD set to NAAM.
    part.expression = connectorExpression(connector) + expression;
    // The value is shown as typed, before normalising.
    part.text = connectorText(connector) + field.label + u' ' + c.caption +
                (typed.isEmpty() || asksNothing ? QString() : u' ' + typed);
    // The length counts the connector; an expression that is too long is refused, whereas add cuts
    // TEKST to 76 instead.
    if (part.expression.size() > 76)
        return UserError::text(QStringLiteral("Deze voorwaarde is te lang om te bewaren."));
    // What cannot be read back is never saved.
    auto check = selection::Expression::parse(QStringList{part.expression.trimmed()});
    if (!check)
        return check.error();
    return part;
}

// Builds the same line as part.text for a part still being built; with no field it is just the
// connector.
QString lineText(Connector connector, const Field* field, int comparison, const QString& value)
{
    QString line = connectorText(connector);
    if (!field)
        return line;
    line += field->label;
    if (comparison >= 0 && comparison < comparisons().size()) {
        line += u' ' + comparisons()[comparison].caption;
        if (!value.trimmed().isEmpty() &&
            !comparisons()[comparison].textTemplate.contains(QStringLiteral("NULL")))
            line += u' ' + value.trimmed();
    }
    return line;
}

// A substring test without case over the whole expression text.
bool Selection::isGroupSelection() const
{
    for (const Part& p : parts)
        if (p.expression.contains(QStringLiteral("GroepsCode"), Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList Selection::expressions() const
{
    QStringList out;
    for (const Part& p : parts)
        out << p.expression;
    return out;
}

Result<QList<Selection>> load(Database& db, Mode mode, bool groupsInUse)
{
    auto rows = db.select(
        {"select * from V_SELECTIE where BESTAND = ? order by upper(OMSCHR)", {bestand(mode)}});
    if (!rows)
        return rows.error();
    QList<Selection> out;
    for (const QSqlRecord& r : *rows) {
        Selection s = fromRecord(r);
        // Group selections are hidden when groups are not in use.
        if (!groupsInUse && s.isGroupSelection())
            continue;
        out.append(s);
    }
    return out;
}

Result<Selection> loadOne(Database& db, int id)
{
    auto row = db.selectFirst({"select * from V_SELECTIE where SEL_ID = ?", {id}});
    if (!row)
        return row.error();
    // selectFirst gives an empty optional when no row matches; this becomes a SelFout message.
    if (!row->has_value())
        return UserError(QStringLiteral("SelFout"), {},
                         QStringLiteral("Selectie %1 bestaat niet.").arg(id));
    return fromRecord(**row);
}

Result<int> add(Database& db, const QString& name, const QList<Part>& parts, Mode mode)
{
    if (name.trimmed().isEmpty())
        return UserError(QStringLiteral("NotEmpty"), QStringLiteral("De naam"));
    if (parts.isEmpty() || parts.size() > maxParts)
        return UserError(QStringLiteral("SelFout"));
    // The procedure gets 23 values: the name, seven expressions, seven texts, seven VELD entries,
    // then BESTAND and 0. Unused slots are empty strings.
    QVariantList values{name.trimmed()};
    for (int i = 0; i < maxParts; ++i)
        values << (i < parts.size() ? parts[i].expression : QString());
    for (int i = 0; i < maxParts; ++i)
        values << (i < parts.size() ? parts[i].text.left(76) : QString());
    for (int i = 0; i < maxParts; ++i)
        values << (i < parts.size() ? parts[i].veld : QString());
    values << bestand(mode) << 0;
    auto r = procedures::call(db, QStringLiteral("SP_SELECTIE_ADD"), values);
    if (!r)
        return r.error();
    // The new id is read from the first value the procedure returns.
    return r->value(0).toInt();
}

Status rename(Database& db, const Selection& s, const QString& newName)
{
    // The system check comes first, so no database call is made for a system selection.
    if (s.system)
        return UserError(QStringLiteral("SelNoEdit"), QStringLiteral("wijzigen"));
    if (newName.trimmed().isEmpty())
        return UserError(QStringLiteral("NotEmpty"), QStringLiteral("De naam"));
    auto r = procedures::call(db, QStringLiteral("SP_SELECTIE_UPD"), {s.id, newName.trimmed()});
    if (!r)
        return r.error();
    return {};
}

Status remove(Database& db, const Selection& s)
{
    if (s.system)
        return UserError(QStringLiteral("SelNoEdit"), QStringLiteral("verwijderen"));
    auto r = procedures::call(db, QStringLiteral("SP_SELECTIE_DEL"), {s.id});
    if (!r)
        return r.error();
    return {};
}

QList<Prompt> prompts(const Selection& s, const QList<Field>& fields)
{
    QList<Prompt> out;
    for (int i = 0; i < s.parts.size(); ++i) {
        const Part& part = s.parts[i];
        // Only parts with both a VELD and an expression ask a value; p.part keeps the position in
        // s.parts, which is also the part index parse uses in choose.
        if (part.veld.isEmpty() || part.expression.trimmed().isEmpty())
            continue;
        Prompt p;
        p.part = i;
        p.text = part.text;
        p.column = part.veld.toUpper();
        p.groupCode = p.column == QLatin1String(selection::groupColumn);
        p.upperCase = p.groupCode || p.column == u"PLAATS" || p.column == u"POSTCODE";
        auto found = std::find_if(fields.cbegin(), fields.cend(),
                                  [&](const Field& f) { return f.name == p.column; });
        // A known column gives its kind, with a length of 10 for dates. An unknown column whose
        // name holds MONTH becomes a two-digit number, and any other unknown column becomes text
        // of up to 10.
        if (found != fields.cend()) {
            p.kind = found->kind;
            p.maxLength = p.kind == u'D' ? 10 : 0;
        } else if (p.column.contains(QStringLiteral("MONTH"))) {
            p.kind = u'N';
            p.maxLength = 2;
        } else {
            p.kind = u'C';
            p.maxLength = 10;
        }
        // Set by name alone, whether or not the column was found among the fields.
        p.month = p.column.contains(QStringLiteral("MONTH"));
        out.append(p);
    }
    return out;
}

Status checkValue(const Prompt& p, const QString& value)
{
    const QString v = value.trimmed();
    // An empty value gives 0 and fails; "07" reads as 7 and passes, "13" fails.
    if (p.month) {
        bool ok = false;
        const int m = v.isEmpty() ? 0 : v.toInt(&ok);
        if (!ok || m < 1 || m > 12)
            return UserError::text(QStringLiteral("Geen geldige maand"));
        return {};
    }
    if (p.kind == u'N') {
        const auto n = entry::amountText(v);
        return n.ok ? Status() : Status(n.error);
    }
    if (p.kind == u'D') {
        // Spaces are removed before the date is read, as choose does when it stores the value.
        QString compact = v;
        compact.remove(u' ');
        const auto d = entry::date(compact, false);
        return d.ok ? Status() : Status(d.error);
    }
    // Text is always accepted.
    return {};
}

Result<Chosen> choose(const Selection& s, const QHash<int, QString>& values,
                      const QList<Field>& fields)
{
    Chosen chosen;
    chosen.id = s.id;
    QHash<int, QString> filled;
    QStringList shown;
    for (const Prompt& p : prompts(s, fields)) {
        // A part missing from `values` is treated as empty.
        QString v = values.value(p.part);
        if (const Status ok = checkValue(p, v); !ok)
            return ok.error();
        // Runs after checkValue, so an empty number reaches resolve as "0" only if amountText
        // accepted it.
        if (p.kind == u'N' && v.trimmed().isEmpty())
            v = QStringLiteral("0");
        if (p.kind == u'D') {
            v.remove(u' ');
            v = entry::date(v, false).text;
        }
        if (p.upperCase)
            v = v.toUpper();
        v = normalise(p.column, v);
        // With several group prompts, the last one's code is kept.
        if (p.groupCode)
            chosen.groupCode = v.trimmed();
        filled.insert(p.part, v);
        shown << v.trimmed();
    }
    auto expression = selection::Expression::parse(s.expressions());
    if (!expression)
        return expression.error();
    if (const Status r = expression->resolve(columnsOf(fields), filled); !r)
        return r.error();
    // A placeholder still open after resolve means the selection cannot be used as is.
    if (!expression->openParts().isEmpty())
        return UserError(QStringLiteral("SelFout"), {},
                         QStringLiteral("Niet alle waarden zijn ingevuld."));
    chosen.expression = *expression;
    // E.g. a selection "Per plaats" with "ede" typed for PLAATS is named "Per plaats (EDE)".
    chosen.name =
        s.name + (shown.isEmpty() ? QString()
                                  : QStringLiteral(" (") + shown.join(QStringLiteral(", ")) + u')');
    return chosen;
}

Result<Chosen> standard(Database& db, int id, const QList<Field>& fields)
{
    auto s = loadOne(db, id);
    if (!s)
        return s.error();
    // With no values, every prompt sees an empty string, so a month prompt always fails here.
    return choose(*s, {}, fields);
}

void applyFilter(CachedDataset& dataset, const Chosen& chosen,
                 std::function<bool(const QVariant&, const QString&)> inGroup)
{
    // An empty chosen selection leaves the dataset's current filter untouched.
    if (chosen.isEmpty())
        return;
    CachedDataset::Filter previous = dataset.filter();
    CachedDataset::Predicate mine = chosen.expression.toFilter(std::move(inGroup));
    CachedDataset::Filter f;
    // An earlier filter is kept only when it is active and has a predicate; otherwise it is
    // replaced. The old predicate is captured by value, so later changes to the dataset's filter
    // do not alter this one.
    if (previous.active && previous.predicate) {
        CachedDataset::Predicate old = previous.predicate;
        f.text = u'(' + previous.text + QStringLiteral(") AND (") + chosen.text() + u')';
        f.predicate = [old, mine](const CachedDataset& d, const CachedDataset::Row& r) {
            return old(d, r) && mine(d, r);
        };
    } else {
        f.text = chosen.text();
        f.predicate = mine;
    }
    f.active = true;
    dataset.setFilter(f);
}

QStringList groupCodes(Database& db)
{
    QStringList out;
    // Without a GROEPEN table, and also when the read fails, the list is empty.
    if (!db.tableExists(QStringLiteral("GROEPEN")))
        return out;
    auto rows = db.select({"select GROEPSCODE from GROEPEN order by GROEPSCODE"});
    if (rows)
        for (const QSqlRecord& r : *rows)
            out << r.value(0).toString().trimmed();
    return out;
}

std::function<bool(const QVariant&, const QString&)> groupMembership(Database& db)
{
    // Memberships are read once, when this is called; the returned function works on that
    // snapshot, and the shared pointer keeps the set alive in every copy of it.
    auto members = std::make_shared<QSet<QString>>();
    if (db.tableExists(QStringLiteral("GROEPREL"))) {
        // A read that fails leaves no memberships: a group condition then matches nobody, which
        // the selection's count shows, rather than everybody.
        (void)db.forEachRow({"select RECORD_ID, GROEPSCODE from GROEPREL"},
                            [&](const QSqlRecord& r) {
                                const QString id = r.value(0).toString();
                                // Each row adds two keys, record id plus separator plus code, and
                                // record id plus separator alone. The second answers an empty code
                                // ("any group"): member 42 in A and B gives "42␟A", "42␟B" and
                                // "42␟".
                                members->insert(id + u'\x1f' + r.value(1).toString().trimmed());
                                members->insert(id + u'\x1f');
                                return true;
                            });
    }
    return [members](const QVariant& id, const QString& code) {
        // Codes are trimmed on both sides, so padding in the stored code does not affect a match.
        return members->contains(id.toString() + u'\x1f' + code.trimmed());
    };
}

} // namespace selections
