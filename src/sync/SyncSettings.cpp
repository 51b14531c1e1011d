#include "sync/SyncSettings.h"

#include "storage/Database.h"

namespace {

const QString kUrl = QStringLiteral("SyncUrl");
const QString kUser = QStringLiteral("SyncUser");
const QString kOn = QStringLiteral("SyncOn");

void storeRow(Database& db, const QString& name, const QString& value) {
    db.execute(QStringLiteral("delete from systeminfo2 where setname=?"), {name});
    db.execute(QStringLiteral("insert into systeminfo2 (setname, value) values (?, ?)"),
               {name, value});
}

} // namespace

bool SyncSettings::usable() const {
    const QUrl url = address();
    const QString scheme = url.scheme().toLower();
    return enabled && url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool SyncSettings::plainHttp() const {
    return address().scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

SyncSettings SyncSettings::load(Database& db) {
    SyncSettings s;
    for (const Row& row : db.select(
             QStringLiteral("select setname, value from systeminfo2 where setname in (?, ?, ?)"),
             {kUrl, kUser, kOn})) {
        const QString name = row.text(QStringLiteral("setname"));
        if (name == kUrl)
            s.url = row.text(QStringLiteral("value"));
        else if (name == kUser)
            s.user = row.text(QStringLiteral("value"));
        else if (name == kOn)
            s.enabled = row.integer(QStringLiteral("value"), 0) != 0;
    }
    return s;
}

void SyncSettings::store(Database& db) const {
    db.execute(QStringLiteral("BEGIN;"));
    try {
        storeRow(db, kUrl, url.trimmed());
        storeRow(db, kUser, user);
        storeRow(db, kOn, enabled ? QStringLiteral("1") : QStringLiteral("0"));
        db.execute(QStringLiteral("COMMIT;"));
    } catch (const DatabaseError&) {
        try {
            db.execute(QStringLiteral("ROLLBACK;"));
        } catch (const DatabaseError&) {
        }
        throw;
    }
}
