/*
 * Implements the "select" command, which resolves a stored member selection by number or name,
 * fills its open values and reports the members it yields. runSelect parses the arguments into an
 * id or a name, a map of values per field and a count/list flag. It then opens the session and
 * hands these to cliSelection, which finds the selection, demands a value for every prompt and
 * builds the chosen selection. runSelect opens that choice into a cached dataset, prints the count
 * and, with --list, one line per member. selectionCommands registers the command with its usage
 * and help text.
 */
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/Selections.h"
#include "core/TdmSysteem.h"
#include "members/MemberRules.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"

// Finds the selection among those loaded with Mode::Leden and returns it combined with the typed
// values, or a UserError when no selection matches or a prompt has no value.
Result<selections::Chosen> cliSelection(CliContext& ctx, Session& session, int id,
                                        const QString& name, const QHash<QString, QString>& values)
{
    TdmLeden& leden = session.leden();
    Database& db = session.systeem().dbleden();
    // The group setting only decides whether a warning is printed below; a group selection is
    // never refused because of it.
    const bool groups = session.systeem().systeemvar().readsysbool(QStringLiteral("Diversen"),
                                                                   QStringLiteral("UseGroepen"));
    auto all = selections::load(db, selections::Mode::Leden, true);
    if (!all)
        return all.error();
    const selections::Selection* found = nullptr;
    // The loop does not break, so when several selections match, the last one in load order wins.
    // An id of 0 skips the number test and an empty name skips the name test.
    for (const selections::Selection& s : *all)
        if ((id && s.id == id) ||
            (!name.isEmpty() && s.name.compare(name, Qt::CaseInsensitive) == 0))
            found = &s;
    if (!found)
        return UserError::text(
            id ? QStringLiteral("Er is geen ledenselectie met nummer %1.").arg(id)
               : QStringLiteral("Er is geen ledenselectie met de naam '%1'.").arg(name));
    // A group selection still runs while groups are off; only a warning goes to the error stream.
    if (found->isGroupSelection() && !groups)
        ctx.err() << QStringLiteral("Let op: groepen zijn niet in gebruik (Diversen/UseGroepen).")
                  << Qt::endl;

    auto fields = members::selectieVelden(leden);
    if (!fields)
        return fields.error();
    // The open values, by the column each part asks for.
    QHash<int, QString> typed;
    // Each prompt's column must be a key in values. runSelect trims and upper-cases the keys, so
    // "--value plaats=Utrecht" answers a prompt whose column is PLAATS. The values are then
    // re-keyed by part, so two parts asking for the same column get the same text.
    for (const selections::Prompt& p : selections::prompts(*found, *fields)) {
        // The first prompt without a value stops the command, with a message naming its column and
        // prompt text.
        if (!values.contains(p.column))
            return UserError::text(
                QStringLiteral("Deze selectie vraagt een waarde voor %1 (%2): geef "
                               "--value %1=TEKST.")
                    .arg(p.column, p.text));
        typed.insert(p.part, values.value(p.column));
    }
    return selections::choose(*found, typed, *fields);
}

namespace {

const char* const kUsage =
    "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] select (--id N | --name NAAM) "
    "[--value VELD=TEKST ...] [--count | --list]";

int runSelect(CliContext& ctx, const QStringList& args)
{
    int id = 0;
    QString name;
    bool list = false;
    QHash<QString, QString> values;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Checking before args[++i] keeps a trailing "--id", "--name" or "--value" from reading
        // past the end of the list.
        const bool takesValue = a == u"--id" || a == u"--name" || a == u"--value";
        if (takesValue && i + 1 >= args.size())
            return ctx.usage(
                QStringLiteral("%1 verwacht een waarde.\n%2").arg(a, QString::fromLatin1(kUsage)));
        if (a == u"--id") {
            bool ok = false;
            // Non-numbers and values of 0 or below are rejected, which keeps 0 free to mean "no id
            // given". "--id abc" and "--id 0" both end in the usage message.
            id = args[++i].toInt(&ok);
            if (!ok || id <= 0)
                return ctx.usage(
                    QStringLiteral("--id verwacht een selectienummer, niet '%1'.").arg(args[i]));
        } else if (a == u"--name") {
            // A repeated --name or --id overwrites the earlier one.
            name = args[++i];
        } else if (a == u"--value") {
            const QString v = args[++i];
            const qsizetype eq = v.indexOf(u'=');
            // eq is -1 when there is no '=' and 0 for "=x", so both a missing separator and an
            // empty field name are refused. Only the first '=' splits: "Plaats = Den Haag" gives
            // key PLAATS and value " Den Haag". A repeated field keeps its last value.
            if (eq <= 0)
                return ctx.usage(QStringLiteral("--value verwacht VELD=TEKST, niet '%1'.").arg(v));
            values.insert(v.left(eq).trimmed().toUpper(), v.mid(eq + 1));
        } else if (a == u"--list") {
            list = true;
        } else if (a == u"--count") {
            // --count and --list may both appear; the last one given decides.
            list = false;
        } else {
            return ctx.usage(
                QStringLiteral("Onbekend argument '%1'.\n%2").arg(a, QString::fromLatin1(kUsage)));
        }
    }
    // Exactly one of --id and --name must be given: both or neither print the usage.
    if ((id == 0) == name.isEmpty())
        return ctx.usage(QString::fromLatin1(kUsage));

    // The session is opened only after the arguments are valid, so argument errors are reported
    // without touching the database.
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    auto chosen = cliSelection(ctx, **session, id, name, values);
    if (!chosen)
        return ctx.fail(chosen.error());
    TdmLeden& leden = (*session)->leden();
    Database& db = (*session)->systeem().dbleden();

    CachedDataset rows(db, QStringLiteral("Selectie"));
    auto opened = members::openSelectie(leden, rows, *chosen);
    if (!opened)
        return ctx.fail(opened.error());
    // The count line is printed in both modes; --list only adds the member lines after it.
    ctx.out() << chosen->name << QStringLiteral(": ") << rows.recordCount()
              << QStringLiteral(" leden") << Qt::endl;
    if (list)
        for (int i = 0; i < rows.recordCount(); ++i)
            ctx.out() << rows.valueAt(i, QStringLiteral("LIDNR")).toString() << QStringLiteral("  ")
                      << members::maaknaam(
                             1, rows.valueAt(i, QStringLiteral("NAAM")).toString(),
                             rows.valueAt(i, QStringLiteral("VOORLETTERS")).toString(),
                             rows.valueAt(i, QStringLiteral("TITEL")).toString(),
                             rows.valueAt(i, QStringLiteral("TUSSENVOEGSEL")).toString())
                      << QStringLiteral("  ")
                      << rows.valueAt(i, QStringLiteral("PLAATS")).toString() << Qt::endl;
    return 0;
}

} // namespace

QList<CliCommand> selectionCommands()
{
    return {
        {QStringLiteral("select"),
         QStringLiteral("toont welke leden een opgeslagen selectie geeft"),
         QString::fromLatin1(kUsage) +
             QStringLiteral(
                 "\n\nKiest de ledenselectie met dat nummer of die naam, vult de open "
                 "waarden in met\n--value (per veld, bijvoorbeeld --value PLAATS=Utrecht) "
                 "en telt de leden die ze\ngeeft (--count, standaard) of noemt ze (--list)."),
         runSelect},
    };
}
