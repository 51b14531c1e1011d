#pragma once

// A stand-in for what a sync server can go wrong with, on 127.0.0.1: every
// request gets the same canned answer (a status and a body), has its
// connection closed once the request is in, or is never answered. Counts
// the requests it saw.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class CannedHttpServer : public QTcpServer {
public:
    // status 0: the connection is closed without an answer; kNever: the
    // request is read and left waiting.
    static constexpr int kNever = -1;
    explicit CannedHttpServer(int status, QByteArray body = QByteArray())
        : status_(status), body_(std::move(body)) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(serverPort())); }
    int requests() const { return requests_; }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        buffer.remove(0, headerEnd + 4 + length);
        ++requests_;
        if (status_ == kNever)
            return;
        if (status_ == 0) {
            socket->abort();
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(status_) + " Canned\r\n" +
                      "Content-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
    }

    int status_;
    QByteArray body_;
    int requests_ = 0;
    QHash<QTcpSocket*, QByteArray> pending_;
};
