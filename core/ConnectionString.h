#pragma once

#include <QString>

// A database location as the configuration names it: a plain path opens the file in this
// process (embedded engine); "host:path" or "host/port:path" goes through a database server.
struct ConnectionString
{
    QString host; // empty for embedded
    int port = -1;
    QString path; // file path or server alias

    static ConnectionString parse(const QString& text);
    bool isServer() const { return !host.isEmpty(); }
    bool isEmpty() const { return path.isEmpty(); }
    // The text the client library takes: "path" or "host[/port]:path".
    QString toString() const;
};

// Who a server connection logs in as. Embedded connections need none.
struct Credentials
{
    QString user;
    QString password;
};
