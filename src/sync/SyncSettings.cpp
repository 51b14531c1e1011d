/*
 * Reads and writes the sync settings as three name/value rows of systeminfo2 through Database's
 * select and execute.
 */
#include "sync/SyncSettings.h"

#include "storage/Database.h"

namespace {

const QString kUrl = QStringLiteral("SyncUrl");
const QString kUser = QStringLiteral("SyncUser");
const QString kOn = QStringLiteral("SyncOn");

// Replaces a setting by deleting every row of that name and inserting one, so duplicate rows
// collapse into one. On a failed delete that error is returned and the insert is not tried.
DbResult<> storeRow(Database& db, const QString& name, const QString& value) {
    if (DbResult<> deleted =
            db.execute(QStringLiteral("delete from systeminfo2 where setname=?"), {name});
        !deleted.ok())
        return deleted;
    return db.execute(QStringLiteral("insert into systeminfo2 (setname, value) values (?, ?)"),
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

DbResult<SyncSettings> SyncSettings::load(Database& db) {
    const DbResult<QList<Row>> rows = db.select(
        QStringLiteral("select setname, value from systeminfo2 where setname in (?, ?, ?)"),
        {kUrl, kUser, kOn});
    if (!rows.ok())
        return rows.error();
    SyncSettings s;
    // Rows come in any order. A name seen twice keeps its last row, and a missing name leaves the
    // field's default.
    for (const Row& row : rows.value()) {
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

DbResult<> SyncSettings::store(Database& db) const {
    // The three rows go in one transaction: each step runs only if the one before it succeeded,
    // and COMMIT comes last.
    if (DbResult<> begun = db.execute(QStringLiteral("BEGIN;")); !begun.ok())
        return begun;
    // The address is kept trimmed and the user as typed, so a reload compares equal only for an
    // address without outer blanks.
    DbResult<> stored = storeRow(db, kUrl, url.trimmed());
    if (stored.ok())
        stored = storeRow(db, kUser, user);
    if (stored.ok())
        stored = storeRow(db, kOn, enabled ? QStringLiteral("1") : QStringLiteral("0"));
    if (stored.ok())
        stored = db.execute(QStringLiteral("COMMIT;"));
    if (!stored.ok()) {
        // Leave the connection outside any transaction, or every later
        // statement would become part of this one and never be kept.
        static_cast<void>(db.execute(QStringLiteral("ROLLBACK;")));
    }
    return stored;
}
