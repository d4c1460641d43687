/*
 * Holds the process-wide message service and two implementations of it. instance returns the
 * installed service or else a function-local console service, so callers always get one, and
 * setInstance(nullptr) goes back to the console. The console service writes to standard error and
 * answers every question with one fixed answer; the scripted service records each text and answers
 * from queues. A scripted service installs itself when built and restores the previous one when
 * destroyed, so several must be destroyed in the reverse order of their creation.
 */
#include "core/MessageService.h"

#include <QTextStream>
#include <cstdio>

namespace {
MessageService* g_service = nullptr;

ConsoleMessageService& consoleService()
{
    // Built with the default answer, No, so questions answer false until setAnswer changes it on
    // this object.
    static ConsoleMessageService console;
    return console;
}
} // namespace

MessageService& MessageService::instance()
{
    return g_service ? *g_service : consoleService();
}

void MessageService::setInstance(MessageService* service)
{
    g_service = service;
}

void ConsoleMessageService::show(Kind, const QString&, const QString& text)
{
    QTextStream err(stderr);
    QString t = text;
    // Message texts use "\r" as line break, which a terminal needs as "\n".
    t.replace(u'\r', u'\n');
    err << t << Qt::endl;
}

bool ConsoleMessageService::askYesNo(const QString& question)
{
    show(Kind::Question, {}, question);
    // Both No and Cancel give false.
    return m_answer == Answer::Yes;
}

MessageService::Answer ConsoleMessageService::askYesNoCancel(const QString& question)
{
    show(Kind::Question, {}, question);
    return m_answer;
}

// Stores g_service rather than instance(), so when no service was installed the destructor puts
// back null and instance falls back to the console.
ScriptedMessageService::ScriptedMessageService() : m_previous(g_service)
{
    setInstance(this);
}

ScriptedMessageService::~ScriptedMessageService()
{
    setInstance(m_previous);
}

QStringList ScriptedMessageService::texts() const
{
    QStringList out;
    for (const Shown& s : m_shown)
        out << s.text;
    return out;
}

void ScriptedMessageService::show(Kind kind, const QString& caption, const QString& text)
{
    m_shown.push_back({kind, caption, text});
}

MessageService::Answer ScriptedMessageService::nextAnswer()
{
    // A dry queue answers No, so an unscripted question takes the negative branch.
    if (m_answers.empty())
        return Answer::No;
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

QString ScriptedMessageService::nextPath()
{
    // A dry queue gives empty text, which callers read as a cancelled chooser.
    if (m_paths.empty())
        return {};
    QString p = m_paths.front();
    m_paths.pop_front();
    return p;
}

bool ScriptedMessageService::askYesNo(const QString& question)
{
    // Questions are recorded like shown texts, with kind Question and an empty caption, so texts()
    // and lastText() include them.
    m_shown.push_back({Kind::Question, {}, question});
    return nextAnswer() == Answer::Yes;
}

MessageService::Answer ScriptedMessageService::askYesNoCancel(const QString& question)
{
    m_shown.push_back({Kind::Question, {}, question});
    return nextAnswer();
}

QString ScriptedMessageService::chooseFolder(const QString&, const QString&)
{
    return nextPath();
}

QString ScriptedMessageService::chooseOpenFile(const QString&, const QString&, const QString&)
{
    return nextPath();
}

QString ScriptedMessageService::chooseSaveFile(const QString&, const QString&, const QString&)
{
    return nextPath();
}
