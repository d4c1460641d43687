#pragma once

#include "core/Result.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

class CliContext;

// The options after a subcommand's positional words: "--name value" pairs and flags.
namespace cli {

struct Options
{
    QStringList words;
    QHash<QString, QString> values;
    QStringList flags;
    QString error;

    bool has(const char* flag) const { return flags.contains(QString::fromLatin1(flag)); }
    QString value(const char* name) const { return values.value(QString::fromLatin1(name)); }
    bool hasValue(const char* name) const { return values.contains(QString::fromLatin1(name)); }
};

Options parse(const QStringList& args, const QStringList& valued, const QStringList& flags);

// A question answered by --yes, or by the person at the terminal; without one the answer is no.
// A carriage return in the question starts a new line.
bool confirm(CliContext& ctx, bool yes, const QString& question);

// The date option `name` as dd-mm-jjjj, or `fallback` when it was not given.
Result<QDate> dateOption(const Options& o, const char* name, const QDate& fallback);

} // namespace cli
