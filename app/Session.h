#pragma once

#include "app/Config.h"
#include "app/DatabaseUpgrade.h"
#include "core/Result.h"

#include <functional>
#include <map>
#include <memory>

class TdmBoekhouding;
class TdmGebruikers;
class TdmLeden;
class TdmReport;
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
    TdmGebruikers& gebruikers() { return *m_gebruikers; }
    TdmLeden& leden() { return *m_leden; }
    TdmBoekhouding& boekhouding() { return *m_boekhouding; }
    TdmReport& report() { return *m_tdmReport; }

    static QString connectionFailedText();

    // After a restore has replaced the database under the running program, the session rereads
    // its own caches and switches, then every registered handler runs once, so nothing read from
    // the old database stays in use (windows and menus register here). Gives an id for
    // removeReplacedHandler.
    int addReplacedHandler(std::function<void()> handler);
    void removeReplacedHandler(int id);
    void databaseReplaced();

private:
    Status openAndUpgrade(const ConnectionString& where);

    TolvaneConfig m_config;
    Credentials m_credentials;
    DatabaseUpgrade::Report m_report;
    std::unique_ptr<TdmSysteem> m_systeem;
    std::unique_ptr<TdmToegang> m_toegang;
    std::map<int, std::function<void()>> m_replacedHandlers;
    int m_nextHandlerId = 1;
    std::unique_ptr<TdmGebruikers> m_gebruikers;
    std::unique_ptr<TdmLeden> m_leden;
    std::unique_ptr<TdmBoekhouding> m_boekhouding;
    std::unique_ptr<TdmReport> m_tdmReport;
};
