#pragma once

#include "sync/LocalRecord.h"
#include "sync/SyncError.h"
#include "sync/WebDavClient.h"

#include <QList>
#include <QObject>
#include <functional>

class Database;

// Brings books and their documents on the server together, one book at a
// time, in the order asked:
//
//   the server's document is read (GET); the local records are read and
//   dated against their snapshot; the two merge; the merged fields are
//   written into data.dat; the merged document is written back (PUT) when
//   it differs from the server's, over exactly the version read (If-Match,
//   or If-None-Match for a new one). A refused write starts again from the
//   read, so a change made elsewhere meanwhile is merged, never overwritten.
//
// The documents lie in the folder "Quillory/" below the server's address,
// one per book, named by its fingerprint. A document that is no document of
// ours is moved aside ("<name>.damaged-<time>") and never merged; the local
// records go up in its place. Any failure leaves data.dat as it was and
// the book's snapshot marked as waiting, to be sent at the next try.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    using Excerpt = std::function<QString(int)>;

    // A job without a fingerprint only checks that the folder is there.
    struct Job {
        LocalRecord::Book book;
        // Without a record (a waiting snapshot sent on its own) the merge
        // only goes up; nothing is written here.
        bool hasRecord = true;
        Excerpt excerpt;
        // Asked by the reader (立即同步): reported even when it went well.
        bool asked = false;
    };
    struct Outcome {
        SyncError error = SyncError::None;
        int status = 0;
        bool setAside = false; // a damaged document was moved aside
    };

    explicit SyncEngine(Database& db, QObject* parent = nullptr);

    WebDavClient& client() { return client_; }

    // Dates the book's changes since its snapshot and keeps them, marked as
    // waiting; true when the book waits to be sent.
    DbResult<bool> note(const LocalRecord::Book& book, const Excerpt& excerpt);

    void enqueue(const Job& job);
    // Waiting snapshots of books not already queued, sent without records.
    void enqueuePending();
    bool busy() const { return running_ || !queue_.isEmpty(); }
    // Drops what is queued and ends the request running; what was not sent
    // stays marked as waiting.
    void stop();
    // The folder must be looked at again (a new address).
    void forgetFolder() { folderReady_ = false; }

    // Document names on the server.
    static QString folder() { return QStringLiteral("Quillory/"); }
    static QString documentPath(const QString& fingerprint);

    // A refused write is tried again this often before the book waits for
    // the next sync.
    static constexpr int kAttempts = 6;

signals:
    // The merged fields were written into data.dat for the book of `job`:
    // `before` is what the records held, `after` what they hold now.
    void applied(const SyncEngine::Job& job, const SyncDocument& before, const SyncDocument& after);
    void finished(const SyncEngine::Job& job, const SyncEngine::Outcome& outcome);
    void idle();

private:
    void next();
    void ensureFolder();
    void read();
    void merge(const DavResult& answer);
    // Merges the job's records with `remote` (none: not on the server) and
    // keeps the result in data.dat; nothing when data.dat fails.
    std::optional<SyncDocument> mergeLocally(const std::optional<SyncDocument>& remote);
    // The book's snapshot now matches the server's document.
    void markSent();
    void write(const SyncDocument& merged, const QByteArray& etag);
    void setAside(const QByteArray& damaged);
    void finish(SyncError error, int status = 0);
    // The book's snapshot, empty for one never synced here.
    DbResult<LocalRecord::Snapshot> snapshotOf(const QString& fingerprint);

    Database& db_;
    WebDavClient client_;
    QList<Job> queue_;
    bool running_ = false;
    Job job_;
    int attempts_ = 0;
    bool folderReady_ = false;
    bool setAside_ = false;
    bool folderTried_ = false;
};
