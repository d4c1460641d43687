#pragma once

#include "core/ConnectionString.h"

#include <QString>
#include <optional>

// The database server's backup and restore services, reached through the client library's
// service manager: "service_mgr" for an embedded database, "host:service_mgr" for a server.
// The backup data always streams through this process (the service's stdout and stdin), so a
// backup of a server database lands in the user's own folder, owned by the user, and a restore
// reads a file the server itself could not reach.
namespace fbservices {

struct Failure
{
    // The database is attached elsewhere (another workstation, another program), so the
    // server refused to replace or lock it.
    bool inUse = false;
    QString serverText; // the server's own words, one line
};

// Writes a backup of `database` to `target` (created or truncated). Empty on success.
std::optional<Failure> backup(const ConnectionString& database, const Credentials& credentials,
                              const QString& target);

// Restores `source` into `database`. Without `replace` the database must not exist yet; with
// it an existing one is dropped first (which the server refuses while others are attached).
// Page buffers 3000; the page size is the backup's own (never below what the server makes).
std::optional<Failure> restore(const QString& source, const ConnectionString& database,
                               const Credentials& credentials, bool replace);

// Puts a restored embedded database in the place of the live file in one step. The live file is
// held attached meanwhile, so no other process can open it (the embedded engine keeps a file to
// one process); another attachment of the live database, of this process or another, refuses
// the swap as in use. A live file the engine cannot open at all (damaged) is replaced.
std::optional<Failure> replaceFile(const QString& restored, const QString& live);

} // namespace fbservices
