#pragma once

#include "core/Result.h"

#include <QString>
#include <optional>

class TdmGebruikers;
class TdmToegang;

// The logged-in user; the name as it was given at login, trimmed.
class tuser
{
public:
    explicit tuser(QString name) : username(std::move(name)) {}
    QString username;
};

namespace login {

// What the login at start-up asks the person at the keyboard. The program answers with the two
// pages of the general dialog; tests answer from a script.
class Prompts
{
public:
    struct Entered
    {
        QString name;
        QString password;
    };
    virtual ~Prompts() = default;
    // The login page; nothing when cancelled.
    virtual std::optional<Entered> logingebruiker() = 0;
    // The new-password page (typing the new password again); nothing when cancelled.
    virtual std::optional<QString> nieuwwachtwoord() = 0;
};

// Every entry box of the login pages forces upper case; text that reaches the login from
// elsewhere (the command-line tool) is put the same way, so it can be typed at the login page.
QString entryText(const QString& typed);

enum class Outcome { LoggedIn, Ended };

// The login at start-up, after the connections are open and the upgrade has run: the silent
// login as "beheerder" when access control is not in use, else the login page. Ended: start-up
// goes no further (the messages have been shown).
Outcome loginAtStartup(TdmToegang& toegang, TdmGebruikers& gebruikers, Prompts& prompts);

} // namespace login
