/*
 * Keeps the sync password in the desktop keyring through QtKeychain jobs, keyed by user and
 * address, and falls back to the QUILLORY_SYNC_PASSWORD variable. The constructor decides, from
 * the session bus, whether the keyring is asked at all. After that, read and write either answer
 * at once from the environment or start a self-deleting job whose finished signal calls `done`.
 */
#include "sync/SyncPassword.h"

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Quillory sync");

QString keyFor(const QString& url, const QString& user) {
    return user + QLatin1Char('@') + url.trimmed();
}

} // namespace

SyncPassword::SyncPassword(QObject* parent) : QObject(parent) {
    // Without a session bus there is no keyring to ask, and asking would
    // only wait for D-Bus to say so.
    keyringUsed_ = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

QString SyncPassword::environmentValue() {
    return qEnvironmentVariable("QUILLORY_SYNC_PASSWORD");
}

void SyncPassword::read(const QString& url, const QString& user,
                        std::function<void(QString)> done) {
    if (!keyringUsed_) {
        done(environmentValue());
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setKey(keyFor(url, user));
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        // A keyring error and an empty entry both fall back to the environment, so a password set
        // there still works while the keyring holds none.
        const QString password = job->error() == QKeychain::NoError ? job->textData() : QString();
        done(password.isEmpty() ? environmentValue() : password);
    });
    job->start();
}

void SyncPassword::write(const QString& url, const QString& user, const QString& password,
                         std::function<void(QString)> done) {
    // Nothing is stored, and `done` gets the reason at once, before write returns.
    if (!keyringUsed_) {
        done(QStringLiteral("没有可用的钥匙环，密码未保存；请设置环境变量 "
                            "QUILLORY_SYNC_PASSWORD。"));
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setKey(keyFor(url, user));
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        // The text is empty on success, so a caller tests it with isEmpty.
        done(job->error() == QKeychain::NoError
                 ? QString()
                 : QStringLiteral("密码未能存入钥匙环（%1）；请设置环境变量 "
                                  "QUILLORY_SYNC_PASSWORD。")
                       .arg(job->errorString()));
    });
    job->start();
}
