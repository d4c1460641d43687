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

    static DbError fromSqlError(const QSqlError& error);

    // What the user sees: a duplicate key is the message "BestaatAl"; a PSQL exception shows
    // its own message; any other server text is shown from its second line on.
    UserError toUserError() const;
    // The message a PSQL exception carries.
    QString exceptionMessage() const;
};
