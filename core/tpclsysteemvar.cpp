/*
 * Every read and write goes through stored procedures on the shared Database. Category and field
 * are upper-cased on each call, so any spelling reaches the same row, while the value is passed as
 * given. Reads collapse a failed call into empty text, which the typed readers turn into their
 * defaults. Writes check column lengths first; write reports failures as a Status and retries on
 * conflict, while wijzigwaarde shows them and returns false, and the writesys helpers compare with
 * the stored value through isveranderd before reaching it.
 */
#include "core/tpclsysteemvar.h"

#include "core/Database.h"
#include "core/EntryChecks.h"
#include "core/Messages.h"
#include "core/Procedures.h"
#include "core/Retry.h"

QString tpclsysteemvar::getsysvar(const QString& categorie, const QString& veld) const
{
    auto row = procedures::call(m_db, QStringLiteral("SP_INSTELLINGEN_GET"),
                                {categorie.toUpper(), veld.toUpper()});
    if (!row)
        return {};
    return row->value(QStringLiteral("VWAARDE")).toString();
}

QString tpclsysteemvar::readsysstring(const QString& categorie, const QString& veld,
                                      const QString& standaard) const
{
    const QString v = getsysvar(categorie, veld);
    return v.isEmpty() ? standaard : v;
}

int tpclsysteemvar::readsysinteger(const QString& categorie, const QString& veld,
                                   int standaard) const
{
    // Empty text and text that is not a whole number both give the default: " 42 " reads 42 after
    // trimming, while "4x" reads standaard.
    const QString v = getsysvar(categorie, veld);
    if (v.isEmpty())
        return standaard;
    bool ok = false;
    const int i = v.trimmed().toInt(&ok);
    return ok ? i : standaard;
}

bool tpclsysteemvar::readsysbool(const QString& categorie, const QString& veld, bool) const
{
    return getsysvar(categorie, veld) == u"1";
}

bool tpclsysteemvar::isveranderd(const QString& categorie, const QString& veld,
                                 const QString& waarde) const
{
    auto row = procedures::call(m_db, QStringLiteral("SP_INSTELLINGEN_GET"),
                                {categorie.toUpper(), veld.toUpper()});
    // A failed read counts as changed, so the write is attempted rather than skipped.
    if (!row)
        return true;
    return row->value(QStringLiteral("VWAARDE")).toString() != waarde;
}

namespace {

// INSTELLINGEN holds a category and a field of 25 characters and a value of 1024.
Status fits(const QString& categorie, const QString& veld, const QString& waarde)
{
    // Checked before any database call against the INSTELLINGEN column limits; the first part that
    // is too long is reported.
    if (const Status s =
            entry::maxLength(QStringLiteral("De categorie van een instelling"), categorie, 25);
        !s)
        return s;
    if (const Status s = entry::maxLength(QStringLiteral("De naam van een instelling"), veld, 25);
        !s)
        return s;
    return entry::maxLength(QStringLiteral("De waarde van instelling %1/%2").arg(categorie, veld),
                            waarde, 1024);
}

} // namespace

Status tpclsysteemvar::write(const QString& categorie, const QString& veld, const QString& waarde)
{
    if (const Status s = fits(categorie, veld, waarde); !s)
        return s;
    // An unchanged value returns success without writing.
    if (!isveranderd(categorie, veld, waarde))
        return {};
    // Another workstation writing the same setting at that moment: the value is written again.
    return retryOnConflict(!m_db.inTransaction(), [&]() -> Status {
        auto r = procedures::callText(m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                                      {categorie.toUpper(), veld.toUpper(), waarde});
        if (!r)
            return r.error();
        return {};
    });
}

bool tpclsysteemvar::wijzigwaarde(const QString& categorie, const QString& veld,
                                  const QString& waarde)
{
    // Writes whenever the lengths fit; the comparison with the stored value is left to
    // writesysstring.
    if (const Status s = fits(categorie, veld, waarde); !s) {
        messages::show(s.error());
        return false;
    }
    return CallProcedureText(m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                             {categorie.toUpper(), veld.toUpper(), waarde});
}

bool tpclsysteemvar::writesysstring(const QString& categorie, const QString& veld,
                                    const QString& waarde)
{
    // An unchanged value returns true, the same result as a successful write.
    if (!isveranderd(categorie, veld, waarde))
        return true;
    return wijzigwaarde(categorie, veld, waarde);
}

bool tpclsysteemvar::writesysinteger(const QString& categorie, const QString& veld, int waarde)
{
    // QString::number gives for example "-5", which readsysinteger parses back.
    return writesysstring(categorie, veld, QString::number(waarde));
}

bool tpclsysteemvar::writesysbool(const QString& categorie, const QString& veld, bool waarde)
{
    // "1" and "0" match the exact test in readsysbool.
    return writesysstring(categorie, veld, waarde ? QStringLiteral("1") : QStringLiteral("0"));
}
