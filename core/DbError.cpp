#include "core/DbError.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The client library joins the lines of one error with " - ".
QStringList lines(const QString& text)
{
    return text.split(QStringLiteral(" - "));
}

} // namespace

DbError DbError::fromSqlError(const QSqlError& error)
{
    DbError e;
    bool ok = false;
    e.sqlCode = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        e.sqlCode = 0;
    e.serverText = lines(error.databaseText()).join(u'\n');
    if (e.serverText.isEmpty())
        e.serverText = error.driverText();
    switch (e.sqlCode) {
    case -803: { // unique key violation, primary key and unique index alike
        e.kind = Kind::UniqueViolation;
        // 'violation of PRIMARY or UNIQUE KEY constraint "X" on table "T"' or
        // 'attempt to store duplicate value (...) in unique index "X"'
        static const QRegularExpression named(
            QStringLiteral("(?:constraint|unique index) \"([^\"]+)\""));
        if (const auto m = named.match(e.serverText); m.hasMatch())
            e.constraint = m.captured(1);
        break;
    }
    case -836: // exception raised by a procedure or trigger
        e.kind = Kind::Exception;
        break;
    case -901:
    case -913: // lock conflict, update conflict, deadlock
        e.kind = e.serverText.contains(QStringLiteral("lock"), Qt::CaseInsensitive) ||
                         e.serverText.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive)
                     ? Kind::LockConflict
                     : Kind::Other;
        break;
    case -902:
    case -904:
    case -923:
    case -924:
        e.kind = Kind::Connection;
        break;
    default:
        e.kind = error.type() == QSqlError::ConnectionError ? Kind::Connection : Kind::Other;
        break;
    }
    return e;
}

QString DbError::exceptionMessage() const
{
    // "exception N", the exception's name, its message, then where it was raised.
    QStringList l = serverText.split(u'\n');
    if (l.size() >= 3) {
        l = l.mid(2);
        while (!l.isEmpty() && (l.last().startsWith(QStringLiteral("At ")) ||
                                l.last().startsWith(QStringLiteral("At procedure")) ||
                                l.last().startsWith(QStringLiteral("At trigger")) ||
                                l.last().startsWith(QStringLiteral("At block"))))
            l.removeLast();
        if (!l.isEmpty())
            return l.join(u'\n');
    }
    return serverText;
}

ErrorKind DbError::errorKind(Kind kind)
{
    switch (kind) {
    case Kind::UniqueViolation:
        return ErrorKind::Duplicate;
    case Kind::Exception:
        return ErrorKind::Validation;
    case Kind::LockConflict:
        return ErrorKind::Conflict;
    case Kind::Connection:
        return ErrorKind::Unavailable;
    case Kind::Other:
        break;
    }
    return ErrorKind::Internal;
}

UserError DbError::toUserError() const
{
    UserError e;
    switch (kind) {
    case Kind::UniqueViolation:
        e = UserError(QStringLiteral("BestaatAl"), {}, serverText);
        e.constraint = constraint;
        break;
    case Kind::Exception:
        e = UserError::text(exceptionMessage(), serverText);
        break;
    default: {
        const qsizetype lf = serverText.indexOf(u'\n');
        e = UserError::text(lf < 0 ? serverText : serverText.mid(lf + 1), serverText);
        break;
    }
    }
    e.kind = errorKind(kind);
    return e;
}
