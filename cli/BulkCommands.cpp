/*
 * Provides the `import`, `export`, `exchange` and `bulk` command-line commands and hands them over
 * as `CliCommand` entries whose help text starts with the usage strings defined here. Each handler
 * parses its own arguments, mostly before the session is opened, so a usage error does not touch
 * the database. `export`, `exchange` and `bulk` first let `takeCommon` remove the shared
 * `--selection` and `--value` options, and `chosenOf` turns them into a `selections::Chosen` that
 * the member actions work on. Actions that change many members ask through `confirm` first;
 * declining ends with exit code 0. When some records fail, the actions that report problems print
 * them and exit with 1.
 */
#include "app/Session.h"
#include "bookkeeping/LedgerExport.h"
#include "cli/Cli.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "members/BulkActions.h"
#include "members/ChangedRecords.h"
#include "members/MemberExport.h"
#include "members/MemberSheetReader.h"
#include "members/TdmLeden.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWorkbook.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kImportUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] import members BESTAND.xls "
    "[--check]";
const char* const kExportUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] export\n"
    "           members|invoices --format csv|xml|fixed|xls --to BESTAND [--fields V1,V2,...]\n"
    "                            [--selection N] [--invoice-selection N] [--value VELD=TEKST]\n"
    "         | ledger balans|verlieswinst|saldilijst|vastegegevens|mutaties\n"
    "                  --format csv|xml|fixed|xls --to BESTAND\n"
    "                  [--from DD-MM-JJJJ --until DD-MM-JJJJ] [--accounts VAN-TOT]";
const char* const kExchangeUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] exchange\n"
    "           write [--folder MAP] [--all] [--person-fields] [--selection N]\n"
    "         | read BESTAND [--handled]\n"
    "         | handled [--yes]";
const char* const kBulkUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] bulk\n"
    "           cancel --date DD-MM-JJJJ [--history] --selection N [--yes]\n"
    "         | history --date DD-MM-JJJJ [--delete] --selection N [--yes]\n"
    "         | activate [--yes]\n"
    "         | change --field VELD --set WAARDE --selection N [--yes]\n"
    "         | mark --mode vervangen|toevoegen|verwijderen --selection N\n"
    "         | groups --action indelen|verwijderen|alle [--group CODE] --selection N [--yes]\n"
    "         | count --selection N";

// The options every subcommand here shares: --selection N and --value VELD=TEKST.
struct Common
{
    // 0 means no `--selection` was given; `takeCommon` accepts only positive numbers, so 0 can
    // safely mark that it is absent.
    int selection = 0;
    // The keys are field names, trimmed and upper-cased; the values are the text after the first
    // '='. A field given twice keeps its last value, because `insert` replaces it.
    QHash<QString, QString> values;
};

// Takes --selection and --value out of args; gives false on a malformed one.
bool takeCommon(QStringList& args, Common& c, QString& problem)
{
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // `--selection` or `--value` as the very last argument has no value to take, so it is
        // refused before `++i` could read past the end.
        if ((a == u"--selection" || a == u"--value") && i + 1 >= args.size()) {
            problem = a + QStringLiteral(" verwacht een waarde.");
            return false;
        }
        if (a == u"--selection") {
            bool ok = false;
            // `toInt` fails on "abc", and 0 or a negative number is refused as well; both give the
            // same message.
            c.selection = args[++i].toInt(&ok);
            if (!ok || c.selection <= 0) {
                problem = QStringLiteral("--selection verwacht een nummer.");
                return false;
            }
        } else if (a == u"--value") {
            const QString v = args[++i];
            // `eq` is -1 without '=' and 0 for an empty field name such as "=x"; both are refused.
            // For "naam=Jan=Piet", the key becomes NAAM and the value "Jan=Piet".
            const int eq = int(v.indexOf(u'='));
            if (eq <= 0) {
                problem = QStringLiteral("--value verwacht VELD=TEKST, niet '%1'.").arg(v);
                return false;
            }
            c.values.insert(v.left(eq).trimmed().toUpper(), v.mid(eq + 1));
        } else {
            rest << a;
        }
    }
    // Only the arguments that were not taken are left, so the subcommand's own parser never sees
    // `--selection` or `--value`.
    args = rest;
    return true;
}

Result<selections::Chosen> chosenOf(CliContext& ctx, Session& s, const Common& c)
{
    // Without a selection: every member (the standard selection).
    return cliSelection(ctx, s, c.selection > 0 ? c.selection : selections::standardSelection,
                        QString(), c.values);
}

bool confirm(CliContext& ctx, const QString& question)
{
    // With the global `--yes`, nothing is printed and nothing is read.
    if (ctx.assumeYes)
        return true;
    ctx.out() << question << QStringLiteral(" [j/N] ") << Qt::flush;
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    // Only "j", "ja" and "y" count as yes, after trimming and lowering; anything else, including
    // an empty line, counts as no.
    return answer == u"j" || answer == u"ja" || answer == u"y";
}

QString oneLine(QString text)
{
    // The two-character pairs must become a single newline before a lone '\r' is replaced;
    // otherwise "a\r\nb" would turn into "a\n\nb" instead of "a\nb".
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// ---------------------------------------------------------------------------------------------

int runImport(CliContext& ctx, const QStringList& args)
{
    QString workbook;
    bool check = false;
    // `import` has only the `members` form; anything else, or nothing, gives the usage text.
    if (args.isEmpty() || args.first() != u"members")
        return ctx.usage(QString::fromLatin1(kImportUsage));
    // At most one workbook name is taken; a second name, or any option other than `--check`, is a
    // usage error.
    for (const QString& a : args.mid(1)) {
        if (a == u"--check")
            check = true;
        else if (workbook.isEmpty() && !a.startsWith(u"--"))
            workbook = a;
        else
            return ctx.usage(QString::fromLatin1(kImportUsage));
    }
    if (workbook.isEmpty())
        return ctx.usage(QString::fromLatin1(kImportUsage));
    // The log file is derived from this path, so making it absolute makes the log path shown to
    // the user absolute too.
    workbook = QFileInfo(workbook).absoluteFilePath();
    auto book = XlsReader::read(workbook);
    // The workbook is read before the session is opened, so an unreadable file or a workbook
    // without sheets fails without touching the database.
    if (!book || book->sheets.isEmpty())
        return ctx.fail(QStringLiteral("Het opgegeven bestand is geen geldig Excel bestand!"));
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Database& db = (*session)->systeem().dbleden();
    auto options = members::MemberSheetReader::options(db, (*session)->systeem().systeemvar());
    if (!options)
        return ctx.fail(options.error());
    const QString log = QDir::toNativeSeparators(members::MemberSheetReader::logFileFor(workbook));
    if (check) {
        auto read = members::MemberSheetReader::check(book->sheets.first(), workbook, *options);
        if (!read)
            return ctx.fail(read.error());
        // A negative row count means the check was aborted; the log file holds the reason, and the
        // exit code is 1.
        if (read->rowsInSheet < 0) {
            ctx.err() << QStringLiteral("Controleren leden is afgebroken, zie logbestand voor "
                                        "meer informatie!")
                      << Qt::endl
                      << QStringLiteral("Logbestand: ") << log << Qt::endl;
            return 1;
        }
        // The two counts may differ: rows in the sheet against the rows that passed, whose details
        // are in the log.
        ctx.out() << QStringLiteral("Aantal te controleren records: %1").arg(read->rowsInSheet)
                  << Qt::endl
                  << QStringLiteral("Aantal goedgekeurde records: %1").arg(read->table.size())
                  << Qt::endl
                  << QStringLiteral("Logbestand: ") << log << Qt::endl;
        return 0;
    }
    // Only the first sheet is imported; any other sheets in the workbook are ignored.
    auto result = members::MemberSheetReader::import(db, book->sheets.first(), workbook, *options);
    if (!result)
        return ctx.fail(result.error());
    if (result->rowsInSheet < 0) {
        ctx.err() << QStringLiteral("Importeren leden is afgebroken, zie logbestand voor meer "
                                    "informatie!")
                  << Qt::endl;
        // An aborted import may already have saved rows; their number is shown only when it is
        // above zero.
        if (result->imported > 0)
            ctx.err() << QStringLiteral("Aantal geïmporteerde records: %1").arg(result->imported)
                      << Qt::endl;
        ctx.err() << QStringLiteral("Logbestand: ") << log << Qt::endl;
        return 1;
    }
    ctx.out() << QStringLiteral("Aantal te importeren records: %1").arg(result->rowsInSheet)
              << Qt::endl
              << QStringLiteral("Aantal geïmporteerde records: %1").arg(result->imported)
              << Qt::endl;
    // A partial import still exits with 0; the difference is only reported as text.
    if (result->imported != result->rowsInSheet)
        ctx.out() << QStringLiteral("Fout bij importeren leden, zie logbestand voor meer "
                                    "informatie!")
                  << Qt::endl;
    ctx.out() << QStringLiteral("Logbestand: ") << log << Qt::endl;
    return 0;
}

// ---------------------------------------------------------------------------------------------

int runExport(CliContext& ctx, QStringList args)
{
    const QString usage = QString::fromLatin1(kExportUsage);
    if (args.isEmpty())
        return ctx.usage(usage);
    const QString what = args.takeFirst();
    Common common;
    QString problem;
    // The shared options are taken before the kind is known, so `--selection` and `--value` are
    // also accepted with `ledger`, where they are not used.
    if (!takeCommon(args, common, problem))
        return ctx.usage(problem + u'\n' + usage);
    std::optional<ledgerexport::Kind> ledgerKind;
    if (what == u"ledger") {
        // `ledger` needs a kind name as the next word; the assignment in the condition both stores
        // the kind and tests it.
        if (args.isEmpty() || !(ledgerKind = ledgerexport::kindFromName(args.first())))
            return ctx.usage(usage);
        args.removeFirst();
    } else if (what != u"members" && what != u"invoices") {
        return ctx.usage(usage);
    }
    std::optional<dataexport::Format> format;
    QString to;
    QStringList fields;
    int invoiceSelection = 0;
    ledgerexport::Options lo;
    // Every option that is left takes a value, so the arguments are read in pairs; a lone last
    // argument is reported as unknown.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return ctx.usage(QStringLiteral("Onbekend argument '%1'.\n%2").arg(a, usage));
        const QString v = args[++i];
        if (a == u"--format") {
            if (!(format = dataexport::formatFromName(v)))
                return ctx.usage(
                    QStringLiteral("--format kent csv, xml, fixed en xls, niet '%1'.").arg(v));
        } else if (a == u"--to") {
            to = QFileInfo(v).absoluteFilePath();
        } else if (a == u"--fields" && !ledgerKind) {
            for (const QString& f : v.split(u',', Qt::SkipEmptyParts))
                fields << f.trimmed();
        } else if (a == u"--invoice-selection" && what == u"invoices") {
            // A value that is not a number gives 0, which means no invoice selection.
            invoiceSelection = v.toInt();
        } else if ((a == u"--from" || a == u"--until") && ledgerKind) {
            const auto d = formats::parseDate(v);
            if (!d)
                return ctx.usage(QStringLiteral("'%1' is geen datum (DD-MM-JJJJ).").arg(v));
            (a == u"--from" ? lo.from : lo.to) = *d;
        } else if (a == u"--accounts" && ledgerKind) {
            // Example: "1000-9999" gives accounts 1000 to 9999; "1000" or "a-b" leave an ok flag
            // false and are refused.
            const QStringList ends = v.split(u'-');
            bool ok1 = false, ok2 = false;
            if (ends.size() == 2) {
                lo.firstAccount = ends[0].toInt(&ok1);
                lo.lastAccount = ends[1].toInt(&ok2);
            }
            if (!ok1 || !ok2)
                return ctx.usage(QStringLiteral("--accounts verwacht VAN-TOT, bijvoorbeeld "
                                                "1000-9999."));
        } else {
            return ctx.usage(QStringLiteral("Onbekend argument '%1'.\n%2").arg(a, usage));
        }
    }
    // `--format` and `--to` are required for all three kinds, and this is checked before the
    // session is opened.
    if (!format || to.isEmpty())
        return ctx.usage(QStringLiteral("--format en --to zijn verplicht.\n") + usage);
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Session& s = **session;
    if (ledgerKind) {
        lo.kind = *ledgerKind;
        lo.format = *format;
        lo.path = to;
        // Only `--from` is tested: a mutations export without it covers the current calendar year,
        // 1 January to 31 December, and that also replaces any `--until` given.
        if (lo.kind == ledgerexport::Kind::Grootboekmutaties && !lo.from.isValid()) {
            lo.from = QDate(Clock::today().year(), 1, 1);
            lo.to = QDate(Clock::today().year(), 12, 31);
        }
        auto n = ledgerexport::exportLedger(s.systeem().dbleden(), s.systeem().systeemvar(), lo);
        if (!n)
            return ctx.fail(n.error());
        // The report text may contain carriage returns; `oneLine` turns them into newlines for the
        // terminal.
        ctx.out() << oneLine(ledgerexport::report(lo, *n)) << Qt::endl;
        return 0;
    }
    members::MemberExportOptions options;
    options.format = *format;
    options.path = to;
    options.labels = fields;
    // Members are exported in the sort order stored in the system setting, not in one given on the
    // command line.
    options.sort = s.systeem().systeemvar().readsysstring(QStringLiteral("Index"),
                                                          QStringLiteral("LAATSTELEDENSORTERING"));
    auto chosen = chosenOf(ctx, s, common);
    if (!chosen)
        return ctx.fail(chosen.error());
    options.selection = *chosen;
    // Each name in `--fields` must be an offered member label or an invoice label; the error
    // message lists only the member labels.
    if (!fields.isEmpty()) {
        auto offered = members::exportableLabels(s.leden());
        if (!offered)
            return ctx.fail(offered.error());
        for (const QString& f : fields)
            if (!offered->contains(f) && !members::invoiceLabels().contains(f))
                return ctx.usage(QStringLiteral("Onbekend veld '%1'. Beschikbare velden: %2")
                                     .arg(f, offered->join(QStringLiteral(", "))));
    }
    const bool invoices = what == u"invoices";
    // The invoice selection is looked up by number among the invoice selections; the loop does not
    // stop at a match, so the last one with that number is used.
    if (invoices && invoiceSelection > 0) {
        auto all = selections::load(s.systeem().dbleden(), selections::Mode::Notas, true);
        if (!all)
            return ctx.fail(all.error());
        auto fieldsOfNota =
            selections::fieldsOfRelation(s.systeem().dbleden(), QStringLiteral("V_NOTA"));
        if (!fieldsOfNota)
            return ctx.fail(fieldsOfNota.error());
        bool found = false;
        for (const selections::Selection& sel : *all)
            if (sel.id == invoiceSelection) {
                auto c = selections::choose(sel, {}, *fieldsOfNota);
                if (!c)
                    return ctx.fail(c.error());
                options.invoiceSelection = *c;
                found = true;
            }
        if (!found)
            return ctx.fail(
                QStringLiteral("Er is geen notaselectie met nummer %1.").arg(invoiceSelection));
    }
    // The returned count goes into the report.
    auto n = invoices ? members::exportInvoices(s.leden(), options)
                      : members::exportMembers(s.leden(), options);
    if (!n)
        return ctx.fail(n.error());
    ctx.out() << oneLine(members::exportReport(options, invoices, *n)) << Qt::endl;
    return 0;
}

// ---------------------------------------------------------------------------------------------

int runExchange(CliContext& ctx, QStringList args)
{
    const QString usage = QString::fromLatin1(kExchangeUsage);
    if (args.isEmpty())
        return ctx.usage(usage);
    const QString sub = args.takeFirst();
    Common common;
    QString problem;
    if (!takeCommon(args, common, problem))
        return ctx.usage(problem + u'\n' + usage);
    if (sub == u"write") {
        members::exchange::WriteOptions options;
        for (int i = 0; i < args.size(); ++i) {
            // `--folder` without a value falls through to the usage text.
            if (args[i] == u"--folder" && i + 1 < args.size())
                options.folder = args[++i];
            else if (args[i] == u"--all")
                options.allRecords = true;
            else if (args[i] == u"--person-fields")
                options.personFields = true;
            else
                return ctx.usage(usage);
        }
        auto session = ctx.session();
        if (!session)
            return ctx.fail(session.error());
        Session& s = **session;
        tpclsysteemvar& settings = s.systeem().systeemvar();
        // Without `--folder`, the folder is taken from the `Paden/Wyz` setting; when both are
        // empty, the command stops with the usage text.
        if (options.folder.isEmpty())
            options.folder = settings.readsysstring(QStringLiteral("Paden"), QStringLiteral("Wyz"));
        if (options.folder.isEmpty())
            return ctx.usage(QStringLiteral("Geef de map met --folder op.\n") + usage);
        auto chosen = chosenOf(ctx, s, common);
        if (!chosen)
            return ctx.fail(chosen.error());
        options.selection = *chosen;
        auto written = members::exchange::writeFile(s.leden(), options);
        if (!written)
            return ctx.fail(written.error());
        // The folder is remembered only after a file was written.
        (void)settings.writesysstring(QStringLiteral("Paden"), QStringLiteral("Wyz"),
                                      options.folder);
        ctx.out() << QStringLiteral("Aantal verwerkte records: %1").arg(written->count) << Qt::endl
                  << QStringLiteral("Bestand: ") << QDir::toNativeSeparators(written->path)
                  << Qt::endl;
        return 0;
    }
    if (sub == u"read") {
        QString file;
        bool handled = false;
        // `read` takes one file name and, optionally, `--handled`; a second name or any other
        // option is a usage error.
        for (const QString& a : args) {
            if (a == u"--handled")
                handled = true;
            else if (file.isEmpty() && !a.startsWith(u"--"))
                file = a;
            else
                return ctx.usage(usage);
        }
        if (file.isEmpty())
            return ctx.usage(usage);
        // The file's existence is checked before the session is opened.
        if (!QFileInfo::exists(file))
            return ctx.fail(QStringLiteral("Het bestand %1 bestaat niet.").arg(file));
        auto session = ctx.session();
        if (!session)
            return ctx.fail(session.error());
        Database& db = (*session)->systeem().dbleden();
        auto read = members::exchange::readFile(db, file, handled);
        if (!read)
            return ctx.fail(read.error());
        // Without `--handled`, nothing is processed; the records in the file are only listed,
        // tab-separated: record id, member number, name and postcode.
        if (!handled) {
            if (read->rows.isEmpty())
                ctx.out() << QStringLiteral("Geen (geldige) ledenrecords") << Qt::endl;
            for (const MemberRecord& m : read->rows)
                ctx.out() << m.text(QStringLiteral("RECORD_ID")) << u'\t'
                          << m.text(QStringLiteral("LIDNR")).trimmed() << u'\t'
                          << m.text(QStringLiteral("NAAM")) << u'\t'
                          << m.text(QStringLiteral("POSTCODE")) << Qt::endl;
            return 0;
        }
        // Refused records go to stderr with their id, name, field and reason; the processed count
        // is still printed, and the exit code becomes 1.
        if (!read->refused.isEmpty()) {
            ctx.err() << QStringLiteral("Er zijn fouten gevonden in het bestand:\n")
                      << QDir::toNativeSeparators(file) << Qt::endl
                      << QStringLiteral("Records met fouten zijn niet verwerkt.") << Qt::endl;
            for (const auto& r : read->refused)
                ctx.err() << r.recordId << u'\t' << r.name << u'\t' << r.field << u'\t'
                          << oneLine(r.description) << Qt::endl;
        }
        // Groups and members are counted together as processed records.
        ctx.out()
            << QStringLiteral("Aantal verwerkte records: %1").arg(read->groups + read->members)
            << Qt::endl;
        return read->refused.isEmpty() ? 0 : 1;
    }
    if (sub == u"handled") {
        if (!args.isEmpty())
            return ctx.usage(usage);
        // The question is asked before the session is opened; declining ends with 0 and without
        // touching the database.
        if (!confirm(ctx, QStringLiteral("Alle wijzigingen op de ledenkaarten van het huidige "
                                         "bestand zullen als afgehandeld worden beschouwd. "
                                         "Doorgaan?")))
            return 0;
        auto session = ctx.session();
        if (!session)
            return ctx.fail(session.error());
        if (const Status st = members::exchange::markAllHandled((*session)->systeem().dbleden());
            !st)
            return ctx.fail(st.error());
        ctx.out() << QStringLiteral("Alle wijzigingen zijn als afgehandeld gemarkeerd.")
                  << Qt::endl;
        return 0;
    }
    return ctx.usage(usage);
}

// ---------------------------------------------------------------------------------------------

int runBulk(CliContext& ctx, QStringList args)
{
    const QString usage = QString::fromLatin1(kBulkUsage);
    if (args.isEmpty())
        return ctx.usage(usage);
    const QString sub = args.takeFirst();
    Common common;
    QString problem;
    if (!takeCommon(args, common, problem))
        return ctx.usage(problem + u'\n' + usage);
    // The options of every bulk subcommand are parsed together, so an option that belongs to
    // another subcommand, such as `--mode` with `cancel`, is accepted and ignored.
    QDate date;
    bool history = false;
    bool remove = false;
    QString field, value, mode, action, group;
    // Kept apart from `value`, so that `--set ""` (clearing a field) can be told apart from a
    // missing `--set`.
    bool valueGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that needs a value but comes last has none, so it falls through to the
        // unknown-argument branch.
        if (a == u"--date" && i + 1 < args.size()) {
            const auto d = formats::parseDate(args[++i]);
            if (!d)
                return ctx.usage(QStringLiteral("'%1' is geen datum (DD-MM-JJJJ).").arg(args[i]));
            date = *d;
        } else if (a == u"--history") {
            history = true;
        } else if (a == u"--delete") {
            remove = true;
        } else if (a == u"--field" && i + 1 < args.size()) {
            field = args[++i].trimmed().toUpper();
        } else if (a == u"--set" && i + 1 < args.size()) {
            value = args[++i];
            valueGiven = true;
        } else if (a == u"--mode" && i + 1 < args.size()) {
            mode = args[++i].toLower();
        } else if (a == u"--action" && i + 1 < args.size()) {
            action = args[++i].toLower();
        } else if (a == u"--group" && i + 1 < args.size()) {
            group = args[++i];
        } else {
            return ctx.usage(QStringLiteral("Onbekend argument '%1'.\n%2").arg(a, usage));
        }
    }
    // The session is opened before the subcommand is checked, so even an unknown subcommand opens
    // it before the usage text is shown.
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Session& s = **session;
    Database& db = s.systeem().dbleden();

    // `activate` works on every member in history and does not use a selection, so it runs before
    // `chosenOf`.
    if (sub == u"activate") {
        if (!confirm(ctx, QStringLiteral("Met deze actie worden alle leden uit de historie weer "
                                         "actief gemaakt. Wilt U dit inderdaad doen?")))
            return 0;
        auto n = members::bulk::activateHistory(db);
        if (!n)
            return ctx.fail(QStringLiteral("Fout bij activeren leden: ") +
                            messages::resolve(n.error()));
        ctx.out() << QStringLiteral("Alle historische leden zijn weer actief gemaakt.") << Qt::endl
                  << QStringLiteral("Aantal geactiveerde leden: %1").arg(*n) << Qt::endl;
        return 0;
    }

    // Every later subcommand works on the chosen members; without `--selection`, that is the
    // standard selection.
    auto chosen = chosenOf(ctx, s, common);
    if (!chosen)
        return ctx.fail(chosen.error());
    const QString name = chosen->name;
    // Per-record problems go to stderr; the subcommands that print them exit with 1 when there
    // were any.
    const auto printProblems = [&](const members::bulk::Outcome& o) {
        for (const QString& p : o.problems)
            ctx.err() << p << Qt::endl;
    };

    if (sub == u"count") {
        auto ids = members::bulk::selectedMembers(db, *chosen);
        if (!ids)
            return ctx.fail(ids.error());
        ctx.out() << name << Qt::endl
                  << QStringLiteral("Aantal getelde records: %1").arg(ids->size()) << Qt::endl;
        return 0;
    }
    if (sub == u"mark") {
        // The position in this list is cast to `MarkMode`, so the list must keep the same order as
        // the enum.
        const QStringList modes = {QStringLiteral("vervangen"), QStringLiteral("toevoegen"),
                                   QStringLiteral("verwijderen")};
        if (!modes.contains(mode))
            return ctx.usage(usage);
        const auto m = static_cast<members::bulk::MarkMode>(modes.indexOf(mode));
        auto o = members::bulk::mark(db, *chosen, m);
        if (!o)
            return ctx.fail(o.error());
        printProblems(*o);
        // The removal mode reports its count as "niet-gemerkte" records.
        ctx.out() << name << Qt::endl
                  << QStringLiteral("Aantal %1gemerkte records: %2")
                         .arg(m == members::bulk::MarkMode::Remove ? QStringLiteral("niet-")
                                                                   : QString())
                         .arg(o->handled)
                  << Qt::endl;
        return o->problems.isEmpty() ? 0 : 1;
    }
    if (sub == u"cancel") {
        // `cancel` needs `--date`; it has no default, unlike `history`.
        if (!date.isValid())
            return ctx.usage(QStringLiteral("--date is verplicht.\n") + usage);
        if (!confirm(ctx, QStringLiteral("Selectie: %1\nOpzeggen/overzetten met datum: %2\n\n"
                                         "Akkoord?")
                              .arg(name, formats::date(date))))
            return 0;
        auto o = members::bulk::cancel(db, *chosen, date, history);
        if (!o)
            return ctx.fail(o.error());
        printProblems(*o);
        ctx.out() << name << Qt::endl
                  << QStringLiteral("Verwerkte records: ") << Qt::endl
                  << QStringLiteral("Opzeggingen : %1").arg(o->handled) << Qt::endl;
        // The number moved to history is shown only with `--history`.
        if (history)
            ctx.out() << QStringLiteral("Overgezet naar historie:%1").arg(o->transferred)
                      << Qt::endl;
        return o->problems.isEmpty() ? 0 : 1;
    }
    if (sub == u"history") {
        // Without `--date`, cancellations dated today or earlier are handled.
        if (!date.isValid())
            date = Clock::today();
        if (!confirm(ctx, QStringLiteral("Alle opzeggingen met een opzegdatum  vóór of op %1 "
                                         "verwijderen%2?")
                              .arg(formats::date(date),
                                   remove ? QString()
                                          : QStringLiteral("\nen overzetten naar historie"))))
            return 0;
        // The last argument is true when the members go to history and false with `--delete`, when
        // they are removed.
        auto o = members::bulk::removeCancellations(db, *chosen, date, !remove);
        if (!o)
            return ctx.fail(o.error());
        printProblems(*o);
        ctx.out() << QStringLiteral("Aantal verwerkte records: %1").arg(o->handled) << Qt::endl;
        return o->problems.isEmpty() ? 0 : 1;
    }
    if (sub == u"groups") {
        // As with the mark modes, the position in this list is cast to `Groepsactie`, so the order
        // must match the enum's.
        const QStringList actions = {QStringLiteral("indelen"), QStringLiteral("verwijderen"),
                                     QStringLiteral("alle")};
        if (!actions.contains(action))
            return ctx.usage(usage);
        const auto a = static_cast<members::Groepsactie>(actions.indexOf(action));
        // Only the action that removes members from every group can do without `--group`.
        if (a != members::Groepsactie::UitAlleGroepen && group.trimmed().isEmpty())
            return ctx.usage(QStringLiteral("--group is verplicht bij --action %1.\n").arg(action) +
                             usage);
        // The question shows the group trimmed and upper-cased, while `groupComposition` receives
        // `group` exactly as it was typed.
        if (!confirm(ctx, QStringLiteral("De leden van de huidige selectie ") +
                              members::groepsactieTekst(a, group.trimmed().toUpper()) + u'?'))
            return 0;
        auto o = members::bulk::groupComposition(db, *chosen, a, group);
        if (!o)
            return ctx.fail(o.error());
        // This action prints no per-record problems and exits with 0 on success.
        ctx.out() << name << Qt::endl
                  << QStringLiteral("Aantal verwerkte records: %1").arg(o->handled) << Qt::endl;
        return 0;
    }
    if (sub == u"change") {
        if (field.isEmpty() || !valueGiven)
            return ctx.usage(QStringLiteral("--field en --set zijn verplicht.\n") + usage);
        auto fields = members::bulk::changeFields(db);
        if (!fields)
            return ctx.fail(fields.error());
        // The field is looked up among the fields that can be changed in bulk, and every name is
        // collected so the error message can list the allowed ones.
        const members::bulk::ChangeField* f = nullptr;
        QStringList names;
        for (const auto& c : *fields) {
            names << c.name;
            if (c.name == field)
                f = &c;
        }
        if (!f)
            return ctx.usage(QStringLiteral("Het veld %1 kan niet collectief worden gewijzigd. "
                                            "Wel: %2")
                                 .arg(field, names.join(QStringLiteral(", "))));
        // The value is checked against the field before the question is asked, so an invalid value
        // never reaches the confirmation.
        if (auto v = members::bulk::changeValue(*f, value); !v)
            return ctx.fail(v.error());
        if (!confirm(ctx, QStringLiteral("Selectie: %1.\n").arg(name) +
                              oneLine(members::bulk::changeText(*f, value)) + u'?'))
            return 0;
        auto o = members::bulk::change(db, *chosen, *f, value);
        if (!o)
            return ctx.fail(o.error());
        printProblems(*o);
        ctx.out() << name << Qt::endl
                  << QStringLiteral("Aantal verwerkte records: %1").arg(o->handled) << Qt::endl;
        return o->problems.isEmpty() ? 0 : 1;
    }
    return ctx.usage(usage);
}

} // namespace

// Each entry's help text is its usage string followed by an explanation; the handlers come from
// this file.
QList<CliCommand> bulkCommands()
{
    return {
        {QStringLiteral("import"), QStringLiteral("leden importeren uit een Excel-werkmap (.xls)"),
         QString::fromLatin1(kImportUsage) +
             QStringLiteral("\n\nLeest de leden van het eerste werkblad (eerste rij: de "
                            "kolomkoppen, eigen of die\nvan de KNLTB). Afgekeurde rijen en "
                            "opmerkingen staan in het logbestand naast de\nwerkmap. Met --check "
                            "wordt alleen gecontroleerd en niets opgeslagen."),
         runImport},
        {QStringLiteral("export"),
         QStringLiteral("leden, nota's of boekhouding exporteren (csv, xml, vaste breedte, xls)"),
         QString::fromLatin1(kExportUsage) +
             QStringLiteral("\n\n--fields noemt de velden bij hun kop, zoals de veldkeuze ze "
                            "toont; zonder --fields\ngaan alle zichtbare velden mee. Zonder "
                            "--selection: alle leden."),
         runExport},
        {QStringLiteral("exchange"),
         QStringLiteral("uitwisseling van gewijzigde records met een andere installatie"),
         QString::fromLatin1(kExchangeUsage) +
             QStringLiteral(
                 "\n\nwrite    schrijft jjjjmmdduumm.xml met de gewijzigde leden (of met --all "
                 "alle\n         leden) en hun groepen naar MAP (standaard Paden/Wyz).\n"
                 "read     toont de leden in het bestand; met --handled worden ze verwerkt en "
                 "hun\n         wijzigingen als afgehandeld beschouwd.\n"
                 "handled  beschouwt alle wijzigingen als afgehandeld."),
         runExchange},
        {QStringLiteral("bulk"), QStringLiteral("acties op alle leden van een selectie"),
         QString::fromLatin1(kBulkUsage) +
             QStringLiteral(
                 "\n\ncancel    vult de opzegdatum; met --history gaan leden zonder "
                 "openstaand bedrag\n          naar de historie.\n"
                 "history   zet de opgezegde leden (opzegdatum op of voor --date, niets "
                 "open)\n          over naar de historie, of verwijdert ze met --delete.\n"
                 "activate  maakt alle historische leden weer actief.\n"
                 "change    wijzigt één veld bij alle leden van de selectie (--set WAARDE).\n"
                 "mark      zet, wist of keert de merktekens om.\n"
                 "groups    deelt de leden in bij een groep (indelen), haalt ze eruit "
                 "(verwijderen)\n          of uit alle groepen (alle).\n"
                 "count     telt de leden van de selectie."),
         runBulk},
    };
}
