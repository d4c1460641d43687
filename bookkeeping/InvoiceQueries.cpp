/*
 * Reads invoices, their lines and a member's open total, and works out the reference text of an
 * invoice line. invoiceSelect adds the date, long text, unique number and lowest payment reference
 * to Invoice::columns, under aliases ending in "_". fromRecord reads those aliases after
 * Invoice::fromRecord has read the rest. LineReference caches each value by field and member, so
 * repeated lines for one member cost one query.
 */
#include "bookkeeping/InvoiceQueries.h"

#include "core/Database.h"
#include "members/MemberColumns.h"
#include "members/MemberRules.h"

namespace invoices {

namespace {

QString invoiceSelect()
{
    // An invoice with no KENMERK row gets NULL here, which toInt turns into 0, the "none" of
    // StoredInvoice::reference.
    return QStringLiteral("select ") + Invoice::columns() +
           QStringLiteral(", n.NOTADATUM as NOTADATUM_, n.OMSCHRLANG as OMSCHRLANG_, "
                          "n.UNIEKNUMMER as UNIEKNUMMER_, (select min(k.BETKENMERK) from KENMERK "
                          "k where k.NOTA_RECID = n.NOTA_RECID) as BETKENMERK_ from NOTA n");
}

StoredInvoice fromRecord(const QSqlRecord& r)
{
    StoredInvoice s;
    s.invoice = Invoice::fromRecord(r);
    s.date = r.value(QStringLiteral("NOTADATUM_")).toDate();
    s.longText = r.value(QStringLiteral("OMSCHRLANG_")).toString();
    s.number = r.value(QStringLiteral("UNIEKNUMMER_")).toInt();
    s.reference = r.value(QStringLiteral("BETKENMERK_")).toInt();
    return s;
}

} // namespace

Result<QList<StoredInvoice>> memberInvoices(Database& db, const QString& memberId, bool openOnly)
{
    SqlStatement st(invoiceSelect());
    QStringList where;
    // A blank member id adds no filter, so the invoices of all members are listed.
    if (!memberId.trimmed().isEmpty()) {
        where << QStringLiteral("n.LID_RECID = ?");
        st.params << memberId.trimmed();
    }
    if (openOnly)
        where << QStringLiteral("n.NOTABEDR <> n.BETAALD");
    if (!where.isEmpty())
        st.text += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    st.text += QStringLiteral(" order by n.NOTADATUM, n.NOTA_RECID");
    QList<StoredInvoice> out;
    const Status s = db.forEachRow(st, [&out](const QSqlRecord& r) {
        out.append(fromRecord(r));
        return true;
    });
    if (!s)
        return s.error();
    return out;
}

Result<std::optional<StoredInvoice>> storedInvoice(Database& db, const QString& id)
{
    auto row = db.selectFirst(
        {invoiceSelect() + QStringLiteral(" where n.NOTA_RECID = ?"), {id.trimmed()}});
    if (!row)
        return row.error();
    // An unknown id gives an empty optional, not an error.
    if (!row->has_value())
        return std::optional<StoredInvoice>();
    return std::optional<StoredInvoice>(fromRecord(**row));
}

Result<QList<StoredLine>> invoiceLines(Database& db, const QString& invoiceId)
{
    auto rows = db.select({"select NOTA_RECID, LID_RECID, REGOMSCHR, BEDRAG, REFVELD from NOTAREG "
                           "where NOTA_RECID = ? order by NOTAREG_ID",
                           {invoiceId.trimmed()}});
    if (!rows)
        return rows.error();
    QList<StoredLine> out;
    // An unreadable amount becomes zero.
    for (const QSqlRecord& r : *rows)
        out.append({r.value(0).toString().trimmed(), r.value(1).toString().trimmed(),
                    r.value(2).toString(), Money::fromVariant(r.value(3)).value_or(Money()),
                    r.value(4).toString().trimmed()});
    return out;
}

Result<Money> openTotal(Database& db, qint32 recordId)
{
    auto v = db.selectValue({"select VDEBET from SP_NOTATOTAAL_PERLID(?)", {recordId}});
    if (!v)
        return v.error();
    // A NULL or unreadable total from the procedure counts as nothing owed.
    return Money::fromVariant(*v).value_or(Money());
}

bool LineReference::isAllowed(const QString& refField)
{
    const QString field = refField.trimmed().toUpper();
    // The field name is only ever put into SQL after this check, because anything other than
    // VOLLENAAM must be a column known to members::ledenColumn.
    return field == u"VOLLENAAM" || members::ledenColumn(field) != nullptr;
}

QString LineReference::of(const QString& refField, const QString& memberId)
{
    const QString field = refField.trimmed().toUpper();
    // A blank or unknown field gives an empty reference without a query. So does a member id that
    // is not a number.
    if (field.isEmpty() || !isAllowed(field))
        return {};
    bool ok = false;
    const qint32 recordId = memberId.trimmed().toInt(&ok);
    if (!ok)
        return {};
    // The key is, for example, "NAAM|42". Empty results are cached too, so a member that was not
    // found is not asked for again.
    const QString key = field + u'|' + QString::number(recordId);
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    QString value;
    if (field == u"VOLLENAAM") {
        auto row = m_db.selectFirst(
            {"select NAAM, VOORLETTERS, TUSSENVOEGSEL from LEDEN where RECORD_ID = ?", {recordId}});
        // A missing member or a failed read leaves the value empty.
        if (row && row->has_value())
            value = members::maaknaam(2, (*row)->value(0).toString(), (*row)->value(1).toString(),
                                      QString(), (*row)->value(2).toString());
    } else {
        // The name is one of the member record's own columns (checked above), quoted as an
        // identifier; the member travels as a bound value.
        auto v = m_db.selectValue(
            {QStringLiteral("select \"%1\" from V_LEDEN where RECORD_ID = ?").arg(field),
             {recordId}});
        if (v) {
            // Dates are shown as dd-MM-yyyy; every other value is shown as trimmed text.
            value = v->typeId() == QMetaType::QDate
                        ? v->toDate().toString(QStringLiteral("dd-MM-yyyy"))
                        : v->toString().trimmed();
        }
    }
    m_cache.insert(key, value);
    return value;
}

} // namespace invoices
