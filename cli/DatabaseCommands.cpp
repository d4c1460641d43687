/*
 * Registers four database-level commands. init creates a new database at a file path or server
 * connection, and install-demo creates a demonstration installation in a folder; neither opens a
 * session. upgrade prints the upgrade report held by the session, and demo-run runs the headless
 * demonstration steps against the configured database; both obtain a session through ctx.session()
 * first and fail if that fails.
 */
#include "app/Config.h"
#include "app/DatabaseCreation.h"
#include "app/DemoInstallation.h"
#include "app/HeadlessDemo.h"
#include "app/InstallationFolders.h"
#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/TdmSysteem.h"

#include <QDir>

namespace {

// Only a server connection needs an account, read from the resolved ini file; an embedded path
// leaves the credentials default-constructed. The schema scripts come from
// folders::scriptFolder().
int runInit(CliContext& ctx, const QStringList& args)
{
    if (args.size() != 1)
        return ctx.usage(QStringLiteral("Gebruik: tolvane-cli init PAD"));
    const ConnectionString where = ConnectionString::parse(args.first());
    Credentials credentials;
    if (where.isServer()) {
        auto c = config::credentials(ctx.resolvedIniPath());
        if (!c)
            return ctx.fail(c.error());
        credentials = *c;
    }
    if (const Status s = databasecreation::create(where, credentials, folders::scriptFolder()); !s)
        return ctx.fail(s.error());
    ctx.out() << QStringLiteral("Database aangemaakt: %1 (versie %2)")
                     .arg(where.toString(), version::text())
              << Qt::endl;
    return 0;
}

// Does nothing itself beyond obtaining the session; it prints the stored version, the scripts run
// and any corrections recorded in the session's upgradeReport.
int runUpgrade(CliContext& ctx, const QStringList& args)
{
    if (!args.isEmpty())
        return ctx.usage(QStringLiteral("Gebruik: tolvane-cli upgrade"));
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    const DatabaseUpgrade::Report& r = (*session)->upgradeReport();
    ctx.out() << QStringLiteral("Opgeslagen versie: %1").arg(r.storedVersion) << Qt::endl;
    ctx.out()
        << QStringLiteral("Uitgevoerde scripts: %1").arg(r.scriptsRun.join(QStringLiteral(", ")))
        << Qt::endl;
    // The corrections line appears only when there were corrections.
    if (!r.corrections.isEmpty())
        ctx.out() << QStringLiteral("Correcties: %1").arg(r.corrections.join(QStringLiteral(", ")))
                  << Qt::endl;
    ctx.out() << QStringLiteral("De database is bijgewerkt naar versie %1.").arg(version::text())
              << Qt::endl;
    return 0;
}

// Needs no session: demo::install works from the folder argument and the script folder, and
// reports the folder, ini path and database it used.
int runInstallDemo(CliContext& ctx, const QStringList& args)
{
    if (args.size() != 1)
        return ctx.usage(QStringLiteral("Gebruik: tolvane-cli install-demo MAP"));
    auto inst = demo::install(args.first(), folders::scriptFolder());
    if (!inst)
        return ctx.fail(inst.error());
    ctx.out() << QStringLiteral("Demonstratie-installatie: %1").arg(inst->folder) << Qt::endl
              << QStringLiteral("Tolvane.ini: %1").arg(inst->iniPath) << Qt::endl
              << QStringLiteral("Database: %1").arg(inst->database) << Qt::endl;
    return 0;
}

int runDemo(CliContext& ctx, const QStringList& args)
{
    if (args.size() != 1)
        return ctx.usage(QStringLiteral("Gebruik: tolvane-cli --ini BESTAND demo-run MAP"));
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    // The output folder is made absolute and created, parents included, before any step runs.
    const QString folder = QDir(args.first()).absolutePath();
    if (!QDir().mkpath(folder))
        return ctx.fail(QStringLiteral("De map %1 kan niet worden aangemaakt.").arg(folder));
    const TolvaneConfig& c = (*session)->config();
    ctx.out() << QStringLiteral("Vereniging: %1, %2").arg(c.verenigingsNaam, c.vestigingsPlaats)
              << Qt::endl;
    int failures = 0;
    // A failing step is counted and reported on the error stream, its title first and flushed, and
    // the loop goes on with the next step. The exit code is 1 if any step failed.
    for (const headlessdemo::Step& step : headlessdemo::steps()) {
        auto files = step.run(**session, folder);
        if (!files) {
            ++failures;
            ctx.err() << step.title << QStringLiteral(": ") << Qt::flush;
            ctx.fail(files.error());
            continue;
        }
        ctx.out() << step.title << Qt::endl;
        // Each step returns the files it wrote, which are listed indented under its title.
        for (const QString& f : *files)
            ctx.out() << QStringLiteral("  ") << f << Qt::endl;
    }
    ctx.out() << QStringLiteral("De uitvoer staat in %1").arg(folder) << Qt::endl;
    return failures == 0 ? 0 : 1;
}

} // namespace

// Each entry holds the name, a one-line summary, the help text and the handler.
QList<CliCommand> databaseCommands()
{
    return {
        {QStringLiteral("init"), QStringLiteral("maakt een nieuwe, lege database aan"),
         QStringLiteral(
             "Gebruik: tolvane-cli init PAD\n\n"
             "Maakt een nieuwe database met het volledige schema en de standaardgegevens.\n"
             "PAD is een bestandspad (ingebedde database) of server:pad (databaseserver;\n"
             "het account staat in Tolvane.ini of in ISC_USER en ISC_PASSWORD)."),
         runInit},
        {QStringLiteral("upgrade"), QStringLiteral("werkt de database bij, zoals bij het starten"),
         QStringLiteral(
             "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] upgrade\n\n"
             "Voert de scripts uit die het programma bij elke start uitvoert en schrijft\n"
             "de versie van het programma in de database."),
         runUpgrade},
        {QStringLiteral("install-demo"),
         QStringLiteral("maakt een demonstratie-installatie in een map"),
         QStringLiteral("Gebruik: tolvane-cli install-demo MAP\n\n"
                        "Maakt in MAP een Tolvane.ini, een ingebedde database met de gegevens van\n"
                        "een voorbeeldvereniging, en mappen voor backups en uitwisseling. Een\n"
                        "bestaande installatie blijft zoals ze is."),
         runInstallDemo},
        {QStringLiteral("demo-run"), QStringLiteral("draait de demonstratie zonder vensters"),
         QStringLiteral(
             "Gebruik: tolvane-cli --ini BESTAND demo-run MAP\n\n"
             "Voert de batchtaken van de demonstratie uit op de database van BESTAND en\n"
             "schrijft hun uitvoer in MAP."),
         runDemo},
    };
}
