/*
 * Implements the contribution command, which either prints the contribution-amount overview, as
 * text or as a PDF list, or works out without storing anything what each member would be charged
 * in an invoice run. runContribution parses the arguments and rejects conflicting combinations
 * before it opens the session. It then fills a contribution::ListingRequest from the proposed
 * parameters, any overrides and a member scope, and passes it to contribution::listContributions.
 * The returned listing drives a fixed-width table, a totals line and counts of the members that
 * got no line. contributionCommands registers the command with its usage and help text.
 */
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/Clock.h"
#include "core/EntryChecks.h"
#include "core/Formats.h"
#include "core/Selections.h"
#include "core/TdmSysteem.h"
#include "invoicing/ContributionListing.h"
#include "invoicing/ContributionOverview.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "reports/ReportRecords.h"

namespace {

// Usage text, shown with the argument errors of this command and placed before kHelp in the
// registered help.
const char* const kUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] contribution\n"
    "           [--member LIDNR | --selection N] [--periods LETTERS] [--age-date D]\n"
    "           [--fee-date D] [--surcharge BEDRAG]\n"
    "       tolvane-cli contribution --overview";

// Starts with two newlines so that, when appended to kUsage in contributionCommands, it follows
// the usage after a blank line.
const char* const kHelp =
    "\n\n"
    "Berekent zonder iets op te slaan wat elk lid bij een contributierun betaalt, met dezelfde\n"
    "berekening als het aanmaken van de nota's: per lid lidnummer, naam, betaalperiode,\n"
    "bedrag per periode (met toeslag), inschrijfgeld en omschrijving, en een totaalregel.\n\n"
    "  --member LIDNR     alleen dit lid\n"
    "  --selection N      de leden van ledenselectie N (zonder open waarden)\n"
    "  --periods LETTERS  alleen leden van deze betaalperioden, bijvoorbeeld K of JK\n"
    "                     (standaard alle vier)\n"
    "  --age-date D       datum ter bepaling van de leeftijd (dd-mm-jjjj)\n"
    "  --fee-date D       inschrijfgeld voor leden ingeschreven na deze datum\n"
    "  --surcharge BEDRAG toeslag op het berekende bedrag (standaard 0,00)\n"
    "  --overview         het overzicht van de contributiebedragen\n"
    "  --pdf BESTAND      (bij --overview) het overzicht als afgedrukte lijst in een PDF\n\n"
    "Zonder datums gelden de datums die het aanmaken van de nota's voorstelt. Leden zonder\n"
    "betaalperiode krijgen geen regel en worden als overgeslagen gemeld.";

// Opens the session only after argument checking, so bad arguments never reach the database. An
// empty pdf path prints the overview as text; otherwise the same rows become table records for
// writeListPdf, whose result is returned as the exit code.
int printOverview(CliContext& ctx, const QString& pdf)
{
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    auto rows = contribution::overview((*session)->systeem().dbleden());
    if (!rows)
        return ctx.fail(rows.error());
    if (pdf.isEmpty()) {
        ctx.out() << contribution::overviewText(*rows);
        return 0;
    }
    PrintJob job;
    job.ctitel = QString::fromLatin1(contribution::kOverviewList);
    TableRecords records = contribution::overviewRecords(*rows);
    return writeListPdf(ctx, job, records, pdf);
}

// Checks the text with entry::date first and parses only the text that check returned. A rejected
// date comes back as a UserError naming the option, which runContribution turns into a usage
// error.
Result<QDate> dateArgument(const QString& option, const QString& text)
{
    const entry::EntryResult r = entry::date(text, false);
    if (!r.ok)
        return UserError::text(
            QStringLiteral("%1 verwacht een datum (dd-mm-jjjj), niet '%2'.").arg(option, text));
    return *formats::parseDate(r.text);
}

int runContribution(CliContext& ctx, const QStringList& args)
{
    QString lidnr;
    int selectie = 0;
    QString letters;
    std::optional<QDate> ageDate;
    std::optional<QDate> feeDate;
    Money surcharge;
    bool overview = false;
    QString pdf;
    // Single pass over the arguments; options that take a value consume the next argument with ++i
    // whatever it looks like, so '--member --overview' takes '--overview' as the member number.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Checked before dispatch so a value option in last place gives a usage error instead of
        // indexing past the end: for ['--periods'] the size is 1 and i + 1 is 1.
        const bool takesValue = a == u"--member" || a == u"--selection" || a == u"--periods" ||
                                a == u"--age-date" || a == u"--fee-date" || a == u"--surcharge" ||
                                a == u"--pdf";
        if (takesValue && i + 1 >= args.size())
            return ctx.usage(
                QStringLiteral("%1 verwacht een waarde.\n%2").arg(a, QString::fromLatin1(kUsage)));
        if (a == u"--overview") {
            overview = true;
        } else if (a == u"--pdf") {
            pdf = args[++i];
        } else if (a == u"--member") {
            lidnr = args[++i].trimmed();
        } else if (a == u"--selection") {
            bool ok = false;
            // Zero, negatives and non-numbers are rejected here, which lets selectie == 0 mean 'no
            // selection' further down.
            selectie = args[++i].toInt(&ok);
            if (!ok || selectie <= 0)
                return ctx.usage(QStringLiteral("--selection verwacht een selectienummer, niet "
                                                "'%1'.")
                                     .arg(args[i]));
        } else if (a == u"--periods") {
            letters = args[++i].trimmed();
            if (letters.isEmpty())
                return ctx.usage(QStringLiteral("--periods verwacht de letters van de "
                                                "betaalperioden, bijvoorbeeld JK."));
        } else if (a == u"--age-date" || a == u"--fee-date") {
            // One branch serves both date options; the conditional below picks which optional
            // receives the parsed date.
            auto d = dateArgument(a, args[++i]);
            if (!d)
                return ctx.usage(d.error().messageId);
            (a == u"--age-date" ? ageDate : feeDate) = *d;
        } else if (a == u"--surcharge") {
            const auto m = Money::parse(args[++i]);
            if (!m)
                return ctx.usage(
                    QStringLiteral("--surcharge verwacht een bedrag, niet '%1'.").arg(args[i]));
            surcharge = *m;
        } else {
            return ctx.usage(
                QStringLiteral("Onbekend argument '%1'.\n%2").arg(a, QString::fromLatin1(kUsage)));
        }
    }
    // --member and --selection are alternative scopes; an empty lidnr together with selectie 0
    // means all members.
    if (!lidnr.isEmpty() && selectie > 0)
        return ctx.usage(QStringLiteral("Geef --member of --selection, niet allebei.\n%1")
                             .arg(QString::fromLatin1(kUsage)));
    if (!pdf.isEmpty() && !overview)
        return ctx.usage(
            QStringLiteral("--pdf hoort bij --overview.\n%1").arg(QString::fromLatin1(kUsage)));
    // --overview ignores every listing option, so the argument count must show that it stands
    // alone: 1 for '--overview', 3 for '--overview --pdf X'. Any other count is a usage error.
    if (overview)
        return args.size() == (pdf.isEmpty() ? 1 : 3)
                   ? printOverview(ctx, pdf)
                   : ctx.usage(QStringLiteral("--overview staat alleen.\n%1")
                                   .arg(QString::fromLatin1(kUsage)));

    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    TdmSysteem& sys = (*session)->systeem();
    TdmLeden& leden = (*session)->leden();
    Database& db = sys.dbleden();

    contribution::ListingRequest request;
    request.runLetters = letters;
    // Starts from the dates an invoice run would propose for today and overrides only the dates
    // that were given. The surcharge is always assigned, as a default-constructed Money when
    // --surcharge is absent.
    request.parameters = contribution::proposedParameters(sys.systeemvar(), Clock::today());
    if (ageDate)
        request.parameters.ageDate = *ageDate;
    if (feeDate)
        request.parameters.feeDate = *feeDate;
    request.parameters.surcharge = surcharge;
    QString scope = QStringLiteral("alle leden");
    if (!lidnr.isEmpty()) {
        // The last argument tells memberByNumber whether member numbers are alphanumeric in this
        // database.
        request.selection = contribution::memberByNumber(
            db, lidnr, leden.lidnummermodus() == members::Lidnummers::Alfanumeriek);
        scope = QStringLiteral("lid ") + lidnr;
    } else {
        // Without --member the request starts from the all-members select; a selection only
        // narrows it through members::beperk.
        request.selection = members::MaakLedenSelectSQL(db, true);
        if (selectie > 0) {
            auto s = selections::loadOne(db, selectie);
            // A missing selection and one of another mode, such as an invoice selection, give the
            // same not-found message.
            if (!s || s->mode != selections::Mode::Leden)
                return ctx.fail(
                    QStringLiteral("Er is geen ledenselectie met nummer %1.").arg(selectie));
            auto fields = members::selectieVelden(leden);
            if (!fields)
                return ctx.fail(fields.error());
            // Selections that would ask for values can't be answered on the command line, so they
            // are refused; choose is then called with no answers.
            if (!selections::prompts(*s, *fields).isEmpty())
                return ctx.fail(QStringLiteral("Selectie %1 (%2) vraagt om een waarde; kies een "
                                               "selectie zonder open waarden.")
                                    .arg(selectie)
                                    .arg(s->name));
            auto chosen = selections::choose(*s, {}, *fields);
            if (!chosen)
                return ctx.fail(chosen.error());
            members::beperk(request.selection, *chosen);
            scope = QStringLiteral("selectie ") + chosen->name;
        }
    }

    auto listing = contribution::listContributions(db, sys.systeemvar(), request);
    if (!listing)
        return ctx.fail(listing.error());
    // For a single member, a listing with no lines, no skipped members and zero counts means the
    // number matched no active member, which is reported as NotFound instead of an empty table.
    if (!lidnr.isEmpty() && listing->lines.isEmpty() && listing->noPeriod.isEmpty() &&
        listing->outsideRun == 0 && listing->nothingDue == 0)
        return ctx.fail(
            UserError::text(QStringLiteral("Er is geen actief lid met lidnummer %1.").arg(lidnr))
                .as(ErrorKind::NotFound));

    QTextStream& out = ctx.out();
    out << QStringLiteral("Contributie van %1; leeftijd op %2, inschrijfgeld na %3, toeslag %4")
               .arg(scope, formats::date(request.parameters.ageDate),
                    formats::date(request.parameters.feeDate), surcharge.toString())
        << Qt::endl;
    // Header and rows use the same format: positive field widths right-align (Lidnr, amounts) and
    // negative ones left-align (Naam, Per).
    out << QStringLiteral("%1  %2  %3  %4  %5  %6")
               .arg(QStringLiteral("Lidnr"), 10)
               .arg(QStringLiteral("Naam"), -30)
               .arg(QStringLiteral("Per"), -3)
               .arg(QStringLiteral("Bedrag"), 10)
               .arg(QStringLiteral("Inschr."), 10)
               .arg(QStringLiteral("Omschrijving"))
        << Qt::endl;
    for (const contribution::ListedMember& m : listing->lines)
        out << QStringLiteral("%1  %2  %3  %4  %5  %6")
                   .arg(m.lidnr, 10)
                   .arg(m.name, -30)
                   .arg(m.period, -3)
                   .arg(m.line.base.toString(), 10)
                   .arg(m.line.fee.toString(), 10)
                   .arg(m.line.text)
            << Qt::endl;
    // The last figure is totalBase + totalFee; for example, totals of 120 and 15 give 135.
    out << QStringLiteral("Totaal: %1 regels, bedrag %2, inschrijfgeld %3, samen %4")
               .arg(listing->lines.size())
               .arg(listing->totalBase.toString(), listing->totalFee.toString(),
                    (listing->totalBase + listing->totalFee).toString())
        << Qt::endl;
    if (!listing->noPeriod.isEmpty()) {
        QStringList which;
        // Skipped members are named by member number, or by name when they have none.
        for (const contribution::ListedMember& m : listing->noPeriod)
            which << (m.lidnr.isEmpty() ? m.name : m.lidnr);
        out << QStringLiteral("Overgeslagen zonder betaalperiode: %1 (%2)")
                   .arg(listing->noPeriod.size())
                   .arg(which.join(QStringLiteral(", ")))
            << Qt::endl;
    }
    // These two counts are printed only when they are nonzero.
    if (listing->nothingDue > 0)
        out << QStringLiteral("Geen bedrag verschuldigd: %1 leden").arg(listing->nothingDue)
            << Qt::endl;
    if (listing->outsideRun > 0)
        out << QStringLiteral("Buiten de gekozen betaalperioden: %1 leden").arg(listing->outsideRun)
            << Qt::endl;
    return 0;
}

} // namespace

// Registers the single contribution command; its help text is the usage followed by kHelp.
QList<CliCommand> contributionCommands()
{
    return {
        {QStringLiteral("contribution"),
         QStringLiteral("berekent de contributie per lid, zonder iets op te slaan"),
         QString::fromLatin1(kUsage) + QString::fromLatin1(kHelp), runContribution},
    };
}
