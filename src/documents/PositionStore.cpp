/*
 * Writes reading positions into the database through MarkStore and BookRecords. While following,
 * each timer tick first retries the closed books whose store failed, then writes the view's
 * position if it differs from the last one stored. A closed book's position, look and history
 * entry are written in that order, and the book is queued in pending_ if any write fails. A
 * failure sets storeError_ and emits storeFailed; a success clears it.
 */
#include "documents/PositionStore.h"

#include "navigation/MarkStore.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

namespace {

// How often a moved reading position is written while a book is open; more
// often when the settings ask to save it often.
constexpr int kPositionStoreMs = 30000;
constexpr int kFrequentPositionStoreMs = 10000;

} // namespace

PositionStore::PositionStore(ReadingState& state, Database& db, ReadingView& view, QObject* parent)
    : QObject(parent), state_(state), db_(db), view_(view) {
    positionTimer_.setInterval(kPositionStoreMs);
    connect(&positionTimer_, &QTimer::timeout, this, &PositionStore::storePositionIfChanged);
}

void PositionStore::setFrequent(bool on) {
    positionTimer_.setInterval(on ? kFrequentPositionStoreMs : kPositionStoreMs);
}

void PositionStore::follow() {
    following_ = true;
    positionTimer_.start();
}

void PositionStore::stopFollowing() {
    following_ = false;
    positionTimer_.stop();
}

DbResult<> PositionStore::storePosition() {
    const DbResult<> stored =
        MarkStore::writeMark(db_, state_.settings.fileId, MarkSlot::Position, view_.position());
    if (stored.ok())
        storedPosition_ = view_.position();
    return stored;
}

void PositionStore::storePositionIfChanged() {
    // Pending closed books are retried on every tick, even when no book is open or following is
    // off.
    retryPendingStores();
    if (!state_.bookOpen() || state_.settings.fileId < 0 || !following_ ||
        view_.position() == storedPosition_)
        return;
    const DbResult<> stored = storePosition();
    if (!stored.ok()) {
        // The next tick, and closing the book, try again.
        reportStoreFailure(stored.error());
        return;
    }
    storeError_.clear();
}

void PositionStore::storeClosedBook(const ClosedBook& book) {
    if (!writeClosedBook(book))
        pending_.push_back(book);
}

bool PositionStore::writeClosedBook(const ClosedBook& book) {
    DbResult<> stored = MarkStore::writeMark(db_, book.fileId, MarkSlot::Position, book.position);
    if (stored.ok())
        stored = BookRecords::storeLook(db_, book.fileId, book.look, book.length);
    if (stored.ok())
        stored = BookRecords::addToHistory(db_, book.name, book.previousHistory);
    if (!stored.ok()) {
        reportStoreFailure(stored.error());
        return false;
    }
    storeError_.clear();
    return true;
}

void PositionStore::retryPendingStores() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!writeClosedBook(*it))
            return; // the rest wait with it
        it = pending_.erase(it);
    }
}

void PositionStore::reportStoreFailure(const DatabaseError& e) {
    storeError_ = e.readerText();
    emit storeFailed(QStringLiteral("阅读进度未能保存，稍后将重试（%1）").arg(storeError_));
}
