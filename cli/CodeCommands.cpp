/*
 * Implements `codes TABLE VERB ...`. The table word is looked up among the codetables definitions,
 * and the number of arguments for the verb is checked against that table's field count. Only then
 * is the session opened. The table's cached dataset is opened or refreshed, and the verb is
 * carried out: list prints the cache, while add, change and delete go through the codetables
 * functions on TdmLeden.
 */
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/CachedDataset.h"
#include "core/MessageService.h"
#include "members/CodeTables.h"
#include "members/TdmLeden.h"

namespace {

// Lists every definition's key, for the usage text and for the error on an unknown table.
QString tableNames()
{
    QStringList names;
    for (const codetables::Definition& d : codetables::definitions())
        names << d.key;
    return names.join(QStringLiteral(", "));
}

QString usage()
{
    return QStringLiteral(
               "Gebruik: tolvane-cli [--ini BESTAND | --database VERBINDING] codes TABEL list\n"
               "       tolvane-cli codes TABEL add WAARDE...\n"
               "       tolvane-cli codes TABEL change SLEUTEL WAARDE...\n"
               "       tolvane-cli codes TABEL delete SLEUTEL\n"
               "TABEL is een van: %1.")
        .arg(tableNames());
}

QString fieldsText(const codetables::Definition& d)
{
    QStringList labels;
    for (const codetables::Field& f : d.fields)
        labels << f.label;
    return labels.join(QStringLiteral(", "));
}

// Each column is padded to its gridWidth, with Amount fields right-aligned and all others
// left-aligned, joined by two spaces. Trailing padding is trimmed so lines do not end in blanks.
void list(CliContext& ctx, CachedDataset& cache, const codetables::Definition& d)
{
    QStringList header;
    for (const codetables::Field& f : d.fields)
        header << (f.entry == codetables::Entry::Amount ? f.label.rightJustified(f.gridWidth)
                                                        : f.label.leftJustified(f.gridWidth));
    ctx.out() << header.join(QStringLiteral("  ")).trimmed() << Qt::endl;
    for (int row = 0; row < cache.recordCount(); ++row) {
        QStringList cells;
        for (const codetables::Field& f : d.fields) {
            const QString v = codetables::displayValue(f, cache.valueAt(row, f.name));
            cells << (f.entry == codetables::Entry::Amount ? v.rightJustified(f.gridWidth)
                                                           : v.leftJustified(f.gridWidth));
        }
        ctx.out() << cells.join(QStringLiteral("  ")).trimmed() << Qt::endl;
    }
}

int runCodes(CliContext& ctx, const QStringList& args)
{
    if (args.size() < 2)
        return ctx.usage(usage());
    const codetables::Definition* d = codetables::find(args[0]);
    if (!d)
        return ctx.usage(QStringLiteral("Onbekende tabel '%1'.\n%2").arg(args[0], usage()));
    const QString verb = args[1];
    const QStringList rest = args.mid(2);
    // Example for a table with three fields: add takes one to three values, change takes a key
    // plus one to three values, and delete takes exactly the key.
    const bool ok =
        (verb == u"list" && rest.isEmpty()) ||
        (verb == u"add" && !rest.isEmpty() && rest.size() <= d->fields.size()) ||
        (verb == u"change" && rest.size() >= 2 && rest.size() <= d->fields.size() + 1) ||
        (verb == u"delete" && rest.size() == 1);
    // A wrong count adds the table's field labels to the usage, so the user sees what values are
    // expected.
    if (!ok)
        return ctx.usage(
            QStringLiteral("%1\nDe velden van %2 zijn: %3.").arg(usage(), d->key, fieldsText(*d)));

    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    TdmLeden& leden = (*session)->leden();
    CachedDataset& cache = codetables::cacheOf(leden, d->table);
    // An already open cache is refreshed, so list and locate see the current rows rather than a
    // stale copy.
    if (const Status s = cache.isOpen() ? cache.refresh() : cache.open(); !s)
        return ctx.fail(s.error());

    if (verb == u"list") {
        list(ctx, cache, *d);
        return 0;
    }
    Status s;
    if (verb == u"add") {
        s = codetables::add(leden, *d, rest);
    } else if (verb == u"change") {
        s = codetables::change(leden, *d, rest.first(), rest.mid(1));
    } else {
        // The key is looked up before asking, so a missing row fails with exit status 1 without a
        // question.
        if (!codetables::locate(cache, *d, rest.first()))
            return ctx.fail(
                UserError::text(QStringLiteral("%1 '%2' bestaat niet in de tabel %3.")
                                    .arg(d->fields.first().label, rest.first(), d->page)));
        // The answer comes from MessageService; a no leaves the row in place and gives exit status
        // 1.
        if (!MessageService::instance().askYesNo(codetables::deleteQuestion(*d))) {
            ctx.err() << QStringLiteral("Niet verwijderd; geef --yes om het verwijderen te "
                                        "bevestigen.")
                      << Qt::endl;
            return 1;
        }
        s = codetables::remove(leden, *d, rest.first());
    }
    if (!s)
        return ctx.fail(s.error());
    return 0;
}

} // namespace

QList<CliCommand> codeCommands()
{
    // The help text is built once, when the list is made. The lambda appends one line per
    // definition with its padded key, page and field labels.
    return {
        {QStringLiteral("codes"),
         QStringLiteral("toont en wijzigt de codetabellen (titels, bedragcodes, ...)"),
         usage() +
             QStringLiteral(
                 "\n\n"
                 "Werkt zoals het venster Onderhoud tabellen: dezelfde controles per veld, "
                 "dezelfde\nprocedures en dezelfde meldingen (een bestaande sleutel geeft "
                 "\"Dit gegeven bestaat al.\").\nBij change blijven velden zonder nieuwe "
                 "waarde zoals ze waren. Verwijderen vraagt\nbevestiging: geef --yes vóór "
                 "de opdracht. Bedragen zijn jaarbedragen, zoals 120,00.\n\n"
                 "Velden per tabel:\n") +
             [] {
                 QString t;
                 for (const codetables::Definition& d : codetables::definitions())
                     t += QStringLiteral("  %1 (%2): %3\n")
                              .arg(d.key.leftJustified(12), d.page, fieldsText(d));
                 return t;
             }(),
         runCodes},
    };
}
