// The network library: HttpTransport over QNetworkAccessManager. The reader
// loads it at its first request (see HttpTransport::create), so that
// QtNetwork comes into a run only when the reader goes on line.

#include "platform/HttpTransport.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

// Wraps one QNetworkReply as an HttpReply. The wrapper owns the reply and schedules its deletion
// when it is destroyed.
class NetworkReply final : public HttpReply {
public:
    explicit NetworkReply(QNetworkReply* reply) : reply_(reply) {}

    // Handlers are dropped before abort, so the finished signal that abort emits does not reach a
    // caller that is tearing this object down. deleteLater is used rather than delete because the
    // destructor can run inside one of the reply's own signals.
    ~NetworkReply() override {
        if (!reply_)
            return;
        dropHandlers();
        if (!reply_->isFinished())
            reply_->abort();
        reply_->deleteLater();
    }

    void setHandlers(std::function<void()> readyRead, std::function<void()> finished) override {
        // Disconnecting first makes a second call replace the handlers instead of adding to them.
        dropHandlers();
        if (!reply_)
            return;
        // Each handler is called through a copy: it may destroy this reply.
        if (readyRead) {
            // The reply is the connection's context, so the connection ends when the reply is
            // deleted.
            readyRead_ = QObject::connect(reply_, &QNetworkReply::readyRead, reply_,
                                          [readyRead = std::move(readyRead)] {
                                              const std::function<void()> call = readyRead;
                                              call();
                                          });
        }
        if (finished) {
            finished_ = QObject::connect(reply_, &QNetworkReply::finished, reply_,
                                         [finished = std::move(finished)] {
                                             const std::function<void()> call = finished;
                                             call();
                                         });
        }
    }

    bool isFinished() const override { return reply_ && reply_->isFinished(); }
    // Every accessor answers 0 or empty once the reply is gone. status is also 0 when no HTTP
    // status was received, because an invalid attribute converts to 0.
    int networkError() const override { return reply_ ? int(reply_->error()) : 0; }
    int status() const override {
        return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }
    QByteArray header(const QByteArray& name) const override {
        return reply_ ? reply_->rawHeader(name) : QByteArray();
    }
    QByteArray read(qint64 maxBytes) override {
        return reply_ ? reply_->read(maxBytes) : QByteArray();
    }
    QByteArray readAll() override { return reply_ ? reply_->readAll() : QByteArray(); }
    void abort() override {
        if (reply_)
            reply_->abort();
    }

private:
    void dropHandlers() {
        QObject::disconnect(readyRead_);
        QObject::disconnect(finished_);
    }

    // Guarded: the manager deletes its replies when it goes first.
    QPointer<QNetworkReply> reply_;
    QMetaObject::Connection readyRead_;
    QMetaObject::Connection finished_;
};

class NetworkTransport final : public HttpTransport {
public:
    // Each send builds a fresh request that bypasses the cache and does not store cookies
    // automatically.
    std::unique_ptr<HttpReply> send(const HttpRequest& request) override {
        QNetworkRequest sent(request.url);
        sent.setTransferTimeout(request.transferTimeoutMs);
        sent.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                          QNetworkRequest::AlwaysNetwork);
        sent.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        switch (request.redirects) {
        case HttpRequest::Redirects::None:
            sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
            break;
        case HttpRequest::Redirects::NoLessSafe:
            sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::NoLessSafeRedirectPolicy);
            sent.setMaximumRedirectsAllowed(request.maxRedirects);
            break;
        }
        for (const auto& header : request.headers)
            sent.setRawHeader(header.first, header.second);
        // The proxy belongs to the one shared manager, so it is set on every send rather than
        // once.
        manager_.setProxy(request.direct ? QNetworkProxy(QNetworkProxy::NoProxy)
                                         : QNetworkProxy(QNetworkProxy::DefaultProxy));

        QNetworkReply* reply = nullptr;
        // A GET without a body uses get(). Anything else goes through sendCustomRequest with the
        // body in a QBuffer. The buffer is parented to the reply, so it lives as long as the
        // upload can need it and is deleted with the reply.
        if (request.body.isEmpty() && request.method == "GET") {
            reply = manager_.get(sent);
        } else {
            auto* body = new QBuffer;
            body->setData(request.body);
            body->open(QIODevice::ReadOnly);
            reply = manager_.sendCustomRequest(sent, request.method, body);
            body->setParent(reply);
        }
        // 0 keeps Qt's unlimited read buffer. A positive size makes the reply stop reading from
        // the socket once that much is unread.
        if (request.readBufferBytes > 0)
            reply->setReadBufferSize(request.readBufferBytes);
        return std::make_unique<NetworkReply>(reply);
    }

private:
    QNetworkAccessManager manager_;
};

} // namespace

// The export has C linkage so the loader can look it up by this unmangled name; the caller owns
// the returned transport.
extern "C" Q_DECL_EXPORT HttpTransport* quillory_create_http_transport_1() {
    return new NetworkTransport;
}
