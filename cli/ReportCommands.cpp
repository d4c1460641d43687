/*
 * Provides two commands. print renders member lists, labels or group lists to a PDF file. layouts
 * lists, shows, copies and deletes the stored list and label layouts. Both commands parse their
 * arguments by hand and return a usage message before any session is opened. runPrint fills a
 * MemberPrintOptions, resolves a selection through cliSelection when one is needed, and gives the
 * options to reports::renderMembers, whose document is written with writePdf. runLayouts removes
 * --kind from the arguments, then lets findLayout decide which of the three layout tables holds
 * the name before show, copy or delete act on that table.
 */
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/TdmSysteem.h"
#include "members/TdmLeden.h"
#include "reports/Layout.h"
#include "reports/MemberPrint.h"
#include "reports/TdmReport.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kPrintUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] print list|labels|groups "
    "--layout NAAM [--selection N] [--value VELD=TEKST ...] [--order naam|lidnr|postcode|eigen] "
    "[--landscape] [--boxes] [--proof] [--page-break] --pdf BESTAND";

const char* const kLayoutsUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] layouts list | show NAAM | "
    "copy VAN NAAR | delete NAAM [--kind lijst|etiket|systeem]";

// Maps each layout table to the word used by --kind and in the list output. A new source must be
// added to this switch and to the source lists in kindOf, findLayout and runLayouts.
QString kindName(reports::LayoutSource s)
{
    switch (s) {
    case reports::LayoutSource::Lijsten:
        return QStringLiteral("lijst");
    case reports::LayoutSource::Etiketten:
        return QStringLiteral("etiket");
    case reports::LayoutSource::SysLijst:
        return QStringLiteral("systeem");
    }
    // Only reached for a value outside the three cases, which then gets an empty name.
    return {};
}

std::optional<reports::LayoutSource> kindOf(const QString& text)
{
    for (auto s : {reports::LayoutSource::Lijsten, reports::LayoutSource::Etiketten,
                   reports::LayoutSource::SysLijst})
        if (kindName(s) == text.toLower())
            return s;
    return std::nullopt;
}

int runPrint(CliContext& ctx, const QStringList& args)
{
    const QString usage = QString::fromLatin1(kPrintUsage);
    if (args.isEmpty())
        return ctx.usage(usage);
    reports::MemberPrintOptions options;
    const QString what = args.first();
    if (what == u"list")
        options.kind = reports::MemberPrintOptions::Kind::List;
    else if (what == u"labels")
        options.kind = reports::MemberPrintOptions::Kind::Labels;
    else if (what == u"groups")
        options.kind = reports::MemberPrintOptions::Kind::Groups;
    else
        return ctx.usage(QStringLiteral("Kies list, labels of groups.\n") + usage);
    int selection = 0;
    QHash<QString, QString> values;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // The options listed here take the next argument. The check below stops a trailing option
        // from reading past the end of the list.
        const bool takesValue = a == u"--layout" || a == u"--selection" || a == u"--order" ||
                                a == u"--pdf" || a == u"--value";
        if (takesValue && i + 1 >= args.size())
            return ctx.usage(QStringLiteral("%1 verwacht een waarde.\n%2").arg(a, usage));
        if (a == u"--layout") {
            options.layout = args[++i];
        } else if (a == u"--selection") {
            bool ok = false;
            // Must be positive. selection stays 0 when the option is absent, and 0 means no
            // selection is resolved later.
            selection = args[++i].toInt(&ok);
            if (!ok || selection <= 0)
                return ctx.usage(
                    QStringLiteral("--selection verwacht een selectienummer, niet '%1'.")
                        .arg(args[i]));
        } else if (a == u"--value") {
            const QString v = args[++i];
            // eq <= 0 rejects both a missing '=' (-1) and a leading one (0), so the field name is
            // never empty. The name is trimmed and upper-cased, and the text is kept as given. For
            // example, "plaats = X" is stored under "PLAATS" with the text " X". A repeated field
            // overwrites the earlier one.
            const qsizetype eq = v.indexOf(u'=');
            if (eq <= 0)
                return ctx.usage(QStringLiteral("--value verwacht VELD=TEKST, niet '%1'.").arg(v));
            values.insert(v.left(eq).trimmed().toUpper(), v.mid(eq + 1));
        } else if (a == u"--order") {
            // Lower-cased first, so the order name is matched without regard to case.
            const QString o = args[++i].toLower();
            const QStringList orders = {QStringLiteral("naam"), QStringLiteral("postcode"),
                                        QStringLiteral("lidnr"), QStringLiteral("eigen")};
            if (!orders.contains(o))
                return ctx.usage(
                    QStringLiteral("--order kent naam, lidnr, postcode en eigen, niet '%1'.")
                        .arg(o));
            // norder is the 1-based position in this list, not in the usage text: naam 1, postcode
            // 2, lidnr 3, eigen 4.
            options.norder = int(orders.indexOf(o)) + 1;
        } else if (a == u"--pdf") {
            // Stored as an absolute path, which is also the path the final message prints.
            options.pdf = QFileInfo(args[++i]).absoluteFilePath();
        } else if (a == u"--landscape") {
            options.landscape = true;
        } else if (a == u"--boxes") {
            options.boxes = true;
        } else if (a == u"--proof") {
            options.proofPage = true;
        } else if (a == u"--page-break") {
            options.pageBreak = true;
        } else {
            return ctx.usage(QStringLiteral("Onbekend argument '%1'.\n%2").arg(a, usage));
        }
    }
    // Checked after the loop so that the options can come in any order. A layout of only spaces
    // counts as missing.
    if (options.layout.trimmed().isEmpty() || options.pdf.isEmpty())
        return ctx.usage(QStringLiteral("--layout en --pdf zijn verplicht.\n") + usage);
    // This command only produces PDF output.
    options.output = PrintJob::Output::Pdf;

    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Session& s = **session;
    // A selection is resolved only for --selection or for group lists. Otherwise options.selection
    // keeps its initial value, which per the help text means all members. The --value pairs are
    // used only inside this call, so without a selection they have no effect.
    if (selection > 0 || options.kind == reports::MemberPrintOptions::Kind::Groups) {
        // A group list without a selection takes every group.
        auto chosen = cliSelection(ctx, s, selection > 0 ? selection : 5, QString(), values);
        if (!chosen)
            return ctx.fail(chosen.error());
        options.selection = *chosen;
    }
    tpclsysteemvar& settings = s.systeem().systeemvar();
    // The computed order is used here only for its warning. renderMembers reads the order number
    // from options itself.
    const reports::MemberOrder order = reports::memberOrder(options.norder, settings);
    if (!order.warning.isEmpty())
        ctx.err() << order.warning << Qt::endl;
    auto doc = reports::renderMembers(s.leden(), settings, options);
    if (!doc)
        return ctx.fail(doc.error());
    // Any render or write failure ends with ctx.fail, so the page count is printed only after a
    // successful write.
    if (const Status st = doc->writePdf(options.pdf); !st)
        return ctx.fail(st.error());
    ctx.out()
        << QStringLiteral("%1 pagina's geschreven naar %2").arg(doc->pageCount()).arg(options.pdf)
        << Qt::endl;
    return 0;
}

// The table that holds a layout of this name, or the one --kind names. A name that is both a
// list and a label needs --kind.
Result<reports::LayoutSource> findLayout(Database& db, const QString& name,
                                         std::optional<reports::LayoutSource> kind, bool userOnly)
{
    // The name is trimmed and upper-cased before each lookup.
    QList<reports::LayoutSource> found;
    for (auto s : {reports::LayoutSource::Lijsten, reports::LayoutSource::Etiketten,
                   reports::LayoutSource::SysLijst}) {
        // With --kind, only that table is searched. userOnly, which runLayouts sets for copy and
        // delete, skips the system table unless --kind names it. So "delete X", where X exists
        // only there, fails as not found, while "--kind systeem" finds it.
        if ((kind && *kind != s) || (userOnly && !kind && s == reports::LayoutSource::SysLijst))
            continue;
        auto names = reports::layoutNames(db, s);
        if (!names)
            return names.error();
        if (names->contains(name.trimmed().toUpper()))
            found << s;
    }
    if (found.isEmpty())
        return UserError::text(
            QStringLiteral("Er is geen indeling met de naam %1.").arg(name.trimmed().toUpper()));
    // A name found in two or more tables is an error, and the caller must choose the table with
    // --kind.
    if (found.size() > 1)
        return UserError::text(
            QStringLiteral("%1 is zowel een lijst als een etiket; geef --kind lijst of "
                           "--kind etiket.")
                .arg(name.trimmed().toUpper()));
    return found.first();
}

int runLayouts(CliContext& ctx, const QStringList& argsIn)
{
    const QString usage = QString::fromLatin1(kLayoutsUsage);
    QStringList args;
    std::optional<reports::LayoutSource> kind;
    // --kind may appear anywhere and is removed; the remaining words keep their order. If --kind
    // is given twice, the last one wins.
    for (int i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == u"--kind") {
            if (i + 1 >= argsIn.size())
                return ctx.usage(QStringLiteral("--kind verwacht lijst, etiket of systeem.\n") +
                                 usage);
            kind = kindOf(argsIn[++i]);
            if (!kind)
                return ctx.usage(QStringLiteral("--kind verwacht lijst, etiket of systeem.\n") +
                                 usage);
        } else {
            args << argsIn[i];
        }
    }
    if (args.isEmpty())
        return ctx.usage(usage);
    const QString action = args.takeFirst();
    // The number of operands that must follow the action: none for list, two for copy, one for
    // show and delete. An unknown action also gets 1 but is rejected by the same test.
    const int needed = action == u"list" ? 0 : action == u"copy" ? 2 : 1;
    if ((action != u"list" && action != u"show" && action != u"copy" && action != u"delete") ||
        args.size() != needed)
        return ctx.usage(usage);

    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    Database& db = (*session)->systeem().dbleden();

    // list prints every name in every table, or only in the one --kind names, prefixed by the kind
    // word.
    if (action == u"list") {
        for (auto s : {reports::LayoutSource::Lijsten, reports::LayoutSource::Etiketten,
                       reports::LayoutSource::SysLijst}) {
            if (kind && *kind != s)
                continue;
            auto names = reports::layoutNames(db, s);
            if (!names)
                return ctx.fail(names.error());
            for (const QString& n : *names)
                ctx.out() << kindName(s).leftJustified(9) << n << Qt::endl;
        }
        return 0;
    }
    // copy and delete search only the user tables unless --kind says otherwise; show searches all
    // three.
    auto source = findLayout(db, args.first(), kind, action != u"show");
    if (!source)
        return ctx.fail(source.error());
    if (action == u"show") {
        auto rows = reports::layoutRows(db, *source, args.first());
        if (!rows)
            return ctx.fail(rows.error());
        // value(0) gives a default row when the layout has no rows, so an empty result prints the
        // kind with an empty report name.
        ctx.out() << kindName(*source) << QStringLiteral(" ") << rows->value(0).report << Qt::endl;
        // The sheet dimensions are taken from the first row only, and each is printed with two
        // decimals.
        if (*source == reports::LayoutSource::Etiketten && !rows->isEmpty()) {
            const reports::LabelSheet& v = rows->first().sheet;
            ctx.out() << QStringLiteral(
                             "vel: %1 x %2 etiketten van %3 x %4 cm, marges links %5 en boven "
                             "%6 cm, tussenruimte %7 en %8 cm%9")
                             .arg(v.banen)
                             .arg(v.rijen)
                             .arg(v.baanbreed, 0, 'f', 2)
                             .arg(v.rijhoogte, 0, 'f', 2)
                             .arg(v.leftmarge, 0, 'f', 2)
                             .arg(v.topmarge, 0, 'f', 2)
                             .arg(v.tussenhori, 0, 'f', 2)
                             .arg(v.tussenvert, 0, 'f', 2)
                             .arg(v.landscape ? QStringLiteral(", liggend") : QString())
                      << Qt::endl;
        }
        for (const reports::LayoutRow& r : *rows) {
            // Label fields are identified by line and field number. Other layouts use a column
            // number padded to two places and also print their heading at a fixed width of 22.
            QString line = *source == reports::LayoutSource::Etiketten
                               ? QStringLiteral("regel %1 veld %2").arg(r.regel).arg(r.volgnr)
                               : QStringLiteral("kolom %1").arg(r.volgnr, 2);
            line += QStringLiteral("  %1 letters  ").arg(r.letters, 3);
            if (*source != reports::LayoutSource::Etiketten)
                line += r.kop.leftJustified(22) + u' ';
            line += r.expressie;
            if (r.total)
                line += QStringLiteral("  totaal");
            if (r.isbedrag)
                line += QStringLiteral("  bedrag");
            if (!r.attrib.isEmpty())
                line += QStringLiteral("  [") + r.attrib + u']';
            ctx.out() << line << Qt::endl;
        }
        return 0;
    }
    if (action == u"copy") {
        // The copy stays in the same table as the source. The message repeats both names trimmed
        // and upper-cased.
        if (const Status st = reports::copyLayout(db, *source, args[0], args[1]); !st)
            return ctx.fail(st.error());
        ctx.out() << QStringLiteral("%1 gekopieerd naar %2")
                         .arg(args[0].trimmed().toUpper(), args[1].trimmed().toUpper())
                  << Qt::endl;
        return 0;
    }
    // Only delete is left at this point, because the action was validated before the session was
    // opened.
    if (const Status st = reports::deleteLayout(db, *source, args[0]); !st)
        return ctx.fail(st.error());
    ctx.out() << QStringLiteral("%1 verwijderd").arg(args[0].trimmed().toUpper()) << Qt::endl;
    return 0;
}

} // namespace

// The help text of each command starts with its usage string, followed by a longer explanation.
QList<CliCommand> reportCommands()
{
    return {
        {QStringLiteral("print"),
         QStringLiteral("drukt ledenlijsten, etiketten of groepslijsten af naar PDF"),
         QString::fromLatin1(kPrintUsage) +
             QStringLiteral(
                 "\n\nMaakt de lijst, de etiketten of de lijsten per groep met de indeling NAAM\n"
                 "over de leden van selectie N (standaard alle leden; groepslijsten: alle\n"
                 "groepen) en schrijft ze als PDF-bestand. Open waarden van de selectie\n"
                 "geeft --value VELD=TEKST. --proof drukt alleen de eerste pagina (één vel\n"
                 "etiketten), --page-break begint een nieuwe pagina bij elke nieuwe waarde\n"
                 "van het eerste veld van de volgorde."),
         runPrint},
        {QStringLiteral("layouts"),
         QStringLiteral("toont, kopieert en verwijdert lijst- en etiketindelingen"),
         QString::fromLatin1(kLayoutsUsage) +
             QStringLiteral(
                 "\n\nlist noemt alle indelingen met hun soort (lijst, etiket, systeem); show\n"
                 "toont de kolommen of velden van een indeling; copy kopieert een lijst of\n"
                 "etiket onder een nieuwe naam; delete verwijdert een lijst of etiket. Een\n"
                 "naam die zowel lijst als etiket is, vraagt --kind."),
         runLayouts},
    };
}
