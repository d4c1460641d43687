/*
 * Implements the "user" command, which lists users and rights, adds users, sets or clears
 * passwords and grants or revokes rights through the session's TdmGebruikers. It also implements
 * the "access" command, which switches the login requirement and reports it. runUser checks the
 * verb and argument count before opening the session, then runs one branch per verb. User names
 * are trimmed and passed through login::entryText before use. Passwords come only from standard
 * input through readPassword, which turns terminal echo off while reading.
 */
#include "app/Login.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "cli/Cli.h"
#include "core/TdmSysteem.h"

#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

const QString kUserUsage = QStringLiteral(
    "Gebruik:\n"
    "  tolvane-cli user list                    gebruikers, wachtwoord ja/nee en hun rechten\n"
    "  tolvane-cli user rights                  de rechten die er zijn\n"
    "  tolvane-cli user add NAAM                nieuwe gebruiker zonder wachtwoord, met alle "
    "rechten\n"
    "  tolvane-cli user passwd NAAM             wachtwoord instellen; het wachtwoord komt van\n"
    "                                           standaardinvoer (de eerste regel), nooit als "
    "argument\n"
    "  tolvane-cli user passwd NAAM --clear     wachtwoord verwijderen (de gebruiker kiest een\n"
    "                                           nieuw bij de volgende aanmelding)\n"
    "  tolvane-cli user grant NAAM RECHT        recht toekennen (bijv. \"Database Backup\")\n"
    "  tolvane-cli user revoke NAAM RECHT       recht intrekken\n\n"
    "Namen en wachtwoorden worden in hoofdletters opgeslagen, zoals het aanmeldvenster ze "
    "invoert.\n"
    "De rechten van de beheerder (BEHEERDER) kunnen niet gewijzigd worden.");

const QString kAccessUsage = QStringLiteral(
    "Gebruik:\n"
    "  tolvane-cli access            toont of aanmelden nodig is\n"
    "  tolvane-cli access on         aanmelden bij elke start verplicht\n"
    "  tolvane-cli access off        geen aanmelding; Tolvane start als de beheerder\n\n"
    "Zonder keuze is aanmelden nodig zodra er een tweede gebruiker is of iemand een wachtwoord "
    "heeft.");

// One line from standard input; on a terminal without echo. Nothing when the line holds a zero
// byte: such a password cannot be stored whole, and a cut one is not what was typed.
std::optional<QString> readPassword(QTextStream& err, const QString& prompt)
{
    // Prompting and switching echo off happen only for a terminal; piped input is read without a
    // prompt.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        err << prompt << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // Byte by byte from the descriptor: a line reader built on C strings would stop at a zero
    // byte and hand on the part before it.
    QByteArray bytes;
    char c = 0;
    // Reading one byte at a time stops right after the first newline, leaving any later input
    // unread. At end of input without a newline, whatever was read is kept, and empty input yields
    // an empty string rather than nullopt.
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        bytes.append(c);
        if (c == '\n')
            break;
    }
    if (terminal) {
        // Echo is restored before any check on the bytes, so the terminal is reset on every return
        // path that follows.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err << Qt::endl;
    }
    if (bytes.contains('\0'))
        return std::nullopt;
    QString line = QString::fromUtf8(QByteArrayView(bytes));
    // Both line-end characters are stripped, so input ending in "geheim\r\n" becomes "geheim".
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

int runUser(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty())
        return ctx.usage(kUserUsage);
    const QString verb = args.first();
    // grant and revoke take three or more arguments because a right may contain spaces; for
    // example, "grant JAN Database Backup" is allowed.
    const bool known =
        (verb == u"list" && args.size() == 1) || (verb == u"rights" && args.size() == 1) ||
        (verb == u"add" && args.size() == 2) ||
        (verb == u"passwd" && (args.size() == 2 || (args.size() == 3 && args[2] == u"--clear"))) ||
        ((verb == u"grant" || verb == u"revoke") && args.size() >= 3);
    // Unknown forms print the usage before any session is opened.
    if (!known)
        return ctx.usage(kUserUsage);
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    TdmGebruikers& users = (*session)->gebruikers();

    if (verb == u"list") {
        auto names = users.userNames();
        if (!names)
            return ctx.fail(names.error());
        for (const QString& name : *names) {
            auto rights = users.laadGebrRechten(name);
            if (!rights)
                return ctx.fail(rights.error());
            auto row = (*session)->systeem().dbleden().selectValue(
                {"select WACHTWOORD from V_GEBRUIKERS where NAAM = ?", {name}});
            // A failed query for the password column counts as "no password" instead of stopping
            // the list.
            const bool hasPassword = row.ok() && !row->toString().isEmpty();
            ctx.out() << name.leftJustified(12)
                      << (hasPassword ? QStringLiteral("wachtwoord  ")
                                      : QStringLiteral("-           "))
                      << (TdmGebruikers::isAdministrator(name) ? QStringLiteral("(alle rechten)")
                                                               : rights->join(QStringLiteral(", ")))
                      << Qt::endl;
        }
        return 0;
    }
    if (verb == u"rights") {
        auto rights = users.laadRechten();
        if (!rights)
            return ctx.fail(rights.error());
        for (const QString& r : *rights)
            ctx.out() << r << Qt::endl;
        return 0;
    }
    // Used by add, passwd, grant and revoke; every form that reaches this line has at least two
    // arguments.
    const QString name = login::entryText(args[1].trimmed());
    if (verb == u"add") {
        if (const Status s = users.addUser(name); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("Gebruiker %1 toegevoegd, met alle rechten.").arg(name)
                  << Qt::endl;
        return 0;
    }
    if (verb == u"passwd") {
        if (args.size() == 3) {
            // Clearing checks first that the user exists, so an unknown name fails with the
            // WrongUser error instead of clearing nothing.
            auto exists = users.userExists(name);
            if (!exists)
                return ctx.fail(exists.error());
            if (!*exists)
                return ctx.fail(UserError(QStringLiteral("WrongUser"), name));
            if (const Status s = users.clearPassword(name); !s)
                return ctx.fail(s.error());
            ctx.out() << QStringLiteral("Het wachtwoord van %1 is verwijderd.").arg(name)
                      << Qt::endl;
            return 0;
        }
        const std::optional<QString> typed =
            readPassword(ctx.err(), QStringLiteral("Wachtwoord: "));
        if (!typed)
            return ctx.fail(QStringLiteral("Het wachtwoord bevat een nul-teken; zo'n wachtwoord "
                                           "kan niet worden opgeslagen."));
        // Trimming happens before the empty check, so a line of only spaces is refused as "no
        // password". The length limit is checked on the normalised text.
        const QString password = login::entryText(typed->trimmed());
        if (password.isEmpty())
            return ctx.fail(QStringLiteral("Er is geen wachtwoord gelezen van standaardinvoer."));
        if (password.size() > TdmGebruikers::MaxLoginLength)
            return ctx.fail(QStringLiteral("Een wachtwoord is ten hoogste %1 tekens lang: langer "
                                           "kan het aanmeldvenster het niet invoeren.")
                                .arg(TdmGebruikers::MaxLoginLength));
        if (const Status s = users.setPassword(name, password); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("Het wachtwoord van %1 is opgeslagen.").arg(name) << Qt::endl;
        return 0;
    }
    // Everything after the name is joined with single spaces: "grant JAN Database Backup" gives
    // the right "Database Backup".
    const QString right = args.mid(2).join(u' ');
    const Status s =
        verb == u"grant" ? users.grantRight(name, right) : users.revokeRight(name, right);
    if (!s)
        return ctx.fail(s.error());
    // If reloading the rights after the change fails, an empty list is printed, but the command
    // still returns 0.
    auto rights = users.laadGebrRechten(name);
    ctx.out() << QStringLiteral("Rechten van %1: %2")
                     .arg(name, rights ? rights->join(QStringLiteral(", ")) : QString())
              << Qt::endl;
    return 0;
}

int runAccess(CliContext& ctx, const QStringList& args)
{
    // Accepts no argument, or exactly one argument that is "on" or "off".
    if (args.size() > 1 || (args.size() == 1 && args[0] != u"on" && args[0] != u"off"))
        return ctx.usage(kAccessUsage);
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    if (args.size() == 1)
        if (const Status s = (*session)->gebruikers().setAccessControl(args[0] == u"on"); !s)
            return ctx.fail(s.error());
    // The reported state comes from probeAccessControl, not from the argument just written, so it
    // shows what the session reads back.
    const bool on = (*session)->toegang().probeAccessControl();
    ctx.out() << (on ? QStringLiteral("Aanmelden is verplicht bij elke start.")
                     : QStringLiteral("Aanmelden is niet nodig: Tolvane start als de beheerder."))
              << Qt::endl;
    return 0;
}

} // namespace

QList<CliCommand> userCommands()
{
    return {
        {QStringLiteral("user"), QStringLiteral("gebruikers, wachtwoorden en rechten"), kUserUsage,
         runUser},
        {QStringLiteral("access"), QStringLiteral("aanmelden bij het starten aan of uit"),
         kAccessUsage, runAccess},
    };
}
