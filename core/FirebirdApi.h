#pragma once

#include "core/ConnectionString.h"
#include "core/Result.h"

// What the statement driver cannot do: create and drop database files. Paths are handed to the
// client library as arguments, never spliced into SQL text.
namespace firebird {

// A new, empty database with character set UTF8 and SQL dialect 3.
Status createDatabase(const ConnectionString& where, const Credentials& credentials,
                      int pageSize = 8192);
// Removes a database (tests and failed creations).
Status dropDatabase(const ConnectionString& where, const Credentials& credentials);

} // namespace firebird
