#pragma once

#include <QString>
#include <QStringList>

class Database;

// A book's own look, as its record keeps it.
struct BookLook {
    qint64 color = 16708839;
    bool pictureBackground = false;
    int backgroundMode = 1;
    QString backgroundFile = QStringLiteral(" ");
    QString fontText = QStringLiteral("宋体|12|0|0");
};

// Book records (fileinfo), the last-opened name and the history of closed
// books (historyinfo). A book is found by its file name exactly as given.
namespace BookRecords {

// Finds the book's record, creating it with `look` and `textLength` when
// there is none, and makes sure the book has its six mark rows (numbers 0 to
// 5 at -1, created only when the book has no mark row at all; each insert
// guarded by itself). Unless `useOneFont`, `look` takes the record's look.
// Returns the record's id.
int findOrCreate(Database& db, const QString& fileName, BookLook& look, bool useOneFont,
                 int textLength);

// Writes the look and the text length into the record `id`; a negative
// length (not known yet) leaves the stored one.
void storeLook(Database& db, int id, const BookLook& look, int textLength);
// Writes only the text length into the record `id`.
void storeLength(Database& db, int id, int textLength);
// Writes only whether the record `id` shows its background picture.
void storePictureBackground(Database& db, int id, bool on);

// The history, most recent first, at most five names; older rows are
// deleted.
QStringList loadHistory(Database& db);

// Makes `fileName` the most recent history entry, unless it already is
// (`mostRecent` is the name shown first in the history menu).
void addToHistory(Database& db, const QString& fileName, const QString& mostRecent);

void clearHistory(Database& db);

// Stores the name of the file open now as the last-opened file, in the
// settings row `settingsRowId`.
void storeLastOpened(Database& db, qint64 settingsRowId, const QString& fileName);

// The encoding id (EncodingDetector) the reader chose for the book, empty
// when none was chosen or data.dat has no table of choices (a file written by
// an older reader).
QString chosenEncoding(Database& db, const QString& fileName);

// Remembers `encoding` for the book, creating the table of choices
// ("encodinginfo") when it is missing; an empty id forgets the choice.
// Readers that do not know the table ignore it.
void storeChosenEncoding(Database& db, const QString& fileName, const QString& encoding);

} // namespace BookRecords
