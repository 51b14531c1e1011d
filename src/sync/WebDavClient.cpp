#include "sync/WebDavClient.h"

#include "platform/HttpTransport.h"

#include <QTimer>

WebDavClient::WebDavClient(QObject* parent) : QObject(parent) {}

WebDavClient::~WebDavClient() {
    abortAll();
}

void WebDavClient::setBase(const QUrl& base) {
    base_ = base;
    QString path = base_.path();
    if (!path.endsWith(QLatin1Char('/')))
        base_.setPath(path + QLatin1Char('/'));
}

void WebDavClient::setCredentials(const QString& user, const QString& password) {
    authorization_ = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

QUrl WebDavClient::urlFor(const QString& path) const {
    QUrl url = base_;
    url.setPath(base_.path() + path);
    return url;
}

SyncError WebDavClient::classify(int networkError, int status) {
    switch (status) {
    case 401:
        return SyncError::WrongPassword;
    case 403:
        return SyncError::Forbidden;
    case 507:
        return SyncError::QuotaFull;
    // A plain web server answers the WebDAV methods so.
    case 405:
    case 501:
        return SyncError::NotWebDav;
    default:
        break;
    }
    if (status == 0 || networkError != 0) {
        // Without an HTTP answer the server was not reached, or the
        // connection broke.
        if (status == 0)
            return SyncError::Unreachable;
    }
    if (status >= 200 && status < 300)
        return SyncError::None;
    // 404, 409 and 412 are answers sync acts on; the caller sees the status.
    if (status == 404 || status == 409 || status == 412)
        return SyncError::None;
    return SyncError::ServerError;
}

void WebDavClient::get(const QString& path, Done done) {
    send("GET", path, QByteArray(), {}, std::move(done));
}

void WebDavClient::put(const QString& path, const QByteArray& body, const QByteArray& ifMatch,
                       bool mustBeNew, Done done) {
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    if (!ifMatch.isEmpty())
        headers.append(qMakePair(QByteArray("If-Match"), ifMatch));
    else if (mustBeNew)
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    send("PUT", path, body, headers, std::move(done));
}

void WebDavClient::makeFolder(const QString& path, Done done) {
    send("MKCOL", path, QByteArray(), {}, std::move(done));
}

void WebDavClient::properties(const QString& path, Done done) {
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<propfind xmlns=\"DAV:\"><prop><resourcetype/></prop></propfind>";
    send("PROPFIND", path, body,
         {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}}, std::move(done));
}

void WebDavClient::move(const QString& from, const QString& to, Done done) {
    send("MOVE", from, QByteArray(),
         {{"Destination", urlFor(to).toString(QUrl::FullyEncoded).toUtf8()}, {"Overwrite", "F"}},
         std::move(done));
}

void WebDavClient::send(const QByteArray& verb, const QString& path, const QByteArray& body,
                        const QList<QPair<QByteArray, QByteArray>>& headers, Done done) {
    HttpRequest request;
    request.method = verb;
    request.url = urlFor(path);
    request.transferTimeoutMs = timeoutMs_;
    // No cookies, no cache, no redirects to other hosts: each answer is the
    // server's own.
    request.redirects = HttpRequest::Redirects::None;
    request.headers = {{"Authorization", authorization_}};
    request.headers += headers;
    request.body = body;

    if (!network_)
        network_ = HttpTransport::create();
    if (!network_) {
        // Without the network library no request goes out: said from the
        // event loop, as an answer would be.
        QTimer::singleShot(0, this, [this, aborts = aborts_, done = std::move(done)] {
            if (aborts != aborts_)
                return; // ended by abortAll
            DavResult result;
            result.error = SyncError::NoNetwork;
            done(result);
        });
        return;
    }
    std::unique_ptr<HttpReply> sent = network_->send(request);
    HttpReply* reply = sent.get();
    replies_[reply] = std::move(sent);
    // A 401 is an answer to report, not a question to put to the reader.
    reply->setHandlers(nullptr, [this, reply, done = std::move(done)] {
        const auto found = replies_.find(reply);
        if (found == replies_.end())
            return; // aborted by abortAll
        // Kept until the callback is done with it.
        const std::unique_ptr<HttpReply> answered = std::move(found->second);
        replies_.erase(found);
        DavResult result;
        result.status = reply->status();
        result.body = reply->readAll();
        result.etag = reply->header("ETag");
        result.error = classify(reply->networkError(), result.status);
        const Done call = done;
        call(result);
    });
}

void WebDavClient::abortAll() {
    // Taken out first: a reply going ends its request, and no callback
    // finds it running.
    auto replies = std::exchange(replies_, {});
    replies.clear();
    ++aborts_;
}
