#include "documents/BookRecords.h"

#include "navigation/MarkStore.h"
#include "storage/Database.h"

namespace BookRecords {

namespace {

QString num(qint64 n) {
    return QString::number(n);
}

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QList<Row> findBook(Database& db, const QString& fileName) {
    return db.select(QStringLiteral("select * from fileinfo where 文件名=?"), {fileName});
}

// Takes the record's look; a value of the wrong kind keeps the current one.
void readLook(const Row& row, BookLook& look) {
    look.color = row.integer(QStringLiteral("背景颜色"), look.color);
    look.pictureBackground = row.boolean(QStringLiteral("背景类型"), look.pictureBackground);
    look.backgroundMode =
        static_cast<int>(row.integer(QStringLiteral("背景模式"), look.backgroundMode));
    if (!row.isNull(QStringLiteral("背景图片")))
        look.backgroundFile = row.text(QStringLiteral("背景图片"));
    if (!row.isNull(QStringLiteral("字体")))
        look.fontText = row.text(QStringLiteral("字体"));
}

// Numbers 0 (reading position) to 5 (numbered bookmarks), all unset, for a
// book that has no mark row at all.
void ensureMarkRows(Database& db, int id) {
    if (db.select(QStringLiteral("select * from markinfo where id=") + num(id)).isEmpty())
        MarkStore::startMarks(db, id);
}

} // namespace

int findOrCreate(Database& db, const QString& fileName, BookLook& look, bool useOneFont,
                 int textLength) {
    QList<Row> rows = findBook(db, fileName);
    if (rows.isEmpty()) {
        // A new book starts with the look in force when it is first opened.
        db.execute(
            QStringLiteral("insert into fileinfo "
                           "(文件名,背景颜色,背景类型,背景模式,背景图片,字体,作者,大小,小说类型) "
                           "values (?,") +
                num(look.color) + QStringLiteral(",") + flag(look.pictureBackground) +
                QStringLiteral(",") + num(look.backgroundMode) + QStringLiteral(",?,?,?,") +
                num(textLength) + QStringLiteral(",0)"),
            {fileName, look.backgroundFile, look.fontText, QStringLiteral(" ")});
        rows = findBook(db, fileName);
        if (rows.isEmpty())
            throw DatabaseError(QStringLiteral("无法建立书籍记录：") + fileName);
        // A new record may get the id of a book deleted by an older reader,
        // which left that book's marks behind: they are not this book's.
        MarkStore::startMarks(db, static_cast<int>(rows.first().integer(QStringLiteral("id"))));
    }
    const Row& row = rows.first();
    const int id = static_cast<int>(row.integer(QStringLiteral("id")));
    if (!useOneFont)
        readLook(row, look);
    ensureMarkRows(db, id);
    return id;
}

void storeLook(Database& db, int id, const BookLook& look, int textLength) {
    const QString length = textLength >= 0 ? QStringLiteral(",大小=") + num(textLength) : QString();
    db.execute(QStringLiteral("update fileinfo set 背景颜色=") + num(look.color) +
                   QStringLiteral(",背景类型=") + flag(look.pictureBackground) +
                   QStringLiteral(",背景模式=") + num(look.backgroundMode) +
                   QStringLiteral(",背景图片=?,字体=?") + length + QStringLiteral(" where id=") +
                   num(id),
               {look.backgroundFile, look.fontText});
}

void storeLength(Database& db, int id, int textLength) {
    db.execute(QStringLiteral("update fileinfo set 大小=") + num(textLength) +
               QStringLiteral(" where id=") + num(id));
}

void storePictureBackground(Database& db, int id, bool on) {
    db.execute(QStringLiteral("update fileinfo set 背景类型=") + flag(on) +
               QStringLiteral(" where id=") + num(id));
}

QStringList loadHistory(Database& db) {
    const QList<Row> rows = db.select(QStringLiteral("select * from historyinfo order by id desc"));
    QStringList names;
    qint64 oldestKept = 1;
    for (const Row& row : rows) {
        if (names.size() == 5)
            break;
        names << row.text(QStringLiteral("文件名"));
        oldestKept = row.integer(QStringLiteral("id"), oldestKept);
    }
    db.execute(QStringLiteral("delete from historyinfo where id<") + num(oldestKept));
    return names;
}

void addToHistory(Database& db, const QString& fileName, const QString& mostRecent) {
    if (fileName == mostRecent)
        return;
    db.execute(QStringLiteral("delete from historyinfo where 文件名=?"), {fileName});
    db.execute(QStringLiteral("insert into historyinfo (文件名) values (?)"), {fileName});
}

void clearHistory(Database& db) {
    db.execute(QStringLiteral("delete from historyinfo where id>0"));
}

void storeLastOpened(Database& db, qint64 settingsRowId, const QString& fileName) {
    db.execute(QStringLiteral("update systeminfo set 最后打开=? where rowid=?"),
               {fileName, QVariant(static_cast<qlonglong>(settingsRowId))});
}

QString chosenEncoding(Database& db, const QString& fileName) {
    try {
        const QList<Row> rows =
            db.select(QStringLiteral("select 编码 from encodinginfo where 文件名=?"), {fileName});
        return rows.isEmpty() ? QString() : rows.first().text(QStringLiteral("编码"));
    } catch (const DatabaseError&) {
        return QString();
    }
}

void storeChosenEncoding(Database& db, const QString& fileName, const QString& encoding) {
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS encodinginfo (文件名 TEXT PRIMARY KEY, 编码 TEXT);"));
    if (encoding.isEmpty())
        db.execute(QStringLiteral("delete from encodinginfo where 文件名=?"), {fileName});
    else
        db.execute(
            QStringLiteral("insert or replace into encodinginfo (文件名, 编码) values (?, ?)"),
            {fileName, encoding});
}

} // namespace BookRecords
