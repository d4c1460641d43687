/*
 * Keeps one state record per command of the command map and derives it from three inputs: the
 * wired handlers, a rights check per category and the bookkeeping and VAT switches. setHandler,
 * setRightsCheck and setSwitches only store their input, and the states change only when refresh
 * runs and emits statesChanged. execute runs a handler only for a known, wired and enabled command
 * and refreshes afterwards. A stack of the help contexts of running commands lets a nested screen
 * find its help topic.
 */
#include "app/CommandManager.h"

#include "core/tpclsysteemvar.h"

CommandManager::CommandManager(QObject* parent) : QObject(parent)
{
    // Every known command gets a state up front, so setChecked finds it even before the first
    // refresh.
    for (const CommandDef& c : commandmap::commands())
        m_states.insert(c.name, State{});
}

QString CommandManager::notAvailableText()
{
    return QStringLiteral("Nog niet beschikbaar in deze versie van Tolvane.");
}

void CommandManager::setHandler(const QString& command, Handler handler)
{
    // A name that is not in the command map would never run; kept for the test of the table.
    if (!commandmap::find(command)) {
        m_unknownHandlers << command;
        return;
    }
    if (handler)
        m_handlers.insert(command, std::move(handler));
    else
        m_handlers.remove(command);
}

bool CommandManager::hasHandler(const QString& command) const
{
    return m_handlers.contains(command);
}

void CommandManager::setRightsCheck(RightsCheck check)
{
    m_rightsCheck = std::move(check);
}

void CommandManager::loadSwitches(tpclsysteemvar& settings)
{
    setSwitches(settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("Boekhouding")),
                settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("BTW")));
}

void CommandManager::setSwitches(bool boekhouding, bool btw)
{
    m_boekhouding = boekhouding;
    m_btw = btw;
}

void CommandManager::refresh()
{
    QHash<QString, bool> allowed;
    // Caches each category's answer for this one refresh, so a category shared by many commands is
    // asked only once. Without a rights check, every category counts as refused.
    const auto isAllowed = [&](const QString& category) {
        const auto it = allowed.constFind(category);
        if (it != allowed.constEnd())
            return *it;
        const bool ok = m_rightsCheck && m_rightsCheck(category);
        allowed.insert(category, ok);
        return ok;
    };

    for (const CommandDef& c : commandmap::commands()) {
        State& s = m_states[c.name];
        // Submenu and NoHandler commands count as available without a handler, while an Opens
        // command is available only once a handler is wired.
        s.available = c.kind != CommandKind::Opens || m_handlers.contains(c.name);
        s.enabled = isAllowed(c.category) && s.available;
        s.visible = true;
        if (c.name == u"ActUseBoekhouding")
            s.visible = m_boekhouding;
        else if (c.name == u"CreateAfdrukkenBTWOverzicht" || c.name == u"CreateBTWCodes")
            s.visible = m_btw;
        // Ending the program is never refused.
        if ((c.name == u"CloseApplication" || c.name == u"ActLidKaartEindeApp") && s.available)
            s.enabled = true;
    }
    m_lastChecks = int(allowed.size());
    emit statesChanged();
}

CommandManager::State CommandManager::state(const QString& command) const
{
    return m_states.value(command);
}

void CommandManager::setChecked(const QString& command, bool checked)
{
    auto it = m_states.find(command);
    if (it == m_states.end() || it->checked == checked)
        return;
    it->checked = checked;
    emit statesChanged();
}

bool CommandManager::execute(const QString& command)
{
    const CommandDef* def = commandmap::find(command);
    const auto handler = m_handlers.constFind(command);
    if (!def || handler == m_handlers.constEnd() || !m_states.value(command).enabled)
        return false;
    // A copy: the handler may rewire commands while it runs.
    const Handler run = *handler;
    m_running.append(def->helpContext);
    run();
    // The context is popped before the refresh, so the refresh no longer sees this command as
    // running.
    m_running.removeLast();
    refresh();
    return true;
}

int CommandManager::runningHelpContext() const
{
    // Searches from the innermost running command outward and skips contexts of 0. For example, a
    // stack of [120, 0] gives 120, and an empty stack gives 0.
    for (qsizetype i = m_running.size() - 1; i >= 0; --i)
        if (m_running[i] > 0)
            return m_running[i];
    return 0;
}
