#pragma once

class CommandManager;
class TMainForm;

// What the commands of the built windows do. A command of a window that is not built yet stays
// unwired (disabled, "not available yet"); wiring it is one setHandler line here, e.g.
//     commands.setHandler(QStringLiteral("actBackup"), [&window] { TfrmBackup(&window).exec(); });
void registerCommandHandlers(TMainForm& window, CommandManager& commands);
