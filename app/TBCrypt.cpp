#include "app/TBCrypt.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <crypt.h>
#include <memory>

namespace {

UserError unreadableHash()
{
    return UserError::text(
        QStringLiteral("Het opgeslagen wachtwoord is geen geldige bcrypt-tekst."));
}

bool sameText(const QByteArray& a, const QByteArray& b)
{
    // Compared in full whatever differs first, so the time taken tells nothing.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

Result<QByteArray> TBCrypt::preparePassword(const QString& password)
{
    QByteArray key = password.normalized(QString::NormalizationForm_KC).toUtf8();
    if (key.contains('\0'))
        return UserError::text(QStringLiteral("Een wachtwoord mag geen nul-teken bevatten."));
    // The key is these bytes and one zero byte, cut at 72 bytes: libcrypt reads a C string and
    // appends the zero itself, so passing the first 72 bytes gives exactly that key.
    key.truncate(MaxKeyBytes);
    return key;
}

bool TBCrypt::isBcryptText(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\$2[abxy]\\$(0[4-9]|[12][0-9]|3[01])\\$[./A-Za-z0-9]{53}$"));
    return form.match(text).hasMatch();
}

Result<QString> TBCrypt::hashWithSetting(const QString& password, const QString& setting)
{
    auto key = preparePassword(password);
    if (!key)
        return key.error();
    const QByteArray settingBytes = setting.toLatin1();
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_r(key->constData(), settingBytes.constData(), data.get());
    // libcrypt answers a setting it cannot use with a text beginning "*" (or nothing at all).
    if (!out || out[0] == '*')
        return unreadableHash();
    const QString hash = QString::fromLatin1(out);
    if (!isBcryptText(hash))
        return unreadableHash();
    return hash;
}

Result<QString> TBCrypt::HashPassword(const QString& password, int cost)
{
    quint32 salt[4];
    QRandomGenerator::system()->fillRange(salt);
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost),
                          reinterpret_cast<const char*>(salt), sizeof salt, setting,
                          sizeof setting))
        return UserError::text(QStringLiteral("Het wachtwoord kan niet worden versleuteld."));
    return hashWithSetting(password, QString::fromLatin1(setting));
}

Result<bool> TBCrypt::CheckPassword(const QString& password, const QString& hash)
{
    if (!isBcryptText(hash))
        return unreadableHash();
    // No stored hash was made from a password with a zero character in it.
    if (!preparePassword(password))
        return false;
    auto computed = hashWithSetting(password, hash);
    if (!computed)
        return computed.error();
    return sameText(computed->toLatin1(), hash.toLatin1());
}
