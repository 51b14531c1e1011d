#pragma once

#include "storage/DbResult.h"

#include <QList>
#include <array>
#include <optional>

class Database;

// The rows of markinfo for one book: number 0 is the reading position, 1 to
// 5 the numbered bookmarks, 6 the free marks; -1 means "not set". Each
// function gives back the error of the statement that failed.
namespace MarkStore {

// Number 0..5: updates that row (a missing row stays missing). Number 6:
// inserts a free mark.
DbResult<> writeMark(Database& db, int fileId, int number, int position);

// The stored position of mark `number`, if the book has that row.
DbResult<std::optional<int>> markPosition(Database& db, int fileId, int number);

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
