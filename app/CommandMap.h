#pragma once

#include <QList>
#include <QString>

// The fixed list of the program's commands and the three menu trees built from them. Data only:
// what a command does is wired by the windows (CommandManager::setHandler).
enum class CommandKind {
    Opens,     // runs something (a window, a switch, a print run)
    Submenu,   // only heads a submenu
    NoHandler, // kept for its name; does nothing
};

struct CommandDef
{
    QString name;
    QString caption;     // menu text, "&" marks the access key
    QString category;    // also the name of the access right
    int helpContext = 0; // help topic of the screen the command opens; 0 for none
    CommandKind kind = CommandKind::Opens;
    QString shortcut; // key sequence text, e.g. "F7"
    bool checkable = false;
};

struct MenuItem
{
    enum class Type { Command, Separator, Submenu };
    Type type = Type::Command;
    QString command;     // for a command, and for a submenu headed by a command
    QString caption;     // for a submenu of its own, or a separator ("-")
    bool hidden = false; // never shown
    QList<MenuItem> children;

    bool isSubmenu() const { return !children.isEmpty() || type == Type::Submenu; }
};

namespace commandmap {

enum Tree { MainTree = 0, MemberCardTree = 1, HistoryTree = 2 };

// Every command in its fixed order.
const QList<CommandDef>& commands();
const CommandDef* find(const QString& name);
// The top-level items of tree 0, 1 or 2.
const QList<MenuItem>& tree(int number);
// The position of the federation menu in the member-card tree.
constexpr int FederationMenuIndex = 5;
// Whether the federation menu shows: only for the tennis federation, named in any case.
bool showsFederationMenu(const QString& bondsNaam);

} // namespace commandmap
