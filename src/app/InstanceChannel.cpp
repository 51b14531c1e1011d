#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>

#ifdef Q_OS_WIN
#include <QLocalServer>
#include <QLocalSocket>
#include <windows.h>
#else
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#endif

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

// What a start sends is its book's name as QDataStream writes a QString;
// what the running reader answers when it took it.
const QByteArray kTaken = QByteArrayLiteral("taken\n");

QByteArray handOverMessage(const QString& book) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << book;
    return message;
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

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
    // socket for a leftover, replaces it and listens too.
    // The lock lies beside the socket, in the temporary folder.
    QLockFile lock(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
    // A start that holds the lock is alive as long as its process is: it
    // holds it for milliseconds, so no age makes the lock stale.
    lock.setStaleLockTime(0);
    // Without the lock (a temporary folder that cannot be written) the
    // claim goes on unguarded; listening below fails there all the same.
    lock.tryLock(kLockMs);
    if (const std::optional<Outcome> outcome = handOver(name, oneInstance, book, lock)) {
        return *outcome;
    }
    // No one answers: a socket file left by a reader that ended without
    // closing is taken over.
    return listen(name) ? Outcome::Listening : Outcome::Alongside;
}

#ifdef Q_OS_WIN

InstanceChannel::~InstanceChannel() {
    if (server_)
        server_->close();
}

std::optional<InstanceChannel::Outcome> InstanceChannel::handOver(const QString& name,
                                                                  bool oneInstance,
                                                                  const QString& book,
                                                                  QLockFile& lock) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs))
        return std::nullopt;
    // Someone listens: the lock has done its work, and the answer may take a
    // while.
    lock.unlock();
    // A reader never hands a book to itself (two windows of one process, as
    // in tests).
    ULONG server = 0;
    const bool itself = GetNamedPipeServerProcessId(HANDLE(socket.socketDescriptor()), &server) &&
                        server == GetCurrentProcessId();
    if (!oneInstance || itself)
        return Outcome::Alongside;
    socket.write(handOverMessage(book));
    socket.flush();
    while (socket.bytesAvailable() < kTaken.size() && socket.waitForReadyRead(kAnswerMs)) {
    }
    if (socket.readAll().startsWith(kTaken))
        return Outcome::HandedOver;
    // The running reader took nothing: this one opens the book itself.
    return Outcome::Alongside;
}

bool InstanceChannel::listen(const QString& name) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            delete server_;
            server_ = nullptr;
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::answer);
    return true;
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

#else

namespace {

// The most a start may send: a book's name is a few hundred bytes. A peer
// sending more is no reader of ours.
constexpr qsizetype kMaxMessageBytes = 64 * 1024;

// A descriptor closed when it goes out of scope, unless released.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

// The socket file's address; false when the path is too long for one.
bool socketAddress(const QByteArray& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until `descriptor` is ready for `events` or `deadline` passes.
bool waitUntilReady(int descriptor, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd ready{descriptor, events, 0};
        const int found = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (found > 0)
            return true;
        if (found == 0 || errno != EINTR)
            return false;
    }
}

// A connection to the socket file at `path`; -1 when no one listens there
// (no file, a file left over, a listener that stays busy past the deadline).
int connectTo(const QString& path, const QDeadlineTimer& deadline) {
    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(path), address))
        return -1;
    for (;;) {
        Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket.get() < 0)
            return -1;
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            0)
            return socket.release();
        // EAGAIN: the listener's queue is full, as when many starts arrive
        // at once; it empties as the running reader accepts them.
        if (errno != EAGAIN && errno != EINTR)
            return -1;
        if (deadline.hasExpired())
            return -1;
        ::poll(nullptr, 0, 10);
    }
}

// Where QLocalServer puts a socket of a plain name: readers of either kind
// find each other there.
QString socketPath(const QString& name) {
    return QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
}

bool peerIsThisProcess(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.pid == ::getpid();
}

// Sends all of `bytes` before `deadline`; false when the peer went or took
// too long.
bool sendAll(int socket, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t now =
            ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (now > 0) {
            sent += now;
        } else if (now < 0 && errno == EINTR) {
            continue;
        } else if (now < 0 && errno == EAGAIN) {
            if (!waitUntilReady(socket, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// What the peer sends until it has sent `size` bytes, closes, or `deadline`
// passes.
QByteArray receive(int socket, qsizetype size, const QDeadlineTimer& deadline) {
    QByteArray received;
    char chunk[64];
    while (received.size() < size) {
        const ssize_t now = ::recv(socket, chunk, sizeof chunk, 0);
        if (now > 0) {
            received.append(chunk, now);
        } else if (now < 0 && errno == EINTR) {
            continue;
        } else if (now < 0 && errno == EAGAIN) {
            if (!waitUntilReady(socket, POLLIN, deadline))
                break;
        } else {
            break;
        }
    }
    return received;
}

} // namespace

// A later start, connected, whose message is still coming in.
struct InstanceChannel::Peer {
    Descriptor socket;
    std::unique_ptr<QSocketNotifier> readable;
    QByteArray received;

    explicit Peer(int descriptor) : socket(descriptor) {}
};

InstanceChannel::~InstanceChannel() {
    peers_.clear();
    if (listener_ >= 0) {
        delete accepting_;
        ::close(listener_);
        ::unlink(QFile::encodeName(socketFile_).constData());
    }
}

std::optional<InstanceChannel::Outcome> InstanceChannel::handOver(const QString& name,
                                                                  bool oneInstance,
                                                                  const QString& book,
                                                                  QLockFile& lock) {
    const Descriptor socket(connectTo(socketPath(name), QDeadlineTimer(kConnectMs)));
    if (socket.get() < 0)
        return std::nullopt;
    // Someone listens: the lock has done its work, and the answer may take a
    // while.
    lock.unlock();
    // A reader never hands a book to itself (two windows of one process, as
    // in tests).
    if (!oneInstance || peerIsThisProcess(socket.get()))
        return Outcome::Alongside;
    const QDeadlineTimer deadline(kAnswerMs);
    if (sendAll(socket.get(), handOverMessage(book), deadline) &&
        receive(socket.get(), kTaken.size(), deadline).startsWith(kTaken))
        return Outcome::HandedOver;
    // The running reader took nothing: this one opens the book itself.
    return Outcome::Alongside;
}

bool InstanceChannel::listen(const QString& name) {
    const QString path = socketPath(name);
    // Bound in a folder of its own beside its place, made its owner's
    // alone, then moved there: no one else can ever connect, and a file left
    // at the place is replaced in one step.
    const QTemporaryDir staging(QFileInfo(path).absolutePath() + QLatin1Char('/'));
    if (!staging.isValid())
        return false;
    const QByteArray bound = QFile::encodeName(staging.path() + QStringLiteral("/s"));
    const QByteArray target = QFile::encodeName(path);
    sockaddr_un address;
    sockaddr_un targetAddress;
    if (!socketAddress(bound, address) || !socketAddress(target, targetAddress))
        return false;
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0 ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), 50) != 0 || ::chmod(bound.constData(), S_IRWXU) != 0 ||
        ::rename(bound.constData(), target.constData()) != 0)
        return false;
    listener_ = socket.release();
    socketFile_ = path;
    accepting_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, &InstanceChannel::acceptPeers);
    return true;
}

void InstanceChannel::acceptPeers() {
    for (;;) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            // EAGAIN: every waiting start is in. Out of descriptors, the
            // channel stops rather than be woken again and again.
            if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
                accepting_->setEnabled(false);
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto peer = std::make_unique<Peer>(descriptor);
        // Read as its bytes come, so that a start that connects and never
        // writes holds up nothing.
        peer->readable = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        connect(peer->readable.get(), &QSocketNotifier::activated, this,
                [this, descriptor] { readPeer(descriptor); });
        peers_[descriptor] = std::move(peer);
    }
}

void InstanceChannel::readPeer(int descriptor) {
    const auto found = peers_.find(descriptor);
    if (found == peers_.end())
        return;
    Peer& peer = *found->second;
    bool ended = false;
    char chunk[4096];
    for (;;) {
        const ssize_t now = ::recv(descriptor, chunk, sizeof chunk, 0);
        if (now > 0) {
            peer.received.append(chunk, now);
            if (peer.received.size() > kMaxMessageBytes) {
                dropPeer(descriptor);
                return;
            }
        } else if (now < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN: all that has come so far is read; anything else is
            // the end of the connection.
            ended = !(now < 0 && errno == EAGAIN);
            break;
        }
    }
    QDataStream in(peer.received);
    QString book;
    in >> book;
    if (in.status() == QDataStream::ReadPastEnd && !ended)
        return; // the rest is still on its way
    if (in.status() != QDataStream::Ok) {
        dropPeer(descriptor);
        return;
    }
    // The answer is a few bytes into an empty socket: it never waits. A
    // start that went without it opens its book itself.
    (void)::send(descriptor, kTaken.constData(), size_t(kTaken.size()), MSG_NOSIGNAL);
    dropPeer(descriptor);
    emit bookHandedOver(book);
}

void InstanceChannel::dropPeer(int descriptor) {
    const auto found = peers_.find(descriptor);
    if (found == peers_.end())
        return;
    // Called from the notifier's own signal: it goes once that is over.
    QSocketNotifier* readable = found->second->readable.release();
    readable->setEnabled(false);
    readable->deleteLater();
    peers_.erase(found);
}

#endif
