/*
 * Runs the program's commands from the command line without opening a window. It prepares a GUI
 * layer that needs no display, installs a console message service, and reads the global options
 * that come before the command name into a CliContext. It then finds the command of that name in
 * cliCommands() and passes it the context and the arguments that remain. Help and version requests
 * end at once with exit code 0. A missing command prints the overview to standard error with exit
 * code 2. Unknown options and unknown commands end through context.usage.
 */
#include "app/InstallationFolders.h"
#include "app/ProgramVersion.h"
#include "cli/Cli.h"
#include "core/MessageService.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

// Builds the general help text: a fixed usage block with the version filled in, then one line per
// command with its name padded to 18 columns before its summary. leftJustified does not cut, so a
// name longer than 18 characters runs straight into its summary.
QString overview(const QList<CliCommand>& commands)
{
    QString text =
        QStringLiteral(
            "Tolvane %1: ledenadministratie zonder vensters.\n\n"
            "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] OPDRACHT [ARGUMENTEN]\n\n"
            "  --ini BESTAND           Tolvane.ini die de vereniging en de database noemt\n"
            "  --database VERBINDING   een database: een bestandspad (ingebed) of server:pad\n"
            "  --yes                   vragen met ja beantwoorden\n"
            "  --help                  deze uitleg; na een opdracht de uitleg van die opdracht\n\n"
            "Opdrachten:\n")
            .arg(version::text());
    for (const CliCommand& c : commands)
        text += QStringLiteral("  %1%2\n").arg(c.name.leftJustified(18), c.summary);
    text += QStringLiteral("\nDe uitkomst is 0 bij succes; anders staat de fout op standaardfout.");
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // Printed output measures and embeds fonts, which needs the GUI layer but no display. That
    // layer wants a private runtime folder; without one it would say so on standard error.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Uses a folder per user under the temp path, e.g. "/runtime-1000" for uid 1000. The variable
    // is exported only when the folder could be made and limited to its owner; otherwise it stays
    // unset.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime =
            QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(getuid());
        if (QDir().mkpath(runtime) &&
            QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    // The environment variables above must be set before this constructor, because the platform
    // layer is set up while it runs.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tolvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tolvane"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // console is a local of main, so the instance pointer set next stays valid until main returns.
    ConsoleMessageService console;
    MessageService::setInstance(&console);

    CliContext context(out, err);
    // mid(1) drops the program name, so args starts at the first real argument.
    QStringList args = app.arguments().mid(1);
    const QList<CliCommand> commands = cliCommands();

    // Global options come before the subcommand.
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        // Only leading arguments that start with '-' are global options; the first argument
        // without a dash is the command name. Options after it belong to the command, so "--yes
        // list --help" sets assumeYes and gives "--help" to list.
        const QString option = args.takeFirst();
        if (option == u"--help" || option == u"-h") {
            out << overview(commands) << Qt::endl;
            return 0;
        }
        if (option == u"--version") {
            out << version::text() << Qt::endl;
            return 0;
        }
        if (option == u"--yes") {
            context.assumeYes = true;
            continue;
        }
        // The three options that take a value share this check, so a trailing "--ini" with nothing
        // after it is reported rather than calling takeFirst on an empty list.
        if ((option == u"--ini" || option == u"--database" || option == u"--installation") &&
            args.isEmpty())
            return context.usage(QStringLiteral("%1 verwacht een waarde.").arg(option));
        if (option == u"--ini")
            context.iniPath = args.takeFirst();
        else if (option == u"--database")
            context.database = args.takeFirst();
        else if (option == u"--installation")
            folders::setInstallationFolder(args.takeFirst());
        else
            return context.usage(
                QStringLiteral("Onbekende optie %1. Zie tolvane-cli --help.").arg(option));
    }
    if (args.isEmpty()) {
        err << overview(commands) << Qt::endl;
        return 2;
    }
    const QString name = args.takeFirst();
    for (const CliCommand& c : commands) {
        if (c.name != name)
            continue;
        // When the command's own arguments ask for help, as wantsHelp judges them, its help text
        // is printed and the command does not run.
        if (wantsHelp(args)) {
            out << c.help << Qt::endl;
            return 0;
        }
        // --yes takes effect only once a command has been found: the console service's answer is
        // preset to Yes before the command can ask anything.
        if (context.assumeYes)
            console.setAnswer(MessageService::Answer::Yes);
        return c.run(context, args);
    }
    return context.usage(
        QStringLiteral("Onbekende opdracht '%1'. Zie tolvane-cli --help.").arg(name));
}
