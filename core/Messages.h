#pragma once

#include "core/MessageService.h"
#include "core/Result.h"

#include <QString>

class Database;

// Messages by identifier: a text of at most 10 characters names a row of the message table,
// a longer text is shown as it stands. "@" takes the parameter, "|" breaks the line.
namespace messages {

// The connection whose message table is read; none before the database is open.
void setDatabase(Database* db);

// The text a message would show, without showing it. Empty for a blank identifier.
QString resolve(const QString& idOrText, const QString& param = {});
QString resolve(const UserError& error);

// Warning box with one OK button.
void show(const QString& idOrText, const QString& param = {});
void show(const UserError& error);
// Error box for a failure the user must notice.
void showError(const UserError& error);
void error(const QString& text);
// Error box with the message and, on a line of its own, the technical detail.
void errorWithDetail(const UserError& error);
void information(const QString& caption, const QString& text);
// The application's name as caption.
void applicationInformation(const QString& text);
// The question with "?" appended; true for Yes.
bool ask(const QString& question);
MessageService::Answer askWithCancel(const QString& question);

} // namespace messages
