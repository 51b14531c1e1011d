// Book records in data.dat: finding and creating a book with its look and
// mark rows, storing the look, the history of closed books and the
// last-opened name.

#include "documents/BookRecords.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Every field differs from otherLook, so a comparison shows which look a book ended up with; the
// file name contains a quote and Chinese.
BookLook sampleLook() {
    BookLook look;
    look.color = 255;
    look.pictureBackground = true;
    look.backgroundMode = BackgroundMode::Centre;
    look.backgroundFile = QStringLiteral("/图片/纸'纹.png");
    look.fontText = QStringLiteral("黑体|14|1|0");
    return look;
}

BookLook otherLook() {
    BookLook look;
    look.color = 65280;
    look.pictureBackground = false;
    look.backgroundMode = BackgroundMode::Tile;
    look.backgroundFile = QStringLiteral("/b/wood.jpg");
    look.fontText = QStringLiteral("楷体|20|0|1");
    return look;
}

// The five fields are compared one by one, so a failure names the field that differs.
void compareLooks(const BookLook& actual, const BookLook& expected) {
    QCOMPARE(actual.color, expected.color);
    QCOMPARE(actual.pictureBackground, expected.pictureBackground);
    QCOMPARE(actual.backgroundMode, expected.backgroundMode);
    QCOMPARE(actual.backgroundFile, expected.backgroundFile);
    QCOMPARE(actual.fontText, expected.fontText);
}

} // namespace

class TestBookRecords : public QObject {
    Q_OBJECT
private slots:
    // The SQLite library is loaded once for the whole test case, before any database is opened.
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    // Each test gets a fresh temporary database; cleanup closes it again.
    void init() { temp_.reset(); }
    void cleanup() { db_.close(); }

    void findOrCreate_newBookGetsItsRecordAndSixMarks();
    void findOrCreate_knownBookCreatesNothing_data();
    void findOrCreate_knownBookCreatesNothing();
    void findOrCreate_storedValuesOfTheWrongKindKeepTheLook();
    void findOrCreate_markRowsComeBackOnlyWhenAllAreGone();
    void findOrCreate_namesAreMatchedExactlyAndBound_data();
    void findOrCreate_namesAreMatchedExactlyAndBound();
    void storeLook_writesTheLookAndSizeOfThatBookOnly();
    void loadHistory_keepsTheFiveMostRecent_data();
    void loadHistory_keepsTheFiveMostRecent();
    void addToHistory_mostRecentIsLeftAlone();
    void addToHistory_olderEntryMovesToTheTop();
    void clearHistory_emptiesIt();
    void storeLastOpened_writesTheSettingsRowOnly();

private:
    // Builds the query with an optional filter. For example, count("markinfo", "id=3") runs
    // "select count(*) as n from markinfo where id=3". A count(*) query always returns exactly one
    // row, so first() is safe here.
    int count(const QString& table, const QString& where = QString()) {
        const QList<Row> rows =
            checked(db_.select(QStringLiteral("select count(*) as n from ") + table +
                               (where.isEmpty() ? QString() : " where " + where)));
        return static_cast<int>(rows.first().integer(QStringLiteral("n")));
    }
    // A missing id gives an empty Row rather than an out-of-range access.
    Row book(int id) {
        const QList<Row> rows = checked(
            db_.select(QStringLiteral("select * from fileinfo where id=") + QString::number(id)));
        return rows.value(0, Row({}, {}));
    }
    // (id, name) of every history row, oldest first.
    QList<QPair<qint64, QString>> historyRows() {
        QList<QPair<qint64, QString>> out;
        for (const Row& r :
             checked(db_.select(QStringLiteral("select * from historyinfo order by id"))))
            out.append({r.integer(QStringLiteral("id")), r.text(QStringLiteral("文件名"))});
        return out;
    }
    // Each name is added with the previously added name as the most recent one, as a menu would
    // pass it after every open.
    void addInTurn(const QStringList& names) {
        QString mostRecent;
        for (const QString& name : names) {
            checked(BookRecords::addToHistory(db_, name, mostRecent));
            mostRecent = name;
        }
    }

    TempDatabase temp_;
    // These are aliases for temp_'s members, so the tests can use short names.
    QTemporaryDir& dir_ = temp_.dir;
    QString& path_ = temp_.path;
    Database& db_ = temp_.db;
};

void TestBookRecords::findOrCreate_newBookGetsItsRecordAndSixMarks() {
    const QString name = QStringLiteral("/书库/三体.txt");
    BookLook look = sampleLook();
    // The look is passed by reference; for a new book it is stored as given and left unchanged
    // (checked below).
    const int id = checked(BookRecords::findOrCreate(db_, name, look, false, 123456));

    QCOMPARE(count(QStringLiteral("fileinfo")), 1);
    const Row r = book(id);
    QCOMPARE(r.text(QStringLiteral("文件名")), name);
    QCOMPARE(r.integer(QStringLiteral("背景颜色")), 255);
    // pictureBackground true is stored as 1, and BackgroundMode::Centre is stored as 0.
    QCOMPARE(r.integer(QStringLiteral("背景类型")), 1);
    QCOMPARE(r.integer(QStringLiteral("背景模式")), 0);
    QCOMPARE(r.text(QStringLiteral("背景图片")), sampleLook().backgroundFile);
    QCOMPARE(r.text(QStringLiteral("字体")), sampleLook().fontText);
    // The author column holds a single space for a new book.
    QCOMPARE(r.text(QStringLiteral("作者")), QStringLiteral(" "));
    QCOMPARE(r.integer(QStringLiteral("大小")), 123456);
    // The default of -1 makes the check fail if the value is missing rather than zero.
    QCOMPARE(r.integer(QStringLiteral("小说类型"), -1), 0);
    compareLooks(look, sampleLook());

    // Six mark rows, numbers 0 to 5 in that order, none set.
    const QList<Row> marks =
        checked(db_.select(QStringLiteral("select * from markinfo order by no")));
    QCOMPARE(marks.size(), 6);
    for (int n = 0; n < 6; ++n) {
        QCOMPARE(marks[n].integer(QStringLiteral("id")), id);
        QCOMPARE(marks[n].integer(QStringLiteral("number")), n);
        // A position of -1 marks a mark that is not set.
        QCOMPARE(marks[n].integer(QStringLiteral("position")), -1);
    }

    // A second book gets a record and marks of its own, although mark rows
    // of another book exist already.
    BookLook second = otherLook();
    const int secondId = checked(
        BookRecords::findOrCreate(db_, QStringLiteral("/书库/球状闪电.txt"), second, false, 9));
    QVERIFY(secondId != id);
    QCOMPARE(count(QStringLiteral("fileinfo")), 2);
    QCOMPARE(count(QStringLiteral("markinfo"), "id=" + QString::number(secondId)), 6);
    QCOMPARE(count(QStringLiteral("markinfo"), "id=" + QString::number(id)), 6);
}

void TestBookRecords::findOrCreate_knownBookCreatesNothing_data() {
    QTest::addColumn<bool>("useOneFont");
    QTest::newRow("the book's own look") << false;
    QTest::newRow("one look for every book") << true;
}

void TestBookRecords::findOrCreate_knownBookCreatesNothing() {
    QFETCH(bool, useOneFont);
    const QString name = QStringLiteral("/b/novel.txt");
    BookLook first = sampleLook();
    const int id = checked(BookRecords::findOrCreate(db_, name, first, false, 1000));

    BookLook look = otherLook();
    // A known book returns its existing id. Its stored look is copied into the caller's look
    // unless useOneFont is true, in which case the caller's look is kept.
    QCOMPARE(checked(BookRecords::findOrCreate(db_, name, look, useOneFont, 2000)), id);
    QCOMPARE(count(QStringLiteral("fileinfo")), 1);
    QCOMPARE(count(QStringLiteral("markinfo")), 6);
    compareLooks(look, useOneFont ? otherLook() : sampleLook());
    // Opening again neither changes the stored look nor the stored size.
    QCOMPARE(book(id).integer(QStringLiteral("大小")), 1000);
    QCOMPARE(book(id).text(QStringLiteral("字体")), sampleLook().fontText);
}

void TestBookRecords::findOrCreate_storedValuesOfTheWrongKindKeepTheLook() {
    const QString name = QStringLiteral("/b/odd.txt");
    BookLook first = sampleLook();
    const int id = checked(BookRecords::findOrCreate(db_, name, first, false, 1));
    // Text and NULL are put into the columns that hold numbers and the font, while the picture
    // path is replaced with a valid text.
    QVERIFY(
        db_.execute(QStringLiteral("update fileinfo set 背景颜色='蓝', 背景类型='是', "
                                   "背景模式=NULL, 字体=NULL, 背景图片='/b/new.png' where id=") +
                    QString::number(id))
            .ok());

    BookLook look = otherLook();
    QVERIFY(BookRecords::findOrCreate(db_, name, look, false, 1).ok());
    // Fields whose stored values are unusable keep the caller's values, while the readable picture
    // path is still taken from the row.
    QCOMPARE(look.color, otherLook().color);
    QCOMPARE(look.pictureBackground, otherLook().pictureBackground);
    QCOMPARE(look.backgroundMode, otherLook().backgroundMode);
    QCOMPARE(look.fontText, otherLook().fontText);
    QCOMPARE(look.backgroundFile, QStringLiteral("/b/new.png"));
}

void TestBookRecords::findOrCreate_markRowsComeBackOnlyWhenAllAreGone() {
    const QString name = QStringLiteral("/b/marks.txt");
    BookLook look;
    const int id = checked(BookRecords::findOrCreate(db_, name, look, false, 1));
    const QString ofBook = "id=" + QString::number(id);

    // Once all six mark rows of the book are deleted, the next open creates six unset rows again.
    QVERIFY(db_.execute("delete from markinfo where " + ofBook).ok());
    QVERIFY(BookRecords::findOrCreate(db_, name, look, false, 1).ok());
    QCOMPARE(count(QStringLiteral("markinfo"), ofBook), 6);
    QCOMPARE(count(QStringLiteral("markinfo"), ofBook + " and position=-1"), 6);

    // One row left, here a free mark: nothing is added.
    QVERIFY(db_.execute("delete from markinfo where number<6 and " + ofBook).ok());
    QVERIFY(db_.execute("insert into markinfo (position,number,id) values (50,6," +
                        QString::number(id) + ")")
                .ok());
    QVERIFY(BookRecords::findOrCreate(db_, name, look, false, 1).ok());
    QCOMPARE(count(QStringLiteral("markinfo"), ofBook), 1);
}

void TestBookRecords::findOrCreate_namesAreMatchedExactlyAndBound_data() {
    QTest::addColumn<QStringList>("names");
    // Each row holds two names that differ by case, a trailing space or a quote character; each
    // name must become its own book.
    QTest::newRow("case differs") << QStringList{"/b/Book.TXT", "/b/book.txt"};
    QTest::newRow("quotes, semicolon, comment")
        << QStringList{"/b/a'b\"c;--d.txt", "/b/a'b\"c;--d.txt "};
    // Names that contain SQL text are stored and matched as plain values: the table ends with
    // exactly one row per name, and nothing is deleted.
    QTest::newRow("statement in the name")
        << QStringList{"x'); delete from fileinfo; --", "x\"); delete from fileinfo; --"};
    QTest::newRow("Chinese") << QStringList{"/书/斗破苍穹.txt", "/书/斗破苍穹 .txt"};
}

void TestBookRecords::findOrCreate_namesAreMatchedExactlyAndBound() {
    QFETCH(QStringList, names);
    QList<int> ids;
    for (const QString& name : names) {
        BookLook look;
        ids << checked(BookRecords::findOrCreate(db_, name, look, false, 1));
    }
    // Every name has its own record and six marks.
    QCOMPARE(count(QStringLiteral("fileinfo")), names.size());
    QCOMPARE(count(QStringLiteral("markinfo")), 6 * names.size());
    for (int i = 0; i < names.size(); ++i) {
        // The name is stored exactly as given and finds its own id again without creating a new
        // row.
        QCOMPARE(book(ids[i]).text(QStringLiteral("文件名")), names[i]);
        BookLook look;
        QCOMPARE(checked(BookRecords::findOrCreate(db_, names[i], look, false, 1)), ids[i]);
    }
    QCOMPARE(count(QStringLiteral("fileinfo")), names.size());
}

void TestBookRecords::storeLook_writesTheLookAndSizeOfThatBookOnly() {
    BookLook a = sampleLook();
    BookLook b = sampleLook();
    const int idA =
        checked(BookRecords::findOrCreate(db_, QStringLiteral("/b/a.txt"), a, false, 10));
    const int idB =
        checked(BookRecords::findOrCreate(db_, QStringLiteral("/b/b.txt"), b, false, 20));

    BookLook stored = otherLook();
    // A font text containing a quote and a statement must be stored exactly as given.
    stored.fontText = QStringLiteral("宋体'; drop table fileinfo; --|12|0|0");
    QVERIFY(BookRecords::storeLook(db_, idA, stored, 777).ok());

    const Row r = book(idA);
    QCOMPARE(r.integer(QStringLiteral("背景颜色")), otherLook().color);
    // pictureBackground false is stored as 0; the default of -1 makes a missing value fail the
    // check.
    QCOMPARE(r.integer(QStringLiteral("背景类型"), -1), 0);
    // The background mode is stored as the integer value of the enum.
    QCOMPARE(r.integer(QStringLiteral("背景模式")), int(otherLook().backgroundMode));
    QCOMPARE(r.text(QStringLiteral("背景图片")), otherLook().backgroundFile);
    QCOMPARE(r.text(QStringLiteral("字体")), stored.fontText);
    QCOMPARE(r.integer(QStringLiteral("大小")), 777);

    // Reopening with a different look in hand fills in the look that was stored.
    BookLook reopened = sampleLook();
    QVERIFY(BookRecords::findOrCreate(db_, QStringLiteral("/b/a.txt"), reopened, false, 777).ok());
    compareLooks(reopened, stored);

    // The other book keeps its own.
    BookLook other = otherLook();
    QVERIFY(BookRecords::findOrCreate(db_, QStringLiteral("/b/b.txt"), other, false, 20).ok());
    compareLooks(other, sampleLook());
    QCOMPARE(book(idB).integer(QStringLiteral("大小")), 20);
}

void TestBookRecords::loadHistory_keepsTheFiveMostRecent_data() {
    QTest::addColumn<int>("added");
    QTest::newRow("none") << 0;
    QTest::newRow("three") << 3;
    QTest::newRow("five") << 5;
    QTest::newRow("seven") << 7;
}

void TestBookRecords::loadHistory_keepsTheFiveMostRecent() {
    QFETCH(int, added);
    QStringList names;
    for (int i = 1; i <= added; ++i)
        names << QStringLiteral("/b/第%1卷.txt").arg(i);
    addInTurn(names);

    QStringList expected;
    // The expected list is newest first and holds at most five names. With 7 added it is 第7卷 down
    // to 第3卷; with 0 added it is empty.
    for (int i = added; i >= 1 && expected.size() < 5; --i)
        expected << names[i - 1];
    QCOMPARE(checked(BookRecords::loadHistory(db_)), expected);
    // After loading, the table holds only the rows that were returned.
    QCOMPARE(count(QStringLiteral("historyinfo")), expected.size());
    // What was kept is what was shown: loading again changes nothing.
    QCOMPARE(checked(BookRecords::loadHistory(db_)), expected);
}

void TestBookRecords::addToHistory_mostRecentIsLeftAlone() {
    addInTurn({"/b/a.txt", "/b/b'.txt", "/b/c.txt"});
    const auto before = historyRows();
    // Adding the name that is already given as most recent leaves every id and name as it was.
    QVERIFY(BookRecords::addToHistory(db_, QStringLiteral("/b/c.txt"), QStringLiteral("/b/c.txt"))
                .ok());
    QCOMPARE(historyRows(), before);
    // What counts as most recent is the menu's first name, not the table:
    // a menu showing an older entry first leaves the rows as they are too.
    QVERIFY(BookRecords::addToHistory(db_, QStringLiteral("/b/a.txt"), QStringLiteral("/b/a.txt"))
                .ok());
    QCOMPARE(historyRows(), before);
}

void TestBookRecords::addToHistory_olderEntryMovesToTheTop() {
    addInTurn({"/b/a'--.txt", "/b/b.txt", "/b/c.txt"});
    // Ids grow with insertion, so the last row read in id order holds the newest id.
    const qint64 newestBefore = historyRows().last().first;
    QVERIFY(
        BookRecords::addToHistory(db_, QStringLiteral("/b/a'--.txt"), QStringLiteral("/b/c.txt"))
            .ok());

    const auto rows = historyRows();
    QCOMPARE(rows.size(), 3);
    // The moved entry gets an id above all earlier ones and is not duplicated: there are still
    // three rows.
    QVERIFY(rows.last().first > newestBefore);
    // The moved name comes first, followed by the others in their previous order, newest first.
    QCOMPARE(checked(BookRecords::loadHistory(db_)),
             (QStringList{"/b/a'--.txt", "/b/c.txt", "/b/b.txt"}));
}

void TestBookRecords::clearHistory_emptiesIt() {
    addInTurn({"/b/a.txt", "/b/b.txt"});
    QVERIFY(BookRecords::clearHistory(db_).ok());
    QCOMPARE(count(QStringLiteral("historyinfo")), 0);
    QVERIFY(checked(BookRecords::loadHistory(db_)).isEmpty());
}

void TestBookRecords::storeLastOpened_writesTheSettingsRowOnly() {
    // Adds a second settings row, which must stay untouched when row 1 is written.
    QVERIFY(
        db_.execute(QStringLiteral("insert into systeminfo (最后打开) values ('second')")).ok());
    const QString name = QStringLiteral("/书/it's \"here\"; --.txt");
    // The name contains quotes, a semicolon and a comment marker, and must come back exactly as
    // given.
    QVERIFY(BookRecords::storeLastOpened(db_, 1, name).ok());

    const QList<Row> rows =
        checked(db_.select(QStringLiteral("select rowid,最后打开 from systeminfo order by rowid")));
    // Only the row with rowid 1 takes the name; no row is added and the second row keeps 'second'.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].integer(QStringLiteral("rowid")), 1);
    QCOMPARE(rows[0].text(QStringLiteral("最后打开")), name);
    QCOMPARE(rows[1].text(QStringLiteral("最后打开")), QStringLiteral("second"));
}

QUILLORY_TEST_MAIN(TestBookRecords)
#include "tst_bookrecords.moc"
