#pragma once

#include "app/CommandMap.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class CommandManager;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The widget side of the command manager: one QAction per command (object name = command name)
// kept in step with the command states, and the menu bar built from a command tree.
class TCommandActions : public QObject
{
    Q_OBJECT
public:
    TCommandActions(CommandManager& commands, QWidget* owner);

    QAction* action(const QString& command) const { return m_actions.value(command); }
    CommandManager& commands() { return m_commands; }

    // Empties the menu bar and fills it from tree 0, 1 or 2. The federation menu of tree 1 shows
    // only for the federation named by `bondsNaam`, under that name.
    void buildMenu(QMenuBar* bar, int tree, const QString& bondsNaam);
    int currentTree() const { return m_tree; }

    // Copies the command states to the actions and the menus they head.
    void sync();

private:
    QMenu* makeSubmenu(const MenuItem& item, QWidget* parent);
    void addChildren(QMenu* menu, const QList<MenuItem>& children);

    CommandManager& m_commands;
    QHash<QString, QAction*> m_actions;
    // Menus headed by a command follow that command's state.
    QList<QPair<QPointer<QAction>, QString>> m_heads;
    int m_tree = -1;
};
