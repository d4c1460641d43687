/*
 * Turns a member record into parameterised SQL for LEDEN and EXTLEDEN. Every value first passes
 * through a typed conversion: ledenWaarde for LEDEN columns and extraWaarde for extra fields. That
 * conversion checks text length, parses integers, dates and amounts, and maps a missing value to
 * NULL or to empty text. ledenValues walks the canonical column list, derives NUMMER and
 * VERJAARDAG, and hands the insert and update builders a list that they turn into names, "?" marks
 * and parameters in matching order. sameStoredValue reuses the same conversion, so two values
 * compare equal exactly when they would be bound alike.
 */
#include "members/MemberStatements.h"

#include "core/EntryChecks.h"
#include "core/Formats.h"
#include "core/Money.h"
#include "members/MemberColumns.h"
#include "members/MemberRules.h"

namespace members {

namespace {

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// An invalid QVariant and a null one both count as no value, and both end up bound as NULL or as
// empty text.
bool absent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

UserError wrongValue(const QString& label, const QVariant& value)
{
    return UserError::text(
        QStringLiteral("'%1' is geen geldige waarde voor %2.").arg(value.toString(), label));
}

// Gives the value in the column's type, or NULL for a missing or blank one. Integers are parsed
// from trimmed text; a string that does not parse is refused. A SmallInt must lie within
// -32768..32767, while Integer and BigInt both use the 32-bit range: "40000" is refused for
// SmallInt and becomes int 40000 for Integer.
Result<QVariant> typedValue(FieldType type, const QString& label, const QVariant& v)
{
    if (absent(v))
        return QVariant();
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong n = v.typeId() == QMetaType::QString
                                ? v.toString().trimmed().toLongLong(&ok)
                                : v.toLongLong(&ok);
        const qlonglong limit = type == FieldType::SmallInt ? 32767 : 2147483647;
        if (!ok || n > limit || n < -limit - 1)
            return wrongValue(label, v);
        return QVariant(int(n));
    }
    case FieldType::Date: {
        // A date that is present but invalid becomes NULL rather than an error.
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v : QVariant();
        if (v.typeId() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        // The ISO form is tried first, then the program's own date formats through
        // formats::parseDate; only text that neither accepts is refused.
        QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            if (const auto parsed = formats::parseDate(t))
                d = *parsed;
        if (!d.isValid())
            return wrongValue(label, v);
        return QVariant(d);
    }
    case FieldType::Money: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        std::optional<Money> m;
        if (v.typeId() == QMetaType::QString) {
            // Plain "12.50" as files and SQL write it, else the Dutch "1.234,56" a user types.
            m = Money::fromDecimalString(v.toString().trimmed());
            if (!m)
                m = Money::parse(v.toString());
        } else {
            m = Money::fromVariant(v);
        }
        if (!m)
            return wrongValue(label, v);
        return m->toVariant();
    }
    case FieldType::Memo:
    case FieldType::Text:
    case FieldType::FixedText:
        // Text types are only converted to string here; the length checks happen in ledenWaarde
        // and extraWaarde before they get here.
        return QVariant(v.toString());
    default:
        return v;
    }
}

// Empty text that the driver binds as '' (a null QString would be bound as NULL).
QVariant emptyText()
{
    return QVariant(QStringLiteral(""));
}

// One column with its bound value; the position in the list decides both the name's place and the
// parameter's place.
struct Column
{
    QString name;
    QVariant value;
};

// The columns an insert or update writes, in canonical order, with their bound values.
Result<QList<Column>> ledenValues(const MemberRecord& r, bool insert, const ColumnRules& rules)
{
    QList<Column> out;
    // On update, NUMMER is rewritten only when both parts are in the record, because its text is
    // built from both and a missing part would be read as empty.
    const bool nummerBekend =
        r.contains(QStringLiteral("HUISNUMMER")) && r.contains(QStringLiteral("TOEVOEGING"));
    for (const MemberColumn& c : ledenColumns()) {
        // RECORD_ID is left out of the list: the insert puts it first itself, and the update binds
        // it in the WHERE clause.
        if (c.name == u"RECORD_ID")
            continue;
        if (c.name == u"NUMMER") {
            // On insert NUMMER is always derived, even from absent parts, so the stored text never
            // comes from the record.
            if (insert || nummerBekend)
                out.append({c.name, huisnummertekst(r.value(QStringLiteral("HUISNUMMER")),
                                                    r.text(QStringLiteral("TOEVOEGING")))});
            continue;
        }
        if (c.name == u"VERJAARDAG") {
            if (insert || r.contains(QStringLiteral("GEBOREN")))
                out.append({c.name, verjaardag(r.date(QStringLiteral("GEBOREN")))});
            continue;
        }
        // On insert every column is written, invoicing columns included, with absent values bound
        // as NULL. On update only the columns the record holds are written, and invoicing columns
        // only when the rules allow them.
        if (!insert &&
            (!r.contains(c.name) || (!rules.invoicingColumns && isInvoicingColumn(c.name))))
            continue;
        QVariant v = r.value(c.name);
        if (c.name == u"HOOFDBEW" && rules.mainResidentChosen && !absent(v) && v.toInt() == -1)
            v = -3;
        auto bound = ledenWaarde(c.name, v);
        if (!bound)
            return bound.error();
        out.append({c.name, *bound});
    }
    return out;
}

// The label in errors is the field's description, or its field name when the description is empty.
// Text fields are length-checked, and NULL becomes empty text; other types go through typedValue.
Result<QVariant> extraWaarde(const ExtraVeld& veld, const QVariant& v)
{
    if (veld.isText() && !absent(v))
        if (const Status s =
                entry::maxLength(veld.omschrijving.isEmpty() ? veld.veldnaam : veld.omschrijving,
                                 v.toString(), veld.maxLengte);
            !s)
            return s.error();
    if (veld.isText())
        return absent(v) || v.toString().isNull() ? emptyText() : QVariant(v.toString());
    return typedValue(veld.fieldType(),
                      veld.omschrijving.isEmpty() ? veld.veldnaam : veld.omschrijving, v);
}

} // namespace

// An unknown column is refused. Text and FixedText columns are length-checked against the column
// size. Columns marked alwaysText skip typedValue and are bound as a string, with '' for NULL.
Result<QVariant> ledenWaarde(const QString& column, const QVariant& value)
{
    const MemberColumn* c = ledenColumn(column);
    if (!c)
        return UserError::text(QStringLiteral("Het veld %1 bestaat niet.").arg(column));
    if ((c->type == FieldType::Text || c->type == FieldType::FixedText) && !absent(value))
        if (const Status s = entry::maxLength(c->label, value.toString(), c->size); !s)
            return s.error();
    if (c->alwaysText)
        return absent(value) || value.toString().isNull() ? emptyText()
                                                          : QVariant(value.toString());
    return typedValue(c->type, c->label, value);
}

namespace {

// If either conversion failed, the values never count as equal, even when both failed.
bool sameBound(const Result<QVariant>& a, const Result<QVariant>& b, FieldType type)
{
    if (!a || !b)
        return false;
    const bool aNull = absent(*a);
    const bool bNull = absent(*b);
    // Both missing counts as equal and one missing as different. For example, "" and NULL in an
    // Integer column both convert to NULL and match, while in an alwaysText column both become ''
    // and match through the string comparison.
    if (aNull || bNull)
        return aNull == bNull;
    switch (type) {
    case FieldType::Money:
        return Money::fromVariant(*a) == Money::fromVariant(*b);
    case FieldType::Date:
        return a->toDate() == b->toDate();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        return a->toLongLong() == b->toLongLong();
    default:
        return a->toString() == b->toString();
    }
}

} // namespace

bool sameStoredValue(const QString& column, const QVariant& a, const QVariant& b)
{
    const MemberColumn* c = ledenColumn(column);
    // An unknown column falls back to plain QVariant equality.
    if (!c)
        return a == b;
    // An alwaysText column is compared as text, because ledenWaarde bound it as a string whatever
    // its declared type.
    const FieldType type = c->alwaysText ? FieldType::Text : c->type;
    return sameBound(ledenWaarde(column, a), ledenWaarde(column, b), type);
}

bool sameStoredValue(const ExtraVeld& field, const QVariant& a, const QVariant& b)
{
    return sameBound(extraWaarde(field, a), extraWaarde(field, b),
                     field.isText() ? FieldType::Text : field.fieldType());
}

// RECORD_ID takes the first name, the first mark and the first parameter; each later column adds
// one of each, so the nth "?" binds the nth parameter.
Result<SqlStatement> MaakLedenInsertSQL(qint32 recordId, const MemberRecord& record,
                                        const ColumnRules& rules)
{
    auto values = ledenValues(record, true, rules);
    if (!values)
        return values.error();
    QStringList names{quoted(QStringLiteral("RECORD_ID"))};
    QStringList marks{QStringLiteral("?")};
    SqlStatement st;
    st.params << recordId;
    for (const Column& c : *values) {
        names << quoted(c.name);
        marks << QStringLiteral("?");
        st.params << c.value;
    }
    st.text = QStringLiteral("INSERT INTO \"LEDEN\"\n(") + names.join(QStringLiteral(", ")) +
              QStringLiteral(")\nVALUES (") + marks.join(QStringLiteral(", ")) + u')';
    return st;
}

Result<SqlStatement> MaakLedenUpdateSQL(const MemberRecord& record, const ColumnRules& rules)
{
    // The key itself goes through ledenWaarde, so a non-numeric RECORD_ID is refused here as a
    // wrong value.
    auto id = ledenWaarde(QStringLiteral("RECORD_ID"), record.value(QStringLiteral("RECORD_ID")));
    if (!id)
        return id.error();
    if (absent(*id))
        return UserError::text(QStringLiteral("Het lid heeft geen RECORD_ID."));
    auto values = ledenValues(record, false, rules);
    if (!values)
        return values.error();
    // A record holding nothing but its key gives an error rather than an UPDATE with an empty SET.
    if (values->isEmpty())
        return UserError::text(QStringLiteral("Er is niets om op te slaan."));
    QStringList sets;
    SqlStatement st;
    for (const Column& c : *values) {
        sets << quoted(c.name) + QStringLiteral(" = ?");
        st.params << c.value;
    }
    // The key is the last parameter, matching the single "?" in the WHERE clause that follows the
    // SET list.
    st.params << *id;
    st.text = QStringLiteral("UPDATE \"LEDEN\" SET\n ") + sets.join(QStringLiteral(",\n ")) +
              QStringLiteral("\nWHERE (\"RECORD_ID\" = ?)");
    return st;
}

Result<std::optional<SqlStatement>> MaakExtLedenSQL(qint32 recordId, const MemberRecord& record,
                                                    const QList<ExtraVeld>& velden, bool insert)
{
    QStringList names{quoted(QStringLiteral("RECORD_ID"))};
    QStringList marks{QStringLiteral("?")};
    SqlStatement st;
    st.params << recordId;
    for (const ExtraVeld& v : velden) {
        // Fields whose name fails isExtraVeldnaam are never written. An update skips the fields
        // the record does not hold.
        if (!isExtraVeldnaam(v.veldnaam) || (!insert && !record.contains(v.veldnaam)))
            continue;
        auto bound = extraWaarde(v, record.value(v.veldnaam));
        if (!bound)
            return bound.error();
        names << quoted(v.veldnaam);
        marks << QStringLiteral("?");
        st.params << *bound;
    }
    // When only RECORD_ID was collected there is no statement, and the caller gets an empty
    // optional instead of an error.
    if (names.size() == 1)
        return std::optional<SqlStatement>();
    // A member that has no row yet gets one, so its values are never lost.
    st.text = QStringLiteral("UPDATE OR INSERT INTO \"EXTLEDEN\"\n(") +
              names.join(QStringLiteral(", ")) + QStringLiteral(")\nVALUES (") +
              marks.join(QStringLiteral(", ")) + QStringLiteral(")\nMATCHING (\"RECORD_ID\")");
    return std::optional<SqlStatement>(st);
}

// Each statement binds only the key. The caller runs them in the order given.
QList<SqlStatement> MaakLedenDeleteSQL(qint32 recordId, bool bndLeden)
{
    QList<SqlStatement> out;
    out << SqlStatement(QStringLiteral("DELETE FROM \"LEDEN\"\nWHERE (\"RECORD_ID\" = ?)"),
                        {recordId});
    out << SqlStatement(QStringLiteral("DELETE FROM \"EXTLEDEN\"\nWHERE (\"RECORD_ID\" = ?)"),
                        {recordId});
    if (bndLeden)
        out << SqlStatement(QStringLiteral("DELETE FROM \"BNDLEDEN\"\nWHERE (\"RECORD_ID\" = ?)"),
                            {recordId});
    return out;
}

} // namespace members
