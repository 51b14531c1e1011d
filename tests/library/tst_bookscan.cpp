// Which files of a folder are new books, and adding them: real folders in a
// temporary directory, a real data.dat.

#include "library/BookScan.h"
#include "storage/Database.h"
#include "storage/SettingsRecord.h"
#include "storage/SqliteLibrary.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>

namespace {

// Tests BookScan against a real SQLite database from TempDatabase and real files in QTemporaryDir
// folders. It covers which extensions count as books, which files of a folder are offered as new,
// how checkList drops names fileinfo already holds, and what addRecords writes to fileinfo and
// markinfo. initTestCase loads the SQLite library once, and init calls temp_.reset() before each
// case. Three helpers support the cases: one creates empty files, one inserts bare fileinfo rows,
// and one reads the stored names back in id order.
void touch(const QString& path) {
    QFile f(path);
    // A fixture that cannot be created stops the whole run through qFatal, so no case goes on
    // without its files.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write fixture %s", qPrintable(path));
}

// Returns 文件名 of each fileinfo row ordered by id, so cases can compare against the order in which
// names were added.
QStringList storedNames(Database& db) {
    QStringList names;
    for (const Row& r :
         checked(db.select(QStringLiteral("select 文件名 from fileinfo order by id"))))
        names << r.text(QStringLiteral("文件名"));
    return names;
}

// A row with only 文件名 set is enough for BookScan to count that name as already recorded.
void record(Database& db, const QString& name) {
    checked(db.execute(QStringLiteral("insert into fileinfo (文件名) values (?)"), {name}));
}

} // namespace

class TestBookScan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    // Runs before every case, so records from one case are not seen by the next.
    void init() { temp_.reset(); }

    void isBookExt_data();
    void isBookExt();
    void newFiles_onlyBookFilesDirectlyInTheFolderAndNotYetRecorded();
    void newFiles_quotesInNamesAreOfferedAndStoredOnce();
    void checkList_eachRecordDropsOneEntryAcrossSlices();
    void addRecords_takeTheLookOfTheSettingsAndStartTheirMarks();
    void addRecords_failureAddsNothingAndLeavesNoTransactionOpen();

private:
    TempDatabase temp_;
};

// Extensions must match exactly, leading dot included. Both ".TXT" and "txt" are rejected, and so
// is the empty string.
void TestBookScan::isBookExt_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("book");
    QTest::newRow("txt") << ".txt" << true;
    QTest::newRow("upper-case TXT") << ".TXT" << false;
    QTest::newRow("plug-in key word") << ".umd" << true;
    // Only the part before '=' counts as the extension, so the library name after it does not stop
    // ".chm" from matching.
    QTest::newRow("plug-in entry with its library") << ".chm" << true;
    QTest::newRow("no plug-in") << ".pdf" << false;
    QTest::newRow("without the dot") << "txt" << false;
    QTest::newRow("empty") << "" << false;
}

void TestBookScan::isBookExt() {
    QFETCH(QString, ext);
    QFETCH(bool, book);
    // The second constructor argument is the plug-in list. One entry is bare and one carries a
    // library, matching the two plug-in rows.
    const BookScan scan(temp_.db, {QStringLiteral(".umd"), QStringLiteral(".chm=libchm.so")});
    QCOMPARE(scan.isBookExtension(ext), book);
}

void TestBookScan::newFiles_onlyBookFilesDirectlyInTheFolderAndNotYetRecorded() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Each name tests one rule. B.TXT has an upper-case extension, d.doc has no plug-in, and
    // known.txt gets recorded below. .hidden.txt shows that a leading dot does not hide a file.
    for (const char* name : {"a.txt", "B.TXT", "c.chm", "d.doc", "known.txt", ".hidden.txt"})
        touch(folder + QString::fromUtf8(name));
    QVERIFY(QDir(folder).mkpath(QStringLiteral("sub")));
    // A file one level down must not be offered, because only the folder itself is listed.
    touch(folder + QStringLiteral("sub/e.txt"));
    // A folder named like a book is no book.
    QVERIFY(QDir(folder).mkpath(QStringLiteral("folder.txt")));
    record(temp_.db, folder + QStringLiteral("known.txt"));
    // Another case is another file.
    record(temp_.db, folder + QStringLiteral("A.txt"));

    const BookScan scan(temp_.db, {QStringLiteral(".chm")});
    // The expected list is in name order, so ".hidden.txt" sorts before "a.txt" and "c.chm".
    const QStringList expected = {folder + QStringLiteral(".hidden.txt"),
                                  folder + QStringLiteral("a.txt"),
                                  folder + QStringLiteral("c.chm")};
    QCOMPARE(checked(scan.getNewFiles(folder)), expected);
    // The folder without its trailing "/" names the same files.
    QCOMPARE(checked(scan.getNewFiles(dir.path())), expected);
}

void TestBookScan::newFiles_quotesInNamesAreOfferedAndStoredOnce() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The name holds both single and double quotes, which must reach the database unchanged.
    const QString name = folder + QStringLiteral("他说'走\"吧'.txt");
    touch(name);
    const BookScan scan(temp_.db, {});
    QCOMPARE(checked(scan.getNewFiles(folder)), QStringList{name});
    // The list from a fresh scan is added. The next scan must then come back empty, which proves
    // the stored name matches the file name exactly.
    QVERIFY(scan.addRecords(checked(scan.getNewFiles(folder)), Sets()).ok());
    QCOMPARE(storedNames(temp_.db), QStringList{name});
    QVERIFY(checked(scan.getNewFiles(folder)).isEmpty());
}

void TestBookScan::checkList_eachRecordDropsOneEntryAcrossSlices() {
    // More names than three slices hold, recorded ones on both sides of the
    // slice borders.
    QStringList names;
    // With 3 * kSlice + 7 names the list fills three whole slices plus 7 in a fourth.
    for (int i = 0; i < 3 * BookScan::kSlice + 7; ++i)
        names << QStringLiteral("/书/%1.txt").arg(i);
    QStringList expected = names;
    QVERIFY(temp_.db.execute(QStringLiteral("BEGIN;")).ok());
    // The indices hit both ends of a slice border. 0 and kSlice - 1 are the first and last of
    // slice one, kSlice starts slice two, 2 * kSlice + 3 sits inside slice three, and 3 * kSlice +
    // 6 is the very last name.
    for (const int i : {0, BookScan::kSlice - 1, BookScan::kSlice, 2 * BookScan::kSlice + 3,
                        3 * BookScan::kSlice + 6}) {
        record(temp_.db, names.at(i));
        // removeOne keeps the remaining names in their input order, which checkList must preserve.
        expected.removeOne(names.at(i));
    }
    QVERIFY(temp_.db.execute(QStringLiteral("COMMIT;")).ok());
    const BookScan scan(temp_.db, {});
    QCOMPARE(checked(scan.checkList(names)), expected);

    // One record drops one of two equal entries.
    const QStringList twice = {QStringLiteral("/书/0.txt"), QStringLiteral("/书/0.txt")};
    // One recorded row removes only one of the two equal names, not both.
    QCOMPARE(checked(scan.checkList(twice)), QStringList{QStringLiteral("/书/0.txt")});
    // An empty input gives an empty result.
    QVERIFY(checked(scan.checkList({})).isEmpty());
}

void TestBookScan::addRecords_takeTheLookOfTheSettingsAndStartTheirMarks() {
    Sets settings;
    settings.color = 123456;
    settings.pictureBackground = true;
    settings.backgroundMode = BackgroundMode::Tile;
    settings.backgroundFile = QStringLiteral("/图片/纸.jpg");
    settings.font.name = QStringLiteral("黑体");
    settings.font.size = 14;
    const BookScan scan(temp_.db, {});
    // Both records must take every look field from the same Sets.
    QVERIFY(scan.addRecords({QStringLiteral("/书/甲.txt"), QStringLiteral("/书/乙.txt")}, settings)
                .ok());

    const QList<Row> rows =
        checked(temp_.db.select(QStringLiteral("select * from fileinfo order by id")));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).text(QStringLiteral("文件名")), QStringLiteral("/书/乙.txt"));
    for (const Row& r : rows) {
        QCOMPARE(r.integer(QStringLiteral("背景颜色")), 123456);
        // The check expects pictureBackground true stored as 1 and BackgroundMode::Tile stored as
        // 2.
        QCOMPARE(r.integer(QStringLiteral("背景类型")), 1);
        QCOMPARE(r.integer(QStringLiteral("背景模式")), 2);
        QCOMPARE(r.text(QStringLiteral("背景图片")), QStringLiteral("/图片/纸.jpg"));
        // The font is stored as name|size followed by two fields that are 0 here.
        QCOMPARE(r.text(QStringLiteral("字体")), QStringLiteral("黑体|14|0|0"));
        // The author starts as a single space rather than an empty string.
        QCOMPARE(r.text(QStringLiteral("作者")), QStringLiteral(" "));
        QCOMPARE(r.integer(QStringLiteral("大小"), -1), 0);
        QCOMPARE(r.integer(QStringLiteral("小说类型"), -1), 0);
    }
    // Each starts with its six unset mark rows, like a record made any other
    // way: marks an older reader left under a reused id are not kept.
    const QList<Row> marks = checked(temp_.db.select(
        QStringLiteral("select id, number, position from markinfo order by id, number")));
    // Two records times six marks each gives 12 rows.
    QCOMPARE(marks.size(), 12);
    for (int i = 0; i < marks.size(); ++i) {
        // Marks are sorted by id and then number, so i / 6 picks the record and i % 6 the mark.
        // For example, i = 7 is the second record's mark number 1.
        QCOMPARE(marks.at(i).integer(QStringLiteral("id")),
                 rows.at(i / 6).integer(QStringLiteral("id")));
        QCOMPARE(marks.at(i).integer(QStringLiteral("number")), i % 6);
        QCOMPARE(marks.at(i).integer(QStringLiteral("position")), -1);
    }
}

void TestBookScan::addRecords_failureAddsNothingAndLeavesNoTransactionOpen() {
    // The second insert breaks a uniqueness rule.
    QVERIFY(
        temp_.db.execute(QStringLiteral("create unique index onename on fileinfo(文件名)")).ok());
    const BookScan scan(temp_.db, {});
    // Both names go in one call, so the whole call must report failure.
    QVERIFY(!scan.addRecords({QStringLiteral("/书/甲.txt"), QStringLiteral("/书/甲.txt")}, Sets())
                 .ok());
    // The first insert, which did succeed, must not remain either.
    QVERIFY(storedNames(temp_.db).isEmpty());
    // What follows is kept: another connection sees it.
    record(temp_.db, QStringLiteral("/书/乙.txt"));
    // A separate connection sees only committed rows. Finding the later insert there shows no
    // transaction was left open.
    Database other;
    QVERIFY(other.open(temp_.path).ok());
    QCOMPARE(storedNames(other), QStringList{QStringLiteral("/书/乙.txt")});
}

QUILLORY_TEST_MAIN(TestBookScan)
#include "tst_bookscan.moc"
