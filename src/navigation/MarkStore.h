#pragma once

#include <QList>
#include <array>
#include <optional>

class Database;

// The rows of markinfo for one book: number 0 is the reading position, 1 to
// 5 the numbered bookmarks, 6 the free marks; -1 means "not set".
namespace MarkStore {

// Number 0..5: updates that row (a missing row stays missing). Number 6:
// inserts a free mark.
void writeMark(Database& db, int fileId, int number, int position);

// The stored position of mark `number`, if the book has that row.
std::optional<int> markPosition(Database& db, int fileId, int number);

struct BookMarks {
    // Positions of numbers 0..5; nothing where the book has no such row.
    std::array<std::optional<int>, 6> numbered;
    // Free marks, in the order of their rows.
    QList<int> free;
};
BookMarks loadMarks(Database& db, int fileId);

// Replaces the book's free marks by `positions`: one delete (its error
// ignored), then the inserts in one transaction.
void replaceFreeMarks(Database& db, int fileId, const QList<int>& positions);

// Deletes every free mark of the book at `position` (numbered bookmarks and
// the reading position there stay).
void deleteFreeMarksAt(Database& db, int fileId, int position);

// Deletes all free marks of the book.
void deleteAllFreeMarks(Database& db, int fileId);

// Deletes every mark row of the book: position, bookmarks and free marks.
void deleteAllMarks(Database& db, int fileId);

// A new record's marks: rows an older data.dat left under `fileId` go, and
// numbers 0 to 5 start unset, each insert guarded by itself (a missing row
// only means that mark cannot be stored).
void startMarks(Database& db, int fileId);

} // namespace MarkStore
