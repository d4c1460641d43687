#pragma once

#include "app/Config.h"
#include "app/DatabaseUpgrade.h"
#include "core/Result.h"

#include <memory>

class TdmLeden;
class TdmSysteem;
class TdmToegang;

// The data modules of a running program and the database part of its start: the configuration
// record, both connections and the upgrade. The program and the command-line tool both start
// through here.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Session* instance();

    // Reads Tolvane.ini, opens both connections to its database and runs the upgrade.
    // Any failure gives "Fout bij aanmaken van de connectie met de database." with the cause
    // as detail, except a database newer than the program, which says so.
    Status start(const QString& iniPath);
    // The same for a database named directly; Tolvane.ini (when given) still names the
    // association and the server account.
    Status startWithDatabase(const QString& connection, const QString& iniPath = {});
    // Opens both connections without upgrading (maintenance that must see the database as is).
    Status connect(const ConnectionString& where, const Credentials& credentials);
    void stop();

    const TolvaneConfig& config() const { return m_config; }
    TolvaneConfig& config() { return m_config; }
    const Credentials& credentials() const { return m_credentials; }
    const DatabaseUpgrade::Report& upgradeReport() const { return m_report; }

    TdmSysteem& systeem() { return *m_systeem; }
    TdmToegang& toegang() { return *m_toegang; }
    TdmLeden& leden() { return *m_leden; }

    static QString connectionFailedText();

private:
    Status openAndUpgrade(const ConnectionString& where);

    TolvaneConfig m_config;
    Credentials m_credentials;
    DatabaseUpgrade::Report m_report;
    std::unique_ptr<TdmSysteem> m_systeem;
    std::unique_ptr<TdmToegang> m_toegang;
    std::unique_ptr<TdmLeden> m_leden;
};
