#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

// Password hashes in the bcrypt text form ("$2a$12$" + 22 salt + 31 hash characters), made and
// checked by the system's libcrypt.
class TBCrypt
{
public:
    static constexpr int DefaultCost = 12;
    static constexpr int MaxKeyBytes = 72;

    // The bytes bcrypt keys on: compatibility characters folded (NFKC), UTF-8, at most 72 bytes.
    // bcrypt itself appends the terminating zero byte (it counts towards the 72). A password
    // holding a zero character cannot be passed on whole, so it is refused.
    static Result<QByteArray> preparePassword(const QString& password);

    // A new "$2a$" hash with a fresh salt from the system's random source.
    static Result<QString> HashPassword(const QString& password, int cost = DefaultCost);
    // True when the password matches; an error when the stored text is no bcrypt hash.
    // "$2a$", "$2b$", "$2x$" and "$2y$" hashes are understood.
    static Result<bool> CheckPassword(const QString& password, const QString& hash);

    // The hash of a password under a given setting ("$2a$05$" + 22 salt characters, or a whole
    // stored hash): what both of the above come down to.
    static Result<QString> hashWithSetting(const QString& password, const QString& setting);
    static bool isBcryptText(const QString& text);
};
