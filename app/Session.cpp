/*
 * Owns the data modules of one run and drives start-up: start or startWithDatabase fills the
 * configuration and credentials, openAndUpgrade connects and upgrades, and stop closes both
 * connections. The last Session constructed is reachable through instance(). databaseReplaced
 * rereads the caches and then calls the handlers registered by id.
 */
#include "app/Session.h"

#include "app/InstallationFolders.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "reports/TdmReport.h"

namespace {
Session* g_session = nullptr;

UserError connectionFailed(const UserError& cause)
{
    // Literal errors put their detail on a new line; others join id and detail with a space, and
    // trimming drops that space when the detail is empty.
    const QString detail =
        cause.literal
            ? cause.messageId + (cause.detail.isEmpty() ? QString() : u'\n' + cause.detail)
            : cause.messageId + u' ' + cause.detail;
    return UserError::text(Session::connectionFailedText(), detail.trimmed());
}
} // namespace

// Members are built in declaration order, which puts the system and access modules before the
// modules that take their connections.
Session::Session()
    : m_systeem(std::make_unique<TdmSysteem>()), m_toegang(std::make_unique<TdmToegang>()),
      m_gebruikers(
          std::make_unique<TdmGebruikers>(m_systeem->dbleden(), m_toegang->dbLedenToegang())),
      m_leden(std::make_unique<TdmLeden>(m_systeem->dbleden(), m_systeem->systeemvar())),
      m_boekhouding(std::make_unique<TdmBoekhouding>(m_systeem->dbleden(), m_systeem->systeemvar(),
                                                     m_leden.get())),
      m_tdmReport(std::make_unique<TdmReport>(m_systeem->dbleden()))
{
    // The last Session built becomes the global instance; the destructor clears it only while it
    // still points here.
    g_session = this;
    members::registreerSelectieNormalisatie(*m_leden);
}

Session::~Session()
{
    stop();
    if (g_session == this)
        g_session = nullptr;
}

Session* Session::instance()
{
    return g_session;
}

QString Session::connectionFailedText()
{
    return QStringLiteral("Fout bij aanmaken van de connectie met de database.");
}

Status Session::connect(const ConnectionString& where, const Credentials& credentials)
{
    // openAndUpgrade passes m_credentials back in here, so the credentials that start set are the
    // ones used.
    m_credentials = credentials;
    if (const Status s = m_toegang->dbLedenToegang().open(where, credentials); !s)
        return s;
    if (const Status s = m_systeem->connect(where, credentials); !s) {
        // Closing the access connection again leaves neither connection open when the second one
        // fails.
        m_toegang->dbLedenToegang().close();
        return s;
    }
    // The main connection gets the association name and town from the configuration record.
    m_systeem->setVereniging(m_config.verenigingsNaam, m_config.vestigingsPlaats);
    return {};
}

Status Session::openAndUpgrade(const ConnectionString& where)
{
    if (const Status s = connect(where, m_credentials); !s)
        return connectionFailed(s.error());
    DatabaseUpgrade upgrade(m_toegang->dbLedenToegang(), m_systeem->dbleden(),
                            m_systeem->systeemvar(), folders::scriptFolder());
    auto report = upgrade.run();
    if (!report) {
        // Closes both connections, so a failed upgrade leaves nothing open.
        stop();
        // A database that a newer program upgraded is named as such; everything else is the
        // plain connection message with the cause behind it.
        if (report.error().is(ErrorKind::Permission))
            return report.error();
        return connectionFailed(report.error());
    }
    m_report = *report;
    // Tables of a retired exchange go quietly; a failure here changes nothing.
    (void)cleanRetiredTables(m_toegang->dbLedenToegang());
    m_leden->herleesperiodeletters();
    // Whether the settings are complete matters to the screens that post, not to the start.
    static_cast<void>(m_boekhouding->laadboekhoudinstellingen());
    return {};
}

Status Session::start(const QString& iniPath)
{
    auto config = config::read(iniPath);
    if (!config)
        return connectionFailed(config.error());
    // m_config must be set before connecting, since connect passes its name and town on.
    m_config = *config;
    auto credentials = config::credentials(iniPath);
    if (!credentials)
        return connectionFailed(credentials.error());
    m_credentials = *credentials;
    return openAndUpgrade(ConnectionString::parse(m_config.database));
}

Status Session::startWithDatabase(const QString& connection, const QString& iniPath)
{
    if (!iniPath.isEmpty()) {
        // An ini that cannot be read keeps the present configuration; credentials that cannot be
        // read still stop the start.
        if (auto config = config::read(iniPath))
            m_config = *config;
        auto credentials = config::credentials(iniPath);
        if (!credentials)
            return connectionFailed(credentials.error());
        m_credentials = *credentials;
    } else {
        // Without an ini, credentials come from config::credentials with an empty path, or default
        // ones when that fails.
        m_credentials = config::credentials({}).valueOr({});
    }
    m_config.database = connection;
    return openAndUpgrade(ConnectionString::parse(connection));
}

void Session::stop()
{
    if (m_systeem)
        m_systeem->disconnect();
    if (m_toegang)
        m_toegang->dbLedenToegang().close();
}

int Session::addReplacedHandler(std::function<void()> handler)
{
    // Ids start at 1 and only grow, so a removed id is not handed out again.
    const int id = m_nextHandlerId++;
    m_replacedHandlers.emplace(id, std::move(handler));
    return id;
}

void Session::removeReplacedHandler(int id)
{
    m_replacedHandlers.erase(id);
}

void Session::databaseReplaced()
{
    m_systeem->closeappinstellingen();
    // Nothing read from the old database stays in use: the open member and code caches are read
    // again, and the bookkeeping switches that decide the commands.
    if (const Status s = m_leden->refreshalles(); !s)
        messages::show(s.error());
    m_toegang->amMain().loadSwitches(m_systeem->systeemvar());
    m_boekhouding->databaseReplaced();
    // A handler may remove itself (a window that closes), so walk a copy.
    const auto handlers = m_replacedHandlers;
    for (const auto& entry : handlers)
        if (entry.second)
            entry.second();
}
