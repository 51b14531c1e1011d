#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;
class QSocketNotifier;

// The meeting point of the readers started on one data folder. The first
// one listens; a later start, when only one reader may run, hands its book
// (or nothing, to bring the window up) to it and ends.
//
// On Unix the channel is a plain local stream socket in the temporary
// folder, read from the event loop, so that starting the reader loads no
// network library; on Windows it is a QLocalServer's named pipe.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The local socket's name, derived from the data folder, so that readers
    // on different data folders never meet.
    static QString serverName(const QString& dataFolder);

    enum class Outcome {
        Listening,  // no reader runs on this folder: this one answers later starts
        Alongside,  // another reader runs and this one runs beside it
        HandedOver, // the running reader took the book: this start ends
    };
    // With `oneInstance`, hands `book` to a reader already running on
    // `dataFolder`; without, runs beside it. A reader that does not answer
    // counts as none.
    Outcome claim(const QString& dataFolder, bool oneInstance, const QString& book);

signals:
    // A later start handed over `book` (empty: only come to the front).
    void bookHandedOver(const QString& book);

private:
    // Hands `book` to the reader listening under `name`, letting go of the
    // claim's `lock` once connected; nothing when no one listens there.
    std::optional<Outcome> handOver(const QString& name, bool oneInstance, const QString& book,
                                    QLockFile& lock);
    // Starts listening under `name`, over a file a reader that ended without
    // closing left there.
    bool listen(const QString& name);

#ifdef Q_OS_WIN
    void answer();

    QLocalServer* server_ = nullptr;
#else
    struct Peer;
    void acceptPeers();
    void readPeer(int descriptor);
    void dropPeer(int descriptor);

    int listener_ = -1;
    QString socketFile_;
    QSocketNotifier* accepting_ = nullptr;
    // The later starts connected and not yet answered, by descriptor.
    std::map<int, std::unique_ptr<Peer>> peers_;
#endif
};
