/*
 * Runs sync jobs one at a time against a WebDAV folder. Each job makes sure the folder exists,
 * GETs the book's JSON and merges it with the local records. It then writes the result back,
 * passing the entity tag it read. Control moves through callbacks from ensureFolder to read, merge
 * and write, and every path ends in finish, which reports and starts the next job. running_, job_,
 * attempts_ and folderReady_ are shared by these steps. The snapshot in data.dat keeps the last
 * merged document and whether it still waits to be sent.
 */
#include "sync/SyncEngine.h"

#include "storage/Database.h"

#include <QDateTime>
#include <QTimer>

namespace {

qint64 now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Apache marks a tag weak while its file is less than a second old, and no
// If-Match passes a weak tag: the write waits until the tag is strong.
bool weak(const QByteArray& etag) {
    return etag.startsWith("W/");
}

// Just over a second, so the tag has turned strong before the retry reads and writes again.
constexpr int kWeakTagWaitMs = 1100;

} // namespace

SyncEngine::SyncEngine(Database& db, QObject* parent) : QObject(parent), db_(db) {}

QString SyncEngine::documentPath(const QString& fingerprint) {
    return folder() + fingerprint + QStringLiteral(".json");
}

// A book never synced reads as a default snapshot; only read errors are passed on.
DbResult<LocalRecord::Snapshot> SyncEngine::snapshotOf(const QString& fingerprint) {
    const DbResult<std::optional<LocalRecord::Snapshot>> s =
        LocalRecord::loadSnapshot(db_, fingerprint);
    if (!s.ok())
        return s.error();
    return s.value().value_or(LocalRecord::Snapshot());
}

// Returns whether the book has changes waiting to be sent. A capture that differs from the
// snapshot is stored as pending and gives true; otherwise the stored pending flag is returned.
DbResult<bool> SyncEngine::note(const LocalRecord::Book& book, const Excerpt& excerpt) {
    const DbResult<std::optional<LocalRecord::Snapshot>> stored =
        LocalRecord::loadSnapshot(db_, book.fingerprint);
    if (!stored.ok())
        return stored.error();
    const LocalRecord::Snapshot snapshot = stored.value().value_or(LocalRecord::Snapshot());
    const DbResult<bool> exists = LocalRecord::exists(db_, book);
    if (!exists.ok())
        return exists.error();
    // A forgotten book's empty records are no change to send.
    if (!exists.value())
        return snapshot.pending;
    const DbResult<SyncDocument> local =
        LocalRecord::capture(db_, book, snapshot.doc, now(), excerpt);
    if (!local.ok())
        return local.error();
    // Without any stored snapshot, even a capture equal to the default one is stored and sent
    // once.
    if (local.value() != snapshot.doc || !stored.value()) {
        if (DbResult<> kept =
                LocalRecord::storeSnapshot(db_, book.fingerprint, local.value(), true);
            !kept.ok())
            return kept.error();
        return true;
    }
    return snapshot.pending;
}

void SyncEngine::enqueue(const Job& job) {
    queue_.append(job);
    if (!running_)
        next();
}

// Each pending book not already queued or running is added as a job without a record. Such a job
// merges and sends the stored snapshot and never touches the book's fields in data.dat.
void SyncEngine::enqueuePending() {
    QStringList queued;
    for (const Job& job : queue_)
        queued << job.book.fingerprint;
    if (running_)
        queued << job_.book.fingerprint;
    const DbResult<QStringList> pending = LocalRecord::pendingBooks(db_);
    if (!pending.ok())
        return; // the next try reads them
    for (const QString& fingerprint : pending.value()) {
        if (queued.contains(fingerprint))
            continue;
        Job job;
        job.book.fingerprint = fingerprint;
        job.hasRecord = false;
        enqueue(job);
    }
}

// Clears the queue and aborts requests; idle is emitted only when a job was running.
void SyncEngine::stop() {
    queue_.clear();
    client_.abortAll();
    if (running_) {
        running_ = false;
        emit idle();
    }
}

// An empty queue emits idle. Otherwise the per-job retry state is reset before the job starts at
// the folder.
void SyncEngine::next() {
    if (queue_.isEmpty()) {
        emit idle();
        return;
    }
    running_ = true;
    job_ = queue_.takeFirst();
    attempts_ = 0;
    setAside_ = false;
    folderTried_ = false;
    ensureFolder();
}

// running_ goes false before the signal. The copy keeps the reported job intact even if a
// handler's enqueue starts another job.
void SyncEngine::finish(SyncError error, int status) {
    running_ = false;
    Outcome outcome;
    outcome.error = error;
    outcome.status = status;
    outcome.setAside = setAside_;
    const Job done = job_;
    emit finished(done, outcome);
    // A failure to reach the server holds for the rest of the queue too.
    if (error == SyncError::Unreachable || error == SyncError::WrongPassword ||
        error == SyncError::NotWebDav || error == SyncError::NoPassword ||
        error == SyncError::NoNetwork) {
        queue_.clear();
        emit idle();
        return;
    }
    next();
}

void SyncEngine::ensureFolder() {
    if (folderReady_) {
        read();
        return;
    }
    // A 207 means the folder exists. The result stays in folderReady_ across jobs until
    // forgetFolder or a failed write clears it.
    client_.properties(folder(), [this](const DavResult& found) {
        if (!found.ok())
            return finish(found.error, found.status);
        if (found.status == 207) {
            folderReady_ = true;
            return read();
        }
        // Anything but "not there" shows a server that does not speak WebDAV
        // (a web page answers PROPFIND with 200).
        if (found.status != 404)
            return finish(SyncError::NotWebDav, found.status);
        client_.makeFolder(folder(), [this](const DavResult& made) {
            if (!made.ok())
                return finish(made.error, made.status);
            // 405: made meanwhile by another machine.
            if (made.status != 201 && made.status != 405)
                return finish(SyncError::NotWebDav, made.status);
            folderReady_ = true;
            read();
        });
    });
}

void SyncEngine::read() {
    // A job without a book only checks the folder (立即同步 with no book).
    if (job_.book.fingerprint.isEmpty())
        return finish(SyncError::None);
    client_.get(documentPath(job_.book.fingerprint), [this](const DavResult& answer) {
        if (!answer.ok())
            return finish(answer.error, answer.status);
        // Only 200 (a document) and 404 (none yet) go on to the merge.
        if (answer.status != 200 && answer.status != 404)
            return finish(SyncError::ServerError, answer.status);
        merge(answer);
    });
}

void SyncEngine::merge(const DavResult& answer) {
    std::optional<SyncDocument> remote;
    // An unreadable server document is moved aside rather than merged or overwritten.
    if (answer.status == 200) {
        remote = SyncDocument::fromJson(answer.body);
        if (!remote)
            return setAside(answer.body);
    }
    const std::optional<SyncDocument> merged = mergeLocally(remote);
    // data.dat cannot be read or written now: nothing is sent that it does
    // not hold, and the next sync tries again.
    if (!merged)
        return finish(SyncError::None);
    // The server already holds exactly the merged document, so nothing is written; only the
    // snapshot's pending flag is cleared.
    if (remote && *merged == *remote) {
        markSent();
        return finish(SyncError::None);
    }
    // When the server had no document, the write goes without a tag and with fresh set.
    write(*merged, remote ? answer.etag : QByteArray());
}

// Captures the current data.dat fields against the snapshot, merges them with the remote copy and
// writes back any fields the merge changed. The result is stored as the new snapshot. It stays
// pending unless it equals the remote copy, and nullopt means data.dat could not be read or
// written.
std::optional<SyncDocument> SyncEngine::mergeLocally(const std::optional<SyncDocument>& remote) {
    const DbResult<LocalRecord::Snapshot> snapshot = snapshotOf(job_.book.fingerprint);
    if (!snapshot.ok())
        return std::nullopt;
    // The record check happens once per job; once the record is found missing, hasRecord stays
    // false through the retries.
    if (job_.hasRecord) {
        const DbResult<bool> exists = LocalRecord::exists(db_, job_.book);
        if (!exists.ok())
            return std::nullopt;
        job_.hasRecord = exists.value();
    }
    if (!job_.hasRecord)
        return remote ? SyncDocument::merged(snapshot.value().doc, *remote) : snapshot.value().doc;
    const DbResult<SyncDocument> local =
        LocalRecord::capture(db_, job_.book, snapshot.value().doc, now(), job_.excerpt);
    if (!local.ok())
        return std::nullopt;
    const SyncDocument merged =
        remote ? SyncDocument::merged(local.value(), *remote) : local.value();
    if (merged != local.value()) {
        if (!LocalRecord::apply(db_, job_.book, merged, local.value(), true).ok())
            return std::nullopt;
        emit applied(job_, local.value(), merged);
    }
    if (!LocalRecord::storeSnapshot(db_, job_.book.fingerprint, merged,
                                    !remote || merged != *remote)
             .ok())
        return std::nullopt;
    return merged;
}

// Re-reads the snapshot and stores it again unchanged, with pending false.
void SyncEngine::markSent() {
    const DbResult<LocalRecord::Snapshot> snapshot = snapshotOf(job_.book.fingerprint);
    // Should this fail, the book is sent once more next time: the merge makes
    // that harmless.
    if (snapshot.ok())
        static_cast<void>(
            LocalRecord::storeSnapshot(db_, job_.book.fingerprint, snapshot.value().doc, false));
}

void SyncEngine::write(const SyncDocument& merged, const QByteArray& etag) {
    const bool fresh = etag.isEmpty();
    client_.put(documentPath(job_.book.fingerprint), merged.toJson(), etag, fresh,
                [this, etag](const DavResult& put) {
                    if (!put.ok())
                        return finish(put.error, put.status);
                    if (put.status == 201 || put.status == 204 || put.status == 200) {
                        markSent();
                        return finish(SyncError::None);
                    }
                    // The folder went away (deleted on the server).
                    if ((put.status == 409 || put.status == 404) && !folderTried_) {
                        folderTried_ = true;
                        folderReady_ = false;
                        return ensureFolder();
                    }
                    // Only 412, a tag that no longer matches, leads to a retry.
                    if (put.status != 412)
                        return finish(SyncError::ServerError, put.status);
                    // Changed elsewhere since it was read: read, merge, write again.
                    if (++attempts_ >= kAttempts)
                        return finish(SyncError::Conflict, put.status);
                    // The running_ check matters because stop() may have ended the job during the
                    // wait.
                    QTimer::singleShot(weak(etag) ? kWeakTagWaitMs : 0, this, [this] {
                        if (running_)
                            read();
                    });
                });
}

void SyncEngine::setAside(const QByteArray& damaged) {
    Q_UNUSED(damaged);
    setAside_ = true;
    // The damaged copy gets a name carrying the UTC time to the millisecond, so earlier set-asides
    // are kept. Merging then goes on as if the server had no document, so the local one is written
    // fresh in its place.
    const QString aside =
        folder() + job_.book.fingerprint + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) +
        QStringLiteral(".json");
    client_.move(documentPath(job_.book.fingerprint), aside, [this](const DavResult& moved) {
        if (!moved.ok())
            return finish(moved.error, moved.status);
        if (moved.status != 201 && moved.status != 204)
            return finish(SyncError::Damaged, moved.status);
        // The local records go up in its place, unchanged here.
        DavResult none;
        none.status = 404;
        merge(none);
    });
}
