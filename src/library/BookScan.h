#pragma once

#include "storage/DbResult.h"

#include <QString>
#include <QStringList>

class Database;
struct Sets;

// Which files of a folder are books the catalogue does not know yet, and
// adding them. A book file is one whose extension is ".txt" or the key word
// of a format plug-in that takes the file whole (".umd", ".chm"...); names
// are compared as the file system spells them, so "B.TXT" is no book file
// and a name matches a record only when it is exactly the same.
class BookScan {
public:
    // `tailKeywords`: the key words (with their dot) of the plug-ins that
    // convert a whole file.
    BookScan(Database& db, QStringList tailKeywords);

    void setTailKeywords(QStringList tailKeywords) { tailKeywords_ = std::move(tailKeywords); }

    bool isBookExtension(const QString& ext) const;
    // The book files directly inside `folder` (sub-folders are not entered)
    // that are not in the catalogue, as full names in name order. Regular
    // files only: a pipe or device named like a book would block its reader.
    DbResult<QStringList> getNewFiles(const QString& folder) const;
    // `names` without those already recorded: each record drops one entry of
    // its name. One query per slice of names, the slices small enough for
    // SQLite's limit on bound values.
    DbResult<QStringList> checkList(QStringList names) const;
    // Records for `names`, in one transaction, with the look of `settings`,
    // a blank author, size 0 and genre 0. On an error nothing is added and
    // the error is given back.
    DbResult<> addRecords(const QStringList& names, const Sets& settings) const;

    // The folder as the scan and the questions name it: with a trailing "/".
    static QString folderName(const QString& folder);
    // The question at start-up about the new files of the watched folder.
    static QString newFilesQuestion(const QString& folder, const QStringList& names);
    static QString watchQuestion(const QString& folder);
    static QString missingFolderQuestion();

    // Names per lookup statement; below SQLite's smallest limit (999).
    static constexpr int kSlice = 500;

private:
    Database& db_;
    QStringList tailKeywords_;
};
