/*
 * Reads a version announcement and fetches it over HTTP or HTTPS. newerVersions walks the lines
 * from the top. It collects each "versie:" line that is newer than the current version, with the
 * dash lines after it, and stops at the first one that is not newer. TVersionThread::start sends
 * one GET and always ends with finished(). Before that it emits loaded() only after a successful
 * reply, and only when stop() was not called.
 */
#include "app/VersionCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace versioncheck {

namespace {

// Dots are dropped first, so " 1.2.3" reads as 123. Text like "1.2a" or nothing at all reads as 0,
// which is never newer than a current version of 0 or more.
int readVersionNumber(QString rest)
{
    rest.remove(u'.');
    // Leading blanks are allowed; anything else makes the number 0.
    qsizetype i = 0;
    while (i < rest.size() && rest[i] == u' ')
        ++i;
    rest = rest.mid(i);
    bool ok = false;
    const int n = rest.toInt(&ok);
    return ok ? n : 0;
}

} // namespace

QList<Entry> newerVersions(const QString& text, int current)
{
    QList<Entry> out;
    // A trailing carriage return is cut so text with CRLF line ends parses the same. Dash lines
    // that come before the first version are skipped.
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString marker = QStringLiteral("versie:");
        if (line.contains(marker)) {
            QString rest = line;
            rest.remove(marker);
            if (current < readVersionNumber(rest))
                out.append({line, {}});
            else
                break;
        } else if (line.contains(u'-') && !out.isEmpty()) {
            out.last().details << line;
        }
    }
    return out;
}

} // namespace versioncheck

TVersionThread::TVersionThread(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

void TVersionThread::start(const QString& url)
{
    const QUrl address(url.trimmed());
    // Without a usable http or https address, finished() is emitted at once and nothing is sent.
    if (url.trimmed().isEmpty() || !address.isValid() ||
        (address.scheme() != u"http" && address.scheme() != u"https")) {
        emit finished();
        return;
    }
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(userAgent));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Fails the transfer after 15 seconds with no data.
    request.setTransferTimeout(15000);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // At most the first 64 KiB of the reply is read.
        reply->deleteLater();
        // Version files are small; anything larger is not one.
        if (!m_stopped && reply->error() == QNetworkReply::NoError)
            emit loaded(QString::fromUtf8(reply->read(64 * 1024)));
        emit finished();
    });
}

void TVersionThread::stop()
{
    m_stopped = true;
}
