// What the reader keeps in data.dat across runs, driven through the real
// main window: start-up, opening and closing books, history, exit, and the
// signals that end a session.

#include "app/DatabaseUpkeep.h"
#include "app/Lifecycle.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "documents/HistoryMenu.h"
#include "documents/OpeningMessages.h"
#include "navigation/MarksController.h"
#include "platform/Paths.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SettingsRecord.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"
#include "view/TurningController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <csignal>
#include <unistd.h>

namespace {

// Writes a book of `paragraphs` lines, each indented and numbered and ending in "\n"; the default
// of 400 is long enough for positions such as 5000 and for several page turns.
QString writeBook(const QTemporaryDir& dir, const QString& name, int paragraphs = 400) {
    QString text;
    for (int p = 0; p < paragraphs; ++p)
        text += QStringLiteral(
                    "　　第%1段，天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。寒来暑往，秋收冬藏。\n")
                    .arg(p);
    return writeText(dir, name, text);
}

// Counts every row of a table in data.dat through the fixtures' query; the name is joined into the
// SQL text, and it is only ever given fixed table names here.
int count(const QString& table) {
    return static_cast<int>(query(QStringLiteral("select * from ") + table).size());
}

// One run of the program: start-up, then whatever the test does, then exit.
struct Run {
    // Declared before reader, so it is built first and destroyed last, outliving the window that
    // is built with a reference to it.
    ReaderData readerData;
    MainWindow reader;
    // nullopt when start-up goes on with the window; a code when start-up ended the program, as -h
    // and -r do with 0.
    std::optional<int> exitCode;
    explicit Run(const QStringList& args = {QStringLiteral("quillory")})
        : reader(readerData, args) {
        // Start-up runs in the constructor, so by the time a test sees a Run the database has been
        // read and any start-up boxes have been shown.
        exitCode = reader.initialize();
    }
    // Show, then close, goes through the window's normal close, which is where the tests expect
    // position, settings and history to be stored.
    void showAndExit() {
        reader.show();
        reader.close();
    }
};

// True if any recorded box had exactly this text; order and count are not checked.
bool asked(const QString& text) {
    for (const MessageBox::Shown& box : MessageBox::shown())
        if (box.text == text)
            return true;
    return false;
}

// Asked at start-up when a last-opened book is stored; tests check whether it appeared at all.
const QString kResume = QStringLiteral("是否继续上次阅读？");

// The first row of systeminfo; most tests expect only one.
const Row settingsRow() {
    return query(QStringLiteral("select * from systeminfo")).first();
}

// Makes `folder` refuse to lose or gain entries while it is locked: the
// immutable flag as root (who ignores permissions), no write permission
// otherwise. False when neither takes effect on this machine.
bool lockFolder(const QString& folder, bool lock) {
    // Root ignores permission bits, so for root only the immutable flag can stop files from being
    // created or removed in the folder.
    if (::geteuid() == 0) {
        const int rc = QProcess::execute(
            QStringLiteral("chattr"), {lock ? QStringLiteral("+i") : QStringLiteral("-i"), folder});
        // A failing chattr, whether the tool or the file system lacks the flag, counts as no lock.
        if (rc != 0)
            return false;
    } else {
        // Read and enter rights stay, so the existing data file can still be opened; only adding
        // and removing entries is refused. The result is not checked here, since the probe below
        // tests what actually took effect.
        QFile::setPermissions(folder, lock
                                          ? QFile::ReadOwner | QFile::ExeOwner
                                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Unlocking reports success without any probe.
    if (!lock)
        return true;
    // If a new file can still be made, the lock had no effect: the probe is removed, the folder
    // unlocked, and false returned so the caller skips.
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        lockFolder(folder, false);
        return false;
    }
    return true;
}

} // namespace

// Each test starts without data.dat, with message boxes and the open-file dialog scripted so that
// questions take queued answers instead of waiting.
class TestStorageFlow : public QObject {
    Q_OBJECT
private slots:
    // The test's own look into data.dat needs SQLite and the data folder,
    // whichever test runs first.
    void initTestCase() {
        QVERIFY(SqliteLibrary::load());
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
    }
    void init() {
        // Every test starts as a first run, so the reader makes its tables afresh unless the test
        // has built the file itself.
        QFile::remove(dataFile());
        MessageBox::setScripted(true);
        OpenFileDialog::setScripted(true);
        // Drops the library override that the missing-driver test sets, so later tests load SQLite
        // the usual way.
        qunsetenv("QUILLORY_SQLITE_LIBRARY");
    }

    void startup_missingDriverStopsBeforeAnyDatabase();
    void startup_rebuildOptionWithoutDatabase();
    void startup_emptyFileIsReplacedAndNameValuesInserted();
    void startup_handBuiltGbkDatabaseIsAppliedAndWrittenBack();
    void startup_missingTableIsReportedNotFatal();
    void book_newFileGetsOneRecordAndSixMarks();
    void book_reopenReturnsToStoredPosition();
    void book_namesWithQuotesAreStoredExactly();
    void history_sevenBooksLeaveFive();
    void history_closeFileThenExitAsksNothingNextTime();
    void resume_yesReturnsToTheSamePage();
    void exit_storeFailureIsReported();
    void maintenance_rebuildAndCompactFromTheMenu();
    void signal_sigtermStoresTheOpenBook();

    // Faults found in start-up and storage, mended
    void commandLine_relativeNameIsKeptAsFullName();
    void exit_storesNormalBoundsWhenMaximisedOrFullScreen_data();
    void exit_storesNormalBoundsWhenMaximisedOrFullScreen();
    void startup_missingHistoryCostsOnlyTheHistory();
    void maintenance_rebuildAsksFirstAndNoKeepsEverything();
    void maintenance_failedRebuildIsReportedAndExitStillStores();
    void open_failedFileLeavesNoLastOpenedName_data();
    void open_failedFileLeavesNoLastOpenedName();
    void exit_storesIntoTheRowTheSettingsCameFrom_data();
    void exit_storesIntoTheRowTheSettingsCameFrom();

private:
    // One folder holds the books of every test for the whole run; each test uses its own file
    // names.
    QTemporaryDir books_;
};

void TestStorageFlow::startup_missingDriverStopsBeforeAnyDatabase() {
    // With the data folder gone, the checks below show the folder is made again even though no
    // database file is created.
    QDir(Paths::dataFolder()).removeRecursively();
    // The override names a file under a folder that does not exist, so loading the driver must
    // fail.
    qputenv("QUILLORY_SQLITE_LIBRARY",
            books_.filePath(QStringLiteral("gone/libsqlite3.so")).toUtf8());
    // -h would show the usage text, but the driver check comes first and ends start-up with code
    // 0.
    Run run({QStringLiteral("quillory"), QStringLiteral("-h")});
    QCOMPARE(run.exitCode, std::optional<int>(0));
    QCOMPARE(MessageBox::shown().size(), 1); // the driver message, not the usage text
    QCOMPARE(MessageBox::shown().first().text, Lifecycle::driverMissingText());
    QVERIFY(QFileInfo(Paths::dataFolder()).isDir());
    QVERIFY(!QFile::exists(dataFile()));
}

// -r with no data.dat builds a new file, reports success and ends start-up with 0: one settings
// row and no marks.
void TestStorageFlow::startup_rebuildOptionWithoutDatabase() {
    Run run({QStringLiteral("quillory"), QStringLiteral("-r")});
    QCOMPARE(run.exitCode, std::optional<int>(0));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("重建数据库成功！"));
    QCOMPARE(count(QStringLiteral("systeminfo")), 1);
    QCOMPARE(count(QStringLiteral("markinfo")), 0);
}

void TestStorageFlow::startup_emptyFileIsReplacedAndNameValuesInserted() {
    // A zero-byte data.dat is replaced by a full new database holding the default settings.
    QFile empty(dataFile());
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    {
        Run run;
        QCOMPARE(run.exitCode, std::nullopt);
        QCOMPARE(run.reader.windowTitle(), QStringLiteral("羽页电子书阅读器"));
        // A new file's look: margins of about 5 % of the width, a CJK serif
        // with room between lines, and a first window sized to the desktop.
        QCOMPARE(part<ReadingView>(run.reader)->margins(), QMargins(48, 32, 48, 32));
        QCOMPARE(part<ReadingView>(run.reader)->font().family(),
                 QStringLiteral("Noto Serif CJK SC"));
        QCOMPARE(part<ReadingView>(run.reader)->lineSpacing(), 8);
        const QRect desk = run.reader.screen()->availableGeometry();
        QVERIFY(run.reader.width() > 650 && run.reader.width() <= desk.width());
        QVERIFY(run.reader.height() > 452 && run.reader.height() <= desk.height());
        // The database is closed before the run ends, so the checks after the block read only what
        // is in the file.
        run.readerData.database.close();
    }
    QCOMPARE(count(QStringLiteral("systeminfo")), 1);
    const QList<Row> values = query(QStringLiteral("select * from systeminfo2"));
    // Nine settings and the help menu's three addresses.
    QCOMPARE(values.size(), 12);
}

// The file is built by hand as another reader would leave it; start-up applies each value, and at
// exit the values are written back, the turning type in the reader's own form.
void TestStorageFlow::startup_handBuiltGbkDatabaseIsAppliedAndWrittenBack() {
    const QString book = writeBook(books_, QStringLiteral("旧书.txt"));
    {
        // As the Windows reader leaves it: GBK text, its own settings.
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        QVERIFY(Schema::createTables(db).ok());
        // The title holds both quote kinds so that any change on the way in or out shows; 最后打开
        // ends with a space, the same form the reader writes; turning type 258 is read as ByPixel
        // and stored back as 2 (checked below).
        QVERIFY(db.execute(QStringLiteral("update systeminfo set 标题=?, 字体=?, 行距=?, 列距=?, "
                                          "背景颜色=?, 最后打开=?, 翻页类型=258"),
                           {QStringLiteral("我的\"书房'"), QStringLiteral("微软雅黑|14|1|255"),
                            QStringLiteral("4"), 0, 255, book + QLatin1Char(' ')})
                    .ok());
        // Four margin rows of 12 become margins of 12 on every side.
        for (const char* key : {"MarginLeft", "MarginRight", "MarginTop", "MarginBottom"})
            QVERIFY(
                db.execute(QStringLiteral("insert into systeminfo2(setname,value) values(?,'12')"),
                           {QString::fromLatin1(key)})
                    .ok());
        // A PunctuationRules value of 0 leaves punctuationRules() false.
        QVERIFY(
            db.execute(QStringLiteral(
                           "insert into systeminfo2(setname,value) values('PunctuationRules','0')"))
                .ok());
    }
    // Yes to the resume question, so the stored last-opened book is opened.
    MessageBox::setNextAnswer(true);
    {
        Run run;
        QCOMPARE(run.reader.windowTitle(), QStringLiteral("我的\"书房'"));
        QVERIFY(asked(kResume));
        QCOMPARE(run.readerData.state.currentFileName, book);
        ReadingView& read = *part<ReadingView>(run.reader);
        QCOMPARE(read.margins(), QMargins(12, 12, 12, 12));
        QVERIFY(!read.punctuationRules());
        QCOMPARE(read.lineSpacing(), 4);
        QCOMPARE(read.letterSpacing(), 0);
        QCOMPARE(read.turningMode(), TurningMode::ByPixel);
        // QFontInfo gives the family actually matched, which the test expects to be Noto Sans CJK
        // SC, while the stored 字体 text is written back unchanged.
        QCOMPARE(QFontInfo(read.font()).family(), QStringLiteral("Noto Sans CJK SC"));
        QVERIFY(read.font().bold());
        QCOMPARE(read.fontColor(), QColor(255, 0, 0));
        QCOMPARE(read.color(), QColor(255, 0, 0));
        run.showAndExit();
    }
    const Row row = query(QStringLiteral("select * from systeminfo")).first();
    QCOMPARE(row.text(QStringLiteral("标题")), QStringLiteral("我的\"书房'"));
    QCOMPARE(row.text(QStringLiteral("字体")), QStringLiteral("微软雅黑|14|1|255"));
    QCOMPARE(row.integer(QStringLiteral("翻页类型")), 2);
    QCOMPARE(row.text(QStringLiteral("最后打开")), book + QLatin1Char(' '));
    const QList<Row> margins =
        query(QStringLiteral("select * from systeminfo2 where setname like 'Margin%'"));
    QCOMPARE(margins.size(), 4);
    for (const Row& m : margins)
        QCOMPARE(m.text(QStringLiteral("value")), QStringLiteral("12"));
}

// A missing table is reported in one box, but start-up goes on (exitCode nullopt).
void TestStorageFlow::startup_missingTableIsReportedNotFatal() {
    {
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        QVERIFY(Schema::createTables(db).ok());
        QVERIFY(db.execute(QStringLiteral("drop table historyinfo")).ok());
    }
    Run run;
    QCOMPARE(run.exitCode, std::nullopt);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("historyinfo")));
    // The rebuild from the menu repairs the file.
    MessageBox::setNextAnswer(true);
    action(run.reader, "RebuildDatabase")->trigger();
    QVERIFY(part<HistoryMenu>(run.reader)->load().ok());
    QCOMPARE(historyAction(run.reader, 0)->text(), QStringLiteral("--无记录--"));
}

// A book named on the command line gets one fileinfo row and marks 0 to 5 with position -1, and
// reading starts at position 1.
void TestStorageFlow::book_newFileGetsOneRecordAndSixMarks() {
    const QString book = writeBook(books_, QStringLiteral("新书.txt"));
    {
        Run run({QStringLiteral("quillory"), book});
        QVERIFY(part<ReadingView>(run.reader)->isActive());
        QCOMPARE(part<ReadingView>(run.reader)->position(), 1);
        QVERIFY(run.readerData.state.settings.fileId > 0);
        run.readerData.database.close();
    }
    const QList<Row> files = query(QStringLiteral("select * from fileinfo"));
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().text(QStringLiteral("文件名")), book);
    const QList<Row> marks = query(QStringLiteral("select * from markinfo order by number"));
    QCOMPARE(marks.size(), 6);
    for (int n = 0; n < 6; ++n) {
        QCOMPARE(marks.at(n).integer(QStringLiteral("number")), n);
        QCOMPARE(marks.at(n).integer(QStringLiteral("position")), -1);
    }
}

void TestStorageFlow::book_reopenReturnsToStoredPosition() {
    const QString book = writeBook(books_, QStringLiteral("长书.txt"));
    {
        Run run({QStringLiteral("quillory"), book});
        // Position 5000 is stored in mark 0 at exit; reopening returns to it without adding a
        // second fileinfo row.
        part<ReadingView>(run.reader)->setPosition(5000);
        run.showAndExit();
    }
    QCOMPARE(query(QStringLiteral("select position from markinfo where number=0"))
                 .first()
                 .integer(QStringLiteral("position")),
             5000);
    Run again({QStringLiteral("quillory"), book});
    QCOMPARE(part<ReadingView>(again.reader)->position(), 5000);
    QCOMPARE(count(QStringLiteral("fileinfo")), 1);
}

void TestStorageFlow::book_namesWithQuotesAreStoredExactly() {
    // Quotes, a semicolon and "--" in the name must come back exactly in every table, with no
    // extra statement run (the systeminfo count stays 1).
    const QString book = writeBook(books_, QStringLiteral("a'b\"c;--d.txt"), 5);
    {
        Run run({QStringLiteral("quillory"), book});
        QVERIFY(part<ReadingView>(run.reader)->isActive());
        run.showAndExit();
    }
    QCOMPARE(query(QStringLiteral("select * from fileinfo where 文件名=?"), {book}).size(), 1);
    QCOMPARE(query(QStringLiteral("select * from historyinfo where 文件名=?"), {book}).size(), 1);
    QCOMPARE(query(QStringLiteral("select 最后打开 from systeminfo"))
                 .first()
                 .text(QStringLiteral("最后打开")),
             book + QLatin1Char(' '));
    QCOMPARE(count(QStringLiteral("systeminfo")), 1); // nothing else was run
}

// Opens seven books in a row; the history ends up with the five newest, newest first, and the
// placeholder state after clearing is checked too.
void TestStorageFlow::history_sevenBooksLeaveFive() {
    Run run;
    QStringList names;
    for (int i = 1; i <= 7; ++i) {
        names << writeBook(books_, QStringLiteral("书%1.txt").arg(i), 3);
        // The chosen name is set in state before each open, as well as being passed to openFile.
        run.readerData.state.chosenFileName = names.last();
        QVERIFY(part<BookSession>(run.reader)->openFile(names.last()));
    }
    // After the book is closed, the history table holds five rows: names[6] down to names[2].
    part<BookSession>(run.reader)->closeBookByCommand();
    QCOMPARE(count(QStringLiteral("historyinfo")), 5);
    QCOMPARE(part<HistoryMenu>(run.reader)->names(),
             (QStringList{names[6], names[5], names[4], names[3], names[2]}));
    QVERIFY(historyAction(run.reader, 0)->isEnabled());

    // Opening from the history menu, then clearing it.
    part<HistoryMenu>(run.reader)->openItem(historyAction(run.reader, 2));
    QCOMPARE(run.readerData.state.currentFileName, names[4]);
    // Clearing empties the table and leaves a single visible, disabled placeholder; the other
    // items are hidden.
    part<HistoryMenu>(run.reader)->clear();
    QCOMPARE(count(QStringLiteral("historyinfo")), 0);
    QCOMPARE(historyAction(run.reader, 0)->text(), QStringLiteral("--无记录--"));
    QVERIFY(!historyAction(run.reader, 0)->isEnabled());
    QVERIFY(historyAction(run.reader, 0)->isVisible());
    QVERIFY(!historyAction(run.reader, 1)->isVisible());
}

void TestStorageFlow::history_closeFileThenExitAsksNothingNextTime() {
    const QString book = writeBook(books_, QStringLiteral("关闭.txt"), 5);
    {
        Run run({QStringLiteral("quillory"), book});
        run.reader.show();
        // Closing the book by command before exit leaves no last-opened file, so the next run
        // neither asks to resume nor opens anything.
        part<BookSession>(run.reader)->closeBookByCommand();
        QVERIFY(!action(run.reader, "closeBookAction")->isEnabled());
        run.reader.close();
    }
    MessageBox::clearShown();
    Run next;
    QVERIFY(!asked(kResume));
    QVERIFY(!part<ReadingView>(next.reader)->isActive());
}

void TestStorageFlow::resume_yesReturnsToTheSamePage() {
    const QString book = writeBook(books_, QStringLiteral("续读.txt"));
    int page = 0;
    {
        Run run({QStringLiteral("quillory"), book});
        run.reader.show();
        // Three page turns move past the starting position 1; exit stores the page reached, and
        // Yes at the next start returns to it.
        for (int i = 0; i < 3; ++i)
            part<ReadingView>(run.reader)->nextPage();
        page = part<ReadingView>(run.reader)->position();
        QVERIFY(page > 1);
        run.reader.close();
    }
    MessageBox::setNextAnswer(true);
    Run next;
    QVERIFY(asked(kResume));
    QCOMPARE(next.readerData.state.currentFileName, book);
    QCOMPARE(part<ReadingView>(next.reader)->position(), page);
    next.showAndExit();

    // No opens nothing, and the exit after it stores no last-opened file.
    MessageBox::clearShown();
    // No at the resume question opens nothing, and the exit after it clears the last-opened file,
    // so the third run asks nothing.
    MessageBox::setNextAnswer(false);
    {
        Run declined;
        QVERIFY(asked(kResume));
        QVERIFY(!part<ReadingView>(declined.reader)->isActive());
        declined.showAndExit();
    }
    MessageBox::clearShown();
    Run third;
    QVERIFY(!asked(kResume));
}

void TestStorageFlow::exit_storeFailureIsReported() {
    Run run;
    // Dropping systeminfo2 while the window runs makes the store at exit fail.
    QVERIFY(run.readerData.database.execute(QStringLiteral("drop table systeminfo2")).ok());
    run.showAndExit();
    // Said in the reader's words, with 重试 and 放弃 (the script answers 放弃).
    QCOMPARE(MessageBox::shown().last().kind, MessageBox::Kind::Retry);
    QVERIFY(MessageBox::shown().last().text.startsWith(QStringLiteral("阅读位置和设置未能保存：")));
    QVERIFY(MessageBox::shown().last().text.contains(QStringLiteral("systeminfo2")));
}

void TestStorageFlow::maintenance_rebuildAndCompactFromTheMenu() {
    const QString book = writeBook(books_, QStringLiteral("重建.txt"), 5);
    Run run({QStringLiteral("quillory"), book});
    action(run.reader, "ArchDatabase")->trigger();
    QVERIFY(asked(QStringLiteral("压缩数据库完成！")));
    // Yes answers the rebuild's question, which otherwise defaults to No.
    MessageBox::setNextAnswer(true);
    action(run.reader, "RebuildDatabase")->trigger();
    QVERIFY(asked(QStringLiteral("重建数据库完成！")));
    // The rebuild empties fileinfo even though a book is open.
    QCOMPARE(
        checked(run.readerData.database.select(QStringLiteral("select * from fileinfo"))).size(),
        0);
    // The open book stays open; at exit it enters the new history.
    QVERIFY(part<ReadingView>(run.reader)->isActive());
    run.showAndExit();
    QCOMPARE(query(QStringLiteral("select * from historyinfo")).size(), 1);
}

// Runs the built program as its own process, sends SIGTERM once it handles that signal, and
// expects the same stores as a normal exit.
void TestStorageFlow::signal_sigtermStoresTheOpenBook() {
    // The program is looked for one folder above the test binary; the test is skipped when it is
    // not there.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../quillory");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the reader program is not built");
    const QString book = writeBook(books_, QStringLiteral("信号.txt"), 50);

    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the process run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    reader.setProcessEnvironment(env);
    reader.start(program, {book});
    QVERIFY(reader.waitForStarted());
    // The book is open once its record exists. Until the program has made
    // its tables, a look into the file finds none.
    const auto bookOpened = [] {
        if (!QFile::exists(dataFile()))
            return false;
        // tryQuery yields a failed result, instead of failing the test, while the tables do not
        // exist yet; six marks means the new book's record is complete.
        const DbResult<QList<Row>> marks = tryQuery(QStringLiteral("select * from markinfo"));
        return marks.ok() && marks.value().size() == 6;
    };
    QTRY_VERIFY_WITH_TIMEOUT(bookOpened(), 10000);
    // Waits until the process catches SIGTERM; sent earlier, the default action would end it with
    // nothing stored.
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(reader, SIGTERM), 10000);
    ::kill(static_cast<pid_t>(reader.processId()), SIGTERM);
    QVERIFY(reader.waitForFinished(10000));
    // NormalExit means the program finished on its own after the signal, not through the signal's
    // default action.
    QCOMPARE(reader.exitStatus(), QProcess::NormalExit);

    // Stored as at a normal exit: position, history, last-opened file.
    QCOMPARE(query(QStringLiteral("select position from markinfo where number=0"))
                 .first()
                 .integer(QStringLiteral("position")),
             1);
    QCOMPARE(query(QStringLiteral("select * from historyinfo")).size(), 1);
    QCOMPARE(query(QStringLiteral("select 最后打开 from systeminfo"))
                 .first()
                 .text(QStringLiteral("最后打开")),
             book + QLatin1Char(' '));
}

void TestStorageFlow::commandLine_relativeNameIsKeptAsFullName() {
    const QString book = writeBook(books_, QStringLiteral("相对.txt"), 5);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(books_.path()));
    {
        // The relative name with spaces around it is trimmed and made absolute against the current
        // folder, then kept as the full name.
        Run run({QStringLiteral("quillory"), QStringLiteral(" ./相对.txt ")});
        // The working folder is set back right after start-up, so later code and tests resolve
        // paths as before.
        QDir::setCurrent(before);
        QCOMPARE(run.readerData.state.currentFileName, book);
        run.showAndExit();
    }
    // Opened again by its full name, from another folder: the same book.
    {
        Run run({QStringLiteral("quillory"), book});
        QCOMPARE(run.readerData.state.currentFileName, book);
        run.showAndExit();
    }
    // Opening by relative name and then by full name made one book: one fileinfo row, one history
    // row.
    const QList<Row> books = query(QStringLiteral("select * from fileinfo"));
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.first().text(QStringLiteral("文件名")), book);
    QCOMPARE(count(QStringLiteral("historyinfo")), 1);
    QCOMPARE(settingsRow().text(QStringLiteral("最后打开")), book + QLatin1Char(' '));
}

void TestStorageFlow::exit_storesNormalBoundsWhenMaximisedOrFullScreen_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("maximised") << false;
    QTest::newRow("full screen") << true;
}

void TestStorageFlow::exit_storesNormalBoundsWhenMaximisedOrFullScreen() {
    QFETCH(bool, fullScreen);
    {
        Run run;
        // The normal size is 640×400; after maximising or going full screen, exit must store this
        // size and not the enlarged one.
        run.reader.resize(640, 400);
        run.reader.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.reader));
        const QSize screen = run.reader.screen()->geometry().size();
        // The screen must be larger than 640×400, or enlarging the window would not change its
        // size.
        QVERIFY(screen.width() > 640 && screen.height() > 400);
        if (fullScreen)
            run.reader.showFullScreen();
        else
            run.reader.showMaximized();
        // Waits until the window has really grown before closing.
        QTRY_VERIFY(run.reader.width() > 640);
        run.reader.close();
    }
    const Row row = settingsRow();
    QCOMPARE(row.integer(QStringLiteral("width")), 640);
    QCOMPARE(row.integer(QStringLiteral("height")), 400);
}

void TestStorageFlow::startup_missingHistoryCostsOnlyTheHistory() {
    {
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        QVERIFY(Schema::createTables(db).ok());
        QVERIFY(db.execute(QStringLiteral("drop table historyinfo")).ok());
        // The DetectDir row holds the books folder; it must arrive in settings.watchedFolder
        // despite the missing history table.
        QVERIFY(db.execute(QStringLiteral(
                               "insert into systeminfo2(setname,value) values('DetectDir',?)"),
                           {books_.path()})
                    .ok());
        for (const char* key : {"MarginLeft", "MarginRight", "MarginTop", "MarginBottom"})
            QVERIFY(
                db.execute(QStringLiteral("insert into systeminfo2(setname,value) values(?,'12')"),
                           {QString::fromLatin1(key)})
                    .ok());
    }
    {
        Run run;
        QCOMPARE(run.exitCode, std::nullopt);
        QCOMPARE(MessageBox::shown().size(), 1);
        const QString text = MessageBox::shown().first().text;
        // The message names the history table and the rebuild; nothing else goes wrong at
        // start-up.
        QVERIFY2(text.contains(QStringLiteral("历史记录表")) &&
                     text.contains(QStringLiteral("重建数据库")),
                 qPrintable(text));
        // The name/value rows were read all the same.
        QCOMPARE(part<ReadingView>(run.reader)->margins(), QMargins(12, 12, 12, 12));
        QCOMPARE(run.readerData.state.settings.watchedFolder, books_.path());
        run.showAndExit();
    }
    // After exit, DetectDir keeps the folder, margins stay 12, and every other row except the Url
    // ones is "1".
    for (const Row& r : query(QStringLiteral("select * from systeminfo2"))) {
        const QString name = r.text(QStringLiteral("setname"));
        // The help menu's addresses keep their defaults (tst_webaddresses).
        if (name.endsWith(QLatin1String("Url")))
            continue;
        // Rows not named Margin… are treated here as switches whose stored value is "1".
        const bool isSwitch = !name.startsWith(QLatin1String("Margin"));
        const QString expected = name == QLatin1String("DetectDir") ? books_.path()
                                 : isSwitch                         ? QStringLiteral("1")
                                                                    : QStringLiteral("12");
        QCOMPARE(r.text(QStringLiteral("value")), expected);
    }
}

void TestStorageFlow::maintenance_rebuildAsksFirstAndNoKeepsEverything() {
    const QString book = writeBook(books_, QStringLiteral("留下.txt"), 5);
    Run run({QStringLiteral("quillory"), book});
    MessageBox::clearShown();
    // No to the rebuild's question, which defaults to No, leaves the book's one fileinfo row and
    // six marks untouched.
    MessageBox::setNextAnswer(false);
    action(run.reader, "RebuildDatabase")->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown question = MessageBox::shown().first();
    QCOMPARE(question.kind, MessageBox::Kind::Question);
    QCOMPARE(question.text, DatabaseUpkeep::rebuildQuestionText());
    QVERIFY(!question.defaultYes);
    QCOMPARE(count(QStringLiteral("fileinfo")), 1);
    QCOMPARE(count(QStringLiteral("markinfo")), 6);
}

// A locked data folder makes the rebuild fail; the failure is reported, and the exit afterwards
// still stores the title without any further box.
void TestStorageFlow::maintenance_failedRebuildIsReportedAndExitStillStores() {
    const QString folder = Paths::dataFolder();
    {
        Run run;
        run.reader.show();
        run.reader.setWindowTitle(QStringLiteral("重建失败之后"));
        // The lock comes after the window is shown, so start-up ran normally; lockFolder undoes
        // itself before returning false, so the skip leaves the folder as it was.
        if (!lockFolder(folder, true))
            QSKIP("no way to make the data folder refuse a deletion here");
        MessageBox::clearShown();
        MessageBox::setNextAnswer(true);
        action(run.reader, "RebuildDatabase")->trigger();
        // Unlocked straight after the rebuild and before any QCOMPARE, since a failing compare
        // would end the test and leave the folder locked for the tests that follow.
        lockFolder(folder, false);
        // Two boxes: the rebuild's question and its error.
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().last().kind, MessageBox::Kind::Error);
        QVERIFY(MessageBox::shown().last().text.startsWith(QStringLiteral("重建数据库失败！")));
        run.reader.close();
        QCOMPARE(MessageBox::shown().size(), 2); // the exit stored without a fault
    }
    QCOMPARE(settingsRow().text(QStringLiteral("标题")), QStringLiteral("重建失败之后"));
}

void TestStorageFlow::open_failedFileLeavesNoLastOpenedName_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("command line") << QStringLiteral("command line");
    QTest::newRow("history, after a book that opened") << QStringLiteral("history");
}

// A book that cannot be read, opened from the command line or from the history after a good book,
// shows the read error and clears the chosen name; exit then stores no book.
void TestStorageFlow::open_failedFileLeavesNoLastOpenedName() {
    QFETCH(QString, way);
    const QString good = writeBook(books_, QStringLiteral("在.txt"), 5);
    const QString gone = writeBook(books_, QStringLiteral("将删.txt"), 5);
    if (way == QLatin1String("history")) {
        // This earlier run puts gone into the history, so it is item 0 once its file has been
        // removed.
        Run earlier({QStringLiteral("quillory"), gone});
        earlier.showAndExit();
    }
    QVERIFY(QFile::remove(gone));
    MessageBox::clearShown();
    {
        Run run({QStringLiteral("quillory"), way == QLatin1String("history") ? good : gone});
        run.reader.show();
        if (way == QLatin1String("history")) {
            QCOMPARE(part<HistoryMenu>(run.reader)->names().value(0), gone);
            historyAction(run.reader, 0)->trigger();
        }
        QVERIFY(asked(OpeningMessages::readErrorText()));
        QVERIFY(run.readerData.state.chosenFileName.isEmpty());
        run.reader.close();
    }
    // A single space: no file name, followed by the trailing space the reader writes after every
    // stored name.
    QCOMPARE(settingsRow().text(QStringLiteral("最后打开")), QStringLiteral(" "));
    MessageBox::clearShown();
    Run next;
    QVERIFY(!asked(kResume));
    QVERIFY(!asked(OpeningMessages::readErrorText()));
}

void TestStorageFlow::exit_storesIntoTheRowTheSettingsCameFrom_data() {
    QTest::addColumn<bool>("emptyTable");
    QTest::newRow("first row is not rowid 1") << false;
    QTest::newRow("table without a row") << true;
}

// The settings either sit in rowid 2 or have no row at all; exit must write to the row they came
// from, or make one, always leaving exactly one row.
void TestStorageFlow::exit_storesIntoTheRowTheSettingsCameFrom() {
    QFETCH(bool, emptyTable);
    {
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        QVERIFY(Schema::createTables(db).ok());
        if (emptyTable) {
            QVERIFY(db.execute(QStringLiteral("delete from systeminfo")).ok());
        } else {
            // Adds a second settings row next to the one createTables made; after rowid 1 is
            // deleted, only rowid 2 is left, with its own title.
            QVERIFY(Schema::insertDefaultSettings(db).ok());
            QVERIFY(db.execute(QStringLiteral("delete from systeminfo where rowid=1")).ok());
            QVERIFY(db.execute(QStringLiteral("update systeminfo set 标题='第二行' where rowid=2"))
                        .ok());
        }
    }
    {
        Run run;
        // The rowid 2 title shows the settings were read from that row; an empty table gives the
        // default title.
        QCOMPARE(run.reader.windowTitle(),
                 emptyTable ? QStringLiteral("羽页电子书阅读器") : QStringLiteral("第二行"));
        run.reader.show();
        run.reader.setWindowTitle(QStringLiteral("存回原行"));
        run.reader.close();
    }
    const QList<Row> rows = query(QStringLiteral("select rowid,标题 from systeminfo"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("标题")), QStringLiteral("存回原行"));
    // rowid 2 still there shows exit updated that row in place instead of inserting a new one.
    if (!emptyTable)
        QCOMPARE(rows.first().integer(QStringLiteral("rowid")), 2);
}

QUILLORY_TEST_MAIN(TestStorageFlow)
#include "tst_storageflow.moc"
