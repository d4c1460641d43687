/*
 * Runs SQL scripts. split() cuts the text into statements and sorts client commands from SQL; it
 * skips comments and quoted text when it looks for the terminator, which SET TERM can change
 * mid-script. runText() then executes the SQL in a transaction started on demand. It commits at
 * COMMIT, drops the transaction at ROLLBACK, commits after each DDL statement while autoddl is on,
 * and commits whatever is left at the end. The first failing statement stops the run and is
 * reported with its origin and starting line.
 */
#include "core/ScriptRunner.h"

#include <QFile>
#include <QRegularExpression>
#include <memory>

namespace {

// Whitespace is collapsed before splitting, so "set   term  ^" gives "SET TERM ^" for a count of
// 3.
QString firstWords(const QString& statement, int count)
{
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    return statement.simplified().split(ws, Qt::SkipEmptyParts).mid(0, count).join(u' ').toUpper();
}

} // namespace

bool ScriptRunner::isDdl(const QString& statement)
{
    return db::isDdl(statement);
}

Result<QList<ScriptRunner::Statement>> ScriptRunner::split(const QString& text)
{
    QList<Statement> out;
    QString terminator = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;

    // Blank statements are dropped. SET TERM only changes the terminator: "SET TERM ^;" makes "^"
    // end the statements that follow and is not itself kept.
    auto finish = [&](const QString& raw) -> Status {
        const QString stmt = raw.trimmed();
        if (stmt.isEmpty())
            return {};
        Statement s;
        s.text = stmt;
        s.line = startLine;
        const QString head = firstWords(stmt, 3);
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(stmt.simplified());
        if (m.hasMatch()) {
            terminator = m.captured(1);
            return {};
        }
        // Only the first three words are compared, so COMMIT and COMMIT WORK both become Commit.
        // Session and output settings become Ignored, which runText() skips. CREATE DATABASE,
        // CREATE SCHEMA, CONNECT and INPUT stop the split with an error naming the line and the
        // statement's first 80 characters.
        if (head == u"COMMIT" || head == u"COMMIT WORK")
            s.kind = Statement::Kind::Commit;
        else if (head == u"ROLLBACK" || head == u"ROLLBACK WORK")
            s.kind = Statement::Kind::Rollback;
        else if (head == u"SET AUTODDL ON")
            s.kind = Statement::Kind::AutoDdlOn;
        else if (head == u"SET AUTODDL OFF")
            s.kind = Statement::Kind::AutoDdlOff;
        else if (head.startsWith(QStringLiteral("SET NAMES")) ||
                 head.startsWith(QStringLiteral("SET SQL DIALECT")) ||
                 head.startsWith(QStringLiteral("SET LIST")) ||
                 head.startsWith(QStringLiteral("SET ECHO")) ||
                 head.startsWith(QStringLiteral("SET BAIL")) ||
                 head.startsWith(QStringLiteral("SET HEADING")) ||
                 head.startsWith(QStringLiteral("SET STATS")) ||
                 head.startsWith(QStringLiteral("SET PLAN")) ||
                 head.startsWith(QStringLiteral("SET COUNT")) ||
                 head.startsWith(QStringLiteral("SET WARNINGS")))
            s.kind = Statement::Kind::Ignored;
        else if (head.startsWith(QStringLiteral("CREATE DATABASE")) ||
                 head.startsWith(QStringLiteral("CREATE SCHEMA")) ||
                 head.startsWith(QStringLiteral("CONNECT")) ||
                 head.startsWith(QStringLiteral("INPUT")))
            return UserError::text(
                QStringLiteral("Regel %1: dit script-commando wordt niet ondersteund.")
                    .arg(startLine),
                stmt.left(80));
        out.append(s);
        return {};
    };

    // startLine is set at the first character that is neither a space nor the start of a comment,
    // so a statement's line is where its text begins, not where a leading comment does.
    bool hasContent = false;
    while (i < n) {
        const QChar c = text[i];
        const bool startsContent = !hasContent && !c.isSpace() &&
                                   !(c == u'-' && i + 1 < n && text[i + 1] == u'-') &&
                                   !(c == u'/' && i + 1 < n && text[i + 1] == u'*');
        if (startsContent) {
            startLine = line;
            hasContent = true;
        }
        // Newlines inside comments and quotes are added by their own branches, and a line comment
        // stops before its newline, so each newline is counted once.
        if (c == u'\n')
            ++line;

        // Comments: "--" to the end of the line, "/* ... */" anywhere.
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            // A comment before a statement's text is dropped; one inside the statement is kept.
            if (hasContent)
                current += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return UserError::text(
                    QStringLiteral("Regel %1: commentaar zonder einde.").arg(line));
            const QString comment = text.mid(i, end + 2 - i);
            line += int(comment.count(u'\n'));
            if (hasContent)
                current += comment;
            i = end + 2;
            continue;
        }
        // Quoted text and quoted names run to their closing quote (a doubled quote stays inside).
        if (c == u'\'' || c == u'"') {
            // 'it''s' stays one quoted text, because a doubled quote skips both characters.
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    return UserError::text(
                        QStringLiteral("Regel %1: tekst zonder afsluitend aanhalingsteken.")
                            .arg(line));
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const QString quoted = text.mid(i, j + 1 - i);
            line += int(quoted.count(u'\n'));
            current += quoted;
            i = j + 1;
            continue;
        }
        // The terminator is matched only here, outside comments and quotes, and it may be several
        // characters long.
        if (QStringView(text).mid(i, terminator.size()) == terminator) {
            const Status s = finish(current);
            if (!s)
                return s.error();
            current.clear();
            hasContent = false;
            i += terminator.size();
            continue;
        }
        current += c;
        ++i;
    }
    // A last statement without a terminator still counts.
    if (!current.trimmed().isEmpty()) {
        const Status s = finish(current);
        if (!s)
            return s.error();
    }
    return out;
}

Status ScriptRunner::runFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return UserError::text(QStringLiteral("Het script %1 kan niet worden gelezen.").arg(path),
                               file.errorString());
    return runText(QString::fromUtf8(file.readAll()), path);
}

Status ScriptRunner::runText(const QString& text, const QString& origin)
{
    auto statements = split(text);
    // The origin is put before the split error's text in the detail.
    if (!statements) {
        UserError e = statements.error();
        e.detail = origin + QStringLiteral(": ") + e.messageId + u' ' + e.detail;
        return e;
    }
    bool autoDdl = true;
    std::unique_ptr<Transaction> tx;
    // The transaction begins only at the first SQL statement after a start or a commit. A
    // transaction that could not start is dropped and its start status returned.
    auto ensureTx = [&]() -> Status {
        if (!tx) {
            tx = std::make_unique<Transaction>(m_db);
            if (!tx->isActive()) {
                const Status s = tx->startStatus();
                tx.reset();
                return s;
            }
        }
        return {};
    };
    // With no open transaction there is nothing to commit; after a commit, the next statement
    // opens a new one.
    auto commit = [&]() -> Status {
        if (!tx)
            return {};
        const Status s = tx->commit();
        tx.reset();
        return s;
    };

    for (const Statement& s : *statements) {
        switch (s.kind) {
        case Statement::Kind::Ignored:
            continue;
        case Statement::Kind::AutoDdlOn:
            autoDdl = true;
            continue;
        case Statement::Kind::AutoDdlOff:
            autoDdl = false;
            continue;
        case Statement::Kind::Commit:
            if (const Status c = commit(); !c)
                return c;
            continue;
        case Statement::Kind::Rollback:
            // Rollback just drops the open transaction without committing it.
            tx.reset();
            continue;
        case Statement::Kind::Sql:
            break;
        }
        if (const Status t = ensureTx(); !t)
            return t;
        auto result = m_db.execute(s.text);
        if (!result) {
            // A failed statement drops the open transaction, so its uncommitted work in this run
            // is not committed. The message uses the server's text when the error is literal and
            // its detail otherwise.
            tx.reset();
            UserError e = result.error();
            const QString where = QStringLiteral("%1, regel %2").arg(origin).arg(s.line);
            e.detail = where + u'\n' + e.detail;
            return UserError::text(
                QStringLiteral("Fout in script %1 op regel %2: %3")
                    .arg(origin)
                    .arg(s.line)
                    .arg(result.error().literal ? result.error().messageId : result.error().detail),
                e.detail);
        }
        ++m_statementsRun;
        // With autoddl off, a DDL statement waits in the transaction for the next COMMIT or the
        // end of the script.
        if (autoDdl && isDdl(s.text))
            if (const Status c = commit(); !c)
                return c;
    }
    return commit();
}
