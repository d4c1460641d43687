#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

namespace versioncheck {

struct Entry
{
    QString line;        // the "versie:" line as written
    QStringList details; // its "-" lines
};

// The newer versions a version file announces: "versie:" lines newest first, each followed by
// "-" detail lines; the walk stops at the first version that is not newer than `current`.
QList<Entry> newerVersions(const QString& text, int current);

} // namespace versioncheck

// Fetches the version file in the background and hands its text to the user-interface thread.
// Nothing is sent when no address is configured; any failure ends silently.
class TVersionThread : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* userAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/91.0.4472.124 Safari/537.36 Edg/91.0.864.59";

    explicit TVersionThread(QObject* parent = nullptr);
    void start(const QString& url);
    void stop();

signals:
    void loaded(const QString& text);
    void finished();

private:
    QNetworkAccessManager* m_network;
    bool m_stopped = false;
};
