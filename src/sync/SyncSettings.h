#pragma once

#include "storage/DbResult.h"

#include <QString>
#include <QUrl>

class Database;

// Where this machine syncs to: the server's folder, the user, and whether
// sync is on. Name/value rows of systeminfo2 (SyncUrl, SyncUser, SyncOn),
// written as soon as the settings dialog applies them; readers that do not
// know them ignore them. The password is never among them.
struct SyncSettings {
    QString url;
    QString user;
    bool enabled = false;

    QUrl address() const { return QUrl(url.trimmed()); }
    // On, with an http or https address.
    bool usable() const;
    // An http address: the password travels unencrypted.
    bool plainHttp() const;

    // Missing rows read as the defaults (off, nothing set).
    static DbResult<SyncSettings> load(Database& db);
    // All three rows or, on a failure, none.
    DbResult<> store(Database& db) const;

    bool operator==(const SyncSettings& o) const {
        return url == o.url && user == o.user && enabled == o.enabled;
    }
    bool operator!=(const SyncSettings& o) const { return !(*this == o); }
};
