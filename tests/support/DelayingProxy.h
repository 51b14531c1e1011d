#pragma once

// A TCP relay on 127.0.0.1 in front of a real server: it holds every piece
// of data, each way, for a set delay before passing it on (a far server,
// made of a near one), and can cut a connection the moment a request
// carrying a given text comes through (the server gone in the middle of a
// write).

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class DelayingProxy : public QTcpServer {
public:
    DelayingProxy(quint16 targetPort, int delayMs) : target_(targetPort), delayMs_(delayMs) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* near = nextPendingConnection())
                relay(near);
        });
    }

    quint16 port() const { return serverPort(); }
    // Connections whose request data holds `marker` are cut there, nothing
    // of it passed on; an empty marker cuts nothing.
    void cutAt(const QByteArray& marker) { cutAt_ = marker; }
    int cuts() const { return cuts_; }

private:
    void relay(QTcpSocket* nearSide) {
        QPointer<QTcpSocket> near = nearSide;
        QPointer<QTcpSocket> far = new QTcpSocket(this);
        far->connectToHost(QHostAddress::LocalHost, target_);
        auto pass = [this](QPointer<QTcpSocket> from, QPointer<QTcpSocket> to) {
            const QByteArray data = from->readAll();
            QTimer::singleShot(delayMs_, this, [to, data] {
                if (to)
                    to->write(data);
            });
        };
        connect(near, &QTcpSocket::readyRead, this, [=] {
            if (!cutAt_.isEmpty() && near->peek(near->bytesAvailable()).contains(cutAt_)) {
                ++cuts_;
                near->abort();
                far->abort();
                return;
            }
            pass(near, far);
        });
        connect(far, &QTcpSocket::readyRead, this, [=] { pass(far, near); });
        auto closeBoth = [this, near, far] {
            QTimer::singleShot(delayMs_, this, [near, far] {
                if (near)
                    near->disconnectFromHost();
                if (far)
                    far->disconnectFromHost();
            });
        };
        connect(near, &QTcpSocket::disconnected, this, closeBoth);
        connect(far, &QTcpSocket::disconnected, this, closeBoth);
    }

    quint16 target_;
    int delayMs_;
    QByteArray cutAt_;
    int cuts_ = 0;
};
