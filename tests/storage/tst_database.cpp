// data.dat: the schema, the GBK text in it, bound values and upkeep.

#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
    // Each test starts from a fresh temporary database.
    void init() { temp_.reset(true); }
    // Closing after each test lets the next reset replace the file.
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
    void value_ofAFailedResultStopsTheProgram_data();
    void value_ofAFailedResultStopsTheProgram();

private:
    // Declared first so that it is built before the three references below bind into it.
    TempDatabase temp_;
    QTemporaryDir& dir_ = temp_.dir;
    QString& path_ = temp_.path;
    Database& db_ = temp_.db;
};

void TestDatabase::createTables_sixTablesAndTheDefaultRow() {
    QVERIFY(Schema::createTables(db_).ok());
    const QList<Row> tables = checked(db_.select(
        QStringLiteral("select name from sqlite_master where type='table' order by name")));
    QStringList names;
    for (const Row& r : tables)
        names << r.text(QStringLiteral("name"));
    // Sorted because sqlite_master is queried in name order.
    QStringList expected = Schema::tableNames();
    expected.sort();
    QCOMPARE(names, expected);

    const QList<Row> rows = checked(db_.select(QStringLiteral("select rowid,* from systeminfo")));
    QCOMPARE(rows.size(), 1);
    const Row& r = rows.first();
    QCOMPARE(r.integer(QStringLiteral("rowid")), 1);
    QCOMPARE(r.text(QStringLiteral("标题")), QStringLiteral("羽页电子书阅读器"));
    QCOMPARE(r.text(QStringLiteral("字体")), QStringLiteral("宋体|12|0|0"));
    QCOMPARE(r.integer(QStringLiteral("背景颜色")), 16708839);
    // A column declared TEXT keeps "0" as text; integer() still converts it.
    QCOMPARE(r.value(QStringLiteral("行距")), QVariant(QStringLiteral("0"))); // declared TEXT
    QCOMPARE(r.integer(QStringLiteral("行距")), 0);
    // NUMERIC affinity stores the same kind of value as an integer.
    QCOMPARE(r.value(QStringLiteral("列距")), QVariant(qlonglong(2))); // NUMERIC
    QCOMPARE(r.text(QStringLiteral("皮肤")), QStringLiteral("0"));
    QCOMPARE(r.text(QStringLiteral("最后打开")), QStringLiteral(" "));
    QCOMPARE(r.integer(QStringLiteral("height")), 452);
    QCOMPARE(r.integer(QStringLiteral("width")), 650);
    QCOMPARE(r.boolean(QStringLiteral("一个实例")), true);
    QCOMPARE(r.boolean(QStringLiteral("背景类型")), false);
    QVERIFY(checked(db_.select(QStringLiteral("select * from systeminfo2"))).isEmpty());
}

void TestDatabase::createTables_storesChineseNamesAsGbkBytes() {
    QVERIFY(Schema::createTables(db_).ok());
    // Closed so that everything written is on disk before the raw bytes are read.
    db_.close();
    QFile f(path_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.contains(QByteArray("\xCE\xC4\xBC\xFE\xC3\xFB")));  // 文件名
    QVERIFY(!bytes.contains(QByteArray("\xE6\x96\x87\xE4\xBB\xB6"))); // not UTF-8
    QVERIFY(bytes.contains(QByteArray("\xCB\xCE\xCC\xE5|12|0|0")));   // 宋体|12|0|0
}

void TestDatabase::checkSysteminfo2_recreatesOnlyWhenMissing() {
    QVERIFY(Schema::createTables(db_).ok());
    QVERIFY(
        db_.execute(QStringLiteral("insert into systeminfo2(setname,value) values('DetectDir','')"))
            .ok());
    // The table exists with a row, and it must be left as it is.
    QVERIFY(Schema::checkSystemInfo2(db_).ok());
    QCOMPARE(checked(db_.select(QStringLiteral("select * from systeminfo2"))).size(), 1);
    QVERIFY(db_.execute(QStringLiteral("drop table systeminfo2")).ok());
    QVERIFY(Schema::checkSystemInfo2(db_).ok());
    QVERIFY(checked(db_.select(QStringLiteral("select * from systeminfo2"))).isEmpty());
}

void TestDatabase::boundText_roundTripsAnythingAsGbk_data() {
    QTest::addColumn<QString>("text");
    // SQL punctuation in bound values must be stored as text and never run.
    QTest::newRow("quotes and SQL") << "/书/a'b\"c;--d.txt";
    QTest::newRow("drop table") << "x'); drop table fileinfo; --";
    // A private-use character and a character beyond the basic plane.
    QTest::newRow("private use and astral")
        << QString(QChar(0xE000)) + QString::fromUtf8("\xF0\xA0\x80\x80");
    QTest::newRow("empty") << "";
}

void TestDatabase::boundText_roundTripsAnythingAsGbk() {
    QFETCH(QString, text);
    QVERIFY(Schema::createTables(db_).ok());
    QVERIFY(
        db_.execute(QStringLiteral("insert into fileinfo (文件名,作者) values (?,?)"), {text, text})
            .ok());
    const QList<Row> rows =
        checked(db_.select(QStringLiteral("select * from fileinfo where 文件名=?"), {text}));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("作者")), text);
    // Still one row, so none of the texts ran as SQL.
    QCOMPARE(checked(db_.select(QStringLiteral("select * from fileinfo"))).size(), 1);
    QCOMPARE(db_.lastInsertId(), rows.first().integer(QStringLiteral("id")));
}

void TestDatabase::row_convertsValuesAndFallsBack() {
    // Untyped columns keep each value's own type.
    QVERIFY(db_.execute(QStringLiteral("create table t (a, b, c, d, e)")).ok());
    QVERIFY(
        db_.execute(QStringLiteral("insert into t values (258, ' 12 ', 'abc', NULL, 2.7)")).ok());
    const Row r = checked(db_.select(QStringLiteral("select * from t"))).first();
    QCOMPARE(r.integer(QStringLiteral("a")), 258);
    // Text with spaces around a number converts; "abc", NULL and a missing column give the default
    // passed, and 2.7 is cut to 2.
    QCOMPARE(r.integer(QStringLiteral("b")), 12);
    QCOMPARE(r.integer(QStringLiteral("c"), -5), -5);
    QCOMPARE(r.integer(QStringLiteral("d"), 7), 7);
    QCOMPARE(r.integer(QStringLiteral("e")), 2);
    QCOMPARE(r.integer(QStringLiteral("missing"), 9), 9);
    QCOMPARE(r.boolean(QStringLiteral("a")), true);
    // A text that is no number falls back to the default passed, here true.
    QCOMPARE(r.boolean(QStringLiteral("c"), true), true);
    QCOMPARE(r.boolean(QStringLiteral("d")), false);
    QVERIFY(r.isNull(QStringLiteral("d")));
    QCOMPARE(r.text(QStringLiteral("d")), QString());
}

void TestDatabase::rebuild_replacesTheFileAndCompactWorksOnEmpty() {
    QVERIFY(Schema::createTables(db_).ok());
    QVERIFY(db_.execute(QStringLiteral("insert into historyinfo (文件名) values (?)"),
                        {QStringLiteral("a")})
                .ok());
    // rebuild yields whether the file was replaced; the new file has empty tables except for
    // systeminfo's default row.
    QVERIFY(checked(Schema::rebuild(db_)));
    QVERIFY(db_.isOpen());
    QVERIFY(checked(db_.select(QStringLiteral("select * from historyinfo"))).isEmpty());
    QCOMPARE(checked(db_.select(QStringLiteral("select * from systeminfo"))).size(), 1);
    QVERIFY(Schema::compact(db_).ok());

    // A folder that no longer lets the file go: the old file stays.
    if (::geteuid() == 0)
        QSKIP("running as root: every file can be deleted");
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool rebuilt = checked(Schema::rebuild(db_));
    // Write permission is restored before the check, so a failing test still leaves a folder that
    // can be deleted.
    QFile::setPermissions(dir_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!rebuilt);
    QVERIFY(QFile::exists(path_));
}

void TestDatabase::errors_areReportedWithTheStatement() {
    const DbResult<> failed = db_.execute(QStringLiteral("select * from 没有这个表"));
    QVERIFY(!failed.ok());
    // The error message carries the statement, shown here by the table name in it.
    QVERIFY(failed.error().message().contains(QStringLiteral("没有这个表")));
    // A closed connection opens itself again with the next statement.
    db_.close();
    QVERIFY(db_.execute(QStringLiteral("create table t (a)")).ok());
    QVERIFY(db_.isOpen());
}

void TestDatabase::busy_aSecondWriterWaitsForTheFirst() {
    QVERIFY(Schema::createTables(db_).ok());
    // Another program holds the file for writing for a moment.
    std::atomic<bool> locked{false};
    // Holds a write lock for 400 ms from another connection on another thread, as a second program
    // would.
    std::thread other([this, &locked] {
        Database first;
        checked(first.open(path_));
        checked(first.execute(QStringLiteral("BEGIN IMMEDIATE")));
        checked(first.execute(QStringLiteral("insert into historyinfo (文件名) values ('first')")));
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        checked(first.execute(QStringLiteral("COMMIT")));
    });
    // Starts the main insert only after the lock is held, so it must wait for the other
    // connection.
    while (!locked)
        std::this_thread::yield();
    QElapsedTimer waited;
    waited.start();
    QVERIFY(db_.execute(QStringLiteral("insert into historyinfo (文件名) values ('second')")).ok());
    other.join();
    // 300 and not 400, since some of the sleep passes before the timer starts; an insert that
    // failed at once would fail the check above.
    QVERIFY(waited.elapsed() >= 300);
    QCOMPARE(checked(db_.select(QStringLiteral("select * from historyinfo"))).size(), 2);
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
    QVERIFY(Schema::createTables(db_).ok());
    Database other;
    // Each trouble is set up so that the one insert below fails.
    if (trouble == QLatin1String("full")) {
        // No page more than the file has now.
        const qint64 pages = checked(db_.select(QStringLiteral("pragma page_count")))
                                 .first()
                                 .integer(QStringLiteral("page_count"));
        QVERIFY(db_.select(QStringLiteral("pragma max_page_count=") + QString::number(pages)).ok());
    } else if (trouble == QLatin1String("read-only")) {
        QVERIFY(db_.select(QStringLiteral("pragma query_only=1")).ok());
    } else if (trouble == QLatin1String("locked")) {
        // A short busy timeout, so the insert gives up soon against the exclusive lock.
        db_.setBusyTimeout(50);
        QVERIFY(other.open(path_).ok());
        QVERIFY(other.execute(QStringLiteral("begin exclusive")).ok());
    } else {
        QVERIFY(QFile::rename(path_, path_ + QStringLiteral(".moved")));
    }
    const DbResult<> failed =
        db_.execute(QStringLiteral("insert into historyinfo (文件名) values (?)"),
                    {QString(5000, QChar(0x4E66))});
    QVERIFY2(!failed.ok(), "the statement went through");
    const DatabaseError& e = failed.error();
    QCOMPARE(e.code(), code);
    QVERIFY2(e.readerText().contains(said), qPrintable(e.readerText()));
    // The reader's text names the data.dat file, and none of these troubles counts as damage.
    QVERIFY(e.readerText().contains(QStringLiteral("data.dat")));
    QVERIFY(!e.damaged());
}

void TestDatabase::replaced_fileMovedOverIsOpenedAnew() {
    QVERIFY(Schema::createTables(db_).ok());
    QVERIFY(db_.execute(QStringLiteral("insert into historyinfo (文件名) values ('旧')")).ok());
    // A copy made elsewhere, then moved over the open file (a sync, a
    // restore): the next statement writes into the copy, not the old file.
    const QString copy = dir_.filePath(QStringLiteral("copy.dat"));
    {
        Database c;
        QVERIFY(c.open(copy).ok());
        QVERIFY(Schema::createTables(c).ok());
        QVERIFY(c.execute(QStringLiteral("insert into historyinfo (文件名) values ('副本')")).ok());
    }
    // ::rename replaces the open file; QFile::rename would refuse, since the target exists.
    QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path_).constData()) ==
            0);
    QVERIFY(db_.execute(QStringLiteral("insert into historyinfo (文件名) values ('新')")).ok());
    Database check;
    QVERIFY(check.open(path_).ok());
    QStringList names;
    for (const Row& r : checked(check.select(QStringLiteral("select 文件名 from historyinfo"))))
        names << r.text(QStringLiteral("文件名"));
    // '旧' is absent, so the insert went into the moved copy, reopened by the connection.
    QCOMPARE(names, (QStringList{QStringLiteral("副本"), QStringLiteral("新")}));
}

void TestDatabase::library_missingPathDoesNotLoad() {
    QVERIFY(!SqliteLibrary::load(dir_.filePath(QStringLiteral("no-sqlite.so"))));
    QVERIFY(SqliteLibrary::isLoaded()); // the one loaded before stays usable
}

void TestDatabase::value_ofAFailedResultStopsTheProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("const reference") << "const";
    QTest::newRow("reference") << "reference";
    QTest::newRow("temporary") << "temporary";
}

// Each row takes the value of a failed result in a different way in a program of its own.
void TestDatabase::value_ofAFailedResultStopsTheProgram() {
    QFETCH(QString, how);
    // In a program of its own, which the failure ends.
    QProcess child;
    // Where a journal runs, Qt would write the message there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // The row's way is passed as the program's only argument; the message expected shows the
    // failure it is made to meet.
    child.start(QStringLiteral(QUILLORY_VALUE_OF_FAILURE_PROGRAM), {how});
    QVERIFY2(child.waitForFinished(30000), "the program did not end");
    const QString said = QString::fromUtf8(child.readAllStandardError());
    // The program must end by crashing, not by exiting normally.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(said.contains(QStringLiteral("disk I/O error (code 10)")), qPrintable(said));
}

QUILLORY_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
