#pragma once

#include "storage/DbResult.h"
#include "storage/SettingsRecord.h"

#include <QString>
#include <QStringList>

class Database;

// A book's own look, as its record keeps it.
struct BookLook {
    qint64 color = 16708839;
    bool pictureBackground = false;
    BackgroundMode backgroundMode = BackgroundMode::Stretch;
    QString backgroundFile = QStringLiteral(" ");
    QString fontText = QStringLiteral("宋体|12|0|0");
};

// Book records (fileinfo), the last-opened name and the history of closed
// books (historyinfo). A book is found by its file name exactly as given.
// Each function gives back the error of the statement that failed.
namespace BookRecords {

// What a new book record holds.
struct NewBook {
    QString fileName;
    BookLook look;
    QString author = QStringLiteral(" "); // a blank when none is known
    int textLength = 0;
    int genre = 0;
};

// Adds the record of a book and its six mark rows (numbers 0 to 5, unset),
// and returns its id. Every new record is made here. The id may be one a
// deleted book had under an older reader, which left that book's marks
// behind: those go first, so they never become this book's.
DbResult<int> create(Database& db, const NewBook& book);
// The same for many books at once, in one pass over the marks; their ids in
// order. Stops at the first record that cannot be added.
DbResult<QList<int>> createAll(Database& db, const QList<NewBook>& books);

// Finds the book's record, creating it with `look` and `textLength` when
// there is none, and makes sure the book has its six mark rows (numbers 0 to
// 5 at -1, created only when the book has no mark row at all; each insert
// guarded by itself). Unless `useOneFont`, `look` takes the record's look.
// Returns the record's id; on a failure `look` is left as it was.
DbResult<int> findOrCreate(Database& db, const QString& fileName, BookLook& look, bool useOneFont,
                           int textLength);

// Writes the look and the text length into the record `id`; a negative
// length (not known yet) leaves the stored one.
DbResult<> storeLook(Database& db, int id, const BookLook& look, int textLength);
// Writes only the text length into the record `id`.
DbResult<> storeLength(Database& db, int id, int textLength);
// Writes only whether the record `id` shows its background picture.
DbResult<> storePictureBackground(Database& db, int id, bool on);

// The history, most recent first, at most five names; older rows are
// deleted.
DbResult<QStringList> loadHistory(Database& db);

// Makes `fileName` the most recent history entry, unless it already is
// (`mostRecent` is the name shown first in the history menu).
DbResult<> addToHistory(Database& db, const QString& fileName, const QString& mostRecent);

DbResult<> clearHistory(Database& db);

// Stores the name of the file open now as the last-opened file, in the
// settings row `settingsRowId`.
DbResult<> storeLastOpened(Database& db, qint64 settingsRowId, const QString& fileName);

// The encoding id (EncodingDetector) the reader chose for the book, empty
// when none was chosen or data.dat has no table of choices (a file written by
// an older reader).
QString chosenEncoding(Database& db, const QString& fileName);

// Remembers `encoding` for the book, creating the table of choices
// ("encodinginfo") when it is missing; an empty id forgets the choice.
// Readers that do not know the table ignore it.
DbResult<> storeChosenEncoding(Database& db, const QString& fileName, const QString& encoding);

} // namespace BookRecords
