/*
 * Makes one QAction per command definition, owned by the owner widget, and builds the menu bar out
 * of those shared actions from a command tree. Triggering an action calls CommandManager::execute
 * with its command name. The manager's statesChanged signal leads to sync, which copies enabled,
 * visible, checked and availability text to each action and to every menu headed by a command.
 * buildMenu refreshes the states, drops the old menus, rebuilds from the chosen tree, sets up the
 * federation menu and ends with sync.
 */
#include "app/ui/TCommandActions.h"

#include "app/CommandManager.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

TCommandActions::TCommandActions(CommandManager& commands, QWidget* owner)
    : QObject(owner), m_commands(commands)
{
    setObjectName(QStringLiteral("TCommandActions"));
    for (const CommandDef& c : commandmap::commands()) {
        // Owned by the owner widget rather than by any menu, so rebuilding the menus leaves the
        // actions in place.
        auto* a = new QAction(c.caption, owner);
        a->setObjectName(c.name);
        a->setCheckable(c.checkable);
        if (!c.shortcut.isEmpty()) {
            a->setShortcut(QKeySequence(c.shortcut));
            // The shortcut works also while its menu is not on the menu bar.
            owner->addAction(a);
        }
        // A submenu command only heads a menu; triggering its action runs nothing.
        if (c.kind != CommandKind::Submenu) {
            // The name is copied so the lambda does not refer to the loop's CommandDef.
            const QString name = c.name;
            connect(a, &QAction::triggered, this, [this, name] { m_commands.execute(name); });
        }
        m_actions.insert(c.name, a);
    }
    connect(&m_commands, &CommandManager::statesChanged, this, &TCommandActions::sync);
}

void TCommandActions::sync()
{
    const auto apply = [this](QAction* a, const QString& command) {
        const CommandManager::State s = m_commands.state(command);
        a->setEnabled(s.enabled);
        a->setVisible(s.visible);
        if (a->isCheckable())
            a->setChecked(s.checked);
        // An available command gets its caption without accelerator marks as tooltip ("&Stoppen"
        // gives "Stoppen") and no status tip; an unavailable one gets notAvailableText for both.
        const QString tip = s.available ? QString() : CommandManager::notAvailableText();
        a->setToolTip(tip.isEmpty() ? a->text().remove(u'&') : tip);
        a->setStatusTip(tip);
    };
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        apply(it.value(), it.key());
    // A head whose menu has been deleted leaves a null QPointer and is skipped.
    for (const auto& head : std::as_const(m_heads))
        if (head.first)
            apply(head.first, head.second);
}

QMenu* TCommandActions::makeSubmenu(const MenuItem& item, QWidget* parent)
{
    // A submenu tied to a command takes caption and object name from its definition and follows
    // its state; one without a command uses its own caption for both.
    const CommandDef* def = item.command.isEmpty() ? nullptr : commandmap::find(item.command);
    auto* menu = new QMenu(def ? def->caption : item.caption, parent);
    menu->setObjectName(def ? def->name + QStringLiteral("Menu") : item.caption);
    menu->setToolTipsVisible(true);
    if (def)
        m_heads.append({menu->menuAction(), def->name});
    addChildren(menu, item.children);
    return menu;
}

void TCommandActions::addChildren(QMenu* menu, const QList<MenuItem>& children)
{
    for (const MenuItem& child : children) {
        if (child.hidden)
            continue;
        switch (child.type) {
        case MenuItem::Type::Separator:
            menu->addSeparator();
            break;
        case MenuItem::Type::Submenu:
            menu->addMenu(makeSubmenu(child, menu));
            break;
        case MenuItem::Type::Command:
            if (QAction* a = action(child.command))
                menu->addAction(a);
            break;
        }
    }
}

void TCommandActions::buildMenu(QMenuBar* bar, int tree, const QString& bondsNaam)
{
    m_commands.refresh();
    m_tree = tree;
    // The old menus go with their actions' places in them; the command actions stay.
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu())
            m->deleteLater();
    // clear() removes the bar's entries; the menus themselves go with the deferred deletion above.
    bar->clear();
    // The old heads belong to menus being deleted; makeSubmenu fills the list again for the new
    // ones.
    m_heads.clear();
    const QList<MenuItem>& items = commandmap::tree(tree);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        QAction* top = nullptr;
        if (item.isSubmenu()) {
            QMenu* menu = makeSubmenu(item, bar);
            bar->addMenu(menu);
            top = menu->menuAction();
            // A refresh when a menu opens, so rights changed meanwhile apply.
            connect(menu, &QMenu::aboutToShow, &m_commands, &CommandManager::refresh);
        } else if (QAction* a = action(item.command)) {
            bar->addAction(a);
            top = a;
        }
        // Only the member-card tree has the federation entry, at a fixed index; when shown it
        // takes the federation's name as its title.
        if (tree == commandmap::MemberCardTree && i == commandmap::FederationMenuIndex && top) {
            const bool shows = commandmap::showsFederationMenu(bondsNaam);
            if (shows)
                top->setText(bondsNaam);
            top->setVisible(shows);
            top->setEnabled(shows);
        }
    }
    // Gives the actions in the new menus the states just refreshed.
    sync();
}
