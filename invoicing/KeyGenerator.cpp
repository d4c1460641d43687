/*
 * Hands out keys of nine capital letters that grow with a millisecond clock, through one generator
 * shared by the process, and builds invoice ids from a member prefix plus such a key. The clock
 * supplies the value; next serialises callers under a mutex, raises any value not above the last
 * one, and encodes it in base 26. nieuwsleutel and nieuwnotarecid both draw from the process
 * generator unless another is passed.
 */
#include "invoicing/KeyGenerator.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>

KeyGenerator::KeyGenerator(Clock clock) : m_clock(std::move(clock)) {}

KeyGenerator& KeyGenerator::process()
{
    static KeyGenerator generator(&KeyGenerator::systemMilliseconds);
    return generator;
}

qint64 KeyGenerator::systemMilliseconds()
{
    struct Start
    {
        qint64 at2000 = 0;
        QElapsedTimer timer;
    };
    static const Start start = [] {
        Start s;
        s.at2000 = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).msecsTo(QDateTime::currentDateTime());
        s.timer.start();
        return s;
    }();
    return start.at2000 + start.timer.elapsed();
}

QString KeyGenerator::next()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    qint64 value = m_clock();
    if (value <= m_last)
        value = m_last + 1;
    m_last = value;
    return encode(value);
}

QString KeyGenerator::encode(qint64 value)
{
    QString key;
    key.reserve(9);
    // A negative clock value is clamped to 0, giving "AAAAAAAAA"; 27 gives "BBAAAAAAA" (27 mod 26
    // = 1, then 27 / 26 = 1).
    auto v = static_cast<quint64>(std::max<qint64>(value, 0));
    for (int i = 0; i < 9; ++i) {
        key += QChar(static_cast<char16_t>(u'A' + v % 26));
        v /= 26;
    }
    return key;
}

QString nieuwsleutel()
{
    return KeyGenerator::process().next();
}

namespace invoices {

QString idPrefix(const QString& memberId)
{
    // Example: "m7" becomes "M7___"; spaces, "-", "." and "/" (all at or below 47) turn into "_".
    QString prefix = memberId.left(5).leftJustified(5, u'_').toUpper();
    for (QChar& c : prefix) {
        if (c.unicode() <= 47)
            c = u'_';
        else if (c.unicode() > 126)
            c = u'#';
    }
    return prefix;
}

QString nieuwnotarecid(const QString& memberId, KeyGenerator& keys)
{
    return idPrefix(memberId) + keys.next();
}

} // namespace invoices
