#pragma once

#include "storage/DbResult.h"
#include "sync/SyncDocument.h"

#include <QString>
#include <functional>
#include <optional>

class Database;

// A book's synced fields as this machine's data.dat holds them, and the
// snapshot that dates them. data.dat keeps no times, so each machine keeps
// the document it last had for a book (table "syncinfo", by fingerprint):
// a value that differs from the snapshot was changed here since, and gets
// the time it was found changed.
namespace LocalRecord {

// Where a book's fields live in data.dat.
struct Book {
    QString fingerprint;
    int fileId = -1;
    QString fileName; // as its record names it
};

// Whether the book's record is still in data.dat (a finished book may have
// been forgotten since it opened).
DbResult<bool> exists(Database& db, const Book& book);

// The book's fields as data.dat has them now, dated against `snapshot`:
// unchanged values keep the snapshot's time, changed ones get `now`. A free
// mark's text comes from `excerpt` (empty when it gives none); a mark gone
// since the snapshot becomes a tombstone.
DbResult<SyncDocument> capture(Database& db, const Book& book, const SyncDocument& snapshot,
                               qint64 now, const std::function<QString(int)>& excerpt);

// Writes the fields of `doc` that differ from `current` into data.dat: the
// reading position (only when `positionToo`), bookmarks, free marks,
// encoding, author and genre. Stops at the first failure; what was written
// stays.
DbResult<> apply(Database& db, const Book& book, const SyncDocument& doc,
                 const SyncDocument& current, bool positionToo);

// The snapshot of a book, and whether it still waits to be sent.
struct Snapshot {
    SyncDocument doc;
    bool pending = false;
};
// Nothing for a book never synced here (or a table an older reader lacks).
DbResult<std::optional<Snapshot>> loadSnapshot(Database& db, const QString& fingerprint);
// Creates the table when missing.
DbResult<> storeSnapshot(Database& db, const QString& fingerprint, const SyncDocument& doc,
                         bool pending);
// The fingerprints whose snapshots wait to be sent.
DbResult<QStringList> pendingBooks(Database& db);

} // namespace LocalRecord
