/*
 * Provides the `backup`, `backups` and `restore` command-line commands and hands them over as
 * `CliCommand` entries, each with a name, a one-line description, help text and a handler.
 * `runBackup` opens a session and either lets `backup::makeAutomatic` choose a name in the backup
 * folder or writes to the path given with `--to`. `runBackups` only reads the configuration and
 * never opens the database. `runRestore` also works when the database cannot be opened, by
 * starting a session that has just the configuration. While `backup::restore` runs, a
 * `TerminalQuestions` object takes the place of the process-wide `MessageService`, so that its
 * questions are answered by `--yes` or by the person at the terminal.
 */
#include "app/Backup.h"
#include "app/BackupNames.h"
#include "app/Config.h"
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/Formats.h"
#include "core/MessageService.h"
#include "core/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

// Answers the restore's questions: --yes answers yes, otherwise the person at the terminal.
class TerminalQuestions : public ConsoleMessageService
{
public:
    // The service that was installed before is saved here and put back by the destructor, so this
    // object must live in a nested scope, as it does in `runRestore`.
    explicit TerminalQuestions(bool yes) : m_yes(yes), m_previous(&MessageService::instance())
    {
        MessageService::setInstance(this);
    }
    ~TerminalQuestions() override { MessageService::setInstance(m_previous); }

    bool askYesNo(const QString& question) override
    {
        QString text = question;
        // Questions may break lines with a bare carriage return; turning those into newlines makes
        // each part print as its own line on the terminal.
        text.replace(u'\r', u'\n');
        QTextStream err(stderr);
        if (m_yes) {
            err << text << QStringLiteral(" ja (--yes)") << Qt::endl;
            return true;
        }
        err << text << QStringLiteral(" [j/N] ") << Qt::flush;
        QTextStream in(stdin);
        const QString answer = in.readLine().trimmed().toLower();
        // The answer is trimmed and lowered before it is compared, so "J", " ja " and "Yes" all
        // count as yes; an empty line (Enter) or end of input counts as no, which matches the
        // `[j/N]` default.
        return answer == u"j" || answer == u"ja" || answer == u"y" || answer == u"yes";
    }
    // A terminal offers no cancel: a yes/no answer maps to Yes or No, and Cancel is never
    // returned.
    Answer askYesNoCancel(const QString& question) override
    {
        return askYesNo(question) ? Answer::Yes : Answer::No;
    }

private:
    bool m_yes;
    MessageService* m_previous;
};

int runBackup(CliContext& ctx, const QStringList& args)
{
    QString to;
    // Only the exact form `--to BESTAND` is accepted; `--to` on its own, extra arguments or any
    // other word give the usage text.
    if (args.size() == 2 && args.first() == u"--to")
        to = args.at(1);
    else if (!args.isEmpty())
        return ctx.usage(QStringLiteral("Gebruik: tolvane-cli backup [--to BESTAND]"));
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    if (to.isEmpty()) {
        // The automatic path is chosen inside `makeAutomatic` and returned, so it is printed from
        // the result and not worked out here.
        auto path = backup::makeAutomatic(**session);
        if (!path)
            return ctx.fail(path.error());
        ctx.out() << backup::readyText() << Qt::endl << *path << Qt::endl;
        return 0;
    }
    // A relative `--to` is resolved against the working directory, so the path that is printed is
    // the full one.
    const QString path = QFileInfo(to).absoluteFilePath();
    if (const Status s = backup::makeAt(**session, path); !s)
        return ctx.fail(s.error());
    ctx.out() << backup::readyText() << Qt::endl << path << Qt::endl;
    return 0;
}

int runBackups(CliContext& ctx, const QStringList& args)
{
    if (!args.isEmpty())
        return ctx.usage(QStringLiteral("Gebruik: tolvane-cli backups"));
    // Listing needs only the configuration, so it also works when the database itself cannot be
    // opened.
    auto config = config::read(ctx.resolvedIniPath());
    if (!config)
        return ctx.fail(config.error());
    auto paths = backup::recognisedBackups(*config);
    if (!paths)
        return ctx.fail(paths.error());
    if (paths->isEmpty()) {
        ctx.out() << QStringLiteral("Er staan geen backups in %1.").arg(*backup::folder(*config))
                  << Qt::endl;
        return 0;
    }
    // One line per backup, in the order `recognisedBackups` returns them: the file name, its
    // modification time, then its size in bytes.
    for (const QString& path : *paths) {
        const QFileInfo f(path);
        ctx.out() << f.fileName() << QStringLiteral("  ") << formats::dateTime(f.lastModified())
                  << QStringLiteral("  ") << formats::number(f.size(), true)
                  << QStringLiteral(" bytes") << Qt::endl;
    }
    return 0;
}

int runRestore(CliContext& ctx, const QStringList& args)
{
    // The global `--yes` and a local `--yes` both switch on yes; every other argument is taken as
    // a file name, and exactly one is required.
    bool yes = ctx.assumeYes;
    QStringList files;
    for (const QString& a : args) {
        if (a == u"--yes")
            yes = true;
        else
            files << a;
    }
    if (files.size() != 1)
        return ctx.usage(QStringLiteral("Gebruik: tolvane-cli restore BESTAND [--yes]"));
    // Without yes, the questions are read from stdin; when stdin is not a terminal nobody could
    // answer them, so the command stops before it touches anything.
    if (!yes && !isatty(STDIN_FILENO))
        return ctx.fail(QStringLiteral("Terugzetten vervangt de database; zonder terminal om dat "
                                       "te bevestigen is --yes nodig."));

    // A database that cannot be opened is what a restore is for: then the session is set up
    // from Tolvane.ini alone.
    Session* session = nullptr;
    std::unique_ptr<Session> own;
    auto opened = ctx.session();
    if (opened) {
        session = *opened;
    } else {
        own = std::make_unique<Session>();
        // When only `--database` is given and no `--ini`, the session starts with an empty ini
        // path; in every other case it uses the resolved ini path.
        const QString ini =
            ctx.iniPath.isEmpty() && !ctx.database.isEmpty() ? QString() : ctx.resolvedIniPath();
        // A start that fails still reads the configuration, which is all a restore needs; the
        // reason is told below when even that is missing.
        (void)(ctx.database.isEmpty() ? own->start(ini)
                                      : own->startWithDatabase(ctx.database, ini));
        // An empty database entry means that even the configuration could not be read, so the
        // original open error is the reason given.
        if (own->config().database.isEmpty())
            return ctx.fail(opened.error());
        // The open error is still reported under this header, with the result of `fail` thrown
        // away, and the restore then goes on with the session created here.
        ctx.err() << QStringLiteral("De database kan niet worden geopend:") << Qt::endl;
        ctx.fail(opened.error());
        session = own.get();
    }

    QString path = QFileInfo(files.first()).absoluteFilePath();
    // A bare name may also be one of the backup folder.
    if (!QFileInfo::exists(path))
        if (auto dir = backup::folder(session->config()))
            if (QFileInfo::exists(QDir(*dir).filePath(files.first())))
                path = QDir(*dir).filePath(files.first());

    // Installed just before `restore` and put back when the function returns, on every exit path.
    TerminalQuestions questions(yes);
    auto outcome = backup::restore(*session, path);
    if (!outcome)
        return ctx.fail(outcome.error());
    // When the person declines, the database is left alone; the exit code is 1 and not 0.
    if (outcome->cancelled) {
        ctx.err() << QStringLiteral("Niet teruggezet.") << Qt::endl;
        return 1;
    }
    // A safety copy is made of the database being replaced; its path is printed only when there is
    // one.
    if (!outcome->safetyCopy.isEmpty())
        ctx.out() << QStringLiteral("Backup van de vervangen database: %1").arg(outcome->safetyCopy)
                  << Qt::endl;
    ctx.out() << QStringLiteral("Uitgevoerde scripts: %1")
                     .arg(outcome->upgrade.scriptsRun.join(QStringLiteral(", ")))
              << Qt::endl;
    ctx.out() << backup::restoreReadyText() << Qt::endl;
    return 0;
}

} // namespace

QList<CliCommand> backupCommands()
{
    return {
        {QStringLiteral("backup"), QStringLiteral("maakt een backup van de database"),
         QStringLiteral(
             "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] backup [--to "
             "BESTAND]\n\n"
             "Zonder --to: een backup onder de volgende naam in de backupmap (BackupMap in\n"
             "Tolvane.ini), Tolvane + datum + volgnummer + .fbk; daarna blijven de zeven nieuwste\n"
             "backups van die vorm staan en gaan de oudere weg.\n"
             "Met --to: de backup in BESTAND, dat nog niet mag bestaan; er gaat niets weg."),
         runBackup},
        {QStringLiteral("restore"),
         QStringLiteral("zet een backup terug in de plaats van de database"),
         QStringLiteral(
             "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] restore BESTAND "
             "[--yes]\n\n"
             "Vervangt de database door de backup BESTAND (een pad, of een naam in de backupmap)\n"
             "en werkt de teruggezette database bij. Eerst wordt een backup van de huidige\n"
             "database gemaakt. Op een terminal wordt om bevestiging gevraagd; zonder terminal\n"
             "is --yes nodig. Een beschadigde backup wordt geweigerd; de database blijft dan\n"
             "zoals hij was."),
         runRestore},
        {QStringLiteral("backups"), QStringLiteral("toont de backups in de backupmap"),
         QStringLiteral(
             "Gebruik: tolvane-cli [--ini BESTAND] backups\n\n"
             "Toont de backups in de backupmap, de oudste eerst: naam, datum en tijd,\n"
             "grootte. Alleen bestanden met de namen die Tolvane zelf geeft tellen mee."),
         runBackups},
    };
}
