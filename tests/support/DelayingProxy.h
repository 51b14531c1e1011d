#pragma once

// A TCP relay on 127.0.0.1 that holds every piece of data, each way, for a
// set delay before passing it on: a far server, made of a near one.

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
        connect(near, &QTcpSocket::readyRead, this, [=] { pass(near, far); });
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
};
