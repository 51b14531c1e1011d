#pragma once

#include "storage/DbResult.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// One book as the catalogue lists it: a row of fileinfo.
struct FileInfo {
    int id = 0;
    QString filename; // the full file name, as stored
    int booktype = 0; // 小说类型: 1 to 7 the named genres, anything else "其他类型"
    int size = 0;     // 大小: length in UTF-16 code units, 0 until first opened
    QString author;
};

// The catalogue's statements and texts: the genres and their filters, the
// list's lines, a book's details, and the records the add dialog writes.
// Everything here works on data.dat alone; the windows only show it. What
// touches data.dat gives back the error of the statement that failed.
namespace Catalogue {

// The genre filter's items; the index of an item is the genre it shows,
// except 0 (all books) and 8 (every number that is not 1 to 7).
QStringList filterItems();
// The add dialog's genre items; the index is the stored number, 0 being
// "not chosen".
QStringList genreItems();
// The name of a stored genre number.
QString inttotype(int i);
// The select statement of filter item `index`.
QString filterSql(int index);

// The rows of `sql` (one of filterSql's statements), in the order returned.
DbResult<QList<FileInfo>> loadBooks(Database& db, const QString& sql);

// Columns a character takes in a fixed-pitch font: 2 for the wide East
// Asian characters (CJK, Hangul, full-width forms), 0 for the second half
// of a surrogate pair, 1 otherwise.
int columnsOf(const QString& text);
// The list's first column: the start of the name without its folder that
// fits in 20 columns (20 Latin letters or 10 CJK characters, as many as the
// GBK bytes of the same name would be; a surrogate pair is never cut).
QString shownName(const QString& fileName);
// The list's lines: the header first, then one per book, the name column
// padded with blanks to 20 columns so that the separators line up in a
// fixed-pitch font.
QStringList listLines(const QList<FileInfo>& books);
QString countText(int count);

// The reading position stored for the book (mark 0), 0 when it has none or
// it was never set.
DbResult<int> readPosition(Database& db, int id);
// "目前已阅读…" for a book with a known size, otherwise "阅读进度未知".
QString progressText(int position, int size);
// The list's hint for a book: file, author, genre, size and progress.
QString hintText(const FileInfo& book, int position);

QString deleteQuestion(const FileInfo& book);
// Deletes the book's record with its marks and history rows; its file stays.
// A failure part way leaves the record for another try.
DbResult<> deleteBook(Database& db, int id);

// The look a record made by the add dialog gets: the main window's own form
// colour (RGB 245, 222, 173) and form font (宋体, 12 pixels = 9 points, the
// system's text colour).
constexpr qint64 kFormColor = 11394805;
QString formFontText();
// Creates a record with its reading position and five bookmarks unset;
// returns its id. Every text is bound.
DbResult<int> createBook(Database& db, const QString& fileName, const QString& author, int size,
                         int booktype);
DbResult<> updateBook(Database& db, int id, const QString& author, int size, int booktype);
// The id of the first record of `fileName`, -1 when there is none.
DbResult<int> findBook(Database& db, const QString& fileName);

} // namespace Catalogue
