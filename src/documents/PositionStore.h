#pragma once

#include "documents/BookRecords.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

class Database;
class DatabaseError;
class ReadingView;
struct ReadingState;

// Stores reading positions into data.dat: the open book's every thirty
// seconds when it has moved, so that a run that ends without closing (a lost
// display, a power cut, kill -9) loses at most that much; and a closed
// book's position, look and history entry, a store that failed being kept
// and tried again before the next.
class PositionStore : public QObject {
    Q_OBJECT
public:
    // A closed book's record, stored when the book closes.
    struct ClosedBook {
        int fileId = -1;
        int position = 1;
        BookLook look;
        int length = 0;
        QString name;
        QString previousHistory;
    };

    PositionStore(ReadingState& state, Database& db, ReadingView& view, QObject* parent = nullptr);

    // Its ticks are the only ones that store the reading position while a
    // book is open.
    QTimer& timer() { return positionTimer_; }
    // The timer ticks every 10 s instead of every 30 s (the settings'
    // 自动保存书签).
    void setFrequent(bool on);
    // The open book's page shows: from now on each tick stores its position
    // when it moved; until stopFollowing, when the book goes.
    void follow();
    void stopFollowing();
    // The reading position data.dat holds for the open book.
    int storedPosition() const { return storedPosition_; }
    void setStoredPosition(int position) { storedPosition_ = position; }

    // Stores a closed book. A store that fails is reported (storeFailed) and
    // kept to be tried again at the next store, before anything else is
    // stored.
    void storeClosedBook(const ClosedBook& book);
    // Stores the closed books whose store failed, oldest first, until one
    // fails again.
    void retryPendingStores();
    // What the last failed store said; empty when the last store went well.
    QString lastStoreError() const { return storeError_; }
    // Closed books whose position and look still wait to be stored.
    int pendingStores() const { return int(pending_.size()); }

public slots:
    // Stores the reading position when it moved since it was last stored.
    void storePositionIfChanged();

signals:
    // A store into data.dat failed; it is tried again at the next store.
    void storeFailed(const QString& message);

private:
    DbResult<> storePosition();
    bool writeClosedBook(const ClosedBook& book);
    void reportStoreFailure(const DatabaseError& e);

    ReadingState& state_;
    Database& db_;
    ReadingView& view_;
    QTimer positionTimer_;
    bool following_ = false;
    int storedPosition_ = 0; // the reading position data.dat holds for the book
    std::vector<ClosedBook> pending_;
    QString storeError_;
};
