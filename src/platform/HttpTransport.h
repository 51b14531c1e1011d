#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <functional>
#include <memory>

// One HTTP request, with what the transport is to do on the way.
struct HttpRequest {
    enum class Redirects {
        None,       // a redirect is the answer
        NoLessSafe, // followed, but never from https to http
    };

    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Milliseconds without any data after which the request is given up.
    int transferTimeoutMs = 0;
    Redirects redirects = Redirects::None;
    int maxRedirects = 0;
    // Straight to the server, whatever proxy the system names.
    bool direct = false;
    // The most of the answer buffered ahead of the reads; 0: all of it.
    qint64 readBufferBytes = 0;
};

// A request under way. Its handlers are called from the event loop of the
// thread that sent it: `readyRead` whenever more of the answer can be read,
// `finished` once, when it has ended (also by abort()). Destroying a reply
// still running aborts it without calling them.
class HttpReply {
public:
    virtual ~HttpReply() = default;

    virtual void setHandlers(std::function<void()> readyRead, std::function<void()> finished) = 0;
    virtual bool isFinished() const = 0;
    // The QNetworkReply::NetworkError it ended with; 0 for none.
    virtual int networkError() const = 0;
    // The HTTP status; 0 without an answer.
    virtual int status() const = 0;
    virtual QByteArray header(const QByteArray& name) const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    virtual QByteArray readAll() = 0;
    virtual void abort() = 0;
};

// HTTP for the few parts of the reader that go on line (the update check,
// sync). Its one implementation lives in the network library, which brings
// QtNetwork, its proxy lookup, Kerberos and TLS with it: loaded at the first
// request rather than linked, a reader who never goes on line never loads
// them.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    virtual std::unique_ptr<HttpReply> send(const HttpRequest& request) = 0;

    // A transport from the network library ($QUILLORY_NETWORK_LIBRARY, else
    // the one beside the program or in its installed library folder), which
    // is loaded once; null when it cannot be loaded or is not of this
    // build.
    static std::unique_ptr<HttpTransport> create();
};

// The name of the network library's factory, and its type. The number
// changes with the classes above, so a library of another build is refused.
#define QUILLORY_HTTP_TRANSPORT_FACTORY "quillory_create_http_transport_1"
using HttpTransportFactory = HttpTransport* (*)();
