#include "app/InstallationFolders.h"
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "federation/Bondscontrole.h"
#include "federation/Bondsexport.h"
#include "federation/Bondsimport.h"
#include "federation/KNLTBVereniging.h"

#include <QDir>

namespace {

const char* const kUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] federation\n"
    "           export [--folder MAP] | import BESTAND | control BESTAND.xls [--xls UIT.xls]";

struct Vereniging
{
    Session* session;
    QString nummer;
    QString map;
};

Result<Vereniging> vereniging(CliContext& ctx)
{
    auto session = ctx.session();
    if (!session)
        return session.error();
    Session& s = **session;
    Vereniging v{
        &s, federation::verenigingsnummer(s.config().bondsNummer, s.systeem().systeemvar()),
        federation::exportmap(s.systeem().systeemvar(), folders::dataRoot(s.config().databaseMap))};
    return v;
}

int runExport(CliContext& ctx, QStringList args)
{
    QString map;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--folder" && !args.isEmpty())
            map = args.takeFirst();
        else
            return ctx.usage(QString::fromLatin1(kUsage));
    }
    auto v = vereniging(ctx);
    if (!v)
        return ctx.fail(v.error());
    federation::ExportOpties opties;
    opties.map = map.isEmpty() ? v->map : map;
    opties.verenigingsnummer = v->nummer;
    auto verslag = federation::exporteer(v->session->systeem().dbleden(), opties);
    if (!verslag)
        return ctx.fail(verslag.error());
    if (verslag->geschreven + verslag->afgekeurd == 0)
        ctx.out() << federation::geenRecordsTekst() << Qt::endl;
    ctx.out() << federation::samenvatting(*verslag) << Qt::endl;
    return 0;
}

int runImport(CliContext& ctx, const QStringList& args)
{
    if (args.size() != 1)
        return ctx.usage(QString::fromLatin1(kUsage));
    auto v = vereniging(ctx);
    if (!v)
        return ctx.fail(v.error());
    auto verslag =
        federation::importeer(v->session->systeem().dbleden(),
                              federation::zonderAanhalingstekens(args.first()), v->nummer);
    if (!verslag)
        return ctx.fail(verslag.error());
    ctx.out() << federation::samenvatting(*verslag) << Qt::endl
              << QStringLiteral("Logbestand: ") << QDir::toNativeSeparators(verslag->logbestand)
              << Qt::endl;
    return 0;
}

int runControl(CliContext& ctx, QStringList args)
{
    QString werkmap;
    QString uit;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--xls" && !args.isEmpty())
            uit = args.takeFirst();
        else if (werkmap.isEmpty() && !a.startsWith(u"--"))
            werkmap = a;
        else
            return ctx.usage(QString::fromLatin1(kUsage));
    }
    if (werkmap.isEmpty())
        return ctx.usage(QString::fromLatin1(kUsage));
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Database& db = (*session)->systeem().dbleden();
    auto opties = members::MemberSheetReader::opties(db, (*session)->systeem().systeemvar());
    if (!opties)
        return ctx.fail(opties.error());
    auto v = federation::vergelijk(db, werkmap, *opties);
    if (!v)
        return ctx.fail(v.error());
    if (v->afgebroken) {
        ctx.err() << federation::afgebrokenTekst() << Qt::endl
                  << QStringLiteral("Logbestand: ") << QDir::toNativeSeparators(v->logbestand)
                  << Qt::endl;
        return 1;
    }
    ctx.out() << QStringLiteral("Aantal op te halen records: %1").arg(v->rijenInBlad) << Qt::endl
              << QStringLiteral("Aantal opgehaalde records: %1").arg(v->ingelezen) << Qt::endl
              << QStringLiteral("OK: %1, Verschil: %2, Onbekend: %3")
                     .arg(v->aantal(federation::Controlestatus::OK))
                     .arg(v->aantal(federation::Controlestatus::Verschil))
                     .arg(v->aantal(federation::Controlestatus::Onbekend))
              << Qt::endl
              << QStringLiteral("Logbestand: ") << QDir::toNativeSeparators(v->logbestand)
              << Qt::endl;
    if (!uit.isEmpty()) {
        if (const Status s = federation::exporteerVergelijking(*v, uit); !s)
            return ctx.fail(s.error());
        ctx.out() << QStringLiteral("Vergelijking: ") << QDir::toNativeSeparators(uit) << Qt::endl;
    }
    return 0;
}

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
