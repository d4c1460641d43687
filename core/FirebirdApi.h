#pragma once

#include "core/ConnectionString.h"
#include "core/Result.h"

#include <memory>

// What the statement driver cannot do: create and drop database files. Paths are handed to the
// client library as arguments, never spliced into SQL text.
namespace firebird {

// A new, empty database with character set UTF8 and SQL dialect 3.
Status createDatabase(const ConnectionString& where, const Credentials& credentials,
                      int pageSize = 8192);
// Removes a database (tests and failed creations).
Status dropDatabase(const ConnectionString& where, const Credentials& credentials);

// A write lock on one row, held through an attachment and transaction of its own until the
// object goes (the transaction then commits). Whoever takes the same lock meanwhile waits for
// it, at most `waitSeconds`, so that the work done under it is done by one workstation at a
// time. A wait that runs out is ErrorKind::Conflict.
class RowLock
{
public:
    // `updateStatement` is this program's own UPDATE of the row (no values from outside).
    static Result<std::unique_ptr<RowLock>> take(const ConnectionString& where,
                                                 const Credentials& credentials,
                                                 const QString& updateStatement, int waitSeconds);
    ~RowLock();
    RowLock(const RowLock&) = delete;
    RowLock& operator=(const RowLock&) = delete;

    struct Handles;

private:
    explicit RowLock(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> m_handles;
};

} // namespace firebird
