#include "app/Login.h"

#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "core/Messages.h"
#include "core/Procedures.h"

namespace login {

QString entryText(const QString& typed)
{
    return typed.toUpper();
}

namespace {

// The guard around the whole login: what goes wrong in the database ends the start here.
Outcome connectionFailed()
{
    messages::error(Session::connectionFailedText());
    return Outcome::Ended;
}

} // namespace

Outcome loginAtStartup(TdmToegang& toegang, TdmGebruikers& gebruikers, Prompts& prompts)
{
    // Whether anyone may come in unchecked must be known for sure: an error ends the start.
    auto required = toegang.accessControlRequired();
    if (!required)
        return connectionFailed();
    if (!*required) {
        auto code = toegang.logIn(gebruikers, QStringLiteral("beheerder"), QString());
        if (!code)
            return connectionFailed();
        if (*code >= 0)
            return Outcome::LoggedIn;
        // Only a database changed outside Tolvane gets here; the start never ends unexplained.
        messages::error(*code == TdmGebruikers::UnknownUser
                            ? QStringLiteral("Aanmelden staat uit, maar de beheerder bestaat niet. "
                                             "Zet aanmelden aan (tolvane-cli access on).")
                            : QStringLiteral("Aanmelden staat uit, maar de beheerder heeft een "
                                             "wachtwoord. Zet aanmelden aan (tolvane-cli access "
                                             "on) of verwijder het wachtwoord van de beheerder."));
        return Outcome::Ended;
    }

    const auto entered = prompts.logingebruiker();
    if (!entered)
        return Outcome::Ended;
    const QString name = entered->name.trimmed();
    const QString password = entered->password.trimmed();
    auto code = toegang.logIn(gebruikers, name, password);
    if (!code)
        return connectionFailed();
    switch (*code) {
    case TdmGebruikers::WrongPassword:
        messages::show(QStringLiteral("WrongPass"));
        return Outcome::Ended;
    case TdmGebruikers::UnknownUser:
        messages::show(QStringLiteral("WrongUser"), name);
        return Outcome::Ended;
    case TdmGebruikers::Correct:
        return Outcome::LoggedIn;
    default:
        break;
    }
    // The user has no password yet.
    if (password.isEmpty())
        return Outcome::LoggedIn;
    // A password typed by a user who has none is the new password: typed again to be sure.
    std::optional<QString> again = prompts.nieuwwachtwoord();
    while (again && again->trimmed() != password) {
        messages::show(QStringLiteral("WrongPass"));
        again = prompts.nieuwwachtwoord();
    }
    if (!again) {
        messages::show(QStringLiteral("WrongPass"));
        return Outcome::Ended;
    }
    if (!messages::ask(QStringLiteral("Nieuw wachtwoord wordt opgeslagen")))
        return Outcome::Ended;
    if (const Status s = gebruikers.setPassword(name, password); !s) {
        // Going on would let the user believe the password was kept.
        messages::showError(s.error());
        return Outcome::Ended;
    }
    return Outcome::LoggedIn;
}

} // namespace login
