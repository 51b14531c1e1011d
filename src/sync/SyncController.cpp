/*
 * Connects the reader's events to the sync engine: a book opening, the periodic position store, a
 * book closing, a manual sync and the exit. Each event first has the engine note the book's local
 * changes against its stored snapshot. It then queues a job through withPassword, which reads the
 * password once through password_ and caches it in knownPassword_. The engine's results come back
 * through applied, which follows a merge only for the book on screen, and through finished, which
 * turns outcomes into status text. At exit, finishAtClose and endClose give a running job a timed
 * grace and then stop the engine.
 */
#include "sync/SyncController.h"

#include "documents/BookSession.h"
#include "navigation/MarkText.h"
#include "navigation/MarksController.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "sync/BookFingerprint.h"
#include "view/ReadingView.h"

#include <QTimer>

// The engine's applied and finished signals feed the private handlers below. closeGrace_ fires
// once, ending the close wait if the engine has not gone idle first.
SyncController::SyncController(ReadingState& state, Database& db, ReadingView& view,
                               BookSession& books, MarksController& marks, QObject* parent)
    : QObject(parent), state_(state), db_(db), view_(view), books_(books), marks_(marks),
      engine_(db, this), password_(this) {
    connect(&engine_, &SyncEngine::applied, this, &SyncController::applied);
    connect(&engine_, &SyncEngine::finished, this, &SyncController::finished);
    closeGrace_.setSingleShot(true);
    connect(&closeGrace_, &QTimer::timeout, this, &SyncController::endClose);
}

QString SyncController::plainHttpText() {
    return QStringLiteral(
        "注意：同步服务器地址以 http:// 开头，密码和阅读记录将以明文在网络上传送。");
}

void SyncController::loadSettings() {
    settings_ = SyncSettings::load(db_).valueOr(SyncSettings()); // on a failure off for this run
    engine_.client().setBase(settings_.address());
    // Books left waiting by earlier runs are queued at start-up, but only when the settings are
    // usable and after the password is known.
    if (settings_.usable())
        withPassword([this] { engine_.enqueuePending(); }, false);
}

QString SyncController::applySettings(const SyncSettings& settings, const QString& password) {
    if (const DbResult<> stored = settings.store(db_); !stored.ok())
        return QStringLiteral("同步设置未能保存：%1").arg(stored.error().readerText());
    // Only a changed URL (spaces around it ignored) or a changed user counts as a new place.
    // Changing other settings keeps the running queue, the folder check and the cached password.
    const bool placeChanged =
        settings.url.trimmed() != settings_.url.trimmed() || settings.user != settings_.user;
    settings_ = settings;
    // A new place drops the queue, the folder check and the cached password. It also lets the
    // plain-http warning be said once more.
    if (placeChanged) {
        engine_.stop();
        engine_.forgetFolder();
        engine_.client().setBase(settings_.address());
        knownPassword_.reset();
        plainHttpSaid_ = false;
    }
    // An empty password keeps the cached one. After a place change nothing is cached, so the next
    // sync reads the password through password_.
    if (!password.isEmpty()) {
        knownPassword_ = password;
        engine_.client().setCredentials(settings_.user, password);
        // The store's callback only reports a failure; the password is already in use for this run
        // either way.
        password_.write(settings_.url, settings_.user, password, [this](const QString& failure) {
            if (!failure.isEmpty())
                emit statusChanged(failure);
        });
    }
    return QString();
}

void SyncController::reportPlainHttpOnce() {
    if (!settings_.plainHttp() || plainHttpSaid_)
        return;
    plainHttpSaid_ = true;
    emit statusChanged(plainHttpText());
}

void SyncController::withPassword(std::function<void()> then, bool asked) {
    reportPlainHttpOnce();
    // Once the password is known, go checks it: a user name with an empty password stops here with
    // NoPassword. A manual sync (asked) also gets syncNowFinished, so its caller is not left
    // waiting.
    auto go = [this, then = std::move(then), asked] {
        if (!settings_.user.isEmpty() && knownPassword_->isEmpty()) {
            const QString text = SyncErrors::readerText(SyncError::NoPassword);
            emit statusChanged(text);
            if (asked)
                emit syncNowFinished(text);
            return;
        }
        then();
    };
    // With a cached password go runs at once. Otherwise the password is read asynchronously, and
    // whatever comes back, even empty, is cached and handed to the client before go runs.
    if (knownPassword_)
        return go();
    password_.read(settings_.url, settings_.user, [this, go = std::move(go)](const QString& found) {
        knownPassword_ = found;
        engine_.client().setCredentials(settings_.user, found);
        go();
    });
}

SyncEngine::Excerpt SyncController::excerpt() const {
    // The text is copied into the closure, so excerpts still work for a job that runs after
    // bookClosed clears bookText_.
    const QString text = bookText_;
    return [text](int position) { return MarkText::markLine(text, position); };
}

void SyncController::queueOpenBook(bool asked) {
    if (!openBook_)
        return;
    // The job carries copies of the book and the excerpt function, so later changes to openBook_
    // do not reach it.
    SyncEngine::Job job;
    job.book = *openBook_;
    job.excerpt = excerpt();
    job.asked = asked;
    engine_.enqueue(job);
}

void SyncController::bookOpened() {
    // Cleared first, so until the text is complete positionStored and bookClosed see no book and
    // do nothing.
    openBook_.reset();
    // The marks sent along quote the text: the sync waits for all of it.
    if (!view_.isComplete()) {
        view_.whenComplete(
            this, [this] { bookOpened(); }, false);
        return;
    }
    bookText_ = view_.text();
    // A file without a fingerprint or without a record id (fileId < 0) is not synced, and
    // openBook_ stays empty.
    const std::optional<QString> fingerprint = BookFingerprint::of(state_.currentFileName);
    if (!fingerprint || state_.settings.fileId < 0)
        return;
    // openBook_ is set even while sync is unusable. Settings made usable during reading then take
    // effect at the next position store or close.
    openBook_ = LocalRecord::Book{*fingerprint, state_.settings.fileId, state_.currentFileName};
    if (!settings_.usable())
        return;
    if (!engine_.note(*openBook_, excerpt()).ok())
        return; // the records cannot be read now; the next store tries again
    // The open book goes first, then the others waiting. enqueuePending skips fingerprints already
    // queued, so the open book is not queued twice.
    withPassword(
        [this] {
            queueOpenBook(false);
            engine_.enqueuePending();
        },
        false);
}

void SyncController::positionStored() {
    // Skipped while the engine works, so periodic stores do not pile up jobs; the next store
    // captures the changes again.
    if (!openBook_ || !settings_.usable() || engine_.busy())
        return;
    // A job is queued only when note reports changes waiting, whether new ones or earlier ones
    // still unsent. A read failure counts as nothing to send.
    if (!engine_.note(*openBook_, excerpt()).valueOr(false))
        return;
    withPassword([this] { queueOpenBook(false); }, false);
}

void SyncController::bookClosed() {
    if (!openBook_)
        return;
    // Book and excerpt are copied before openBook_ and bookText_ are cleared, since the job may
    // run after another book has opened.
    const LocalRecord::Book book = *openBook_;
    const SyncEngine::Excerpt marksText = excerpt();
    openBook_.reset();
    bookText_.clear();
    if (!settings_.usable())
        return;
    if (!engine_.note(book, marksText).valueOr(false))
        return;
    withPassword(
        [this, book, marksText] {
            SyncEngine::Job job;
            job.book = book;
            job.excerpt = marksText;
            engine_.enqueue(job);
        },
        false);
}

void SyncController::syncNow() {
    if (!settings_.usable()) {
        emit syncNowFinished(SyncErrors::readerText(SyncError::NoAddress));
        return;
    }
    // The folder is forgotten so that a manual sync checks the server folder again.
    engine_.forgetFolder();
    if (openBook_) {
        // Unlike the automatic paths, a failure to read the records is reported to the manual
        // caller, and nothing is queued.
        if (const DbResult<bool> noted = engine_.note(*openBook_, excerpt()); !noted.ok()) {
            emit syncNowFinished(QStringLiteral("同步失败：%1").arg(noted.error().readerText()));
            return;
        }
    }
    withPassword(
        [this] {
            if (openBook_) {
                queueOpenBook(true);
            } else {
                // With no open book, a job with an empty fingerprint only checks the folder; asked
                // makes finished report its result.
                SyncEngine::Job check;
                check.asked = true;
                engine_.enqueue(check);
            }
            engine_.enqueuePending();
        },
        true);
}

void SyncController::applied(const SyncEngine::Job& job, const SyncDocument& before,
                             const SyncDocument& after) {
    // Only the book on the page follows at once; a closed one finds its
    // records changed when it opens.
    if (!openBook_ || job.book.fingerprint != openBook_->fingerprint ||
        job.book.fileId != state_.settings.fileId)
        return;
    // Out-of-range positions are ignored: with a 4000-unit text, a synced position of 5000 leaves
    // the page where it is.
    const int position = after.position.value;
    if (position != before.position.value && position >= 1 && position <= view_.length()) {
        view_.setPosition(position);
        emit statusChanged(movedText());
    }
    // Marks are reloaded on every call, since the engine emits applied only when the merge changed
    // the local records.
    marks_.loadMarkList(MarksController::MarkListRefresh::WithMarksWindow);
    if (after.encoding.value != before.encoding.value)
        QTimer::singleShot(0, &books_, [this, encoding = after.encoding.value] {
            books_.reopenInEncoding(encoding);
        });
}

void SyncController::finished(const SyncEngine::Job& job, const SyncEngine::Outcome& outcome) {
    QString text;
    // An error takes precedence; a damaged server copy that was set aside is reported even when
    // the job then succeeded.
    if (outcome.error != SyncError::None)
        text = SyncErrors::readerText(outcome.error, outcome.status);
    else if (outcome.setAside)
        text = SyncErrors::readerText(SyncError::Damaged);
    if (!text.isEmpty())
        emit statusChanged(text);
    // A manual sync always gets an answer: either the error text or the done text.
    if (job.asked)
        emit syncNowFinished(text.isEmpty() ? doneText() : text);
}

void SyncController::setClosingBySignal() {
    closingBySignal_ = true;
    // A signal during a close already running only shortens the wait. A wait with more than
    // SignalGraceMs left restarts at SignalGraceMs; a shorter one is left alone.
    if (closeGrace_.isActive() && closeGrace_.remainingTime() > SignalGraceMs)
        closeGrace_.start(SignalGraceMs);
}

void SyncController::finishAtClose() {
    // A second call while the grace runs does nothing.
    if (closeGrace_.isActive())
        return;
    if (!engine_.busy()) {
        emit finishedAtClose();
        return;
    }
    // Whichever comes first, the engine going idle or the timer, calls endClose.
    connect(&engine_, &SyncEngine::idle, this, &SyncController::endClose);
    closeGrace_.start(closingBySignal_ ? SignalGraceMs : CloseGraceMs);
}

void SyncController::endClose() {
    // Disconnecting before stop() matters: stop emits idle while a job runs, and that would
    // re-enter endClose and emit finishedAtClose twice.
    disconnect(&engine_, &SyncEngine::idle, this, &SyncController::endClose);
    closeGrace_.stop();
    // Stopping leaves the books not sent marked as waiting.
    engine_.stop();
    emit finishedAtClose();
}
