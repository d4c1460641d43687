/*
 * Splits configuration text into host, optional port and path, and toString joins them back. For
 * example, "db/3050:/data/a.fdb" gives host "db", port 3050 and path "/data/a.fdb".
 */
#include "core/ConnectionString.h"

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString c;
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(u':');
    // With no colon, or a colon at position 0, the whole trimmed text stays a path.
    if (colon <= 0) {
        c.path = t;
        return c;
    }
    const QString head = t.left(colon);
    const qsizetype slash = head.indexOf(u'/');
    if (slash < 0) {
        c.host = head;
        c.path = t.mid(colon + 1);
        return c;
    }
    // "host/port:path"; anything else with a "/" before the colon is a local path.
    bool ok = false;
    const int port = head.mid(slash + 1).toInt(&ok);
    // A slash at the start, or a port that is not a positive number, keeps everything as one local
    // path: "/data/a:b" stays whole.
    if (slash > 0 && ok && port > 0) {
        c.host = head.left(slash);
        c.port = port;
        c.path = t.mid(colon + 1);
        return c;
    }
    c.path = t;
    return c;
}

QString ConnectionString::toString() const
{
    if (host.isEmpty())
        return path;
    return host + (port > 0 ? QStringLiteral("/%1").arg(port) : QString()) + u':' + path;
}
