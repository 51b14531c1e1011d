// Hostile input the reader must survive: numbers in data.dat far outside
// what the settings dialog allows, files that are no regular files, stores
// that fail, and views too small for one line.

#include "app/Lifecycle.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "documents/OpeningMessages.h"
#include "documents/PositionStore.h"
#include "library/CatalogueWindow.h"
#include "navigation/MarksController.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

// Three hundred numbered lines, each ending in CRLF, give a book long enough to span many pages,
// so nextPage always has somewhere to go.
QString bookText() {
    QString text;
    for (int i = 1; i <= 300; ++i)
        text +=
            QStringLiteral("第%1段，床前明月光，疑是地上霜。举头望明月，低头思故乡。\r\n").arg(i);
    return text;
}

} // namespace

// Every case starts the reader against data.dat: some write a hostile value into it first, some
// lock it from a second connection or process, and all then check that the reader gives up, clamps
// or reports instead of hanging.
class ReliabilityTest : public QObject {
    Q_OBJECT
private slots:
    // A failure here stops every case in the class, since none of them can touch data.dat without
    // the library.
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init() {
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        // Removing data.dat before each case keeps one row's settings, marks or locks out of the
        // next.
        QFile::remove(dataFile());
    }

    void outOfRangeSettings_areClampedAndTheBookStillPages_data();
    void outOfRangeSettings_areClampedAndTheBookStillPages();
    void notRegularFiles_areRefusedByKind_data();
    void notRegularFiles_areRefusedByKind();
    void pipeAsBackgroundPicture_neverBlocksTheBook();
    void failedStores_areReportedAndTriedAgain();
    void lockedDatabase_commandsSayWhyAndChangeNothing();
    void terminationSignal_endsTheProgramWhateverTheStoreMeets_data();
    void terminationSignal_endsTheProgramWhateverTheStoreMeets();

private:
    // Created once for the object, not per case, so the FIFO made in a data function still exists
    // when its test function runs.
    QTemporaryDir dir_;
};

// Each row is an SQL statement that writes one out-of-range value, the settings field to check
// after start-up, and the value it must load as. An empty field means only the paging check below
// applies.
void ReliabilityTest::outOfRangeSettings_areClampedAndTheBookStillPages_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");
    // Settings that live in columns of systeminfo are changed in place, while those stored as
    // name/value pairs get a new systeminfo2 row.
    const QString row = QStringLiteral("update systeminfo set %1=%2");
    const QString pair = QStringLiteral("insert into systeminfo2(setname,value) values('%1','%2')");
    QTest::newRow("turning interval max")
        << row.arg("翻页时间", "2147483647") << "CrossTime" << 1000;
    QTest::newRow("line spacing max") << row.arg("行距", "2147483647") << "RowSpacing" << 255;
    QTest::newRow("line spacing min") << row.arg("行距", "-2147483648") << "RowSpacing" << 0;
    QTest::newRow("column spacing max") << row.arg("列距", "2147483647") << "ListSpacing" << 255;
    QTest::newRow("column spacing min") << row.arg("列距", "-2147483648") << "ListSpacing" << 0;
    // A REAL is not clamped like an integer: 1e30 must load as 2, not as the 255 that 2147483647
    // gives.
    QTest::newRow("spacing as a huge REAL") << row.arg("列距", "1e30") << "ListSpacing" << 2;
    QTest::newRow("spacing as NaN-ish REAL") << row.arg("行距", "-1e300") << "RowSpacing" << 0;
    QTest::newRow("margin min") << pair.arg("MarginLeft", "-2147483648") << "MarginLeft" << 0;
    QTest::newRow("margin max") << pair.arg("MarginTop", "2147483647") << "MarginTop" << 1000;
    // Window position and size have no field in Sets to compare, so these rows only show that the
    // page still lays out after them.
    QTest::newRow("window x") << row.arg("x", "2147483647") << "" << 0;
    QTest::newRow("window width") << row.arg("width", "2147483647") << "" << 0;
    // The huge number sits in the second of four |-separated parts of the font column, and must
    // load as a font size of 500.
    QTest::newRow("font size") << row.arg("字体", "'宋体|2147483647|0|0'") << "FontSize" << 500;
    // The lower bound for hours is 1, not 0: -5 loads as 1.
    QTest::newRow("reminder hours") << row.arg("定时提醒", "-5") << "AwokeHour" << 1;
    QTest::newRow("volume") << row.arg("音量", "150") << "VoiceVol" << 100;
}

void ReliabilityTest::outOfRangeSettings_areClampedAndTheBookStillPages() {
    QFETCH(QString, statement);
    QFETCH(QString, field);
    QFETCH(int, expected);
    {
        // Ends with the block, before the reader opens the same file.
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        // The tables are created first so the update or insert has a table to act on.
        QVERIFY(Schema::createTables(db).ok());
        QVERIFY(db.execute(statement).ok());
    }
    const QString book = writeText(dir_, QStringLiteral("书.txt"), bookText());
    ReaderData readerData;
    // The argument list holds only the program name, so no book is opened at start and the
    // settings alone are under test.
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    const Sets& s = readerData.state.settings;
    // Maps each data-column name to the loaded value, so one row format covers every setting.
    const QMap<QString, int> fields{
        {"CrossTime", s.turningInterval}, {"RowSpacing", s.lineSpacing},
        {"ListSpacing", s.letterSpacing}, {"MarginLeft", s.marginLeft},
        {"MarginTop", s.marginTop},       {"FontSize", s.font.size},
        {"AwokeHour", s.reminderHours},   {"VoiceVol", s.voiceVolume},
    };
    if (!field.isEmpty())
        QCOMPARE(fields.value(field), expected);

    // The page still lays out and turns, quickly.
    QVERIFY(openBook(reader, book));
    // Only the page turn is timed: a value that is clamped yet still makes layout crawl fails the
    // two-second bound.
    QElapsedTimer clock;
    clock.start();
    const int before = part<ReadingView>(reader)->position();
    part<ReadingView>(reader)->nextPage();
    // Strictly greater: a page that holds no characters would leave the position where it was.
    QVERIFY(part<ReadingView>(reader)->position() > before);
    QVERIFY(clock.elapsed() < 2000);
    reader.close();
}

void ReliabilityTest::notRegularFiles_areRefusedByKind_data() {
    QTest::addColumn<QString>("path");
    const QString fifo = dir_.filePath(QStringLiteral("管道.txt"));
    // mkfifo refuses a path that already exists, hence the remove first; a failure stops the whole
    // run, as there is nothing to test without the FIFO.
    QFile::remove(fifo);
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        qFatal("mkfifo failed");
    // Opening a FIFO for reading while nothing writes to it blocks, so the reader must refuse it
    // by its kind before it opens it.
    QTest::newRow("pipe without a writer") << fifo;
    // /dev/zero never reaches an end, so reading it whole would never return.
    QTest::newRow("endless device") << QStringLiteral("/dev/zero");
}

void ReliabilityTest::notRegularFiles_areRefusedByKind() {
    QFETCH(QString, path);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // Cleared after start-up so only the message about this path is counted.
    MessageBox::clearShown();
    QElapsedTimer clock;
    clock.start();
    // The refusal must come back within two seconds and leave no trace: no active view, no chosen
    // file name, exactly one message with the not-a-file text.
    QVERIFY(!part<BookSession>(reader)->openChosen(path));
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(!part<ReadingView>(reader)->isActive());
    QVERIFY(readerData.state.chosenFileName.isEmpty());
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, OpeningMessages::notAFileText(path));
    reader.close();
}

void ReliabilityTest::pipeAsBackgroundPicture_neverBlocksTheBook() {
    const QString fifo = dir_.filePath(QStringLiteral("背景.jpg"));
    QFile::remove(fifo);
    // The FIFO stands where a picture file is expected; opening it to read the picture would block
    // with no writer.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        QVERIFY(Schema::createTables(db).ok());
        // The type column is set along with the path so the reader tries to use the picture; the
        // path goes in as a bound value.
        QVERIFY(db.execute(QStringLiteral("update systeminfo set 背景类型='1', 背景图片=?"), {fifo})
                    .ok());
    }
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    MessageBox::clearShown();
    QElapsedTimer clock;
    clock.start();
    // The bound covers opening the book with the picture background in place: blocking on the FIFO
    // would exceed it.
    QVERIFY(openBook(reader, writeText(dir_, QStringLiteral("书.txt"), bookText())));
    QVERIFY(clock.elapsed() < 2000);
    // The picture background is turned off and the reader is told once that the picture could not
    // be opened.
    QVERIFY(!part<ReadingView>(reader)->pictureBackground());
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             QStringLiteral("背景图片打开失败，请重新设置背景图片！"));
    reader.close();
}

void ReliabilityTest::failedStores_areReportedAndTriedAgain() {
    const QString book = writeText(dir_, QStringLiteral("书.txt"), bookText());
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // A 50 ms busy wait keeps each store that meets the lock below short.
    readerData.database.setBusyTimeout(50);
    // Counts every storeFailed signal, and keeps its arguments for the status check.
    QSignalSpy failed(part<PositionStore>(reader), &PositionStore::storeFailed);
    QVERIFY(openBook(reader, book));
    part<ReadingView>(reader)->nextPage();
    part<ReadingView>(reader)->nextPage();
    const int position = part<ReadingView>(reader)->position();

    // Another process holds data.dat locked past the wait.
    auto other = std::make_unique<Database>();
    // A second connection, kept in a pointer so the lambda further down can roll it back from
    // inside the failure signal.
    QVERIFY(other->open(dataFile()).ok());
    // An exclusive transaction held open keeps the reader's writes out until the rollback.
    QVERIFY(other->execute(QStringLiteral("begin exclusive")).ok());
    // Closing the book stores its position; against the lock that store fails once, stays queued
    // as one pending store, and its message goes to the status label.
    action(reader, "closeBookAction")->trigger();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(part<PositionStore>(reader)->pendingStores(), 1);
    QCOMPARE(named<QLabel>(reader, "status")->text(), failed.first().first().toString());

    // Once the lock is gone the next store carries the closed book too.
    QVERIFY(other->execute(QStringLiteral("rollback")).ok());
    // With the lock gone, the queued store is carried along: nothing stays pending, the closed
    // book's position lands in markinfo row number 0, and historyinfo gains its one row.
    part<PositionStore>(reader)->storePositionIfChanged();
    QCOMPARE(part<PositionStore>(reader)->pendingStores(), 0);
    QCOMPARE(query(QStringLiteral("select position from markinfo where number=0"))
                 .first()
                 .integer(QStringLiteral("position")),
             position);
    QCOMPARE(query(QStringLiteral("select * from historyinfo")).size(), 1);

    // At a normal close the reader is told why and may try again: the
    // first try meets the lock, the second (the lock gone) stores.
    QVERIFY(openBook(reader, book));
    part<ReadingView>(reader)->nextPage();
    const int later = part<ReadingView>(reader)->position();
    QVERIFY(other->execute(QStringLiteral("begin exclusive")).ok());
    MessageBox::clearShown();
    // On the first failure the lock is rolled back, so the retry chosen through the message box
    // meets a free file; the store is the context object, so the connection goes when it does.
    QObject::connect(part<PositionStore>(reader), &PositionStore::storeFailed,
                     part<PositionStore>(reader),
                     [&] { checked(other->execute(QStringLiteral("rollback"))); });
    // Answers the Retry box with yes, so closing tries the store a second time.
    MessageBox::setNextAnswer(true);
    reader.close();
    // Exactly one box, of kind Retry, with the lock reason worked into the text, and the second
    // try stored the later position.
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.kind, MessageBox::Kind::Retry);
    QCOMPARE(box.text,
             Lifecycle::storeFailedText(QStringLiteral("数据文件 data.dat 正被其它程序使用")));
    QCOMPARE(query(QStringLiteral("select position from markinfo where number=0"))
                 .first()
                 .integer(QStringLiteral("position")),
             later);
}

void ReliabilityTest::lockedDatabase_commandsSayWhyAndChangeNothing() {
    const QString first = writeText(dir_, QStringLiteral("甲.txt"), bookText());
    const QString second = writeText(dir_, QStringLiteral("乙.txt"), bookText());
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    readerData.database.setBusyTimeout(50);
    QVERIFY(openBook(reader, first));
    // Opening the second book is what puts the first into the history menu, as H1.
    QVERIFY(openBook(reader, second)); // the first is now in the history
    part<ReadingView>(reader)->nextPage();
    const int position = part<ReadingView>(reader)->position();
    // The row counts taken now are compared after the lock is gone, to show that no command
    // changed anything.
    const auto marks = [] { return query(QStringLiteral("select * from markinfo")).size(); };
    const int markRows = marks();
    const int historyRows = query(QStringLiteral("select * from historyinfo")).size();

    // The catalogue is open with a book chosen before the lock comes.
    action(reader, "FileManager1")->trigger();
    // The catalogue is looked up among the main window's children after its action has run.
    CatalogueWindow* catalogue = reader.findChild<CatalogueWindow*>();
    QVERIFY(catalogue);
    // A book is chosen before the lock so the delete button is enabled when the delete later meets
    // the lock.
    catalogue->bookList->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    QVERIFY(catalogue->deleteButton->isEnabled());

    Database other;
    QVERIFY(other.open(dataFile()).ok());
    QVERIFY(other.execute(QStringLiteral("begin exclusive")).ok());
    // Every command's message must carry this same reason text.
    const QString locked = QStringLiteral("数据文件 data.dat 正被其它程序使用");
    // Cleared so message counts below begin at zero.
    MessageBox::clearShown();

    // Ctrl+1.
    reader.findChild<QAction*>(QStringLiteral("SaveMark1"))->trigger();
    // Saving bookmark 1 gives one message and the count then grows with each command that follows.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("保存书签1失败：%1。").arg(locked));

    // Opening from the history: the open book stays where it was.
    QAction* history = reader.findChild<QAction*>(QStringLiteral("H1"));
    // H1 holds the first book's path, so triggering it asks for a book other than the one open.
    QCOMPARE(history->data().toString(), first);
    // A failed open must leave the second book current and its page where it was.
    history->trigger();
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().last().text, OpeningMessages::openFailedText(locked));
    QCOMPARE(readerData.state.currentFileName, second);
    QCOMPARE(part<ReadingView>(reader)->position(), position);

    // Opening a bookmark: the page stays where it was.
    QVERIFY(!part<MarksController>(reader)->goToMark(MarkSlot::Bookmark1));
    // goToMark returned false and the page did not move.
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("打开书签1失败：%1。").arg(locked));
    QCOMPARE(part<ReadingView>(reader)->position(), position);

    // Clearing the history: the menu keeps its entries.
    action(reader, "clearHistoryAction")->trigger();
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("无法清除历史记录：%1。").arg(locked));
    // The history entry still holds the first book, so the menu was not emptied.
    QCOMPARE(history->data().toString(), first);

    // Deleting from the catalogue.
    MessageBox::setNextAnswer(true);
    // The yes answer goes to the confirmation, so the delete really reaches the locked file before
    // it fails.
    catalogue->deleteButton->click();
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("无法删除这条记录：%1。").arg(locked));

    QVERIFY(other.execute(QStringLiteral("rollback")).ok());
    // After the rollback, both books are still in fileinfo and the mark and history counts match
    // those taken before the lock.
    QCOMPARE(query(QStringLiteral("select * from fileinfo")).size(), 2);
    QCOMPARE(marks(), markRows);
    QCOMPARE(query(QStringLiteral("select * from historyinfo")).size(), historyRows);
}

// Two kinds of trouble for the store at exit: a missing settings table, which fails at once, and a
// lock held by another process, which fails after the busy wait.
void ReliabilityTest::terminationSignal_endsTheProgramWhateverTheStoreMeets_data() {
    QTest::addColumn<QString>("trouble");
    QTest::newRow("settings table gone") << QStringLiteral("drop table systeminfo");
    QTest::newRow("locked by another process") << QStringLiteral("begin exclusive");
}

void ReliabilityTest::terminationSignal_endsTheProgramWhateverTheStoreMeets() {
    QFETCH(QString, trouble);
    // The real program runs as a separate process so a termination signal can be sent to it; it is
    // expected one folder above the test binary.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../quillory");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the reader program is not built");
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    reader.setProcessEnvironment(env);
    reader.start(program, {writeText(dir_, QStringLiteral("书.txt"), bookText())});
    QVERIFY(reader.waitForStarted());
    // Data.dat may not exist yet, and may be mid-write, so a failed query counts as not yet open
    // rather than as an error.
    const auto bookOpened = [] {
        if (!QFile::exists(dataFile()))
            return false;
        const DbResult<QList<Row>> marks = tryQuery(QStringLiteral("select * from markinfo"));
        // Six markinfo rows are what the test waits for before going on.
        return marks.ok() && marks.value().size() == 6;
    };
    // Waits up to ten seconds for the book to be open.
    QTRY_VERIFY_WITH_TIMEOUT(bookOpened(), 10000);
    // The signal is sent only after catchesSignal holds for the process and SIGTERM.
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(reader, SIGTERM), 10000);

    Database other;
    QVERIFY(other.open(dataFile()).ok());
    // The trouble is made while the program runs, so its store at exit meets it.
    QVERIFY(other.execute(trouble).ok());
    ::kill(static_cast<pid_t>(reader.processId()), SIGTERM);
    // Each store gives up after the busy timeout; the bound here only keeps a
    // hung program from holding the suite, and is no measure of speed.
    QVERIFY(reader.waitForFinished(60000));
    // The program must finish and write its store-failure text to standard error, whichever
    // trouble it met.
    QVERIFY(reader.readAllStandardError().contains("保存数据出错"));
}

QUILLORY_TEST_MAIN(ReliabilityTest)
#include "tst_reliability.moc"
