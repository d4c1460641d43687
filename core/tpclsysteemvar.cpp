#include "core/tpclsysteemvar.h"

#include "core/Database.h"
#include "core/Messages.h"
#include "core/Procedures.h"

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
    if (!row)
        return true;
    return row->value(QStringLiteral("VWAARDE")).toString() != waarde;
}

Status tpclsysteemvar::write(const QString& categorie, const QString& veld, const QString& waarde)
{
    if (!isveranderd(categorie, veld, waarde))
        return {};
    auto r = procedures::callText(m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                                  {categorie.toUpper(), veld.toUpper(), waarde});
    if (!r)
        return r.error();
    return {};
}

bool tpclsysteemvar::wijzigwaarde(const QString& categorie, const QString& veld,
                                  const QString& waarde)
{
    return CallProcedureText(m_db, QStringLiteral("SP_INSTELLINGEN_UPD"),
                             {categorie.toUpper(), veld.toUpper(), waarde});
}

bool tpclsysteemvar::writesysstring(const QString& categorie, const QString& veld,
                                    const QString& waarde)
{
    if (!isveranderd(categorie, veld, waarde))
        return true;
    return wijzigwaarde(categorie, veld, waarde);
}

bool tpclsysteemvar::writesysinteger(const QString& categorie, const QString& veld, int waarde)
{
    return writesysstring(categorie, veld, QString::number(waarde));
}

bool tpclsysteemvar::writesysbool(const QString& categorie, const QString& veld, bool waarde)
{
    return writesysstring(categorie, veld, waarde ? QStringLiteral("1") : QStringLiteral("0"));
}
