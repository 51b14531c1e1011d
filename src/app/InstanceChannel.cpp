#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a start waits for the running reader to connect and to answer.
// A reader answers from its event loop, which a reader started a moment
// earlier reaches only when its own start-up is done: on a busy machine
// that takes seconds.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 15000;
// How long a start waits for another start to finish claiming. Claiming is
// a connect or a listen, over in milliseconds.
constexpr int kLockMs = 10000;

const QByteArray kTaken = QByteArrayLiteral("taken\n");

bool peerIsThisProcess(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) ==
               0 &&
           peer.pid == ::getpid();
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    if (server_)
        server_->close();
}

QString InstanceChannel::serverName(const QString& dataFolder) {
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("quillory-") + QString::fromLatin1(hash.left(24));
}

InstanceChannel::Outcome InstanceChannel::claim(const QString& dataFolder, bool oneInstance,
                                                const QString& book) {
    const QString name = serverName(dataFolder);
    // Looking for a running reader and listening when there is none is one
    // step for all starts on the folder. Without the lock two starts at the
    // same moment both find no one, and the second, taking the first's
    // socket for a leftover, removes it and listens too.
    // The lock lies beside the socket, which QLocalServer puts in the
    // temporary folder.
    QLockFile lock(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
    // A start that holds the lock is alive as long as its process is: it
    // holds it for milliseconds, so no age makes the lock stale.
    lock.setStaleLockTime(0);
    // Without the lock (a temporary folder that cannot be written) the
    // claim goes on unguarded; listening below fails there all the same.
    lock.tryLock(kLockMs);
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(kConnectMs)) {
            // Someone listens: the lock has done its work, and the answer
            // may take a while.
            lock.unlock();
            // A reader never hands a book to itself (two windows of one
            // process, as in tests).
            if (!oneInstance || peerIsThisProcess(socket))
                return Outcome::Alongside;
            QByteArray message;
            QDataStream out(&message, QIODevice::WriteOnly);
            out << book;
            socket.write(message);
            socket.flush();
            while (socket.bytesAvailable() < kTaken.size() && socket.waitForReadyRead(kAnswerMs)) {
            }
            if (socket.readAll().startsWith(kTaken))
                return Outcome::HandedOver;
            // The running reader took nothing: this one opens the book itself.
            return Outcome::Alongside;
        }
    }
    // No one answers: a socket file left by a reader that ended without
    // closing is taken over.
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            delete server_;
            server_ = nullptr;
            return Outcome::Alongside;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::answer);
    return Outcome::Listening;
}

void InstanceChannel::answer() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QString book;
            in >> book;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            socket->write(kTaken);
            socket->flush();
            socket->disconnectFromServer();
            emit bookHandedOver(book);
        });
    }
}
