#pragma once

#include "app/CommandMap.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class tpclsysteemvar;

// The command manager of the running program: the state of every command of the command map
// (enabled, visible, checked), the rights check behind it and what each command does.
// A window wires its command with one line:
//     TdmToegang::instance()->amMain().setHandler("actBackup", [] { ... open the window ... });
// A command without a handler stays in its menu, disabled, as not available yet.
class CommandManager : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    // Whether the logged-in user may use commands of a category.
    using RightsCheck = std::function<bool(const QString& category)>;

    struct State
    {
        bool enabled = false;
        bool visible = true;
        bool checked = false;
        bool available = false; // something is wired to run
    };

    explicit CommandManager(QObject* parent = nullptr);

    // A handler for a name the command map does not know is refused and remembered.
    void setHandler(const QString& command, Handler handler);
    bool hasHandler(const QString& command) const;
    const QStringList& unknownHandlers() const { return m_unknownHandlers; }
    void setRightsCheck(RightsCheck check);

    // The bookkeeping and VAT switches decide whether the bookkeeping submenu and the VAT commands
    // show. Read once at start and again after the settings that hold them change.
    void loadSwitches(tpclsysteemvar& settings);
    void setSwitches(bool boekhouding, bool btw);
    bool boekhouding() const { return m_boekhouding; }
    bool btw() const { return m_btw; }

    // Re-evaluates every command. The rights are asked once per category for the whole refresh.
    void refresh();
    // How many categories the last refresh asked about.
    int lastRefreshChecks() const { return m_lastChecks; }

    State state(const QString& command) const;
    void setChecked(const QString& command, bool checked);

    // Runs an enabled, wired command, then refreshes (its window may have changed rights or
    // switches). False when the command did not run.
    bool execute(const QString& command);
    // The help topic of the command running now (0 when none): the screen it opened has it.
    int runningHelpContext() const;

    static QString notAvailableText();

signals:
    void statesChanged();

private:
    QHash<QString, Handler> m_handlers;
    QStringList m_unknownHandlers;
    QHash<QString, State> m_states;
    RightsCheck m_rightsCheck;
    bool m_boekhouding = false;
    bool m_btw = false;
    int m_lastChecks = 0;
    QList<int> m_running;
};
