#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <variant>

// The one door to message boxes and file choosers. The program installs the widget
// implementation; the command-line tool writes to the terminal; tests answer from a script.
class MessageService
{
public:
    enum class Answer { Yes, No, Cancel };
    enum class Kind { Warning, Error, Information, Question };

    virtual ~MessageService() = default;

    virtual void show(Kind kind, const QString& caption, const QString& text) = 0;
    // `question` is shown as given (callers append the "?").
    virtual bool askYesNo(const QString& question) = 0;
    virtual Answer askYesNoCancel(const QString& question) = 0;
    // Empty when the user cancels.
    virtual QString chooseFolder(const QString& caption, const QString& start) = 0;
    virtual QString chooseOpenFile(const QString& caption, const QString& start,
                                   const QString& filter) = 0;
    virtual QString chooseSaveFile(const QString& caption, const QString& start,
                                   const QString& filter) = 0;

    // The service in use; a console service until the program installs another.
    static MessageService& instance();
    static void setInstance(MessageService* service);
};

// Writes every message to standard error and answers questions with a fixed answer.
class ConsoleMessageService : public MessageService
{
public:
    explicit ConsoleMessageService(Answer answer = Answer::No) : m_answer(answer) {}
    void setAnswer(Answer a) { m_answer = a; }

    void show(Kind kind, const QString& caption, const QString& text) override;
    bool askYesNo(const QString& question) override;
    Answer askYesNoCancel(const QString& question) override;
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }

private:
    Answer m_answer;
};

// For tests: records what was shown and answers from a queue (No / empty when it runs dry).
class ScriptedMessageService : public MessageService
{
public:
    struct Shown
    {
        Kind kind;
        QString caption;
        QString text;
    };

    ScriptedMessageService();
    ~ScriptedMessageService() override;

    void setNextAnswer(Answer a) { m_answers.push_back(a); }
    void setNextPath(const QString& path) { m_paths.push_back(path); }

    const std::deque<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.empty() ? QString() : m_shown.back().text; }
    void clear() { m_shown.clear(); }

    void show(Kind kind, const QString& caption, const QString& text) override;
    bool askYesNo(const QString& question) override;
    Answer askYesNoCancel(const QString& question) override;
    QString chooseFolder(const QString& caption, const QString& start) override;
    QString chooseOpenFile(const QString& caption, const QString& start,
                           const QString& filter) override;
    QString chooseSaveFile(const QString& caption, const QString& start,
                           const QString& filter) override;

private:
    Answer nextAnswer();
    QString nextPath();

    MessageService* m_previous;
    std::deque<Shown> m_shown;
    std::deque<Answer> m_answers;
    std::deque<QString> m_paths;
};
