// The texts of the status line, as tables: the rotating messages that
// depend on the clock and on the open file.

#include "navigation/StatusLine.h"
#include "support/TestMain.h"

// QtTest runs each test slot once per row of its paired _data slot, with QFETCH reading that row's
// columns by name.
class StatusLineTest : public QObject {
    Q_OBJECT
private slots:
    void message_clockShowsTimeWithoutZone_data();
    void message_clockShowsTimeWithoutZone();
    void message_fileShowsNameOnly_data();
    void message_fileShowsNameOnly();
};

void StatusLineTest::message_clockShowsTimeWithoutZone_data() {
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("expected");
    // QTime(9, 5, 7) must come out as "9:05:07": the hour has no leading zero, while the minutes
    // and seconds always take two digits.
    QTest::newRow("morning, hour without a leading zero")
        << QTime(9, 5, 7) << QStringLiteral("现在时间：9:05:07");
    QTest::newRow("midnight") << QTime(0, 0, 0) << QStringLiteral("现在时间：0:00:00");
    QTest::newRow("evening, 24-hour clock")
        << QTime(23, 59, 59) << QStringLiteral("现在时间：23:59:59");
}

void StatusLineTest::message_clockShowsTimeWithoutZone() {
    QFETCH(QTime, now);
    QFETCH(QString, expected);
    // Message 2 is the clock text. The title, the 0 and the empty path are fixed, so only the time
    // decides the result.
    QCOMPARE(StatusLine::message(2, QStringLiteral("Quillory"), now, 0, QString()), expected);
}

void StatusLineTest::message_fileShowsNameOnly_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full path") << QStringLiteral("/home/读者/书/红楼梦.txt")
                               << QStringLiteral("当前文件：红楼梦.txt");
    QTest::newRow("name alone") << QStringLiteral("a.txt") << QStringLiteral("当前文件：a.txt");
    // A null path, before any file is opened, still gives the label, with nothing after the colon.
    QTest::newRow("no file yet") << QString() << QStringLiteral("当前文件：");
}

void StatusLineTest::message_fileShowsNameOnly() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // Message 4 is the file text, shown at a fixed noon. Only the part after the last slash is
    // kept, so "/home/读者/书/红楼梦.txt" shows as "红楼梦.txt".
    QCOMPARE(StatusLine::message(4, QStringLiteral("Quillory"), QTime(12, 0), 0, path), expected);
}

QUILLORY_TEST_MAIN(StatusLineTest)
#include "tst_statusline.moc"
