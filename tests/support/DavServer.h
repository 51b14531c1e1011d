#pragma once

// A real WebDAV server for the sync tests: Debian's Apache httpd with
// mod_dav and mod_dav_fs on 127.0.0.1, its own configuration, a temporary
// folder and basic authentication, on a free port. Stopped when the object
// goes.

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <unistd.h>

class DavServer {
public:
    static constexpr const char* kUser = "reader";
    static constexpr const char* kPassword = "书虫-secret";

    static QString binary() { return QStringLiteral("/usr/sbin/apache2"); }
    static bool available() { return QFile::exists(binary()); }

    ~DavServer() { stop(); }

    // Starts the server; false (with the reason in `error()`) when it did
    // not come up within the time allowed.
    bool start() {
        if (!dir_.isValid())
            return fail(QStringLiteral("no temporary folder"));
        const QString root = dir_.path();
        // When the tests run as root, Apache serves as nobody: the folders
        // it writes are open to it.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                        QFile::ExeGroup);
        for (const char* sub : {"dav", "lock"}) {
            QDir(root).mkpath(QLatin1String(sub));
            QFile::setPermissions(root + QLatin1Char('/') + QLatin1String(sub),
                                  QFileDevice::Permissions(0x7777));
        }
        QFile users(root + QStringLiteral("/users"));
        if (!users.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write the password file"));
        users.write(
            QByteArray(kUser) + ":{SHA}" +
            QCryptographicHash::hash(QByteArray(kPassword), QCryptographicHash::Sha1).toBase64() +
            "\n");
        users.close();
        QFile::setPermissions(users.fileName(), QFile::ReadOwner | QFile::ReadOther);

        // A port that was free a moment ago may be taken by the time Apache
        // binds it: a few tries.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = freePort();
            writeConfig();
            if (launch())
                return true;
            stop();
        }
        return false;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(20000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool running() const { return process_.state() == QProcess::Running; }
    quint16 port() const { return port_; }
    QString error() const { return error_; }
    // The served folder, as the file system sees it.
    QString folder() const { return dir_.filePath(QStringLiteral("dav")); }
    QUrl url(quint16 port = 0) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port ? port : port_));
    }
    QString log() const {
        QFile f(dir_.filePath(QStringLiteral("error.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    bool fail(const QString& why) {
        error_ = why;
        return false;
    }

    void writeConfig() {
        const QString root = dir_.path();
        const QString modules = QStringLiteral("/usr/lib/apache2/modules/");
        QString conf;
        conf += QStringLiteral("ServerRoot \"%1\"\nServerName 127.0.0.1\n").arg(root);
        conf += QStringLiteral("Listen 127.0.0.1:%1\n").arg(port_);
        conf += QStringLiteral("PidFile \"%1/httpd.pid\"\nErrorLog \"%1/error.log\"\n").arg(root);
        conf += QStringLiteral("LogLevel warn\n");
        for (const char* module : {"mpm_event", "authz_core", "authn_core", "authn_file",
                                   "auth_basic", "authz_user", "dav", "dav_fs"})
            conf += QStringLiteral("LoadModule %1_module %2mod_%1.so\n")
                        .arg(QLatin1String(module), modules);
        if (::geteuid() == 0)
            conf += QStringLiteral("User nobody\nGroup nogroup\n");
        conf += QStringLiteral("DavLockDB \"%1/lock/davlock\"\n").arg(root);
        conf += QStringLiteral("DocumentRoot \"%1/dav\"\n").arg(root);
        conf += QStringLiteral("<Directory \"%1/dav\">\n  Dav On\n  AuthType Basic\n"
                               "  AuthName sync\n  AuthUserFile \"%1/users\"\n"
                               "  Require valid-user\n</Directory>\n")
                    .arg(root);
        QFile f(dir_.filePath(QStringLiteral("httpd.conf")));
        if (f.open(QIODevice::WriteOnly))
            f.write(conf.toUtf8());
    }

    bool launch() {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(binary(), {QStringLiteral("-f"), dir_.filePath(QStringLiteral("httpd.conf")),
                                  QStringLiteral("-DFOREGROUND")});
        if (!process_.waitForStarted(20000))
            return fail(QStringLiteral("apache2 did not start: ") + process_.errorString());
        // Up once it accepts connections; gone when it could not bind.
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (process_.state() != QProcess::Running)
                return fail(QString::fromUtf8(process_.readAll()) + log());
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            if (probe.waitForConnected(1000))
                return true;
            process_.waitForFinished(100);
        }
        return fail(QStringLiteral("apache2 did not listen on %1").arg(port_));
    }

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};
