#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <mutex>

// nieuwsleutel: nine capital letters that grow with time, for the ids of invoices, bookings and
// mailings. The value is the number of milliseconds since 1 January 2000; a value that is not
// above the last one handed out becomes the last one plus one, so the keys of one process are
// strictly increasing, also when two are asked for in the same millisecond.
class KeyGenerator
{
public:
    // Milliseconds since 1 January 2000.
    using Clock = std::function<qint64()>;

    explicit KeyGenerator(Clock clock);
    KeyGenerator(const KeyGenerator&) = delete;
    KeyGenerator& operator=(const KeyGenerator&) = delete;

    // The generator of the process, on the real clock.
    static KeyGenerator& process();
    // The real clock: the wall clock read once, then the elapsed time of a monotonic timer, so
    // that the keys keep growing when the wall clock is put back (autumn, a time server).
    static qint64 systemMilliseconds();

    QString next();

    // The nine letters of a value, least significant first: "A" + value mod 26, nine times.
    static QString encode(qint64 value);

private:
    std::mutex m_lock;
    Clock m_clock;
    qint64 m_last = -1;
};

// The next key of the process's generator.
QString nieuwsleutel();

namespace invoices {

// The first five characters of an invoice id: the member's RECORD_ID cut or padded with "_" to
// five, upper case, with characters below "0" written "_" and those above "~" written "#".
QString idPrefix(const QString& memberId);
// A new invoice id: idPrefix followed by a key.
QString nieuwnotarecid(const QString& memberId, KeyGenerator& keys = KeyGenerator::process());

} // namespace invoices
