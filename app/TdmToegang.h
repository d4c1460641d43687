#pragma once

#include "app/CommandManager.h"
#include "app/Login.h"
#include "core/Database.h"

#include <QObject>
#include <optional>

class TdmGebruikers;

// The access connection and the command manager: access checks, the start-up upgrade queries
// and the clean-up of old tables run over this connection, apart from the main connection.
// It holds the login state for the whole run: there is no logout and no change of user.
class TdmToegang : public QObject
{
    Q_OBJECT
public:
    explicit TdmToegang(QObject* parent = nullptr);
    ~TdmToegang() override;

    static TdmToegang* instance();
    Database& dbLedenToegang() { return m_db; }
    CommandManager& amMain() { return m_amMain; }

    // Whether a login is required (SP_AUTH_AVAILABLE). An error counts as required (no one gets
    // in unchecked); accessControlRequired() gives the error itself.
    bool probeAccessControl();
    Result<bool> accessControlRequired();
    // The password check; a negative code records the failed login, 0 or 1 makes the name the
    // current user.
    Result<int> logIn(TdmGebruikers& gebruikers, const QString& name, const QString& password);
    // Whether the current user may use commands of the category. Without access control
    // everything is; with it and nobody logged in, nothing is. Every category, "Bond" included,
    // is asked of the database (SP_AUTH_SCREEN); an error refuses.
    bool allowed(const QString& category);

    bool authorizationavailable = false;
    std::optional<tuser> currentuser;

private:
    Database m_db;
    CommandManager m_amMain;
};
