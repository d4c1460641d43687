/*
 * Lets one copy per user and key own a local socket. A new copy first calls anotherIsRunning,
 * which sends "raise" to the owner; only when nobody answers does it call listen to become the
 * owner. The owner turns each incoming "raise" into raiseRequested.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    const QByteArray user = qgetenv("USER");
    // The user name joins the hashed key, so each user gets a socket name of their own: "tolvane-"
    // followed by the first 16 hex digits of the SHA-1.
    m_name = QStringLiteral("tolvane-") +
             QString::fromLatin1(
                 QCryptographicHash::hash((key + u'|').toUtf8() + user, QCryptographicHash::Sha1)
                     .toHex()
                     .left(16));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::anotherIsRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // No answer within half a second counts as no running copy.
    if (!socket.waitForConnected(500))
        return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by a copy that crashed: nobody answered it, so take it over.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("raise"))
                    emit raiseRequested();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return true;
}
