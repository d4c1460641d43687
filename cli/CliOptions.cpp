/*
 * Provides the small parsing helpers the subcommands share: splitting arguments into positional
 * words, valued options and flags, asking a yes/no question on the terminal, and reading a date
 * option.
 */
#include "cli/CliOptions.h"

#include "cli/Cli.h"
#include "core/Formats.h"

#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace cli {

// Example: {"x", "--name", "v", "--all"} with valued {"name"} and flags {"all"} gives words {x},
// values {name: v} and flags {all}. Parsing stops at the first error and returns what it has
// collected so far.
Options parse(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A single-dash argument such as "-h" does not start with "--", so it lands in words.
        if (!a.startsWith(QStringLiteral("--"))) {
            o.words << a;
            continue;
        }
        const QString name = a.mid(2);
        if (valued.contains(name)) {
            if (i + 1 >= args.size()) {
                o.error = QStringLiteral("%1 verwacht een waarde.").arg(a);
                return o;
            }
            // A repeated valued option replaces the earlier value in the hash, so the last one
            // wins.
            o.values.insert(name, args[++i]);
        } else if (flags.contains(name)) {
            o.flags << name;
        } else {
            o.error = QStringLiteral("Onbekende optie %1.").arg(a);
            return o;
        }
    }
    return o;
}

bool confirm(CliContext& ctx, bool yes, const QString& question)
{
    QString text = question;
    text.replace(u'\r', u'\n');
    if (yes) {
        ctx.err() << text << QStringLiteral("? ja (--yes)") << Qt::endl;
        return true;
    }
    // Without a terminal on standard input nothing is read, and the answer is no.
    if (!isatty(STDIN_FILENO)) {
        ctx.err() << text
                  << QStringLiteral("? Zonder terminal om dat te bevestigen is --yes nodig.")
                  << Qt::endl;
        return false;
    }
    ctx.err() << text << QStringLiteral("? [j/N] ") << Qt::flush;
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    // Only j, ja, y and yes count, in any case and with spaces trimmed; an empty line means no.
    return answer == u"j" || answer == u"ja" || answer == u"y" || answer == u"yes";
}

Result<QDate> dateOption(const Options& o, const char* name, const QDate& fallback)
{
    if (!o.hasValue(name))
        return fallback;
    const auto d = formats::parseDate(o.value(name));
    // The error carries the message key DatumFout with the text as typed as its detail.
    if (!d)
        return UserError(QStringLiteral("DatumFout"), o.value(name));
    return *d;
}

} // namespace cli
