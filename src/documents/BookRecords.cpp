/*
 * Reads and writes a book's records in the database. fileinfo holds one row per file name with its
 * look, length and genre. markinfo holds the book's mark rows, created unset with each new record.
 * historyinfo keeps the recently opened names, and encodinginfo the encoding chosen for a file.
 * Each function stops at the first failed statement and returns its error.
 */
#include "documents/BookRecords.h"

#include "navigation/MarkStore.h"
#include "storage/Database.h"

namespace BookRecords {

namespace {

QString num(qint64 n) {
    return QString::number(n);
}

// Booleans are stored as 1 and 0.
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The file name is bound as a parameter, not pasted into the SQL.
DbResult<QList<Row>> findBook(Database& db, const QString& fileName) {
    return db.select(QStringLiteral("select * from fileinfo where 文件名=?"), {fileName});
}

// Takes the record's look; a value of the wrong kind keeps the current one.
void readLook(const Row& row, BookLook& look) {
    // integer() and boolean() fall back to the value passed, which is the look's current one.
    look.color = row.integer(QStringLiteral("背景颜色"), look.color);
    look.pictureBackground = row.boolean(QStringLiteral("背景类型"), look.pictureBackground);
    look.backgroundMode =
        backgroundModeFromStored(row.integer(QStringLiteral("背景模式"), int(look.backgroundMode)));
    // A null picture or font leaves the look's value as it was.
    if (!row.isNull(QStringLiteral("背景图片")))
        look.backgroundFile = row.text(QStringLiteral("背景图片"));
    if (!row.isNull(QStringLiteral("字体")))
        look.fontText = row.text(QStringLiteral("字体"));
}

// Numbers 0 (reading position) to 5 (numbered bookmarks), all unset, for a
// book that has no mark row at all.
DbResult<> ensureMarkRows(Database& db, int id) {
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select * from markinfo where id=") + num(id));
    if (!rows.ok())
        return rows.error();
    if (rows.value().isEmpty())
        MarkStore::addUnsetMarks(db, id);
    return {};
}

} // namespace

// Stops at the first failed insert, and then returns no ids at all, not even those of the books
// already inserted.
DbResult<QList<int>> createAll(Database& db, const QList<NewBook>& books) {
    // A new id is one above the highest: marks left under such ids go first.
    if (const DbResult<> cleared = MarkStore::deleteMarksAboveRecords(db); !cleared.ok())
        return cleared.error();
    QList<int> ids;
    ids.reserve(books.size());
    for (const NewBook& book : books) {
        const DbResult<> inserted = db.execute(
            QStringLiteral("insert into fileinfo "
                           "(文件名,背景颜色,背景类型,背景模式,背景图片,字体,作者,大小,小说类型) "
                           "values (?,?,?,?,?,?,?,?,?)"),
            {book.fileName, book.look.color, int(book.look.pictureBackground),
             int(book.look.backgroundMode), book.look.backgroundFile, book.look.fontText,
             book.author, book.textLength, book.genre});
        if (!inserted.ok())
            return inserted.error();
        // The row just made, not an older one of the same name.
        ids << static_cast<int>(db.lastInsertId());
        // Marks 0 to 5, all unset, for each new id.
        MarkStore::addUnsetMarks(db, ids.last());
    }
    return ids;
}

DbResult<int> create(Database& db, const NewBook& book) {
    const DbResult<QList<int>> ids = createAll(db, {book});
    if (!ids.ok())
        return ids.error();
    return ids.value().first();
}

// look goes both ways: a new book stores it, and a found one overwrites it with its stored look
// unless useOneFont is set.
DbResult<int> findOrCreate(Database& db, const QString& fileName, BookLook& look, bool useOneFont,
                           int textLength) {
    DbResult<QList<Row>> rows = findBook(db, fileName);
    if (!rows.ok())
        return rows.error();
    if (rows.value().isEmpty()) {
        // A new book starts with the look in force when it is first opened.
        NewBook book;
        book.fileName = fileName;
        book.look = look;
        book.textLength = textLength;
        return create(db, book);
    }
    const Row& row = rows.value().first();
    const int id = static_cast<int>(row.integer(QStringLiteral("id")));
    // A found book that has no mark rows gets them here.
    if (const DbResult<> marks = ensureMarkRows(db, id); !marks.ok())
        return marks.error();
    // With useOneFont the look passed in is kept for every book.
    if (!useOneFont)
        readLook(row, look);
    return id;
}

DbResult<> storeLook(Database& db, int id, const BookLook& look, int textLength) {
    // A negative length leaves the stored 大小 as it is: textLength -1 adds nothing to the update.
    const QString length = textLength >= 0 ? QStringLiteral(",大小=") + num(textLength) : QString();
    // Numbers are pasted into the SQL; the two texts are bound.
    return db.execute(QStringLiteral("update fileinfo set 背景颜色=") + num(look.color) +
                          QStringLiteral(",背景类型=") + flag(look.pictureBackground) +
                          QStringLiteral(",背景模式=") + num(int(look.backgroundMode)) +
                          QStringLiteral(",背景图片=?,字体=?") + length +
                          QStringLiteral(" where id=") + num(id),
                      {look.backgroundFile, look.fontText});
}

DbResult<> storeLength(Database& db, int id, int textLength) {
    return db.execute(QStringLiteral("update fileinfo set 大小=") + num(textLength) +
                      QStringLiteral(" where id=") + num(id));
}

DbResult<> storePictureBackground(Database& db, int id, bool on) {
    return db.execute(QStringLiteral("update fileinfo set 背景类型=") + flag(on) +
                      QStringLiteral(" where id=") + num(id));
}

DbResult<QStringList> loadHistory(Database& db) {
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select * from historyinfo order by id desc"));
    if (!rows.ok())
        return rows.error();
    QStringList names;
    // Keeps the five newest names, then deletes every row older than the fifth. Example: ids 9
    // down to 2 keep the names of 9, 8, 7, 6 and 5, and rows 4 to 2 are deleted. With no rows, the
    // delete uses id < 1.
    qint64 oldestKept = 1;
    for (const Row& row : rows.value()) {
        if (names.size() == 5)
            break;
        names << row.text(QStringLiteral("文件名"));
        oldestKept = row.integer(QStringLiteral("id"), oldestKept);
    }
    if (const DbResult<> trimmed =
            db.execute(QStringLiteral("delete from historyinfo where id<") + num(oldestKept));
        !trimmed.ok())
        return trimmed.error();
    return names;
}

DbResult<> addToHistory(Database& db, const QString& fileName, const QString& mostRecent) {
    // Opening the most recent book again changes nothing.
    if (fileName == mostRecent)
        return {};
    // Deleting the name first gives it the newest id, so it is listed only once.
    if (const DbResult<> deleted =
            db.execute(QStringLiteral("delete from historyinfo where 文件名=?"), {fileName});
        !deleted.ok())
        return deleted;
    return db.execute(QStringLiteral("insert into historyinfo (文件名) values (?)"), {fileName});
}

DbResult<> clearHistory(Database& db) {
    return db.execute(QStringLiteral("delete from historyinfo where id>0"));
}

DbResult<> storeLastOpened(Database& db, qint64 settingsRowId, const QString& fileName) {
    // The settings row is found by its rowid.
    return db.execute(QStringLiteral("update systeminfo set 最后打开=? where rowid=?"),
                      {fileName, QVariant(static_cast<qlonglong>(settingsRowId))});
}

QString chosenEncoding(Database& db, const QString& fileName) {
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select 编码 from encodinginfo where 文件名=?"), {fileName});
    // No table (an older data.dat), or none readable: no choice.
    if (!rows.ok() || rows.value().isEmpty())
        return QString();
    return rows.value().first().text(QStringLiteral("编码"));
}

DbResult<> storeChosenEncoding(Database& db, const QString& fileName, const QString& encoding) {
    // The table is created the first time a choice is stored.
    if (const DbResult<> table = db.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS encodinginfo (文件名 TEXT PRIMARY KEY, 编码 TEXT);"));
        !table.ok())
        return table;
    // An empty encoding removes the stored choice.
    if (encoding.isEmpty())
        return db.execute(QStringLiteral("delete from encodinginfo where 文件名=?"), {fileName});
    // The name is the primary key, so insert or replace keeps one row per file.
    return db.execute(
        QStringLiteral("insert or replace into encodinginfo (文件名, 编码) values (?, ?)"),
        {fileName, encoding});
}

} // namespace BookRecords
