/*
 * Lets a second start ask the first one to raise its window. The first listens on a local socket
 * named from a SHA-256 of the store's path, emits raiseRequested on the line "raise\n" and replies
 * "ok\n". raiseRunningInstance() is the client side, with each wait bounded by the timeout.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& storePath)
{
    const QFileInfo info(storePath);
    // The canonical path resolves symbolic links, so two routes to one store share a name; it is
    // empty for a missing file, and the absolute path is used instead.
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The name keeps only the first 24 hex characters of the digest.
    return QStringLiteral("quillStead-") + QString::fromLatin1(digest.left(24));
}

bool SingleInstance::listen(const QString& storePath)
{
    const QString name = serverName(storePath);
    if (!m_server) {
        m_server = new QLocalServer(this);
        // UserAccessOption restricts connections to the same user.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    if (m_server->listen(name))
        return true;
    // A failed listen is retried once after removeServer, which clears a leftover socket file from
    // a process that ended without closing it.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Each socket deletes itself once it disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Anything but the one request is ignored; the line is short.
            if (!socket->canReadLine()) {
                // Without a complete line, more than 64 buffered bytes abort the connection; fewer
                // wait for more data.
                if (socket->bytesAvailable() > 64)
                    socket->abort();
                return;
            }
            // Any other line gets no reply; the connection is closed either way.
            if (socket->readLine(64) == kRaise) {
                emit raiseRequested();
                socket->write(kDone);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::raiseRunningInstance(const QString& storePath, int timeoutMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(storePath));
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    QByteArray reply;
    // Reads until a newline arrives or a wait times out, each wait getting the full timeout again.
    while (!reply.contains('\n') && socket.waitForReadyRead(timeoutMilliseconds))
        reply += socket.readAll();
    // Only the exact reply counts as raised; a missing or different answer returns false.
    return reply == kDone;
}
