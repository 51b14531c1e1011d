#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The sync password: in the desktop's keyring (Secret Service, KWallet)
// under the server's address and the user; where no keyring answers, the
// environment variable QUILLORY_SYNC_PASSWORD. Never in data.dat. Reading
// and writing the keyring are asynchronous: the keyring may ask the user to
// unlock it.
class SyncPassword : public QObject {
    Q_OBJECT
public:
    explicit SyncPassword(QObject* parent = nullptr);

    static QString environmentValue();

    // `done` gets the password, empty when neither place has one.
    void read(const QString& url, const QString& user, std::function<void(QString)> done);
    // `done` gets an empty text when the keyring took it, else the reason
    // in Chinese.
    void write(const QString& url, const QString& user, const QString& password,
               std::function<void(QString)> done);

    // The keyring is left alone (tests, machines without a session bus):
    // only the environment is asked.
    void setKeyringUsed(bool used) { keyringUsed_ = used; }

private:
    bool keyringUsed_ = true;
};
