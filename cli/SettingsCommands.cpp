/*
 * Implements the "settings" command: list prints every stored setting as CATEGORIE/VELD=WAARDE,
 * optionally for one category, get prints one value and set writes one. The session is opened
 * before the verb and argument count are checked, so even an invalid verb needs a working session
 * before the usage message appears. Each verb requires an exact number of arguments; any other
 * combination falls through to the usage at the end.
 */
#include "app/Session.h"
#include "cli/Cli.h"
#include "core/TdmSysteem.h"

namespace {

int runSettings(CliContext& ctx, const QStringList& args)
{
    if (args.isEmpty())
        return ctx.usage(QStringLiteral("Gebruik: tolvane-cli settings list [CATEGORIE] | get "
                                        "CATEGORIE VELD | set CATEGORIE VELD WAARDE"));
    const QString verb = args.first();
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    TdmSysteem& sys = (*session)->systeem();
    // "list" accepts at most one category argument; "list A B" falls through to the usage.
    if (verb == u"list" && args.size() <= 2) {
        if (const Status s = sys.openappinstellingen(); !s)
            return ctx.fail(s.error());
        CachedDataset& rows = sys.ibcdsAppInstellingen();
        rows.setIndexFieldNames(QStringLiteral("CATEGORIE;VELD"));
        // args.value(1) is an empty string when no category is given, which disables the filter.
        // Both sides are upper-cased, so "list diversen" matches the category Diversen.
        const QString only = args.value(1).toUpper();
        for (int i = 0; i < rows.recordCount(); ++i) {
            const QString cat = rows.valueAt(i, QStringLiteral("CATEGORIE")).toString();
            if (!only.isEmpty() && cat.toUpper() != only)
                continue;
            ctx.out() << cat << u'/' << rows.valueAt(i, QStringLiteral("VELD")).toString() << u'='
                      << rows.valueAt(i, QStringLiteral("WAARDE")).toString() << Qt::endl;
        }
        // The settings dataset is closed only after a successful open; when the open fails, the
        // command returns before reaching this line.
        sys.closeappinstellingen();
        return 0;
    }
    if (verb == u"get" && args.size() == 3) {
        // get has no failure path here: whatever getsysvar returns is printed, and the exit code
        // is 0.
        ctx.out() << sys.systeemvar().getsysvar(args[1], args[2]) << Qt::endl;
        return 0;
    }
    if (verb == u"set" && args.size() == 4) {
        if (const Status s = sys.systeemvar().write(args[1], args[2], args[3]); !s)
            return ctx.fail(s.error());
        return 0;
    }
    return ctx.usage(QStringLiteral("Gebruik: tolvane-cli settings list [CATEGORIE] | get "
                                    "CATEGORIE VELD | set CATEGORIE VELD WAARDE"));
}

} // namespace

QList<CliCommand> settingsCommands()
{
    return {
        {QStringLiteral("settings"), QStringLiteral("toont en wijzigt de instellingen"),
         QStringLiteral("Gebruik:\n"
                        "  tolvane-cli settings list [CATEGORIE]        alle instellingen (of van "
                        "een categorie)\n"
                        "  tolvane-cli settings get CATEGORIE VELD      een waarde\n"
                        "  tolvane-cli settings set CATEGORIE VELD WAARDE\n\n"
                        "Categorie en veld mogen in elke schrijfwijze (hoofd- of kleine letters)."),
         runSettings},
    };
}
