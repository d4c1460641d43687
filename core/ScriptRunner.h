#pragma once

#include "core/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>

// Runs the installed SQL scripts the way the database's own isql tool does: statements end at
// the current terminator (changed by SET TERM), comments and quoted text are honoured, every
// DDL statement is committed at once, other statements are committed at COMMIT and at the end.
// A failing statement rolls back what is not committed yet and stops the script.
class ScriptRunner
{
public:
    struct Statement
    {
        enum class Kind { Sql, Commit, Rollback, AutoDdlOn, AutoDdlOff, Ignored };
        Kind kind = Kind::Sql;
        QString text;
        int line = 0; // line of the statement's first character, from 1
    };

    explicit ScriptRunner(Database& db) : m_db(db) {}

    Status runFile(const QString& path);
    Status runText(const QString& text, const QString& origin = QString());

    // The statements of a script, in order.
    static Result<QList<Statement>> split(const QString& text);
    // Whether a statement changes metadata (and is therefore committed at once).
    static bool isDdl(const QString& statement);

    int statementsRun() const { return m_statementsRun; }

private:
    Database& m_db;
    int m_statementsRun = 0;
};
