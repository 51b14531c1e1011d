// Hostile input the reader must survive: numbers in data.dat far outside
// what the settings dialog allows, files that are no regular files, stores
// that fail, and views too small for one line.

#include "app/MainForm.h"
#include "documents/BookSession.h"
#include "platform/Paths.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "view/TReadText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

QString bookText() {
    QString text;
    for (int i = 1; i <= 300; ++i)
        text +=
            QStringLiteral("第%1段，床前明月光，疑是地上霜。举头望明月，低头思故乡。\r\n").arg(i);
    return text;
}

} // namespace

class ReliabilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init() {
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QFile::remove(dataFile());
    }

    void outOfRangeSettings_areClampedAndTheBookStillPages_data();
    void outOfRangeSettings_areClampedAndTheBookStillPages();

private:
    QTemporaryDir dir_;
};

void ReliabilityTest::outOfRangeSettings_areClampedAndTheBookStillPages_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");
    const QString row = QStringLiteral("update systeminfo set %1=%2");
    const QString pair = QStringLiteral("insert into systeminfo2(setname,value) values('%1','%2')");
    QTest::newRow("turning interval max")
        << row.arg("翻页时间", "2147483647") << "CrossTime" << 1000;
    QTest::newRow("line spacing max") << row.arg("行距", "2147483647") << "RowSpacing" << 255;
    QTest::newRow("line spacing min") << row.arg("行距", "-2147483648") << "RowSpacing" << 0;
    QTest::newRow("column spacing max") << row.arg("列距", "2147483647") << "ListSpacing" << 255;
    QTest::newRow("column spacing min") << row.arg("列距", "-2147483648") << "ListSpacing" << 0;
    QTest::newRow("spacing as a huge REAL") << row.arg("列距", "1e30") << "ListSpacing" << 2;
    QTest::newRow("spacing as NaN-ish REAL") << row.arg("行距", "-1e300") << "RowSpacing" << 0;
    QTest::newRow("margin min") << pair.arg("MarginLeft", "-2147483648") << "MarginLeft" << 0;
    QTest::newRow("margin max") << pair.arg("MarginTop", "2147483647") << "MarginTop" << 1000;
    QTest::newRow("window x") << row.arg("x", "2147483647") << "" << 0;
    QTest::newRow("window width") << row.arg("width", "2147483647") << "" << 0;
    QTest::newRow("font size") << row.arg("字体", "'宋体|2147483647|0|0'") << "FontSize" << 500;
    QTest::newRow("reminder hours") << row.arg("定时提醒", "-5") << "AwokeHour" << 1;
    QTest::newRow("volume") << row.arg("音量", "150") << "VoiceVol" << 100;
}

void ReliabilityTest::outOfRangeSettings_areClampedAndTheBookStillPages() {
    QFETCH(QString, statement);
    QFETCH(QString, field);
    QFETCH(int, expected);
    {
        Database db;
        db.open(dataFile());
        Schema::CreateTables(db);
        db.execute(statement);
    }
    const QString book = writeText(dir_, QStringLiteral("书.txt"), bookText());
    TReader reader({QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    const Sets& s = reader.state().Settings;
    const QMap<QString, int> fields{
        {"CrossTime", s.CrossTime},   {"RowSpacing", s.RowSpacing}, {"ListSpacing", s.ListSpacing},
        {"MarginLeft", s.MarginLeft}, {"MarginTop", s.MarginTop},   {"FontSize", s.Font.Size},
        {"AwokeHour", s.AwokeHour},   {"VoiceVol", s.VoiceVol},
    };
    if (!field.isEmpty())
        QCOMPARE(fields.value(field), expected);

    // The page still lays out and turns, quickly.
    QVERIFY(openBook(reader, book));
    QElapsedTimer clock;
    clock.start();
    const int before = reader.view->Pos();
    reader.view->nextPage();
    QVERIFY(reader.view->Pos() > before);
    QVERIFY(clock.elapsed() < 2000);
    reader.close();
}

QUILLORY_TEST_MAIN(ReliabilityTest)
#include "tst_reliability.moc"
