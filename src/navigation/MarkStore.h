#pragma once

#include "storage/DbResult.h"

#include <QList>
#include <array>
#include <optional>

class Database;

// The rows of markinfo for one book: number 0 is the reading position, 1 to
// 5 the numbered bookmarks, 6 the free marks; -1 means "not set". Each
// function gives back the error of the statement that failed.
// Which mark a row holds: its number in markinfo.
enum class MarkSlot : int {
    Position = 0, // where the reader left off
    Bookmark1 = 1,
    Bookmark2 = 2,
    Bookmark3 = 3,
    Bookmark4 = 4,
    Bookmark5 = 5,
    Free = 6, // one of any number of free marks
};
// Bookmark `n` (1..5).
constexpr MarkSlot bookmarkSlot(int n) {
    return static_cast<MarkSlot>(n);
}
// The number of a bookmark slot (1..5), 0 for the others.
constexpr int bookmarkNumber(MarkSlot slot) {
    return slot >= MarkSlot::Bookmark1 && slot <= MarkSlot::Bookmark5 ? static_cast<int>(slot) : 0;
}

namespace MarkStore {

// The reading position or a bookmark: updates that row (a missing row stays
// missing). A free mark: inserts one.
DbResult<> writeMark(Database& db, int fileId, MarkSlot slot, int position);

// The stored position of the reading position or a bookmark, if the book has
// that row.
DbResult<std::optional<int>> markPosition(Database& db, int fileId, MarkSlot slot);

struct BookMarks {
    // Positions of numbers 0..5; nothing where the book has no such row.
    std::array<std::optional<int>, 6> numbered;
    // Free marks, in the order of their rows.
    QList<int> free;
};
DbResult<BookMarks> loadMarks(Database& db, int fileId);

// Replaces the book's free marks by `positions`: one delete (its error
// ignored), then the inserts in one transaction, rolled back when one fails.
DbResult<> replaceFreeMarks(Database& db, int fileId, const QList<int>& positions);

// Deletes every free mark of the book at `position` (numbered bookmarks and
// the reading position there stay).
DbResult<> deleteFreeMarksAt(Database& db, int fileId, int position);

// Deletes all free marks of the book, then compacts the file (even when the
// delete failed; the delete's error is the one given back).
DbResult<> deleteAllFreeMarks(Database& db, int fileId);

// Deletes every mark row of the book: position, bookmarks and free marks.
DbResult<> deleteAllMarks(Database& db, int fileId);

// A new record's marks: rows an older data.dat left under `fileId` go, and
// numbers 0 to 5 start unset, each insert guarded by itself (a missing row
// only means that mark cannot be stored). The error is the delete's.
DbResult<> startMarks(Database& db, int fileId);

} // namespace MarkStore
