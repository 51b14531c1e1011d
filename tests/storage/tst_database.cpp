// data.dat: the schema, the GBK text in it, bound values and upkeep.

#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init() { temp_.reset(true); }
    void cleanup() { db_.close(); }

    void createTables_sixTablesAndTheDefaultRow();
    void createTables_storesChineseNamesAsGbkBytes();
    void checkSysteminfo2_recreatesOnlyWhenMissing();
    void boundText_roundTripsAnythingAsGbk_data();
    void boundText_roundTripsAnythingAsGbk();
    void row_convertsValuesAndFallsBack();
    void rebuild_replacesTheFileAndCompactWorksOnEmpty();
    void errors_areReportedWithTheStatement();
    void busy_aSecondWriterWaitsForTheFirst();
    void errors_saidInTheReadersWords_data();
    void errors_saidInTheReadersWords();
    void replaced_fileMovedOverIsOpenedAnew();
    void library_missingPathDoesNotLoad();

private:
    TempDatabase temp_;
    QTemporaryDir& dir_ = temp_.dir;
    QString& path_ = temp_.path;
    Database& db_ = temp_.db;
};

void TestDatabase::createTables_sixTablesAndTheDefaultRow() {
    Schema::createTables(db_);
    const QList<Row> tables = db_.select(
        QStringLiteral("select name from sqlite_master where type='table' order by name"));
    QStringList names;
    for (const Row& r : tables)
        names << r.text(QStringLiteral("name"));
    QStringList expected = Schema::tableNames();
    expected.sort();
    QCOMPARE(names, expected);

    const QList<Row> rows = db_.select(QStringLiteral("select rowid,* from systeminfo"));
    QCOMPARE(rows.size(), 1);
    const Row& r = rows.first();
    QCOMPARE(r.integer(QStringLiteral("rowid")), 1);
    QCOMPARE(r.text(QStringLiteral("标题")), QStringLiteral("羽页电子书阅读器"));
    QCOMPARE(r.text(QStringLiteral("字体")), QStringLiteral("宋体|12|0|0"));
    QCOMPARE(r.integer(QStringLiteral("背景颜色")), 16708839);
    QCOMPARE(r.value(QStringLiteral("行距")), QVariant(QStringLiteral("0"))); // declared TEXT
    QCOMPARE(r.integer(QStringLiteral("行距")), 0);
    QCOMPARE(r.value(QStringLiteral("列距")), QVariant(qlonglong(2))); // NUMERIC
    QCOMPARE(r.text(QStringLiteral("皮肤")), QStringLiteral("0"));
    QCOMPARE(r.text(QStringLiteral("最后打开")), QStringLiteral(" "));
    QCOMPARE(r.integer(QStringLiteral("height")), 452);
    QCOMPARE(r.integer(QStringLiteral("width")), 650);
    QCOMPARE(r.boolean(QStringLiteral("一个实例")), true);
    QCOMPARE(r.boolean(QStringLiteral("背景类型")), false);
    QVERIFY(db_.select(QStringLiteral("select * from systeminfo2")).isEmpty());
}

void TestDatabase::createTables_storesChineseNamesAsGbkBytes() {
    Schema::createTables(db_);
    db_.close();
    QFile f(path_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.contains(QByteArray("\xCE\xC4\xBC\xFE\xC3\xFB")));  // 文件名
    QVERIFY(!bytes.contains(QByteArray("\xE6\x96\x87\xE4\xBB\xB6"))); // not UTF-8
    QVERIFY(bytes.contains(QByteArray("\xCB\xCE\xCC\xE5|12|0|0")));   // 宋体|12|0|0
}

void TestDatabase::checkSysteminfo2_recreatesOnlyWhenMissing() {
    Schema::createTables(db_);
    db_.execute(QStringLiteral("insert into systeminfo2(setname,value) values('DetectDir','')"));
    Schema::checkSystemInfo2(db_);
    QCOMPARE(db_.select(QStringLiteral("select * from systeminfo2")).size(), 1);
    db_.execute(QStringLiteral("drop table systeminfo2"));
    Schema::checkSystemInfo2(db_);
    QVERIFY(db_.select(QStringLiteral("select * from systeminfo2")).isEmpty());
}

void TestDatabase::boundText_roundTripsAnythingAsGbk_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes and SQL") << "/书/a'b\"c;--d.txt";
    QTest::newRow("drop table") << "x'); drop table fileinfo; --";
    QTest::newRow("private use and astral")
        << QString(QChar(0xE000)) + QString::fromUtf8("\xF0\xA0\x80\x80");
    QTest::newRow("empty") << "";
}

void TestDatabase::boundText_roundTripsAnythingAsGbk() {
    QFETCH(QString, text);
    Schema::createTables(db_);
    db_.execute(QStringLiteral("insert into fileinfo (文件名,作者) values (?,?)"), {text, text});
    const QList<Row> rows =
        db_.select(QStringLiteral("select * from fileinfo where 文件名=?"), {text});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("作者")), text);
    QCOMPARE(db_.select(QStringLiteral("select * from fileinfo")).size(), 1);
    QCOMPARE(db_.lastInsertId(), rows.first().integer(QStringLiteral("id")));
}

void TestDatabase::row_convertsValuesAndFallsBack() {
    db_.execute(QStringLiteral("create table t (a, b, c, d, e)"));
    db_.execute(QStringLiteral("insert into t values (258, ' 12 ', 'abc', NULL, 2.7)"));
    const Row r = db_.select(QStringLiteral("select * from t")).first();
    QCOMPARE(r.integer(QStringLiteral("a")), 258);
    QCOMPARE(r.integer(QStringLiteral("b")), 12);
    QCOMPARE(r.integer(QStringLiteral("c"), -5), -5);
    QCOMPARE(r.integer(QStringLiteral("d"), 7), 7);
    QCOMPARE(r.integer(QStringLiteral("e")), 2);
    QCOMPARE(r.integer(QStringLiteral("missing"), 9), 9);
    QCOMPARE(r.boolean(QStringLiteral("a")), true);
    QCOMPARE(r.boolean(QStringLiteral("c"), true), true);
    QCOMPARE(r.boolean(QStringLiteral("d")), false);
    QVERIFY(r.isNull(QStringLiteral("d")));
    QCOMPARE(r.text(QStringLiteral("d")), QString());
}

void TestDatabase::rebuild_replacesTheFileAndCompactWorksOnEmpty() {
    Schema::createTables(db_);
    db_.execute(QStringLiteral("insert into historyinfo (文件名) values (?)"),
                {QStringLiteral("a")});
    QVERIFY(Schema::rebuild(db_));
    QVERIFY(db_.isOpen());
    QVERIFY(db_.select(QStringLiteral("select * from historyinfo")).isEmpty());
    QCOMPARE(db_.select(QStringLiteral("select * from systeminfo")).size(), 1);
    Schema::compact(db_);

    // A folder that no longer lets the file go: the old file stays.
    if (::geteuid() == 0)
        QSKIP("running as root: every file can be deleted");
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool rebuilt = Schema::rebuild(db_);
    QFile::setPermissions(dir_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!rebuilt);
    QVERIFY(QFile::exists(path_));
}

void TestDatabase::errors_areReportedWithTheStatement() {
    try {
        db_.execute(QStringLiteral("select * from 没有这个表"));
        QFAIL("no error");
    } catch (const DatabaseError& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("没有这个表")));
    }
    // A closed connection opens itself again with the next statement.
    db_.close();
    db_.execute(QStringLiteral("create table t (a)"));
    QVERIFY(db_.isOpen());
}

void TestDatabase::busy_aSecondWriterWaitsForTheFirst() {
    Schema::createTables(db_);
    // Another program holds the file for writing for a moment.
    std::atomic<bool> locked{false};
    std::thread other([this, &locked] {
        Database first;
        first.open(path_);
        first.execute(QStringLiteral("BEGIN IMMEDIATE"));
        first.execute(QStringLiteral("insert into historyinfo (文件名) values ('first')"));
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        first.execute(QStringLiteral("COMMIT"));
    });
    while (!locked)
        std::this_thread::yield();
    QElapsedTimer waited;
    waited.start();
    db_.execute(QStringLiteral("insert into historyinfo (文件名) values ('second')"));
    other.join();
    QVERIFY(waited.elapsed() >= 300);
    QCOMPARE(db_.select(QStringLiteral("select * from historyinfo")).size(), 2);
}

void TestDatabase::errors_saidInTheReadersWords_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    QTest::newRow("disk full") << "full" << int(DatabaseError::Full) << "磁盘已满";
    QTest::newRow("read-only") << "read-only" << int(DatabaseError::ReadOnly) << "文件只读";
    QTest::newRow("locked by another program")
        << "locked" << int(DatabaseError::Busy) << "正被其它程序使用";
    QTest::newRow("moved away") << "gone" << int(DatabaseError::Gone) << "已被移走或删除";
}

void TestDatabase::errors_saidInTheReadersWords() {
    QFETCH(QString, trouble);
    QFETCH(int, code);
    QFETCH(QString, said);
    Schema::createTables(db_);
    Database other;
    if (trouble == QLatin1String("full")) {
        // No page more than the file has now.
        const qint64 pages = db_.select(QStringLiteral("pragma page_count"))
                                 .first()
                                 .integer(QStringLiteral("page_count"));
        db_.select(QStringLiteral("pragma max_page_count=") + QString::number(pages));
    } else if (trouble == QLatin1String("read-only")) {
        db_.select(QStringLiteral("pragma query_only=1"));
    } else if (trouble == QLatin1String("locked")) {
        db_.setBusyTimeout(50);
        other.open(path_);
        other.execute(QStringLiteral("begin exclusive"));
    } else {
        QVERIFY(QFile::rename(path_, path_ + QStringLiteral(".moved")));
    }
    try {
        db_.execute(QStringLiteral("insert into historyinfo (文件名) values (?)"),
                    {QString(5000, QChar(0x4E66))});
        QFAIL("the statement went through");
    } catch (const DatabaseError& e) {
        QCOMPARE(e.code(), code);
        QVERIFY2(e.readerText().contains(said), qPrintable(e.readerText()));
        QVERIFY(e.readerText().contains(QStringLiteral("data.dat")));
        QVERIFY(!e.damaged());
    }
}

void TestDatabase::replaced_fileMovedOverIsOpenedAnew() {
    Schema::createTables(db_);
    db_.execute(QStringLiteral("insert into historyinfo (文件名) values ('旧')"));
    // A copy made elsewhere, then moved over the open file (a sync, a
    // restore): the next statement writes into the copy, not the old file.
    const QString copy = dir_.filePath(QStringLiteral("copy.dat"));
    {
        Database c;
        c.open(copy);
        Schema::createTables(c);
        c.execute(QStringLiteral("insert into historyinfo (文件名) values ('副本')"));
    }
    QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path_).constData()) ==
            0);
    db_.execute(QStringLiteral("insert into historyinfo (文件名) values ('新')"));
    Database check;
    check.open(path_);
    QStringList names;
    for (const Row& r : check.select(QStringLiteral("select 文件名 from historyinfo")))
        names << r.text(QStringLiteral("文件名"));
    QCOMPARE(names, (QStringList{QStringLiteral("副本"), QStringLiteral("新")}));
}

void TestDatabase::library_missingPathDoesNotLoad() {
    QVERIFY(!SqliteLibrary::load(dir_.filePath(QStringLiteral("no-sqlite.so"))));
    QVERIFY(SqliteLibrary::isLoaded()); // the one loaded before stays usable
}

QUILLORY_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
