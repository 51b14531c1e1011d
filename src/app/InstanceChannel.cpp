#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a start waits for the running reader to connect and to answer.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 5000;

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
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(kConnectMs)) {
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
