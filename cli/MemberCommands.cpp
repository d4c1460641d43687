/*
 * Registers two command-line commands that work on the member database: demo fills it with
 * generated members, and bewoners recomputes the main and co-residents of each address. Each
 * handler checks its arguments first and leaves through ctx.usage on any error before it opens a
 * session, so a bad command line never reaches the database. After that, both take the members
 * database from the session's system. Each passes it to a members routine together with a
 * TerminalProgress that writes to the context's output, and reports failures through ctx.fail.
 * memberCommands bundles the name, short description, help text and handler of each command for
 * the command table.
 */
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/TdmSysteem.h"
#include "members/Bewoners.h"
#include "members/MemberGenerator.h"

namespace {

// Serves as the usage error text and as the start of demo's help text, so a change here shows in
// both places.
const char* const kUsage = "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] demo "
                           "--members N [--seed S]";

// Reports the progress of a long fill on the terminal, one line per batch.
class TerminalProgress : public Progress
{
public:
    explicit TerminalProgress(QTextStream& out) : m_out(out) {}
    // The third argument is ignored. The maximum is kept because step uses it to decide whether to
    // print anything.
    void start(const QString& caption, int maximum, bool) override
    {
        m_maximum = maximum;
        m_out << caption << QStringLiteral(" (%1)").arg(maximum) << Qt::endl;
    }
    void step(int position, const QString&) override
    {
        // Only runs with a maximum of at least 2000 print a line per step. For example, a maximum
        // of 500 shows only the caption line that start printed.
        if (m_maximum >= 2000)
            m_out << QStringLiteral("  %1 van %2").arg(position).arg(m_maximum) << Qt::endl;
    }

private:
    QTextStream& m_out;
    int m_maximum = 0;
};

int runDemo(CliContext& ctx, const QStringList& args)
{
    // -1 marks that --members was not given, and the check after the loop turns that into a usage
    // error. The seed defaults to 1, as the help text says.
    int aantal = -1;
    quint64 seed = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // This runs before the ++i below, so a trailing --members or --seed without a value cannot
        // read past the end of the list.
        if ((a == u"--members" || a == u"--seed") && i + 1 >= args.size())
            return ctx.usage(
                QStringLiteral("%1 verwacht een waarde.\n%2").arg(a, QString::fromLatin1(kUsage)));
        bool ok = false;
        if (a == u"--members") {
            // The count must parse and lie in 1..1000000, so '0', '-5' and 'abc' each give a usage
            // message that quotes the text. If --members is given twice, the last value wins.
            aantal = args[++i].toInt(&ok);
            if (!ok || aantal < 1 || aantal > 1000000)
                return ctx.usage(QStringLiteral("Het aantal leden moet een getal van 1 tot en met "
                                                "1000000 zijn, niet '%1'.")
                                     .arg(args[i]));
        } else if (a == u"--seed") {
            seed = args[++i].toULongLong(&ok);
            if (!ok)
                return ctx.usage(
                    QStringLiteral("De seed moet een geheel getal zijn, niet '%1'.").arg(args[i]));
        } else {
            return ctx.usage(
                QStringLiteral("Onbekend argument '%1'.\n%2").arg(a, QString::fromLatin1(kUsage)));
        }
    }
    // Reached when no arguments were given or only --seed was given.
    if (aantal < 0)
        return ctx.usage(QString::fromLatin1(kUsage));
    // The session is opened only after every argument has been accepted.
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Database& db = (*session)->systeem().dbleden();
    TerminalProgress progress(ctx.out());
    // On success this holds the counts printed below; on failure it holds the error.
    auto verslag = members::vulVereniging(db, aantal, seed, progress);
    if (!verslag)
        return ctx.fail(verslag.error());
    ctx.out() << QStringLiteral("Aangemaakt: %1 leden in %2 huishoudens (%3 adressen met meer dan "
                                "één lid)")
                     .arg(verslag->leden)
                     .arg(verslag->huishoudens)
                     .arg(verslag->gedeeldeAdressen)
              << Qt::endl
              << QStringLiteral("  incasso: %1, bondsleden: %2, historie: %3")
                     .arg(verslag->incasso)
                     .arg(verslag->bondsleden)
                     .arg(verslag->historie)
              << Qt::endl
              << QStringLiteral("  groepslidmaatschappen: %1, afwijkende adressen: %2")
                     .arg(verslag->groepslidmaatschappen)
                     .arg(verslag->afwijkendeAdressen)
              << Qt::endl;
    // A failing summary is not an error, because the fill has already succeeded. The command still
    // returns 0 and only leaves out the total line.
    auto totaal = members::ledensamenvatting(db);
    if (totaal)
        ctx.out() << QStringLiteral("De database heeft nu %1 leden (%2 actief, %3 historie).")
                         .arg(totaal->leden)
                         .arg(totaal->actief)
                         .arg(totaal->historie)
                  << Qt::endl;
    return 0;
}

const char* const kBewonersUsage = "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] "
                                   "bewoners";

int runBewoners(CliContext& ctx, const QStringList& args)
{
    // bewoners takes no arguments, and the message names the first extra one.
    if (!args.isEmpty())
        return ctx.usage(QStringLiteral("Onbekend argument '%1'.\n%2")
                             .arg(args.first(), QString::fromLatin1(kBewonersUsage)));
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Database& db = (*session)->systeem().dbleden();
    TerminalProgress progress(ctx.out());
    // On success this holds the number of members whose resident fields were changed.
    auto gewijzigd = members::herberekenalleadressen(db, progress);
    if (!gewijzigd)
        return ctx.fail(gewijzigd.error());
    ctx.out() << QStringLiteral("Hoofdbewoners en medebewoners herberekend: %1 leden gewijzigd.")
                     .arg(*gewijzigd)
              << Qt::endl;
    return 0;
}

} // namespace

// Each entry holds the command name, a one-line description, the full help text and the handler.
// The help text begins with the same usage string the handler prints on errors.
QList<CliCommand> memberCommands()
{
    return {
        {QStringLiteral("demo"), QStringLiteral("vult de database met een verzonnen vereniging"),
         QString::fromLatin1(kUsage) +
             QStringLiteral(
                 "\n\n"
                 "Voegt N verzonnen leden toe: huishoudens op gedeelde adressen, namen met\n"
                 "tussenvoegsels, geldige postcodes en IBAN's, geboortedata, een deel betaalt per\n"
                 "incasso met een machtiging, bedragcodes, categorieën, groepen en extra velden.\n"
                 "Dezelfde seed geeft op dezelfde dag dezelfde vereniging (standaard 1). "
                 "Bestaande\n"
                 "leden blijven; de nieuwe krijgen de volgende vrije lidnummers."),
         runDemo},
        {QStringLiteral("bewoners"),
         QStringLiteral("herberekent hoofdbewoners en medebewoners van alle adressen"),
         QString::fromLatin1(kBewonersUsage) +
             QStringLiteral(
                 "\n\n"
                 "Zoekt per adres (postcode, huisnummer en toevoeging, actief of historie) wie er\n"
                 "wonen, kiest de hoofdbewoner zoals de ledenkaart dat doet en zet HOOFDBEW en\n"
                 "MEDEBEW waar ze afwijken. Een lid zonder huisnummer of postcode is een\n"
                 "huishouden op zich."),
         runBewoners},
    };
}
