/*
 * Implements the federation command with three subcommands. export writes membership changes to a
 * file, import reads a return file into the members, and control compares a members workbook with
 * the active members without changing the database. runFederation splits off the first word and
 * passes the rest to runExport, runImport or runControl. Export and import both go through
 * association(), which opens the session and derives the association number and default export
 * folder from the configuration and system settings.
 */
#include "app/InstallationFolders.h"
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/TdmSysteem.h"
#include "federation/FederationControl.h"
#include "federation/FederationExport.h"
#include "federation/FederationImport.h"
#include "federation/FederationSettings.h"

#include <QDir>

namespace {

// Shown on every argument error of the subcommands, and at the start of the registered help.
const char* const kUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] federation\n"
    "           export [--folder MAP] | import BESTAND | control BESTAND.xls [--xls UIT.xls]";

// Bundles what export and import need: the session, the association number and the default export
// folder.
struct Association
{
    Session* session;
    QString number;
    QString exportFolder;
};

// Returns the session error when no session can be opened. Otherwise the number comes from
// associationNumber given the configured bondsNummer and the settings, and the export folder from
// exportFolder given the settings and the data root of the configured database folder.
Result<Association> association(CliContext& ctx)
{
    auto session = ctx.session();
    if (!session)
        return session.error();
    Session& s = **session;
    tpclsysteemvar& settings = s.systeem().systeemvar();
    return Association{
        &s, federation::associationNumber(s.config().bondsNummer, settings),
        federation::exportFolder(settings, folders::dataRoot(s.config().databaseMap))};
}

// Takes args by value and consumes them from the front. The only accepted option is --folder with
// a value; any other word, or --folder in last place, is a usage error. An empty folder falls back
// to the association's export folder.
int runExport(CliContext& ctx, QStringList args)
{
    QString folder;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--folder" && !args.isEmpty())
            folder = args.takeFirst();
        else
            return ctx.usage(QString::fromLatin1(kUsage));
    }
    auto a = association(ctx);
    if (!a)
        return ctx.fail(a.error());
    federation::ExportOptions options;
    options.folder = folder.isEmpty() ? a->exportFolder : folder;
    options.associationNumber = a->number;
    auto report = federation::exportMembers(a->session->systeem().dbleden(), options);
    if (!report)
        return ctx.fail(report.error());
    // When nothing was written or refused, the no-records text comes before the summary, which is
    // printed on every successful export.
    if (report->written + report->refused == 0)
        ctx.out() << federation::noRecordsText() << Qt::endl;
    ctx.out() << federation::summary(*report) << Qt::endl;
    return 0;
}

// Takes exactly one argument, the return file path, which passes through withoutQuotes before the
// import. The log file path is printed with native separators.
int runImport(CliContext& ctx, const QStringList& args)
{
    if (args.size() != 1)
        return ctx.usage(QString::fromLatin1(kUsage));
    auto a = association(ctx);
    if (!a)
        return ctx.fail(a.error());
    auto report = federation::importReturnFile(a->session->systeem().dbleden(),
                                               federation::withoutQuotes(args.first()), a->number);
    if (!report)
        return ctx.fail(report.error());
    ctx.out() << federation::summary(*report) << Qt::endl
              << QStringLiteral("Logbestand: ") << QDir::toNativeSeparators(report->logFile)
              << Qt::endl;
    return 0;
}

// The first word not starting with -- is the workbook. A second such word, an unknown option or
// --xls without a value is a usage error, and so is a missing workbook.
int runControl(CliContext& ctx, QStringList args)
{
    QString workbook;
    QString saveTo;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--xls" && !args.isEmpty())
            saveTo = args.takeFirst();
        else if (workbook.isEmpty() && !a.startsWith(u"--"))
            workbook = a;
        else
            return ctx.usage(QString::fromLatin1(kUsage));
    }
    if (workbook.isEmpty())
        return ctx.usage(QString::fromLatin1(kUsage));
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Database& db = (*session)->systeem().dbleden();
    // Reader options are built from the database and the settings, and must load before the
    // comparison can run.
    auto options = members::MemberSheetReader::options(db, (*session)->systeem().systeemvar());
    if (!options)
        return ctx.fail(options.error());
    auto comparison = federation::compareWorkbook(db, workbook, *options);
    if (!comparison)
        return ctx.fail(comparison.error());
    // A stopped comparison is reported on the error stream with its log file and exits 1, without
    // the counts or the --xls output.
    if (comparison->stopped) {
        ctx.err() << federation::stoppedText() << Qt::endl
                  << QStringLiteral("Logbestand: ") << QDir::toNativeSeparators(comparison->logFile)
                  << Qt::endl;
        return 1;
    }
    ctx.out() << QStringLiteral("Aantal op te halen records: %1").arg(comparison->rowsInSheet)
              << Qt::endl
              << QStringLiteral("Aantal opgehaalde records: %1").arg(comparison->rowsRead)
              << Qt::endl
              << QStringLiteral("OK: %1, Verschil: %2, Onbekend: %3")
                     .arg(comparison->count(federation::ControlStatus::OK))
                     .arg(comparison->count(federation::ControlStatus::Different))
                     .arg(comparison->count(federation::ControlStatus::Unknown))
              << Qt::endl
              << QStringLiteral("Logbestand: ") << QDir::toNativeSeparators(comparison->logFile)
              << Qt::endl;
    // The comparison is saved only with --xls; a save failure makes the command fail even though
    // the counts were already printed.
    if (!saveTo.isEmpty()) {
        if (const Status s = federation::saveComparison(*comparison, saveTo); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("Vergelijking: ") << QDir::toNativeSeparators(saveTo)
                  << Qt::endl;
    }
    return 0;
}

// Dispatches on the first word; an unknown subcommand is named in the usage error.
int runFederation(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty())
        return ctx.usage(QString::fromLatin1(kUsage));
    const QString sub = args.first();
    const QStringList rest = args.mid(1);
    if (sub == u"export")
        return runExport(ctx, rest);
    if (sub == u"import")
        return runImport(ctx, rest);
    if (sub == u"control")
        return runControl(ctx, rest);
    return ctx.usage(QStringLiteral("Onbekende opdracht 'federation %1'.\n%2")
                         .arg(sub, QString::fromLatin1(kUsage)));
}

} // namespace

QList<CliCommand> federationCommands()
{
    return {
        {QStringLiteral("federation"),
         QStringLiteral("uitwisseling met de KNLTB: export, retourbestand en controle"),
         QString::fromLatin1(kUsage) +
             QStringLiteral(
                 "\n\n"
                 "export   schrijft de nieuwe, gewijzigde en beëindigde bondslidmaatschappen naar\n"
                 "         Exp<verenigingsnummer>_<datum>_<tijd>.txt in de KNLTB-exportmap (of\n"
                 "         MAP), met de afgekeurde records en hun reden in ExpLog...txt. Alleen\n"
                 "         de leden in het bestand zijn daarna niet meer 'gewijzigd'.\n"
                 "import   leest het retourbestand van de KNLTB (Ret<verenigingsnummer>.txt) en\n"
                 "         neemt de gegevens over bij de gevonden leden; wat niet gelezen of\n"
                 "         gevonden wordt staat met de reden in RetLog<verenigingsnummer>.txt.\n"
                 "control  vergelijkt de ledenlijst van de KNLTB (een .xls-werkmap) met de\n"
                 "         actieve leden en telt OK, Verschil en Onbekend; met --xls schrijft\n"
                 "         het de vergelijking met kleuren naar een werkmap. Er wordt niets\n"
                 "         in de database gewijzigd."),
         runFederation},
    };
}
