/*
 * Calls stored procedures by name: reads each procedure's kind and parameters from the server's
 * system tables, keeps them in a cache shared by all threads, converts the given values to the
 * input types and runs the statement. call, callText and selectRows all go through signature(),
 * then convertInputs with convertTyped or convertText, then execute(); call and callText keep only
 * the first output row. clearCache empties the cache, so the next call reads the tables again.
 */
#include "core/Procedures.h"

#include "core/Formats.h"
#include "core/Messages.h"
#include "core/Money.h"

#include <QHash>
#include <QMutex>
#include <QTime>

namespace procedures {

namespace {

// The lock guards only the cache itself and is released during the queries, so two threads missing
// the same key may both read the tables and both insert.
QMutex g_cacheLock;
QHash<QString, Signature> g_cache;

enum FieldType {
    SmallInt = 7,
    Integer = 8,
    Float = 10,
    Date = 12,
    Time = 13,
    Char = 14,
    BigInt = 16,
    Boolean = 23,
    Double = 27,
    Timestamp = 35,
    Varchar = 37,
    Blob = 261,
};

// placeholders(3) gives "?, ?, ?"; a count of zero gives an empty string.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// Embedded double quotes are doubled, so a"b becomes "a""b"; the quotes keep the stored name's
// case exactly.
QString quotedName(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// Null or invalid values go as SQL null and Money goes as its own variant form. A bool bound to a
// SmallInt of scale 0 becomes -1 for true and 0 for false. Anything else passes unchanged.
Result<QVariant> convertTyped(const Parameter& p, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>().toVariant();
    if (p.fieldType == SmallInt && p.scale == 0 && v.typeId() == QMetaType::Bool)
        return QVariant(v.toBool() ? -1 : 0);
    return v;
}

} // namespace

void clearCache()
{
    QMutexLocker lock(&g_cacheLock);
    g_cache.clear();
}

Result<Signature> signature(Database& db, const QString& procedure)
{
    // The key joins the database name and the upper-cased procedure name, so entries of two
    // databases never mix.
    const QString key = db.name() + u'/' + procedure.toUpper();
    {
        QMutexLocker lock(&g_cacheLock);
        const auto it = g_cache.constFind(key);
        if (it != g_cache.constEnd())
            return *it;
    }
    // Unquoted names are stored in upper case; a name that exists as written wins.
    auto found = db.select({"select trim(RDB$PROCEDURE_NAME), RDB$PROCEDURE_TYPE "
                            "from RDB$PROCEDURES where RDB$PACKAGE_NAME is null and "
                            "(RDB$PROCEDURE_NAME = ? or RDB$PROCEDURE_NAME = ?)",
                            {procedure, procedure.toUpper()}});
    if (!found)
        return found.error();
    if (found->isEmpty())
        return UserError::text(
            QStringLiteral("De procedure %1 bestaat niet in de database.").arg(procedure));
    // When both spellings exist, the row stored exactly as written wins; otherwise the first row
    // found is used, so "sp_x" resolves to "SP_X".
    QSqlRecord chosen = found->first();
    for (const QSqlRecord& r : *found)
        if (r.value(0).toString() == procedure)
            chosen = r;
    Signature sig;
    sig.name = chosen.value(0).toString();
    // A procedure type of 1 marks a selectable procedure, which execute() runs with select instead
    // of execute procedure.
    sig.selectable = chosen.value(1).toInt() == 1;

    // Sorting by parameter type and then by number puts the inputs first, in declared order;
    // positional values rely on that order.
    auto params =
        db.select({"select trim(p.RDB$PARAMETER_NAME), p.RDB$PARAMETER_TYPE, f.RDB$FIELD_TYPE, "
                   "coalesce(f.RDB$FIELD_SCALE, 0), coalesce(f.RDB$FIELD_SUB_TYPE, 0) "
                   "from RDB$PROCEDURE_PARAMETERS p join RDB$FIELDS f on f.RDB$FIELD_NAME = "
                   "p.RDB$FIELD_SOURCE "
                   "where p.RDB$PROCEDURE_NAME = ? and p.RDB$PACKAGE_NAME is null "
                   "order by p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER",
                   {sig.name}});
    if (!params)
        return params.error();
    for (const QSqlRecord& r : *params) {
        Parameter p;
        p.name = r.value(0).toString();
        p.output = r.value(1).toInt() == 1;
        p.fieldType = r.value(2).toInt();
        p.scale = r.value(3).toInt();
        p.subType = r.value(4).toInt();
        (p.output ? sig.outputs : sig.inputs).append(p);
    }
    // Only a complete signature is cached; a failed lookup is tried again on the next call.
    QMutexLocker lock(&g_cacheLock);
    g_cache.insert(key, sig);
    return sig;
}

// Each declared field type has its own parsing. A type outside the switch, or a blob whose subtype
// is not 1, yields null rather than an error.
Result<QVariant> convertText(const Parameter& p, const QString& text)
{
    switch (p.fieldType) {
    case Char:
    case Varchar:
        return QVariant(text);
    case Blob:
        return p.subType == 1 ? QVariant(text) : QVariant();
    case SmallInt:
    case Integer:
    case BigInt:
        // A negative scale marks a fixed decimal: the text is read as Money with a comma taken as
        // the decimal point. "12,50" is read as "12.50", an empty text as 0, and unreadable text
        // is an error.
        if (p.scale < 0) {
            QString t = text.trimmed();
            t.replace(u',', u'.');
            const auto m = Money::fromDecimalString(t.isEmpty() ? QStringLiteral("0") : t);
            if (!m)
                return UserError::text(QStringLiteral("'%1' is geen geldig bedrag.").arg(text));
            return m->toVariant();
        } else {
            bool ok = false;
            // Unlike the other types, bad integer text is not an error: "12x" fails toLongLong and
            // binds 0.
            const qint64 v = text.trimmed().toLongLong(&ok);
            return QVariant(ok ? v : 0);
        }
    case Boolean:
        return QVariant(text == u"True");
    case Float:
    case Double: {
        QString t = text.trimmed();
        t.replace(u',', u'.');
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            return UserError::text(QStringLiteral("'%1' is geen geldig getal.").arg(text));
        return QVariant(d);
    }
    case Date: {
        const auto d = formats::parseDate(text);
        if (!d)
            return UserError::text(QStringLiteral("'%1' is geen geldige datum.").arg(text));
        return QVariant(*d);
    }
    case Time: {
        // Seconds are optional: "9:30" fails the first format and is read by the second.
        QTime t = QTime::fromString(text.trimmed(), QStringLiteral("h:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(text.trimmed(), QStringLiteral("h:mm"));
        if (!t.isValid())
            return UserError::text(QStringLiteral("'%1' is geen geldige tijd.").arg(text));
        return QVariant(t);
    }
    case Timestamp: {
        const QString t = text.trimmed();
        // Text before the first space is the date and the rest is the time; without a space the
        // time is midnight.
        const qsizetype space = t.indexOf(u' ');
        const auto d = formats::parseDate(space < 0 ? t : t.left(space));
        QTime time(0, 0);
        if (space >= 0) {
            time = QTime::fromString(t.mid(space + 1), QStringLiteral("h:mm:ss"));
            if (!time.isValid())
                time = QTime::fromString(t.mid(space + 1), QStringLiteral("h:mm"));
        }
        if (!d || !time.isValid())
            return UserError::text(QStringLiteral("'%1' is geen geldige datum en tijd.").arg(text));
        return QVariant(QDateTime(*d, time));
    }
    default:
        return QVariant();
    }
}

namespace {

Result<QList<QSqlRecord>> execute(Database& db, const Signature& sig, const QVariantList& values,
                                  bool allRows)
{
    const QString args =
        sig.inputs.isEmpty() ? QString() : u'(' + placeholders(sig.inputs.size()) + u')';
    SqlStatement st;
    if (sig.selectable)
        st.text = QStringLiteral("select * from ") + quotedName(sig.name) + args;
    else
        st.text = QStringLiteral("execute procedure ") + quotedName(sig.name) + args;
    st.params = values;
    // Missing values are padded with nulls so that every placeholder is bound; a procedure with
    // two inputs called with one value gets null for the second.
    while (st.params.size() < sig.inputs.size())
        st.params.append(QVariant());
    QList<QSqlRecord> rows;
    if (!sig.selectable && sig.outputs.isEmpty()) {
        // A procedure without outputs gives no row to fetch (and the driver must not be asked).
        auto done = db.execute(st);
        if (!done)
            return done.error();
        return rows;
    }
    // The callback returns allRows, so for a single-row call the iteration is asked to stop after
    // the first row.
    const Status s = db.forEachRow(st, [&](const QSqlRecord& r) {
        rows.append(r);
        return allRows;
    });
    if (!s)
        return s.error();
    return rows;
}

// The given values converted to the procedure's input types, the surplus ignored.
template <typename Values, typename Convert>
Result<QVariantList> convertInputs(const Signature& sig, const Values& values, Convert convert)
{
    QVariantList converted;
    // Stops at the shorter list: surplus values are dropped, and absent ones are left for
    // execute() to fill with null.
    for (qsizetype i = 0; i < values.size() && i < sig.inputs.size(); ++i) {
        auto v = convert(sig.inputs[i], values[i]);
        if (!v)
            return v.error();
        converted.append(*v);
    }
    return converted;
}

// One procedure called with converted values; its first output row (empty when none).
template <typename Values, typename Convert>
Result<QSqlRecord> callConverted(Database& db, const QString& procedure, const Values& values,
                                 Convert convert)
{
    auto sig = signature(db, procedure);
    if (!sig)
        return sig.error();
    auto converted = convertInputs(*sig, values, convert);
    if (!converted)
        return converted.error();
    auto rows = execute(db, *sig, *converted, false);
    if (!rows)
        return rows.error();
    // An empty QSqlRecord stands for a procedure that gave no row.
    return rows->isEmpty() ? QSqlRecord() : rows->first();
}

} // namespace

Result<QSqlRecord> call(Database& db, const QString& procedure, const QVariantList& values)
{
    return callConverted(db, procedure, values, convertTyped);
}

Result<QSqlRecord> callText(Database& db, const QString& procedure, const QStringList& values)
{
    return callConverted(db, procedure, values, convertText);
}

Result<QList<QSqlRecord>> selectRows(Database& db, const QString& procedure,
                                     const QVariantList& values)
{
    auto sig = signature(db, procedure);
    if (!sig)
        return sig.error();
    auto converted = convertInputs(*sig, values, convertTyped);
    if (!converted)
        return converted.error();
    return execute(db, *sig, *converted, true);
}

} // namespace procedures

// Shows any failure to the user at once and reports only whether the call succeeded.
bool CallProcedure(Database& db, const QString& procedure, const QVariantList& values)
{
    const auto r = procedures::call(db, procedure, values);
    if (!r)
        messages::showError(r.error());
    return r.ok();
}

bool CallProcedureText(Database& db, const QString& procedure, const QStringList& values)
{
    const auto r = procedures::callText(db, procedure, values);
    if (!r)
        messages::showError(r.error());
    return r.ok();
}
