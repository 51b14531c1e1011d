/*
 * Holds the catalogue's fixed texts and its reads and writes of the fileinfo table. Genres 1 to 7
 * are the named ones shared by genreItems, filterItems and filterSql; any other stored value
 * counts as "other". The book list is plain text. columnsOf measures a text with East Asian wide
 * characters taking two columns. shownName cuts a file name to kNameColumns, and listLines pads
 * each field so the " |" separators line up under a header row. deleteBook removes a book's
 * history and marks before its record; createBook goes through BookRecords.
 */
#include "library/Catalogue.h"

#include "documents/BookRecords.h"
#include "documents/FileNames.h"
#include "navigation/MarkStore.h"
#include "storage/Database.h"

namespace Catalogue {

namespace {

// The widths, in columns, of the name and author fields of a list line.
constexpr int kNameColumns = 20;
constexpr int kAuthorColumns = 15;

// The stored value of the system's window-text colour, the default colour of
// a form's font; it reads as black.
constexpr qint64 kWindowTextColor = -16777208;

// Code points in these ranges count as two columns: Hangul, CJK, fullwidth forms and planes 2 and
// 3. Every other code point, controls and combining marks included, counts as one.
bool isWide(char32_t u) {
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) ||
           (u >= 0x3041 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
           (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) ||
           (u >= 0x20000 && u <= 0x3FFFD);
}

// Pads and never cuts: a text already at or past `columns` comes back unchanged. "作者" measures 4
// columns, so padding it to 15 adds 11 spaces.
QString padded(const QString& text, int columns) {
    const int used = columnsOf(text);
    return used >= columns ? text : text + QString(columns - used, QLatin1Char(' '));
}

QString num(qint64 n) {
    return QString::number(n);
}

} // namespace

QStringList filterItems() {
    return {QStringLiteral("全部类型"), QStringLiteral("玄幻奇幻"), QStringLiteral("武侠仙侠"),
            QStringLiteral("都市言情"), QStringLiteral("历史军事"), QStringLiteral("游戏竞技"),
            QStringLiteral("科幻灵异"), QStringLiteral("耽美同人"), QStringLiteral("其它类型")};
}

QStringList genreItems() {
    return {
        QStringLiteral("请选择小说类型"), QStringLiteral("玄幻奇幻"), QStringLiteral("武侠仙侠"),
        QStringLiteral("都市言情"),       QStringLiteral("历史军事"), QStringLiteral("游戏竞技"),
        QStringLiteral("科幻灵异"),       QStringLiteral("耽美同人"), QStringLiteral("其他类型")};
}

// genreItems().at(8) is itself "其他类型", so every value outside 1..7 reads as "其他类型".
QString inttotype(int i) {
    if (i >= 1 && i <= 8)
        return genreItems().at(i);
    return QStringLiteral("其他类型");
}

// `index` is a position in filterItems. 0, and anything outside 1..8, selects every record. 8
// selects stored genres below 1 or above 7: the unset 0 and any out-of-range number.
QString filterSql(int index) {
    if (index >= 1 && index <= 7)
        return QStringLiteral("select * from fileinfo where 小说类型=") + num(index);
    if (index == 8)
        return QStringLiteral("select * from fileinfo where 小说类型<1 or 小说类型>7");
    return QStringLiteral("select * from fileinfo");
}

// `sql` must yield the columns id, 文件名, 小说类型, 大小 and 作者; the integers are narrowed to int.
DbResult<QList<FileInfo>> loadBooks(Database& db, const QString& sql) {
    const DbResult<QList<Row>> rows = db.select(sql);
    if (!rows.ok())
        return rows.error();
    QList<FileInfo> books;
    books.reserve(rows.value().size());
    for (const Row& row : rows.value()) {
        FileInfo b;
        b.id = static_cast<int>(row.integer(QStringLiteral("id")));
        b.filename = row.text(QStringLiteral("文件名"));
        b.booktype = static_cast<int>(row.integer(QStringLiteral("小说类型")));
        b.size = static_cast<int>(row.integer(QStringLiteral("大小")));
        b.author = row.text(QStringLiteral("作者"));
        books.append(std::move(b));
    }
    return books;
}

// A surrogate pair counts once, as its code point, through the high half; a low half is skipped.
// An unpaired high surrogate counts one column and an unpaired low one counts none. "a中" measures
// 3.
int columnsOf(const QString& text) {
    int columns = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isLowSurrogate())
            continue;
        char32_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            u = QChar::surrogateToUcs4(c, text.at(i + 1));
        columns += isWide(u) ? 2 : 1;
    }
    return columns;
}

// Takes whole characters, a surrogate pair as one step, and stops before the first one that would
// pass kNameColumns. Ten CJK characters fill all 20 columns, so an eleventh and everything after
// it are dropped. A name at 19 columns followed by a wide character stops at 19, and padded then
// adds one space.
QString shownName(const QString& fileName) {
    const QString name = FileNames::filePart(fileName);
    int columns = 0;
    qsizetype length = 0;
    while (length < name.size()) {
        const qsizetype step =
            name.at(length).isHighSurrogate() && length + 1 < name.size() ? 2 : 1;
        const int width = columnsOf(name.mid(length, step));
        if (columns + width > kNameColumns)
            break;
        columns += width;
        length += step;
    }
    return name.left(length);
}

QStringList listLines(const QList<FileInfo>& books) {
    QStringList lines;
    lines.reserve(books.size() + 1);
    const QString separator = QStringLiteral(" |");
    lines << padded(QStringLiteral("文件名"), kNameColumns) + separator +
                 padded(QStringLiteral("作者"), kAuthorColumns);
    for (const FileInfo& b : books)
        lines << padded(shownName(b.filename), kNameColumns) + separator +
                     padded(b.author, kAuthorColumns);
    return lines;
}

QString countText(int count) {
    return QStringLiteral("这个分类共有文件：%1个").arg(count);
}

// A missing position, and any value of 0 or below, read as 0.
DbResult<int> readPosition(Database& db, int id) {
    const DbResult<std::optional<int>> p = MarkStore::markPosition(db, id, MarkSlot::Position);
    if (!p.ok())
        return p.error();
    // -1 is the unset reading position of a book never read: nothing read.
    return p.value() && *p.value() > 0 ? *p.value() : 0;
}

// A size of 0 or less has no percentage. The position is not clamped: 1234 of 5000 gives "24.68%",
// and a position past the size gives more than 100%.
QString progressText(int position, int size) {
    if (size <= 0)
        return QStringLiteral("阅读进度未知");
    const double percent = static_cast<double>(position) / size * 100.0;
    return QStringLiteral("目前已阅读%1字  %2%").arg(position).arg(percent, 0, 'f', 2);
}

// One field per line, ending with the reading progress from progressText.
QString hintText(const FileInfo& book, int position) {
    const QChar lf = u'\n';
    return QStringLiteral("文件名：") + book.filename + lf + QStringLiteral("作者：") +
           book.author + lf + QStringLiteral("小说类型：") + inttotype(book.booktype) + lf +
           QStringLiteral("字数：") + num(book.size) + lf + progressText(position, book.size);
}

QString deleteQuestion(const FileInfo& book) {
    return QStringLiteral("是否删除这条记录？\n") + book.filename;
}

DbResult<> deleteBook(Database& db, int id) {
    // The book's marks and history go with it: a later book given the same
    // id must start with nothing of this one's. The record goes last, so a
    // failure part way leaves it listed for another try.
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select 文件名 from fileinfo where id=") + num(id));
    if (!rows.ok())
        return rows.error();
    // With no record under this id, the history step is skipped, but the marks and the record
    // delete still run.
    if (!rows.value().isEmpty()) {
        // History rows are tied to the file name, not the id, so the name is read first.
        const DbResult<> history =
            db.execute(QStringLiteral("delete from historyinfo where 文件名=?"),
                       {rows.value().first().text(QStringLiteral("文件名"))});
        if (!history.ok())
            return history;
    }
    if (const DbResult<> marks = MarkStore::deleteAllMarks(db, id); !marks.ok())
        return marks;
    return db.execute(QStringLiteral("delete from fileinfo where id=") + num(id));
}

// Joins the font name, two further fields and the window-text colour with '|'.
QString formFontText() {
    return QStringLiteral("宋体|9|0|") + num(kWindowTextColor);
}

// Returns the new record's id from BookRecords::create.
DbResult<int> createBook(Database& db, const QString& fileName, const QString& author, int size,
                         int booktype) {
    BookRecords::NewBook book;
    book.fileName = fileName;
    // The look of the catalogue's own form until the book is first opened.
    book.look.color = kFormColor;
    book.look.pictureBackground = false;
    book.look.backgroundMode = BackgroundMode::Centre;
    book.look.fontText = formFontText();
    book.author = author;
    book.textLength = size;
    book.genre = booktype;
    return BookRecords::create(db, book);
}

DbResult<> updateBook(Database& db, int id, const QString& author, int size, int booktype) {
    // The numbers are written into the statement text; only the author is a bound value.
    return db.execute(QStringLiteral("update fileinfo set 作者=?,大小=") + num(size) +
                          QStringLiteral(",小说类型=") + num(booktype) +
                          QStringLiteral(" where id=") + num(id),
                      {author});
}

// Gives -1 when no record has this name, and the first row's id when several do; a missing id also
// reads as -1.
DbResult<int> findBook(Database& db, const QString& fileName) {
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select id from fileinfo where 文件名=?"), {fileName});
    if (!rows.ok())
        return rows.error();
    if (rows.value().isEmpty())
        return -1;
    return static_cast<int>(rows.value().first().integer(QStringLiteral("id"), -1));
}

} // namespace Catalogue
