/*
 * Holds the access connection, the command manager and the login state. The constructor registers
 * the instance and hands allowed() to the command manager, so every rights check for a command
 * category comes back here. Until probeAccessControl sets authorizationavailable, every category
 * is allowed. logIn sets currentuser only once.
 */
#include "app/TdmToegang.h"

#include "app/TdmGebruikers.h"
#include "core/Procedures.h"

namespace {
TdmToegang* g_instance = nullptr;
}

TdmToegang::TdmToegang(QObject* parent) : QObject(parent), m_db(QStringLiteral("dbLedenToegang"))
{
    g_instance = this;
    m_amMain.setObjectName(QStringLiteral("amMain"));
    m_amMain.setRightsCheck([this](const QString& category) { return allowed(category); });
}

TdmToegang::~TdmToegang()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TdmToegang* TdmToegang::instance()
{
    return g_instance;
}

bool TdmToegang::probeAccessControl()
{
    auto row = procedures::call(m_db, QStringLiteral("SP_AUTH_AVAILABLE"), {});
    // Access control counts as on only when the procedure succeeds and returns a nonzero
    // AVAILABLE. The result is kept for allowed().
    authorizationavailable = row.ok() && row->value(QStringLiteral("AVAILABLE")).toInt() != 0;
    return authorizationavailable;
}

Result<int> TdmToegang::logIn(TdmGebruikers& gebruikers, const QString& name,
                              const QString& password)
{
    auto code = gebruikers.wachtwoordcontrole(name, password);
    if (!code)
        return code;
    if (*code < 0) {
        // An attempt that cannot be recorded is refused with the database's message instead.
        if (const Status s = gebruikers.recordFailedLogin(name); !s)
            return s.error();
    } else if (!currentuser)
        currentuser.emplace(name);
    return code;
}

bool TdmToegang::allowed(const QString& category)
{
    if (!authorizationavailable)
        return true;
    if (!currentuser)
        return false;
    auto row =
        procedures::call(m_db, QStringLiteral("SP_AUTH_SCREEN"), {currentuser->username, category});
    // Each call asks the database again, and only a RESULT of exactly 1 allows.
    return row.ok() && row->value(QStringLiteral("RESULT")).toInt() == 1;
}
