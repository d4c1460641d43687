#pragma once

#include "core/Result.h"

#include <QString>

class Database;

// The program-wide settings in INSTELLINGEN, addressed by category and field (any case). Nothing
// is cached: every read asks the database, so a value another workstation wrote is seen at once;
// every write is committed at once, and only when the value changes.
class tpclsysteemvar
{
public:
    explicit tpclsysteemvar(Database& db) : m_db(db) {}

    // The stored value, or empty text when there is none or the read fails.
    QString getsysvar(const QString& categorie, const QString& veld) const;
    QString readsysstring(const QString& categorie, const QString& veld,
                          const QString& standaard = {}) const;
    int readsysinteger(const QString& categorie, const QString& veld, int standaard = 0) const;
    // True exactly when the stored value is "1"; an absent value reads false whatever the
    // default (the default only covers a lookup that raises, which getsysvar never lets happen).
    bool readsysbool(const QString& categorie, const QString& veld, bool standaard = false) const;

    bool isveranderd(const QString& categorie, const QString& veld, const QString& waarde) const;
    // Writes through SP_INSTELLINGEN_UPD; a failure is shown and the old value stays.
    bool wijzigwaarde(const QString& categorie, const QString& veld, const QString& waarde);
    bool writesysstring(const QString& categorie, const QString& veld, const QString& waarde);
    bool writesysinteger(const QString& categorie, const QString& veld, int waarde);
    bool writesysbool(const QString& categorie, const QString& veld, bool waarde);

    // As wijzigwaarde, but gives the failure instead of showing it (command-line tool).
    Status write(const QString& categorie, const QString& veld, const QString& waarde);

    Database& database() const { return m_db; }

private:
    Database& m_db;
};
