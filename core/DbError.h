#pragma once

#include "core/Result.h"

#include <QSqlError>
#include <QString>

// A failure reported by the database, classified by the server's SQL code rather than by text.
struct DbError
{
    enum class Kind { Connection, UniqueViolation, Exception, LockConflict, Other };

    Kind kind = Kind::Other;
    int sqlCode = 0;
    QString serverText; // the server's whole text, one message per line
    QString constraint; // for a unique violation: the index or constraint named by the server

    static DbError fromSqlError(const QSqlError& error);

    // What the user sees: a duplicate key is the message "BestaatAl"; a PSQL exception shows
    // its own message; any other server text is shown from its second line on. The error's kind
    // follows this one's (a lock or update conflict is a Conflict, a lost connection Unavailable).
    UserError toUserError() const;
    static ErrorKind errorKind(Kind kind);
    // The message a PSQL exception carries.
    QString exceptionMessage() const;
};
