#pragma once

#include "core/ConnectionString.h"
#include "core/Result.h"

// A new database with the full schema and the rows every database starts with: the creation
// script, then the same upgrade a start runs. A creation that fails leaves no database behind.
namespace databasecreation {

Status create(const ConnectionString& where, const Credentials& credentials,
              const QString& scriptFolder);

} // namespace databasecreation
