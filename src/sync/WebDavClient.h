#pragma once

#include "sync/SyncError.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class HttpReply;
class HttpTransport;

// What one request to the server came back with. `error` says what went
// wrong in the reader's terms; `status` is the HTTP status (0 without an
// answer), `etag` the entity tag the answer carried.
struct DavResult {
    SyncError error = SyncError::None;
    int status = 0;
    QByteArray body;
    QByteArray etag;

    bool ok() const { return error == SyncError::None; }
};

// A WebDAV folder spoken to over HTTP: the few methods sync needs, each
// asynchronous (the event loop runs while the network works; nothing
// blocks), each bounded by a time-out. Paths are relative to the folder's
// address. Credentials go with every request (Basic).
//
// A callback is called once, on the thread of the client, unless the client
// is destroyed first; answers that are HTTP errors come back as results,
// never as exceptions.
class WebDavClient : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const DavResult&)>;

    explicit WebDavClient(QObject* parent = nullptr);
    ~WebDavClient() override;

    // The folder's address; a closing "/" is added when missing.
    void setBase(const QUrl& base);
    QUrl base() const { return base_; }
    void setCredentials(const QString& user, const QString& password);
    // How long a request may go without progress before it is given up.
    void setTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

    void get(const QString& path, Done done);
    // `ifMatch`: the write goes through only over the document with that tag;
    // empty `ifMatch` with `mustBeNew`: only where nothing is yet.
    void put(const QString& path, const QByteArray& body, const QByteArray& ifMatch, bool mustBeNew,
             Done done);
    void makeFolder(const QString& path, Done done);
    // PROPFIND with depth 0: 207 for a WebDAV resource.
    void properties(const QString& path, Done done);
    // MOVE without overwriting.
    void move(const QString& from, const QString& to, Done done);

    // Ends every request still running; their callbacks are not called.
    void abortAll();
    int running() const { return int(replies_.size()); }

    // What an answer means for sync: the error of a network failure (a
    // QNetworkReply::NetworkError), or of the HTTP status.
    static SyncError classify(int networkError, int status);

private:
    QUrl urlFor(const QString& path) const;
    void send(const QByteArray& verb, const QString& path, const QByteArray& body,
              const QList<QPair<QByteArray, QByteArray>>& headers, Done done);

    // Made by the first request: a reader who never syncs never loads the
    // network stack's proxy lookup and TLS.
    std::unique_ptr<HttpTransport> network_;
    QUrl base_;
    QByteArray authorization_;
    int timeoutMs_ = 8000;
    // The requests running, each with the callback its answer goes to.
    std::map<HttpReply*, std::unique_ptr<HttpReply>> replies_;
    // How many times abortAll ended the requests: an answer due from before
    // the last time is not given.
    int aborts_ = 0;
};
