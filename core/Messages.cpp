/*
 * Turns message identifiers into display text and shows it through MessageService. resolve looks a
 * short identifier up through a stored procedure on the connection given to setDatabase and passes
 * the row to finish, which inserts the parameter and line breaks. The show, error, information and
 * ask functions hand the final text to MessageService::instance(). Until setDatabase gets an open
 * connection, short identifiers are shown as they stand.
 */
#include "core/Messages.h"

#include "core/Database.h"
#include "core/Procedures.h"

#include <QCoreApplication>

namespace messages {

namespace {

Database* g_db = nullptr;

QString finish(QString text, const QString& title, const QString& param)
{
    // The title is compared trimmed and upper-cased; the appended text starts with "|", so it
    // lands on a line of its own.
    if (title.trimmed().toUpper() == u"PROGRAMMAFOUT")
        text += QStringLiteral("|Geef deze fout door aan de helpdesk");
    const qsizetype at = text.indexOf(u'@');
    // Only the first "@" is replaced, and only within the first 255 characters; it happens before
    // "|" is converted, so a "|" inside the parameter also breaks the line. Example: "File @
    // missing|Try again" with "a.txt" gives "File a.txt missing\rTry again".
    if (at >= 0 && at < 255)
        text.replace(at, 1, param);
    text.replace(u'|', u'\r');
    return text.trimmed();
}

} // namespace

void setDatabase(Database* db)
{
    g_db = db;
}

QString resolve(const QString& idOrText, const QString& param)
{
    if (idOrText.trimmed().isEmpty())
        return {};
    // The length is counted before trimming; a longer text goes through finish with no title.
    if (idOrText.size() > 10)
        return finish(idOrText, {}, param);
    // With no open database, and below when no row is found, the identifier comes back trimmed
    // with no parameter inserted.
    if (!g_db || !g_db->isOpen())
        return idOrText.trimmed();
    // The identifier is upper-cased but not trimmed before the lookup.
    auto row = procedures::call(*g_db, QStringLiteral("SP_DBFOUT_ZOEK"), {idOrText.toUpper()});
    if (!row)
        return idOrText.trimmed();
    const QString text = row->value(QStringLiteral("VFOUTTEKST")).toString();
    const QString title = row->value(QStringLiteral("VTITEL")).toString();
    // A row with empty text still gets the fixed fallback text, its title and the parameter.
    if (text.isEmpty())
        return finish(QStringLiteral("Onbekende fout"), title, param);
    return finish(text, title, param);
}

QString resolve(const UserError& error)
{
    // A text built from plain text (a file name, a server's message, an e-mail address) keeps
    // its "@" and "|".
    if (error.literal)
        return error.messageId.trimmed();
    return resolve(error.messageId, error.param);
}

void show(const QString& idOrText, const QString& param)
{
    const QString text = resolve(idOrText, param);
    if (text.isEmpty())
        return;
    MessageService::instance().show(MessageService::Kind::Warning, {}, text);
}

void show(const UserError& error)
{
    const QString text = resolve(error);
    if (!text.isEmpty())
        MessageService::instance().show(MessageService::Kind::Warning, {}, text);
}

void showError(const UserError& error)
{
    // Goes through show, so the box has kind Warning.
    show(error);
}

void error(const QString& text)
{
    MessageService::instance().show(MessageService::Kind::Error, {}, text.trimmed());
}

void errorWithDetail(const UserError& e)
{
    // The detail is joined with "\n", while the resolved text breaks its own lines with "\r".
    error(resolve(e) + (e.detail.isEmpty() ? QString() : u'\n' + e.detail));
}

void information(const QString& caption, const QString& text)
{
    MessageService::instance().show(MessageService::Kind::Information, caption, text.trimmed());
}

void applicationInformation(const QString& text)
{
    QCoreApplication::processEvents();
    MessageService::instance().show(MessageService::Kind::Information,
                                    QCoreApplication::applicationName(), text.trimmed());
}

bool ask(const QString& question)
{
    // Trimmed before the "?" so no blank stands before it.
    return MessageService::instance().askYesNo(question.trimmed() + u'?');
}

MessageService::Answer askWithCancel(const QString& question)
{
    return MessageService::instance().askYesNoCancel(question.trimmed() + u'?');
}

} // namespace messages
