/*
 * Moves a book's reading state between the local tables and a SyncDocument, and keeps the last
 * synced document per fingerprint in syncinfo. capture reads marks, encoding, author and genre and
 * dates each value against a snapshot. apply writes back only the values that differ from the
 * current document. loadSnapshot and pendingBooks treat a missing syncinfo table as empty, and
 * storeSnapshot creates it first. A snapshot from loadSnapshot is the baseline for capture.
 */
#include "sync/LocalRecord.h"

#include "documents/BookRecords.h"
#include "navigation/MarkStore.h"
#include "storage/Database.h"

namespace LocalRecord {

namespace {

// An unchanged value keeps its old date, so only real changes look new: {120, t0} against 120
// stays {120, t0}, while 130 becomes {130, now}.
template <class T> Stamped<T> dated(const T& value, const Stamped<T>& known, qint64 now) {
    return value == known.value ? known : Stamped<T>{value, now};
}

// Any sqlite_master entry named syncinfo counts as the table.
DbResult<bool> hasTable(Database& db) {
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select 1 from sqlite_master where name='syncinfo'"));
    if (!rows.ok())
        return rows.error();
    return !rows.value().isEmpty();
}

// IF NOT EXISTS lets every storeSnapshot call this before writing.
DbResult<> createTable(Database& db) {
    return db.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS syncinfo "
                       "(fingerprint TEXT PRIMARY KEY, document TEXT, pending NUMERIC);"));
}

} // namespace

// True while fileinfo still has a row for the book's fileId.
DbResult<bool> exists(Database& db, const Book& book) {
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select id from fileinfo where id=?"), {book.fileId});
    if (!rows.ok())
        return rows.error();
    return !rows.value().isEmpty();
}

DbResult<SyncDocument> capture(Database& db, const Book& book, const SyncDocument& snapshot,
                               qint64 now, const std::function<QString(int)>& excerpt) {
    const DbResult<MarkStore::BookMarks> read = MarkStore::loadMarks(db, book.fileId);
    if (!read.ok())
        return read.error();
    const MarkStore::BookMarks& marks = read.value();
    SyncDocument doc;
    // Slot 0 holds the reading position, and an unset slot is dated as -1.
    doc.position = dated(marks.numbered[0].value_or(-1), snapshot.position, now);
    // Numbered slots 1 to 5 go to bookmarks 0 to 4.
    for (size_t n = 1; n <= 5; ++n)
        doc.bookmarks[n - 1] =
            dated(marks.numbered[n].value_or(-1), snapshot.bookmarks[n - 1], now);

    // Marks the snapshot knows keep their entries (a tombstone stays one
    // until the mark is set again); new ones are dated now.
    doc.marks = snapshot.marks;
    for (auto it = doc.marks.begin(); it != doc.marks.end(); ++it) {
        const bool here = marks.free.contains(it.key());
        // Skips entries whose deleted flag already matches the book. Otherwise the entry flips, is
        // dated now, and a returning mark gets a fresh excerpt.
        if (here == !it->deleted)
            continue;
        it->deleted = !here;
        it->at = now;
        if (here && excerpt)
            it->text = excerpt(it.key());
    }
    // Free marks the snapshot has never seen are added as live entries dated now.
    for (const int position : marks.free) {
        if (doc.marks.contains(position))
            continue;
        doc.marks.insert(position, {excerpt ? excerpt(position) : QString(), now, false});
    }
    // A mark whose excerpt was missing (the book was closed when it came)
    // gets it now, without a new date.
    if (excerpt) {
        for (auto it = doc.marks.begin(); it != doc.marks.end(); ++it)
            if (!it->deleted && it->text.isEmpty())
                it->text = excerpt(it.key());
    }

    doc.encoding = dated(BookRecords::chosenEncoding(db, book.fileName), snapshot.encoding, now);
    const DbResult<QList<Row>> fields =
        db.select(QStringLiteral("select 作者, 小说类型 from fileinfo where id=?"), {book.fileId});
    if (!fields.ok())
        return fields.error();
    const QList<Row>& rows = fields.value();
    // Without a fileinfo row, author and genre keep the snapshot's values and dates.
    if (!rows.isEmpty()) {
        doc.author =
            dated(rows.first().text(QStringLiteral("作者")).trimmed(), snapshot.author, now);
        // A NULL genre reads as 0.
        doc.genre =
            dated(int(rows.first().integer(QStringLiteral("小说类型"), 0)), snapshot.genre, now);
    } else {
        doc.author = snapshot.author;
        doc.genre = snapshot.genre;
    }
    return doc;
}

DbResult<> apply(Database& db, const Book& book, const SyncDocument& doc,
                 const SyncDocument& current, bool positionToo) {
    // Each write below stops the sequence on failure. Writes already made stay in place.
    if (positionToo && doc.position.value != current.position.value) {
        if (DbResult<> done =
                MarkStore::writeMark(db, book.fileId, MarkSlot::Position, doc.position.value);
            !done.ok())
            return done;
    }
    // Bookmark n goes to the slot bookmarkSlot(n), and equal values are not rewritten.
    for (size_t n = 1; n <= 5; ++n) {
        if (doc.bookmarks[n - 1].value == current.bookmarks[n - 1].value)
            continue;
        if (DbResult<> done = MarkStore::writeMark(db, book.fileId, bookmarkSlot(int(n)),
                                                   doc.bookmarks[n - 1].value);
            !done.ok())
            return done;
    }
    // The free marks are replaced as a whole whenever the live positions differ.
    const QList<int> marks = doc.livePositions();
    if (marks != current.livePositions()) {
        if (DbResult<> done = MarkStore::replaceFreeMarks(db, book.fileId, marks); !done.ok())
            return done;
    }
    if (doc.encoding.value != current.encoding.value) {
        if (DbResult<> done =
                BookRecords::storeChosenEncoding(db, book.fileName, doc.encoding.value);
            !done.ok())
            return done;
    }
    // Author and genre share one statement, so a change to either writes both.
    if (doc.author.value != current.author.value || doc.genre.value != current.genre.value) {
        // A record's author is a blank when none is known.
        const QString author = doc.author.value.isEmpty() ? QStringLiteral(" ") : doc.author.value;
        return db.execute(QStringLiteral("update fileinfo set 作者=?, 小说类型=? where id=?"),
                          {author, doc.genre.value, book.fileId});
    }
    return {};
}

// Gives nothing when the table, the row or a readable document is missing, and an error only when
// a select fails.
DbResult<std::optional<Snapshot>> loadSnapshot(Database& db, const QString& fingerprint) {
    const DbResult<bool> table = hasTable(db);
    if (!table.ok())
        return table.error();
    // No table yet: nothing synced here.
    if (!table.value())
        return std::optional<Snapshot>();
    const DbResult<QList<Row>> read =
        db.select(QStringLiteral("select document, pending from syncinfo where fingerprint=?"),
                  {fingerprint});
    if (!read.ok())
        return read.error();
    const QList<Row>& rows = read.value();
    if (rows.isEmpty())
        return std::optional<Snapshot>();
    // A snapshot that no longer reads (edited by hand) is as none: the
    // records are taken as changed now.
    const std::optional<SyncDocument> doc =
        SyncDocument::fromJson(rows.first().text(QStringLiteral("document")).toUtf8());
    if (!doc)
        return std::optional<Snapshot>();
    // A NULL pending reads through Row::boolean's own default.
    return std::optional<Snapshot>(Snapshot{*doc, rows.first().boolean(QStringLiteral("pending"))});
}

// insert or replace keeps one row per fingerprint, and the newest document wins.
DbResult<> storeSnapshot(Database& db, const QString& fingerprint, const SyncDocument& doc,
                         bool pending) {
    if (DbResult<> created = createTable(db); !created.ok())
        return created;
    return db.execute(
        QStringLiteral("insert or replace into syncinfo (fingerprint, document, pending) "
                       "values (?, ?, ?)"),
        {fingerprint, QString::fromUtf8(doc.toJson()), pending ? 1 : 0});
}

// Fingerprints whose snapshot has pending set to 1. Without a syncinfo table the list is empty.
DbResult<QStringList> pendingBooks(Database& db) {
    const DbResult<bool> table = hasTable(db);
    if (!table.ok())
        return table.error();
    QStringList books;
    if (!table.value())
        return books;
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select fingerprint from syncinfo where pending=1"));
    if (!rows.ok())
        return rows.error();
    for (const Row& row : rows.value())
        books << row.text(QStringLiteral("fingerprint"));
    return books;
}

} // namespace LocalRecord
