/*
 * Implements `collect sdd|receipts|invoices`. The options are parsed by hand, and which ones are
 * allowed depends on the kind. Each kind's required options are checked before the session opens.
 * A test page writes a sample PDF and stops. Otherwise the open invoices are gathered over all
 * members, or over a member selection and an optional invoice selection. sdd then asks for
 * confirmation, writes the direct-debit files and remembers the folder. receipts writes the PDF
 * and then books the receipts. invoices only writes the PDF.
 */
#include "app/InstallationFolders.h"
#include "app/Session.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "cli/Cli.h"
#include "core/Clock.h"
#include "core/EntryChecks.h"
#include "core/Formats.h"
#include "core/TdmSysteem.h"
#include "invoicing/Collection.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"

#include <QDir>
#include <unistd.h>

namespace {

const char* const kUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] collect sdd [--selection N]\n"
    "           [--invoice-selection N] --description TEKST --date D [--folder MAP]\n"
    "           (--test | --production) [--yes]\n"
    "       tolvane-cli collect receipts|invoices [--selection N] --pdf BESTAND [--test-page]";

const char* const kHelp =
    "\n\n"
    "Incasseert de openstaande nota's van de leden.\n\n"
    "  sdd       het SEPA-incassobestand (pain.008.001.08) met zijn spreadsheet-kopie en\n"
    "            samenvatting in de incassomap (Paden/IncClieop) of --folder; --production\n"
    "            registreert daarna de betalingen, --test verandert niets in de database\n"
    "  receipts  kaskwitanties voor de contante betalers naar --pdf; de nota's worden geteld\n"
    "            en geboekt\n"
    "  invoices  notafacturen voor alle betalers naar --pdf, met de tekst uit Factuur.txt;\n"
    "            verandert niets\n\n"
    "  --selection N          alleen de leden van ledenselectie N\n"
    "  --invoice-selection N  alleen de nota's van notaselectie N (sdd)\n"
    "  --description TEKST    omschrijving van de incasso (ten hoogste 17 tekens)\n"
    "  --date D               gewenste verwerkingsdatum (dd-mm-jjjj)\n"
    "  --test-page            alleen een proefpagina met voorbeeldwaarden\n"
    "  --reason TEKST         de tekst achter \"Wegens\" op de kwitanties\n"
    "  --yes                  niet om bevestiging vragen";

// Works like cli::confirm, but first collapses each "\n\r" pair into one newline. Example:
// "a\n\rb" prints as two lines, not with a blank line between them.
bool confirm(CliContext& ctx, bool yes, const QString& question)
{
    QString text = question;
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (yes) {
        ctx.err() << text << QStringLiteral("? ja (--yes)") << Qt::endl;
        return true;
    }
    if (!isatty(STDIN_FILENO)) {
        ctx.err() << text
                  << QStringLiteral("? Zonder terminal om dat te bevestigen is --yes nodig.")
                  << Qt::endl;
        return false;
    }
    ctx.err() << text << QStringLiteral("? [j/N] ") << Qt::flush;
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == u"j" || answer == u"ja" || answer == u"y" || answer == u"yes";
}

// production stays empty until --test or --production is given, which separates "neither given"
// from either choice.
struct Options
{
    collection::Kind kind = collection::Kind::DirectDebit;
    int selection = 0;
    int invoiceSelection = 0;
    QString description;
    QDate date;
    QString folder;
    std::optional<bool> production;
    bool yes = false;
    QString pdf;
    bool testPage = false;
    QString reason;
};

// The selection must exist and be a Notas selection. Its fields come from V_NOTA, and a selection
// that asks for open values is refused, because none can be supplied here.
Result<selections::Chosen> invoiceSelection(Database& db, int id)
{
    auto s = selections::loadOne(db, id);
    if (!s || s->mode != selections::Mode::Notas)
        return UserError::text(QStringLiteral("Er is geen notaselectie met nummer %1.").arg(id))
            .as(ErrorKind::NotFound);
    auto fields = selections::fieldsOfRelation(db, QStringLiteral("V_NOTA"));
    if (!fields)
        return fields.error();
    if (!selections::prompts(*s, *fields).isEmpty())
        return UserError::text(QStringLiteral("Notaselectie %1 (%2) vraagt om een waarde; kies een "
                                              "selectie zonder open waarden.")
                                   .arg(id)
                                   .arg(s->name));
    return selections::choose(*s, {}, *fields);
}

int runCollect(CliContext& ctx, const QStringList& args)
{
    const QString usage = QString::fromLatin1(kUsage);
    if (args.isEmpty())
        return ctx.usage(usage);
    Options o;
    const QString what = args.first();
    if (what == u"sdd")
        o.kind = collection::Kind::DirectDebit;
    else if (what == u"receipts")
        o.kind = collection::Kind::Receipts;
    else if (what == u"invoices")
        o.kind = collection::Kind::Invoices;
    else
        return ctx.usage(QStringLiteral("Onbekend onderdeel '%1'.\n%2").arg(what, usage));
    const bool sdd = o.kind == collection::Kind::DirectDebit;
    // Options that do not belong to the chosen kind, such as --pdf with sdd, fall through to
    // "Onbekend argument".
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool takesValue = a == u"--selection" || a == u"--invoice-selection" ||
                                a == u"--description" || a == u"--date" || a == u"--folder" ||
                                a == u"--pdf" || a == u"--reason";
        // The value is checked for before args[++i] is read, so a trailing valued option is a
        // usage error.
        if (takesValue && i + 1 >= args.size())
            return ctx.usage(QStringLiteral("%1 verwacht een waarde.\n%2").arg(a, usage));
        if (a == u"--selection" || a == u"--invoice-selection") {
            bool ok = false;
            const int n = args[++i].toInt(&ok);
            // Zero and negative numbers are refused, so 0 in Options means no selection was given.
            if (!ok || n <= 0)
                return ctx.usage(
                    QStringLiteral("%1 verwacht een selectienummer, niet '%2'.").arg(a, args[i]));
            (a == u"--selection" ? o.selection : o.invoiceSelection) = n;
        } else if (sdd && a == u"--description") {
            o.description = args[++i];
        } else if (sdd && a == u"--date") {
            // The date is checked by entry::date, and the text it returns, not the raw argument,
            // is what parseDate reads.
            const entry::EntryResult r = entry::date(args[++i], false);
            if (!r.ok)
                return ctx.usage(
                    QStringLiteral("--date verwacht een datum (dd-mm-jjjj), niet '%1'.")
                        .arg(args[i]));
            o.date = *formats::parseDate(r.text);
        } else if (sdd && a == u"--folder") {
            o.folder = args[++i];
        } else if (sdd && (a == u"--test" || a == u"--production")) {
            // Repeating the same choice is accepted; "--test --production" in either order is a
            // usage error.
            if (o.production && *o.production != (a == u"--production"))
                return ctx.usage(QStringLiteral("Geef --test of --production, niet allebei."));
            o.production = a == u"--production";
        } else if (a == u"--yes") {
            o.yes = true;
        } else if (!sdd && a == u"--pdf") {
            o.pdf = args[++i];
        } else if (!sdd && a == u"--test-page") {
            o.testPage = true;
        } else if (!sdd && a == u"--reason") {
            o.reason = args[++i];
        } else {
            return ctx.usage(QStringLiteral("Onbekend argument '%1'.\n%2").arg(a, usage));
        }
    }
    // sdd needs --test or --production, a non-blank description and a date. receipts and invoices
    // need only --pdf.
    if (sdd) {
        if (!o.production)
            return ctx.usage(QStringLiteral("Geef --test of --production.\n%1").arg(usage));
        if (o.description.trimmed().isEmpty())
            return ctx.usage(QStringLiteral("Geef --description.\n%1").arg(usage));
        if (!o.date.isValid())
            return ctx.usage(QStringLiteral("Geef --date.\n%1").arg(usage));
    } else if (o.pdf.isEmpty()) {
        return ctx.usage(QStringLiteral("Geef --pdf.\n%1").arg(usage));
    }

    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Session& s = **session;
    TdmSysteem& sys = s.systeem();
    Database& db = sys.dbleden();
    const QString dataRoot = folders::dataRoot(s.config().databaseMap);
    const QString association = sys.licentie(TdmSysteem::Licentie::Naam);
    const QString town = sys.licentie(TdmSysteem::Licentie::Plaats);

    // A test page uses fixed sample rows and returns before any gathering or booking, so the
    // database is left untouched.
    if (o.testPage) {
        const QList<collection::CollectionRow> rows = collection::testPageRows();
        auto doc =
            o.kind == collection::Kind::Receipts
                ? Result<ReportDocument>(collection::receiptsDocument(rows, o.reason, association,
                                                                      town, Clock::today()))
                : collection::invoicesDocument(db, rows, collection::readInvoiceText(dataRoot),
                                               association, Clock::today());
        if (!doc)
            return ctx.fail(doc.error());
        if (const Status st = doc->writePdf(o.pdf); !st)
            return ctx.fail(st.error());
        ctx.out() << QStringLiteral("Proefpagina: %1").arg(QDir::toNativeSeparators(o.pdf))
                  << Qt::endl;
        return 0;
    }

    collection::GatherRequest request;
    request.kind = o.kind;
    // Without --selection, all members are used under the name "Alle leden".
    request.members = members::MaakLedenSelectSQL(db, true);
    request.selectionName = QStringLiteral("Alle leden");
    if (o.selection > 0) {
        auto chosen = cliSelection(ctx, s, o.selection, {}, {});
        if (!chosen)
            return ctx.fail(chosen.error());
        // The member query is narrowed by the chosen selection, and its name replaces "Alle
        // leden".
        members::beperk(request.members, *chosen);
        request.selectionName = chosen->name;
    }
    if (o.invoiceSelection > 0) {
        auto chosen = invoiceSelection(db, o.invoiceSelection);
        if (!chosen)
            return ctx.fail(chosen.error());
        request.invoices = *chosen;
    }
    auto gathered = collection::gather(db, sys.systeemvar(), request);
    if (!gathered)
        return ctx.fail(gathered.error());
    // Nothing matching gives exit status 1, with a NotFound error.
    if (gathered->rows.isEmpty())
        return ctx.fail(UserError::text(QStringLiteral("Geen enkele nota voldoet aan de opgegeven "
                                                       "selectievoorwaarden."))
                            .as(ErrorKind::NotFound));

    Ledger& ledger = s.boekhouding().ledger();
    (void)ledger.laadboekhoudinstellingen(); // incomplete settings are refused where they matter
    if (sdd) {
        QString question =
            QStringLiteral("Gevonden posten: %1\nTotaalbedrag: %2\n\nWilt u doorgaan")
                .arg(gathered->rows.size())
                .arg(gathered->total.toString());
        // A test run is announced at the start of the question, above the count and total.
        if (!*o.production)
            question = QStringLiteral("Er zal een testbestand worden aangemaakt.\n") + question;
        // Either --yes after the subcommand or the global assumeYes skips the question.
        if (!confirm(ctx, o.yes || ctx.assumeYes, question))
            return 1;
        collection::DirectDebitRequest r;
        r.description = o.description;
        r.collectionDate = o.date;
        r.folder = o.folder.isEmpty() ? collection::directDebitFolder(sys, dataRoot) : o.folder;
        r.production = *o.production;
        // A folder given by --folder is used as it is; only the standard folder is created.
        if (o.folder.isEmpty())
            QDir().mkpath(r.folder); // the standard folder is made on first use
        auto outcome = collection::collectDirectDebit(sys.systeemvar(), collection::creditor(sys),
                                                      ledger, gathered->rows, r);
        if (!outcome)
            return ctx.fail(outcome.error());
        // When the file holds no entries, the run ends successfully without storing the folder.
        if (outcome->file.count == 0) {
            ctx.out() << QStringLiteral("Niets te incasseren.") << Qt::endl;
            return 0;
        }
        (void)sys.systeemvar().write(QStringLiteral("Paden"), QStringLiteral("IncClieop"),
                                     r.folder); // only the folder offered next time
        QTextStream& out = ctx.out();
        out << QStringLiteral("Bericht: %1 (%2)")
                   .arg(outcome->file.messageId,
                        outcome->production ? QStringLiteral("productie") : QStringLiteral("test"))
            << Qt::endl;
        out << QStringLiteral("Aantal posten: %1").arg(outcome->file.count) << Qt::endl;
        out << QStringLiteral("Totaalbedrag: %1").arg(outcome->file.controlSum.toString())
            << Qt::endl;
        out << QDir::toNativeSeparators(outcome->xmlPath) << Qt::endl;
        out << QDir::toNativeSeparators(outcome->sheetPath) << Qt::endl;
        out << QDir::toNativeSeparators(outcome->summaryPath) << Qt::endl;
        return 0;
    }

    const QList<collection::CollectionRow>& rows = gathered->rows;
    // The PDF is written before the receipts are booked, so a failed write books nothing.
    if (o.kind == collection::Kind::Receipts) {
        const ReportDocument doc =
            collection::receiptsDocument(rows, o.reason, association, town, Clock::today());
        if (const Status st = doc.writePdf(o.pdf); !st)
            return ctx.fail(st.error());
        // The receipts are on paper now: count them and book their invoices.
        if (const Status st = collection::registerReceipts(ledger, rows, Clock::today()); !st)
            return ctx.fail(st.error());
    } else {
        auto doc = collection::invoicesDocument(db, rows, collection::readInvoiceText(dataRoot),
                                                association, Clock::today());
        if (!doc)
            return ctx.fail(doc.error());
        if (const Status st = doc->writePdf(o.pdf); !st)
            return ctx.fail(st.error());
    }
    // Prints the count and total of the gathered rows, then the PDF path in native separators.
    ctx.out() << collection::countAndTotal(rows) << Qt::endl;
    ctx.out() << QDir::toNativeSeparators(o.pdf) << Qt::endl;
    return 0;
}

} // namespace

// The full help is the usage followed by the longer description.
QList<CliCommand> collectionCommands()
{
    return {
        {QStringLiteral("collect"),
         QStringLiteral("incasseert open nota's: incassobestand, kaskwitanties of notafacturen"),
         QString::fromLatin1(kUsage) + QString::fromLatin1(kHelp), runCollect},
    };
}
