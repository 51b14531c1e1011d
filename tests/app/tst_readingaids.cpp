// The reading aids of the main window, driven through the real window:
// numbered bookmarks and free marks with the marks window, the reading
// position saved by its timer, the progress bars and the jump box, the
// rotating status line and the reading clock, automatic turning, the
// right-edge scroll bar and the idle cursor in full screen.
//
// Timers are never waited for: their handlers are called directly, with the
// counters they read set by the test.

#include "app/Lifecycle.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "documents/PositionStore.h"
#include "navigation/MarksController.h"
#include "navigation/MarksWindow.h"
#include "navigation/PointerHider.h"
#include "navigation/ReadingClock.h"
#include "navigation/StatusMessages.h"
#include "platform/Paths.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SettingsRecord.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"
#include "view/TurningController.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>
#include <optional>

namespace {

// Stored positions of mark `number` of book `fileId`, in row order.
QList<int> storedMarks(int fileId, int number) {
    // Each markinfo row for this book and mark number adds one position, so a number with no rows
    // gives an empty list. The tests use number 0 for the saved reading position, 1 to 5 for the
    // numbered bookmarks and 6 for free marks.
    QList<int> positions;
    // The rows are ordered by the no column, so repeated marks come back in the order the query
    // returns them, not sorted by position. This is why marks stored at 60, 60 and 120 compare as
    // that exact list.
    for (const Row& row :
         query(QStringLiteral("select position from markinfo where id=? and number=? order by no"),
               {fileId, number}))
        positions << int(row.integer(QStringLiteral("position")));
    return positions;
}

// `count` short paragraphs of one line each, each well inside the page width.
QString shortLines(int count, const QString& marker = QStringLiteral("第")) {
    QString text;
    for (int i = 1; i <= count; ++i)
        text += marker + QStringLiteral("%1行，短句。\n").arg(i);
    return text;
}

// Short lines padded with ASCII to exactly `units` UTF-16 code units (the
// reader turns each line feed into a carriage return of the same length).
QString exactLength(int units) {
    QString text;
    for (int i = 1;; ++i) {
        const QString line = QStringLiteral("第%1行，短句。\n").arg(i);
        // The check runs before the append, so text never grows past `units` and the padding count
        // below is never negative.
        if (text.size() + line.size() > units)
            break;
        text += line;
    }
    return text + QString(units - text.size(), QLatin1Char('a'));
}

// Keys go to the window handle, so the main window's shortcuts see them as they would a real key
// press. Control is the default because the mark commands here are Ctrl+digit and Ctrl+B.
void press(MainWindow& reader, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(reader.windowHandle(), key, modifiers);
}

// The centre of the view, in the main window's coordinates.
QPoint viewCentre(MainWindow& reader) {
    // The QTest mouse calls in this file target the window handle, so they need points in the
    // top-level window's coordinates rather than the view's.
    return part<ReadingView>(reader)->mapTo(&reader, part<ReadingView>(reader)->rect().center());
}

// Builds the reminder text the clock is expected to show after `hours` hours of reading, for
// comparison with the text stored by the scripted message box.
QString reminderText(int hours) {
    return QStringLiteral("您已经使用本软件阅读了%1小时，请稍微休息下，注意保护好视力！")
        .arg(hours);
}

} // namespace

// Each test builds its own ReaderData and MainWindow on the stack. init and cleanup give every
// test a new temporary directory and an empty record of message boxes.
class ReadingAidsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Numbered bookmarks
    void bookmarks_newBookHasEmptyItems_data();
    void bookmarks_newBookHasEmptyItems();
    void bookmarks_saveShowsExcerptInMenu_data();
    void bookmarks_saveShowsExcerptInMenu();
    void bookmarks_savingAgainKeepsOneRow();
    void bookmarks_missingRowKeepsView();
    void bookmarks_beyondShortenedTextGoesToLastCharacter();
    void bookmarks_shownAgainAfterRestart();

    // Free marks and the marks window
    void marks_ctrlBWorksRightAfterOpen();
    void marks_deletingALineRemovesEveryMarkAtItsPosition();
    void marks_deleteAllAsksFirst_data();
    void marks_deleteAllAsksFirst();
    void marks_doubleClickMovesView();
    void marks_windowFollowsTheOpenBook();

    // The reading position saved by the timer
    void autoMark_timerWritesReadingPosition();
    void autoMark_settingStoresPositionMoreOften_data();
    void autoMark_settingStoresPositionMoreOften();

    // Progress bars, label and jump box
    void progress_labelAndHint_data();
    void progress_labelAndHint();
    void progress_labelFitsTheLongestPosition();
    void status_openMessageIsNotCut();
    void progress_barAtEndShowsLastButOne_data();
    void progress_barAtEndShowsLastButOne();
    void progress_barsFollowView();
    void progress_arrowsAndTrackMoveByLinesAndPages_data();
    void progress_arrowsAndTrackMoveByLinesAndPages();
    void jumpBox_keys_data();
    void jumpBox_keys();
    void jumpBox_enteredTextKeepsDigits_data();
    void jumpBox_enteredTextKeepsDigits();
    void jumpBox_movingKeysStayInTheBox_data();
    void jumpBox_movingKeysStayInTheBox();
    void jumpBox_ctrlASelectsAll();

    // Status line and reading clock
    void status_rotatesAndClickShowsNext();
    void clock_remindsEveryAwokeHours_data();
    void clock_remindsEveryAwokeHours();

    // Automatic turning
    void turning_pixelKindScrollsOneLinePixelByPixel_data();
    void turning_pixelKindScrollsOneLinePixelByPixel();
    void turning_lineAndPageKinds_data();
    void turning_lineAndPageKinds();
    void turning_stopsOnceAtEndOfBook_data();
    void turning_stopsOnceAtEndOfBook();
    void turning_firstCommandStopsTurningTheSettingsStarted_data();
    void turning_firstCommandStopsTurningTheSettingsStarted();
    void turning_pressPausesAndReleaseResumes();
    void turning_contextMenuPausesUntilItCloses_data();
    void turning_contextMenuPausesUntilItCloses();
    void turning_doubleClickToggles();

    // Right-edge scroll bar and idle cursor
    void scrollBar_showsOnlyNearRightEdge_data();
    void scrollBar_showsOnlyNearRightEdge();
    void fullScreen_idleCursorHiddenUntilMouseMoves();

private:
    // Kept in an optional so init can create a new directory for each test and cleanup can destroy
    // it. QTemporaryDir removes its directory when it is destroyed.
    std::optional<QTemporaryDir> tmp_;
    QTemporaryDir& dir() { return *tmp_; }
};

void ReadingAidsTest::init() {
    tmp_.emplace();
    QVERIFY(dir().isValid());
    // The data file is removed so stored marks and settings from an earlier test cannot leak into
    // this one. Tests that need a setting write it themselves before building a window.
    QFile::remove(dataFile());
    // Scripted boxes and dialogs never wait for a user. Tests answer them through setNextAnswer
    // and read what was shown from MessageBox::shown().
    MessageBox::setScripted(true);
    OpenFileDialog::setScripted(true);
    MessageBox::clearShown();
}

void ReadingAidsTest::cleanup() {
    MessageBox::clearShown();
    // Override cursors form a stack in Qt. All of them are popped so that a blank cursor left by
    // the full-screen test cannot carry into the next test.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    // Windows are locals of each test and are already destroyed at this point, so the directory
    // can go without a book still being held open.
    tmp_.reset();
}

// ---------------------------------------------------------------- numbered bookmarks

void ReadingAidsTest::bookmarks_newBookHasEmptyItems_data() {
    // Covers both a window whose first book never had bookmarks and one where the open book is
    // replaced by a book without any.
    QTest::addColumn<bool>("afterMarkedBook");
    QTest::newRow("first book of the window") << false;
    QTest::newRow("after a book with five bookmarks") << true;
}

// After any open of an unmarked book, all five open items must be listed in the RMarkList menu,
// captioned with only their accelerator, and disabled. All five save items stay enabled.
void ReadingAidsTest::bookmarks_newBookHasEmptyItems() {
    QFETCH(bool, afterMarkedBook);
    const QString marked = writeText(dir(), QStringLiteral("甲.txt"), shortLines(100));
    const QString fresh = writeText(dir(), QStringLiteral("乙.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(afterMarkedBook ? marked : fresh));
    QVERIFY(startShown(reader));
    // Filling all five slots at position 40 before opening the fresh book checks that the earlier
    // book's captions and enabled state do not stay behind.
    if (afterMarkedBook) {
        part<ReadingView>(reader)->setPosition(40);
        for (int slot = 0; slot < 5; ++slot)
            saveBookmarkAction(reader, slot)->trigger();
        QVERIFY(openBookmarkAction(reader, 4)->isEnabled());
        QVERIFY(openBook(reader, fresh));
    }
    // n counts from 1 as the captions do, while the action helpers take a 0-based slot.
    for (int n = 1; n <= 5; ++n) {
        QAction* item = openBookmarkAction(reader, n - 1);
        QVERIFY(named<QMenu>(reader, "RMarkList")->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("书签&%1").arg(n));
        QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
        QVERIFY(saveBookmarkAction(reader, n - 1)->isEnabled());
    }
}

// The caption is "书签&N", a space, and ten code units of text from the bookmark's position.
void ReadingAidsTest::bookmarks_saveShowsExcerptInMenu_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // The first ten code units hold the line break, shown as a blank.
    QTest::newRow("line break in excerpt")
        << QStringLiteral("第一回\n甄士隐梦幻识通灵\n贾雨村风尘怀闺秀\n")
        << QStringLiteral("书签&2 第一回 甄士隐梦幻识");
    // "&" in the text is shown, not taken as an accelerator.
    QTest::newRow("ampersand in excerpt") << QStringLiteral("A&B公司\n第二行文字很长很长\n")
                                          << QStringLiteral("书签&2 A&&B公司 第二行文");
}

void ReadingAidsTest::bookmarks_saveShowsExcerptInMenu() {
    QFETCH(QString, text);
    QFETCH(QString, caption);
    const QString path = writeText(dir(), QStringLiteral("书.txt"), text);
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    // A newly opened book starts at position 1. Positions are 1-based, so position p is text index
    // p - 1 in the excerpts below.
    QCOMPARE(part<ReadingView>(reader)->position(), 1);

    // Ctrl+2 saves into slot index 1, which is bookmark number 2.
    press(reader, Qt::Key_2);

    QVERIFY(openBookmarkAction(reader, 1)->isEnabled());
    QCOMPARE(openBookmarkAction(reader, 1)->text(), caption);
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("保存书签2成功！"));
    QCOMPARE(storedMarks(readerData.state.settings.fileId, 2), QList<int>{1});
    // The other numbers stay unset.
    QVERIFY(!openBookmarkAction(reader, 0)->isEnabled());
    QVERIFY(!openBookmarkAction(reader, 2)->isEnabled());
}

// Saving one number twice must replace its row rather than add a second one, whether the save
// comes from Ctrl+5 or from the menu action.
void ReadingAidsTest::bookmarks_savingAgainKeepsOneRow() {
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));

    part<ReadingView>(reader)->setPosition(100);
    press(reader, Qt::Key_5);
    part<ReadingView>(reader)->setPosition(300);
    saveBookmarkAction(reader, 4)->trigger();

    QCOMPARE(storedMarks(readerData.state.settings.fileId, 5), QList<int>{300});
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("保存书签5成功！"));
    // The caption follows the last save.
    QCOMPARE(openBookmarkAction(reader, 4)->text(),
             QStringLiteral("书签&5 ") +
                 part<ReadingView>(reader)->text().mid(299, 10).replace(QChar(13), QChar(32)));
    // The view is moved away first, so the check that it lands on 300 proves the bookmark moved
    // it.
    part<ReadingView>(reader)->setPosition(1);
    openBookmarkAction(reader, 4)->trigger();
    QCOMPARE(part<ReadingView>(reader)->position(), 300);
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("打开书签5成功！"));
}

// The row of bookmark 3 is deleted behind the window's back after it was saved. goToMark must then
// report success, leave the view where it is and still show the opening message.
void ReadingAidsTest::bookmarks_missingRowKeepsView() {
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    part<ReadingView>(reader)->setPosition(50);
    saveBookmarkAction(reader, 2)->trigger();
    {
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        QVERIFY(db.execute(QStringLiteral("delete from markinfo where id=? and number=3"),
                           {readerData.state.settings.fileId})
                    .ok());
    }
    part<ReadingView>(reader)->setPosition(200);

    // The menu item is bypassed here: the controller is called directly with the slot, and it must
    // return true although no row exists.
    QVERIFY(part<MarksController>(reader)->goToMark(MarkSlot::Bookmark3));

    QCOMPARE(part<ReadingView>(reader)->position(), 200);
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("打开书签3成功！"));
}

// A bookmark saved at 3000 in a 400-line book is opened after the same file has been rewritten
// with 5 lines (40 code units). It must land on the last character instead of past the end.
void ReadingAidsTest::bookmarks_beyondShortenedTextGoesToLastCharacter() {
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(400));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    part<ReadingView>(reader)->setPosition(3000);
    saveBookmarkAction(reader, 0)->trigger();
    QCOMPARE(storedMarks(readerData.state.settings.fileId, 1), QList<int>{3000});

    // The same path is overwritten, so the book keeps its stored bookmarks while its text becomes
    // shorter.
    writeText(dir(), QStringLiteral("书.txt"), shortLines(5));
    QVERIFY(openBook(reader, path));
    // Guards the premise that 3000 is now far beyond the length.
    QVERIFY(part<ReadingView>(reader)->length() < 100);
    part<ReadingView>(reader)->setPosition(1);
    QVERIFY(openBookmarkAction(reader, 0)->isEnabled());
    openBookmarkAction(reader, 0)->trigger();

    QCOMPARE(part<ReadingView>(reader)->position(), part<ReadingView>(reader)->length());
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("打开书签1成功！"));
}

// The caption and bookmark must come back from storage in a second window. That window must open
// at the position the first had when it closed (5), not at bookmark 2 (777).
void ReadingAidsTest::bookmarks_shownAgainAfterRestart() {
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(200));
    QString caption;
    {
        ReaderData firstData;
        MainWindow first(firstData, argsFor(path));
        QVERIFY(startShown(first));
        part<ReadingView>(first)->setPosition(777);
        press(first, Qt::Key_2);
        caption = openBookmarkAction(first, 1)->text();
        QVERIFY(caption.startsWith(QStringLiteral("书签&2 ")));
        part<ReadingView>(first)->setPosition(5);
        first.close();
    }
    ReaderData secondData;
    MainWindow second(secondData, argsFor(path));
    QVERIFY(startShown(second));
    QVERIFY(openBookmarkAction(second, 1)->isEnabled());
    QCOMPARE(openBookmarkAction(second, 1)->text(), caption);
    QVERIFY(!openBookmarkAction(second, 0)->isEnabled());
    QCOMPARE(part<ReadingView>(second)->position(), 5); // the reading position, not the bookmark

    openBookmarkAction(second, 1)->trigger();
    QCOMPARE(part<ReadingView>(second)->position(), 777);
}

// ---------------------------------------------------------------- free marks

void ReadingAidsTest::marks_ctrlBWorksRightAfterOpen() {
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    QVERIFY(!named<QMenu>(reader, "MainPop")->isVisible());
    QVERIFY(action(reader, "Markit1")->isEnabled());
    const int id = readerData.state.settings.fileId;

    part<ReadingView>(reader)->setPosition(30);
    press(reader, Qt::Key_B);
    QCOMPARE(storedMarks(id, 6), QList<int>{30});
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("标记成功！"));

    // Closing the book disables the mark and bookmark commands. The Ctrl+B and Ctrl+2 that follow
    // must then store nothing.
    part<BookSession>(reader)->closeBookByCommand();
    QVERIFY(!action(reader, "Markit1")->isEnabled());
    QVERIFY(!saveBookmarkAction(reader, 1)->isEnabled());
    press(reader, Qt::Key_B);
    press(reader, Qt::Key_2);
    QCOMPARE(storedMarks(id, 6), QList<int>{30});
    // An unset bookmark number is kept as a single row holding -1. That row must stay -1, proving
    // Ctrl+2 saved nothing while no book was open.
    QCOMPARE(storedMarks(id, 2), QList<int>{-1});

    // Enabled again by the next open.
    QVERIFY(openBook(reader, path));
    QVERIFY(action(reader, "Markit1")->isEnabled());
}

// Two free marks at 60, bookmark 1 at 60 and a free mark at 120 are set up. Deleting one list line
// at 60 must remove both free marks there and leave the bookmark and the mark at 120.
void ReadingAidsTest::marks_deletingALineRemovesEveryMarkAtItsPosition() {
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    const int id = readerData.state.settings.fileId;
    part<ReadingView>(reader)->setPosition(60);
    press(reader, Qt::Key_B);
    press(reader, Qt::Key_B);
    saveBookmarkAction(reader, 0)->trigger();
    part<ReadingView>(reader)->setPosition(120);
    press(reader, Qt::Key_B);
    QCOMPARE(storedMarks(id, 6), (QList<int>{60, 60, 120}));

    QTest::mouseClick(named<QToolButton>(reader, "marksWindowButton"), Qt::LeftButton);
    MarksWindow* marks = part<MarksWindow>(reader);
    QVERIFY(marks->isVisible());
    QCOMPARE(marks->markList->count(), 3);
    // Both marks at 60 show the same excerpt: 20 code units from text index 59, with carriage
    // returns as blanks.
    QCOMPARE(marks->markList->item(0)->text(), marks->markList->item(1)->text());
    QCOMPARE(marks->markList->item(0)->text(),
             part<ReadingView>(reader)->text().mid(59, 20).replace(QChar(13), QChar(32)));
    QCOMPARE(marks->countLabel->text(), QStringLiteral("共标记3个"));

    QWidget* viewport = marks->markList->viewport();
    // Clicking the second line selects it, and the count label then adds that mark's position.
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      marks->markList->visualItemRect(marks->markList->item(1)).center());
    QCOMPARE(marks->countLabel->text(), QStringLiteral("共标记3个    此标记位置:60"));
    // The confirmation question is answered yes before the delete runs, so the deletion goes
    // ahead.
    MessageBox::setNextAnswer(true);
    marks->deleteMarkAction->trigger();

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Question);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("你确定要删除选定的记录吗？"));
    QCOMPARE(storedMarks(id, 6), QList<int>{120});
    QCOMPARE(marks->markList->count(), 1);
    QCOMPARE(marks->markList->item(0)->text(),
             part<ReadingView>(reader)->text().mid(119, 20).replace(QChar(13), QChar(32)));
    QCOMPARE(marks->countLabel->text(), QStringLiteral("共标记1个"));
    // The numbered bookmark at that position stays.
    QCOMPARE(storedMarks(id, 1), QList<int>{60});
    QVERIFY(openBookmarkAction(reader, 0)->isEnabled());
}

// Answering No must leave both marks. Answering Yes must clear the stored rows, the list and the
// count.
void ReadingAidsTest::marks_deleteAllAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("answered No") << false << 2;
    QTest::newRow("answered Yes") << true << 0;
}

void ReadingAidsTest::marks_deleteAllAsksFirst() {
    QFETCH(bool, answer);
    QFETCH(int, left);
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    const int id = readerData.state.settings.fileId;
    for (int pos : {20, 80}) {
        part<ReadingView>(reader)->setPosition(pos);
        press(reader, Qt::Key_B);
    }
    // Shows the marks window through the controller, where the other tests use the toolbar button.
    part<MarksController>(reader)->toggleMarksWindow();
    MarksWindow* marks = part<MarksWindow>(reader);
    // Selecting the mark at 20 first shows the delete-all question is asked even while one line is
    // selected.
    QTest::mouseClick(marks->markList->viewport(), Qt::LeftButton, {},
                      marks->markList->visualItemRect(marks->markList->item(0)).center());
    QCOMPARE(marks->countLabel->text(), QStringLiteral("共标记2个    此标记位置:20"));

    MessageBox::setNextAnswer(answer);
    marks->deleteAllMarksAction->trigger();

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("你确定要删除全部记录吗？"));
    QCOMPARE(storedMarks(id, 6).size(), left);
    QCOMPARE(marks->markList->count(), left);
    // The count label drops the selected position once the list is rebuilt, for both answers.
    QCOMPARE(marks->countLabel->text(), QStringLiteral("共标记%1个").arg(left));
}

// A double click on the second line (the mark at 345) must move the view there and move the
// status-bar progress bar with it.
void ReadingAidsTest::marks_doubleClickMovesView() {
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    for (int pos : {20, 345}) {
        part<ReadingView>(reader)->setPosition(pos);
        press(reader, Qt::Key_B);
    }
    part<ReadingView>(reader)->setPosition(1);
    part<MarksController>(reader)->toggleMarksWindow();
    MarksWindow* marks = part<MarksWindow>(reader);
    // The marks window must be exposed before events can be sent to its window handle.
    QVERIFY(QTest::qWaitForWindowExposed(marks));

    QListWidget* list = marks->markList;
    // Mapped into the marks window's own coordinates, because the double click is sent to that
    // window's handle.
    const QPoint at = list->viewport()->mapTo(marks, list->visualItemRect(list->item(1)).center());
    QTest::mouseDClick(marks->windowHandle(), Qt::LeftButton, {}, at);

    QCOMPARE(part<ReadingView>(reader)->position(), 345);
    QCOMPARE(named<QScrollBar>(reader, "process1")->value(), 345);
}

// The marks window must always list the marks of the book that is open, refresh itself when
// another book opens while it is shown, and add a new mark at once.
void ReadingAidsTest::marks_windowFollowsTheOpenBook() {
    const QString first =
        writeText(dir(), QStringLiteral("甲.txt"), shortLines(100, QStringLiteral("甲")));
    const QString second =
        writeText(dir(), QStringLiteral("乙.txt"), shortLines(100, QStringLiteral("乙")));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(second));
    QVERIFY(startShown(reader));
    part<ReadingView>(reader)->setPosition(11);
    press(reader, Qt::Key_B);
    // Excerpt of the mark at 11: 20 code units from index 10, with carriage returns as blanks.
    const QString secondLine =
        part<ReadingView>(reader)->text().mid(10, 20).replace(QChar(13), QChar(32));

    QVERIFY(openBook(reader, first));
    for (int pos : {1, 50}) {
        part<ReadingView>(reader)->setPosition(pos);
        press(reader, Qt::Key_B);
    }
    QTest::mouseClick(named<QToolButton>(reader, "marksWindowButton"), Qt::LeftButton);
    // The list pointer is kept across the book change below, so the same widget is refilled rather
    // than replaced.
    QListWidget* list = part<MarksWindow>(reader)->markList;
    QCOMPARE(list->count(), 2);
    // Position 1 of the first book starts with its marker and line number 1, which identifies the
    // book's own text.
    QVERIFY(list->item(0)->text().startsWith(QStringLiteral("甲1行")));

    QVERIFY(openBook(reader, second));
    QVERIFY(part<MarksWindow>(reader)->isVisible());
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), secondLine);
    QCOMPARE(part<MarksWindow>(reader)->countLabel->text(), QStringLiteral("共标记1个"));

    // A mark made while the window is open shows at once.
    part<ReadingView>(reader)->setPosition(1);
    press(reader, Qt::Key_B);
    // The new mark at position 1 comes second, after the mark at 11, so the list follows the order
    // rows were stored, not the position.
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(1)->text().startsWith(QStringLiteral("乙1行")));

    // The button hides the window again.
    QTest::mouseClick(named<QToolButton>(reader, "marksWindowButton"), Qt::LeftButton);
    QVERIFY(!part<MarksWindow>(reader)->isVisible());
}

// ---------------------------------------------------------------- saved reading position

void ReadingAidsTest::autoMark_timerWritesReadingPosition() {
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    const int id = readerData.state.settings.fileId;
    part<ReadingView>(reader)->setPosition(321);
    // Moving the view alone does not yet store the position; only the handler does.
    QVERIFY(storedMarks(id, 0) != QList<int>{321});

    part<PositionStore>(reader)->storePositionIfChanged();
    QCOMPARE(storedMarks(id, 0), QList<int>{321});

    part<ReadingView>(reader)->setPosition(654);
    part<PositionStore>(reader)->storePositionIfChanged();
    QCOMPARE(storedMarks(id, 0), QList<int>{654});
}

void ReadingAidsTest::autoMark_settingStoresPositionMoreOften_data() {
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("saving on") << true;
    QTest::newRow("saving off") << false;
}

// The auto-save setting is written to the stored settings before the window starts. The window
// must load it and set the position timer to 10000 ms when on and 30000 ms when off.
void ReadingAidsTest::autoMark_settingStoresPositionMoreOften() {
    QFETCH(bool, autoSave);
    {
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        // init removed the data file, so the tables are created before the update can find
        // systeminfo.
        QVERIFY(Schema::createTables(db).ok());
        QVERIFY(
            db.execute(QStringLiteral("update systeminfo set 自动保存书签=?"), {autoSave ? 1 : 0})
                .ok());
    }
    const QString path = writeText(dir(), QStringLiteral("书.txt"), shortLines(20));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    QCOMPARE(readerData.state.settings.autoSaveMark, autoSave);
    // One timer stores the position: more often when the setting asks.
    QTimer& store = part<PositionStore>(reader)->timer();
    QVERIFY(store.isActive());
    QCOMPARE(store.interval(), autoSave ? 10000 : 30000);
}

// ---------------------------------------------------------------- progress

void ReadingAidsTest::progress_labelAndHint_data() {
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("hint");
    QTest::newRow("a quarter") << 250 << QStringLiteral("250/1000 25.00%")
                               << QStringLiteral("当前进度:25%");
    QTest::newRow("first character")
        << 1 << QStringLiteral("1/1000 0.10%") << QStringLiteral("当前进度:0%");
    // The hint truncates the percentage; the label rounds to two places.
    QTest::newRow("nearly all") << 999 << QStringLiteral("999/1000 99.90%")
                                << QStringLiteral("当前进度:99%");
    QTest::newRow("two places") << 333 << QStringLiteral("333/1000 33.30%")
                                << QStringLiteral("当前进度:33%");
}

// A long file name followed by its encoding must fit the status label's width. The check repeats
// until it passes because the label may take its width only after layout settles.
void ReadingAidsTest::status_openMessageIsNotCut() {
    // A long book name and its encoding after it: the whole message shows in
    // the first window.
    const QString path =
        writeText(dir(), QStringLiteral("一部书名相当长的长篇小说第一卷.txt"), shortLines(20));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    auto* status = named<QLabel>(reader, "status");
    QVERIFY(status->text().contains(QStringLiteral("UTF-8")));
    QTRY_VERIFY(status->fontMetrics().horizontalAdvance(status->text()) <=
                status->contentsRect().width());
}

// The label shows position/length and a percentage to two places. The bar's hint shows the whole
// percentage.
void ReadingAidsTest::progress_labelAndHint() {
    QFETCH(int, pos);
    QFETCH(QString, label);
    QFETCH(QString, hint);
    const QString path = writeText(dir(), QStringLiteral("千.txt"), exactLength(1000));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    // exactLength(1000) must load as exactly 1000 code units for the percentages in the rows to
    // hold.
    QCOMPARE(part<ReadingView>(reader)->length(), 1000);

    // Ensures every row, including position 1 where a new book already stands, reaches the label
    // through a change of position.
    part<ReadingView>(reader)->setPosition(500); // somewhere else first
    part<ReadingView>(reader)->setPosition(pos);

    QCOMPARE(named<QLabel>(reader, "process2")->text(), label);
    QCOMPARE(named<QScrollBar>(reader, "process1")->toolTip(), hint);
}

// The widest label text a seven-digit book can produce must fit inside the label and the window,
// in the default font and in a 16-pixel font.
void ReadingAidsTest::progress_labelFitsTheLongestPosition() {
    ReaderData readerData;
    // Only a program name and no book, so the label's space is set by the layout alone.
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    QLabel* label = reader.findChild<QLabel*>(QStringLiteral("process2"));
    QVERIFY(label);
    const QString longest = QStringLiteral("8888888/8888888 100.00%");

    label->setText(longest);

    // In the window's font, then in a larger one (as a skin may set).
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            QFont larger = label->font();
            larger.setPixelSize(16);
            label->setFont(larger);
            // Lets the layout react to the font change before widths are measured.
            QCoreApplication::processEvents();
        }
        const int textWidth = QFontMetrics(label->font()).horizontalAdvance(longest);
        QVERIFY2(textWidth <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px")
                                .arg(textWidth)
                                .arg(label->contentsRect().width())));
        // The label's own size hint must also fit, so a later layout pass cannot widen it past the
        // window.
        QVERIFY(label->sizeHint().width() <= label->width());
        // All of it inside the window.
        QVERIFY(label->mapTo(&reader, label->rect().topRight()).x() < reader.width());
    }
}

// Both progress bars are checked, because each drives the view on its own.
void ReadingAidsTest::progress_barAtEndShowsLastButOne_data() {
    QTest::addColumn<QString>("bar");
    QTest::newRow("status bar") << QStringLiteral("process1");
    QTest::newRow("right-edge bar") << QStringLiteral("MainScrollbar");
}

// Both bars range up to the book's length (1000). Dragging one to its maximum must put the view on
// 999, the last but one character, not on the length.
void ReadingAidsTest::progress_barAtEndShowsLastButOne() {
    QFETCH(QString, bar);
    const QString path = writeText(dir(), QStringLiteral("千.txt"), exactLength(1000));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    auto* scrollBar = reader.findChild<QScrollBar*>(bar);
    QVERIFY(scrollBar);
    QCOMPARE(scrollBar->maximum(), 1000);

    scrollBar->setValue(500);
    QCOMPARE(part<ReadingView>(reader)->position(), 500);
    scrollBar->setValue(scrollBar->maximum());
    QCOMPARE(part<ReadingView>(reader)->position(), 999);
}

// The two bars and the label must follow the view whether it is moved by code or by PageDown
// through the window.
void ReadingAidsTest::progress_barsFollowView() {
    const QString path = writeText(dir(), QStringLiteral("千.txt"), exactLength(1000));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));

    part<ReadingView>(reader)->setPosition(600);
    QCOMPARE(named<QScrollBar>(reader, "process1")->value(), 600);
    QCOMPARE(named<QScrollBar>(reader, "MainScrollbar")->value(), 600);
    QCOMPARE(named<QLabel>(reader, "process2")->text(), QStringLiteral("600/1000 60.00%"));

    press(reader, Qt::Key_PageDown, Qt::NoModifier);
    QVERIFY(part<ReadingView>(reader)->position() > 600);
    QCOMPARE(named<QScrollBar>(reader, "process1")->value(), part<ReadingView>(reader)->position());
    QCOMPARE(named<QScrollBar>(reader, "MainScrollbar")->value(),
             part<ReadingView>(reader)->position());
}

// fromLine and toLine index the view's lineStarts() as taken on the first page. A negative toLine
// counts from the end, so -2 picks starts[size - 2].
void ReadingAidsTest::progress_arrowsAndTrackMoveByLinesAndPages_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("fromLine"); // line of the first page to start on
    QTest::addColumn<int>("toLine");   // negative: counted from the end
    const int lineAdd = QAbstractSlider::SliderSingleStepAdd;
    const int lineSub = QAbstractSlider::SliderSingleStepSub;
    const int pageAdd = QAbstractSlider::SliderPageStepAdd;
    for (const char* bar : {"process1", "MainScrollbar"}) {
        const QString name = QString::fromLatin1(bar);
        QTest::addRow("%s, arrow forward", bar) << name << lineAdd << 0 << 1;
        QTest::addRow("%s, arrow back", bar) << name << lineSub << 3 << 2;
        // A page forward lands on the line drawn partly at the bottom.
        QTest::addRow("%s, track forward", bar) << name << pageAdd << 0 << -2;
    }
}

void ReadingAidsTest::progress_arrowsAndTrackMoveByLinesAndPages() {
    QFETCH(QString, bar);
    QFETCH(int, action);
    QFETCH(int, fromLine);
    QFETCH(int, toLine);
    const QString path = writeText(dir(), QStringLiteral("千.txt"), exactLength(1000));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    auto* scrollBar = reader.findChild<QScrollBar*>(bar);
    QVERIFY(scrollBar);
    // Line starts are read while the view is still on the first page. Rows use index 3 and size -
    // 2, so more than five starts are required.
    const std::vector<int> starts = part<ReadingView>(reader)->lineStarts();
    QVERIFY(starts.size() > 5);
    const int expected =
        toLine < 0 ? starts[starts.size() - size_t(-toLine)] : starts[size_t(toLine)];
    part<ReadingView>(reader)->setPosition(starts[size_t(fromLine)]);

    // triggerAction runs the arrow or track step as a click would, without needing the bar's pixel
    // layout.
    scrollBar->triggerAction(QAbstractSlider::SliderAction(action));

    QCOMPARE(part<ReadingView>(reader)->position(), expected);
    QCOMPARE(scrollBar->value(), expected);
    // The status-bar bar is checked in every row, including those that act on the right-edge bar.
    QCOMPARE(named<QScrollBar>(reader, "process1")->value(), expected);
}

// ---------------------------------------------------------------- jump box

void ReadingAidsTest::jumpBox_keys_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("inBox");   // the box's text before the key
    QTest::addColumn<int>("expectedPos"); // 0: the view stays
    QTest::addColumn<bool>("stillShown");

    const int ret = Qt::Key_Return;
    // The box accepts 0 to 999 for a 1000-unit book. 1000 and above, and numbers too long for 64
    // bits, leave the box open with its text selected.
    QTest::newRow("the length is refused") << "1000" << ret << "1000" << 0 << true;
    QTest::newRow("beyond the length is refused") << "5000" << ret << "5000" << 0 << true;
    QTest::newRow("twenty digits are refused")
        << "12345678901234567890" << ret << "12345678901234567890" << 0 << true;
    QTest::newRow("one past the largest 64-bit number is refused")
        << "9223372036854775808" << ret << "9223372036854775808" << 0 << true;
    // Zero is taken to mean the first character, position 1.
    QTest::newRow("zero goes to the first character") << "0" << ret << "0" << 1 << false;
    QTest::newRow("last but one, keypad Enter")
        << "999" << int(Qt::Key_Enter) << "999" << 999 << false;
    // Non-digits are dropped as they are typed. Typing only letters therefore leaves the selected
    // 250 untouched.
    QTest::newRow("letters are dropped") << "1a2b3" << ret << "123" << 123 << false;
    QTest::newRow("only letters leave the position") << "xyz" << ret << "250" << 250 << false;
    // A backspace clears the selected number, and an empty box jumps as 0 does, to position 1.
    QTest::newRow("an emptied box counts as zero") << "\b" << ret << "" << 1 << false;
    QTest::newRow("Escape closes") << "700" << int(Qt::Key_Escape) << "700" << 0 << false;
}

// A click on the position label opens the jump box over the label, holding the current position
// selected, and the typed text and last key decide where the view goes.
void ReadingAidsTest::jumpBox_keys() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, inBox);
    QFETCH(int, expectedPos);
    QFETCH(bool, stillShown);
    const QString path = writeText(dir(), QStringLiteral("千.txt"), exactLength(1000));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    part<ReadingView>(reader)->setPosition(250);

    QTest::mouseClick(named<QLabel>(reader, "process2"), Qt::LeftButton);
    QLineEdit* box = named<QLineEdit>(reader, "jumpBox");
    QVERIFY(box->isVisible());
    QCOMPARE(box->geometry(), named<QLabel>(reader, "process2")->geometry()); // over the label
    QCOMPARE(box->text(), QStringLiteral("250"));
    QCOMPARE(box->selectedText(), QStringLiteral("250"));

    // The typed characters go to the box directly. The first one replaces the selected number.
    QTest::keyClicks(box, typed); // replaces the selected text
    QCOMPARE(box->text(), inBox);
    QTest::keyClick(box, Qt::Key(key));

    // A row's 0 is translated to the unchanged position 250.
    QCOMPARE(part<ReadingView>(reader)->position(), expectedPos ? expectedPos : 250);
    QCOMPARE(box->isVisible(), stillShown);
    // A refused number stays selected, so the next typing replaces it at once.
    if (stillShown)
        QCOMPARE(box->selectedText(), inBox); // ready to be typed over
}

// Start-up with a book of 1000 code units at position 250, and the jump box
// opened by a click on the position label.
bool openJumpBox(MainWindow& reader) {
    if (!startShown(reader))
        return false;
    part<ReadingView>(reader)->setPosition(250);
    QTest::mouseClick(named<QLabel>(reader, "process2"), Qt::LeftButton);
    return named<QLineEdit>(reader, "jumpBox")->isVisible() &&
           named<QLineEdit>(reader, "jumpBox")->hasFocus() &&
           named<QLineEdit>(reader, "jumpBox")->selectedText() == QLatin1String("250");
}

// Text that arrives in one piece, as a paste or an input-method commit, must keep only its digits.
// Full-width digits count as digits too.
void ReadingAidsTest::jumpBox_enteredTextKeepsDigits_data() {
    QTest::addColumn<bool>("pasted"); // else committed by an input method
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("inBox");
    QTest::addColumn<int>("expectedPos");
    QTest::newRow("committed, letters among digits")
        << false << QStringLiteral("12a3") << QStringLiteral("123") << 123;
    QTest::newRow("committed, full-width digits")
        << false << QStringLiteral("４５6") << QStringLiteral("456") << 456;
    // The composition has already replaced the selected number.
    QTest::newRow("committed, no digit") << false << QStringLiteral("第十章") << QString() << 1;
    QTest::newRow("pasted, letters among digits")
        << true << QStringLiteral("12a3") << QStringLiteral("123") << 123;
    // A paste with no digit is dropped whole, so the selected 250 stays and the view does not
    // move.
    QTest::newRow("pasted, no digit keeps the number")
        << true << QStringLiteral("第十章") << QStringLiteral("250") << 250;
}

void ReadingAidsTest::jumpBox_enteredTextKeepsDigits() {
    QFETCH(bool, pasted);
    QFETCH(QString, entered);
    QFETCH(QString, inBox);
    QFETCH(int, expectedPos);
    const QString path = writeText(dir(), QStringLiteral("千.txt"), exactLength(1000));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(openJumpBox(reader));
    QLineEdit* box = named<QLineEdit>(reader, "jumpBox");

    if (pasted) {
        QGuiApplication::clipboard()->setText(entered);
        // Pasted through the window with Ctrl+V, the same path a user's paste takes.
        press(reader, Qt::Key_V);
    } else {
        // As an input method ends a composition: no key events, one commit.
        QInputMethodEvent compose(QStringLiteral("shi"), {});
        QCoreApplication::sendEvent(box, &compose);
        QInputMethodEvent commit;
        commit.setCommitString(entered);
        QCoreApplication::sendEvent(box, &commit);
    }

    QCOMPARE(box->text(), inBox);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(part<ReadingView>(reader)->position(), expectedPos);
    QVERIFY(!box->isVisible());
}

// Keys that move the page elsewhere must edit the box instead while it has focus. Home and End
// must put the box's cursor at 0 and at 3, the length of "250".
void ReadingAidsTest::jumpBox_movingKeysStayInTheBox_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("cursor"); // the box's cursor afterwards; -1: not checked
    QTest::newRow("Left") << int(Qt::Key_Left) << -1;
    QTest::newRow("Right") << int(Qt::Key_Right) << -1;
    QTest::newRow("Up") << int(Qt::Key_Up) << -1;
    QTest::newRow("Down") << int(Qt::Key_Down) << -1;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 3;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << -1;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << -1;
}

void ReadingAidsTest::jumpBox_movingKeysStayInTheBox() {
    QFETCH(int, key);
    QFETCH(int, cursor);
    const QString path = writeText(dir(), QStringLiteral("千.txt"), exactLength(1000));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(openJumpBox(reader));
    QLineEdit* box = named<QLineEdit>(reader, "jumpBox");

    // Through the window, where the page's keys are caught.
    press(reader, Qt::Key(key), Qt::NoModifier);

    QCOMPARE(part<ReadingView>(reader)->position(), 250);
    QVERIFY(box->isVisible());
    QVERIFY(box->hasFocus());
    QCOMPARE(box->text(), QStringLiteral("250"));
    if (cursor >= 0)
        QCOMPARE(box->cursorPosition(), cursor);
}

// Ctrl+A through the window must select the box's whole text. The cursor is placed first to clear
// the selection left by opening the box.
void ReadingAidsTest::jumpBox_ctrlASelectsAll() {
    const QString path = writeText(dir(), QStringLiteral("千.txt"), exactLength(1000));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(openJumpBox(reader));
    QLineEdit* box = named<QLineEdit>(reader, "jumpBox");
    box->setCursorPosition(1);
    QVERIFY(!box->hasSelectedText());

    press(reader, Qt::Key_A);

    QCOMPARE(box->selectedText(), QStringLiteral("250"));
    QCOMPARE(box->text(), QStringLiteral("250"));
}

// ---------------------------------------------------------------- status line and clock

void ReadingAidsTest::status_rotatesAndClickShowsNext() {
    const QString path = writeText(dir(), QStringLiteral("状态.txt"), shortLines(20));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    part<StatusMessages>(reader)->setRotatingMessage(0);
    // The reading time is set to 42 seconds so its message has a known value to compare.
    part<ReadingClock>(reader)->setReadingSeconds(42);

    part<StatusMessages>(reader)->showNextStatusMessage();
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("羽页软件工作室出品"));
    part<StatusMessages>(reader)->showNextStatusMessage();
    // H:mm:ss, and nothing after it.
    QVERIFY2(QRegularExpression(QStringLiteral("^现在时间：\\d{1,2}:\\d\\d:\\d\\d$"))
                 .match(named<QLabel>(reader, "status")->text())
                 .hasMatch(),
             qPrintable(named<QLabel>(reader, "status")->text()));
    part<StatusMessages>(reader)->showNextStatusMessage();
    QCOMPARE(named<QLabel>(reader, "status")->text(),
             QStringLiteral("目前已经阅读时间：0小时0分42秒"));
    // The reading time runs on while it is shown.
    part<ReadingClock>(reader)->tick();
    QCOMPARE(named<QLabel>(reader, "status")->text(),
             QStringLiteral("目前已经阅读时间：0小时0分43秒"));
    // The file's name; its full path in the hint.
    part<StatusMessages>(reader)->showNextStatusMessage();
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("当前文件：状态.txt"));
    QCOMPARE(named<QLabel>(reader, "status")->toolTip(), path);
    part<StatusMessages>(reader)->showNextStatusMessage();
    QCOMPARE(named<QLabel>(reader, "status")->text(),
             QStringLiteral("欢迎使用") + reader.windowTitle() + QStringLiteral("！"));
    QCOMPARE(named<QLabel>(reader, "status")->toolTip(), named<QLabel>(reader, "status")->text());

    // After the welcome, a click wraps round to the credit line and leaves the counter at 1, the
    // next message to show.
    QTest::mouseClick(named<QLabel>(reader, "status"), Qt::LeftButton);
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("羽页软件工作室出品"));
    QCOMPARE(part<StatusMessages>(reader)->rotatingMessage(), 1);

    // The path goes with the file's message when another message replaces it.
    part<StatusMessages>(reader)->setRotatingMessage(3);
    part<StatusMessages>(reader)->showNextStatusMessage();
    QCOMPARE(named<QLabel>(reader, "status")->toolTip(), path);
    // Saving bookmark 1 replaces the status text. The path hint must not stay behind with the new
    // message.
    press(reader, Qt::Key_1);
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("保存书签1成功！"));
    QVERIFY(named<QLabel>(reader, "status")->toolTip() != path);
}

// hoursReminded lists the reading hours within the first four at which a box must appear. An
// awokeHour of 0 must act as 1.
void ReadingAidsTest::clock_remindsEveryAwokeHours_data() {
    QTest::addColumn<int>("awokeHour");
    QTest::addColumn<QList<int>>("hoursReminded"); // within the first four hours
    QTest::newRow("every 2 hours") << 2 << QList<int>{2, 4};
    QTest::newRow("every hour") << 1 << QList<int>{1, 2, 3, 4};
    QTest::newRow("0 counts as 1") << 0 << QList<int>{1, 2, 3, 4};
    QTest::newRow("every 3 hours") << 3 << QList<int>{3};
}

// Four hours of ticks are run from a reading time of 0. Each box must come exactly at a multiple
// of the interval, in hours times 3600 seconds, and show that hour.
void ReadingAidsTest::clock_remindsEveryAwokeHours() {
    QFETCH(int, awokeHour);
    QFETCH(QList<int>, hoursReminded);
    const QString path = writeText(dir(), QStringLiteral("钟.txt"), shortLines(20));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    // Changed after start-up, so the clock must read the setting on each tick rather than once.
    readerData.state.settings.reminderHours = awokeHour;
    part<ReadingClock>(reader)->setReadingSeconds(0);

    // Four hours of one-second ticks; note the tick each box came at.
    QList<qint64> at;
    for (int second = 1; second <= 4 * 3600; ++second) {
        // The box count before each tick tells whether that tick showed a box.
        const auto before = MessageBox::shown().size();
        part<ReadingClock>(reader)->tick();
        if (MessageBox::shown().size() != before)
            at << part<ReadingClock>(reader)->readingSeconds();
    }

    QCOMPARE(part<ReadingClock>(reader)->readingSeconds(), qint64(4 * 3600));
    QList<qint64> expectedAt;
    for (int hours : hoursReminded)
        expectedAt << qint64(hours) * 3600;
    QCOMPARE(at, expectedAt);
    QCOMPARE(MessageBox::shown().size(), hoursReminded.size());
    for (int i = 0; i < hoursReminded.size(); ++i) {
        QCOMPARE(MessageBox::shown().at(i).kind, MessageBox::Kind::Information);
        QCOMPARE(MessageBox::shown().at(i).text, reminderText(hoursReminded.at(i)));
    }
}

// ---------------------------------------------------------------- automatic turning

void ReadingAidsTest::turning_pixelKindScrollsOneLinePixelByPixel_data() {
    QTest::addColumn<bool>("paragraphGap");
    QTest::newRow("a line height") << false;
    // Each short line is a paragraph: the half line below it scrolls too.
    QTest::newRow("and the paragraph gap below") << true;
}

// Pixel turning must scroll one pixel per tick for a line's height (plus half a line with gaps),
// keep the position until then, and on the last tick move to the next line with the offset back at
// 0.
void ReadingAidsTest::turning_pixelKindScrollsOneLinePixelByPixel() {
    QFETCH(bool, paragraphGap);
    const QString path = writeText(dir(), QStringLiteral("翻.txt"), shortLines(200));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    readerData.state.settings.collapseBlanks = paragraphGap;
    readerData.state.settings.turningMode = TurningMode::ByPixel;
    readerData.state.settings.lineSpacing = 4;
    // In pixel mode the stored interval is used directly as milliseconds (50). Line and page modes
    // below multiply it by 1000.
    readerData.state.settings.turningInterval = 50;
    QVERIFY(openBook(reader, path));
    ReadingView& read = *part<ReadingView>(reader);
    QCOMPARE(read.lineSpacing(), 4);

    // A size whose line is 16 pixels high, when the installed font has one.
    for (int px = 8; px <= 24 && read.measure().lineHeight != 16; ++px) {
        QFont f = read.font();
        f.setPixelSize(px);
        read.setFont(f);
    }
    // Back to the first line after the font changes, so the offsets below start from 0 at position
    // 1.
    read.setPosition(1);
    const int h = read.measure().lineHeight;
    QVERIFY(h > 1);
    if (h != 16)
        qInfo("no font size gives a 16-pixel line here; the line is %d pixels", h);
    const int second = read.lineStarts()[1];
    QVERIFY(second > 1);

    part<TurningController>(reader)->toggleAutoTurning();
    QVERIFY(read.autoTurning());
    QVERIFY(read.turningTimer()->isActive());
    QCOMPARE(read.turningTimer()->interval(), 50);

    // For a 16-pixel line this is 16 ticks, or 16 + 8 = 24 with gaps. All but the last only move
    // the offset.
    const int ticks = paragraphGap ? h + h / 2 : h;
    for (int tick = 1; tick < ticks; ++tick) {
        read.turningTick();
        QCOMPARE(read.scrollOffset(), tick);
        QCOMPARE(read.position(), 1);
    }
    read.turningTick();
    QCOMPARE(read.position(), second);
    QCOMPARE(read.scrollOffset(), 0);
    QCOMPARE(read.turningTimer()->interval(), 50);
    QVERIFY(read.turningTimer()->isActive());
}

// Stored kind 0 turns by a line, to the second line start. Kind 1 turns by a page, to the line
// start before the last on the current page.
void ReadingAidsTest::turning_lineAndPageKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("toLine"); // negative: counted from the end
    QTest::newRow("by line") << 0 << 1;
    QTest::newRow("by page") << 1 << -2;
}

// Line and page turning must jump straight to the next start with no pixel offset. The stored
// interval of 7 becomes 7000 ms and the timer keeps running between ticks.
void ReadingAidsTest::turning_lineAndPageKinds() {
    QFETCH(int, kind);
    QFETCH(int, toLine);
    const QString path = writeText(dir(), QStringLiteral("翻.txt"), shortLines(300));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    readerData.state.settings.turningMode = turningModeFromStored(kind);
    readerData.state.settings.turningInterval = 7;
    QVERIFY(openBook(reader, path));
    ReadingView& read = *part<ReadingView>(reader);

    part<TurningController>(reader)->toggleAutoTurning();
    QVERIFY(read.autoTurning());
    QCOMPARE(read.turningTimer()->interval(), 7000);

    for (int tick = 0; tick < 2; ++tick) {
        // Line starts are read again before each tick, since they describe the page the view is on
        // now.
        const std::vector<int> starts = read.lineStarts();
        const int expected =
            toLine < 0 ? starts[starts.size() - size_t(-toLine)] : starts[size_t(toLine)];
        QVERIFY(expected > read.position());
        read.turningTick();
        QCOMPARE(read.position(), expected);
        QCOMPARE(read.scrollOffset(), 0);
        QCOMPARE(read.turningTimer()->interval(), 7000);
        QVERIFY(read.turningTimer()->isActive());
    }
}

// Stored kind 2 is pixel turning, so all three modes run to the end.
void ReadingAidsTest::turning_stopsOnceAtEndOfBook_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("by line") << 0;
    QTest::newRow("by page") << 1;
    QTest::newRow("by pixel") << 2;
}

// Each turning mode must stop by itself at the end of a 351-unit book, with the view on the last
// character, the timer stopped, and readComplete emitted exactly once.
void ReadingAidsTest::turning_stopsOnceAtEndOfBook() {
    QFETCH(int, kind);
    const QString path = writeText(dir(), QStringLiteral("翻.txt"), shortLines(40));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    readerData.state.settings.turningMode = turningModeFromStored(kind);
    readerData.state.settings.turningInterval = 50;
    QVERIFY(openBook(reader, path));
    ReadingView& read = *part<ReadingView>(reader);
    QSignalSpy complete(&read, &ReadingView::readComplete);

    part<TurningController>(reader)->toggleAutoTurning();
    int ticks = 0;
    // The 20000-tick limit ends the loop if turning never stops, so the failure shows the position
    // reached instead of hanging.
    while (read.autoTurning() && ticks < 20000) {
        read.turningTick();
        ++ticks;
    }

    QVERIFY2(!read.autoTurning(), qPrintable(QString::number(read.position())));
    QCOMPARE(read.position(), read.length());
    QVERIFY(!read.turningTimer()->isActive());
    QCOMPARE(complete.size(), 1);
    // Later ticks and paints of the same last page report nothing more.
    read.turningTick();
    // Activating the view and processing events lets it repaint the last page. A repaint must not
    // emit readComplete again.
    read.setActive(true);
    QCoreApplication::processEvents();
    QCOMPARE(complete.size(), 1);
    QVERIFY(!read.turningTimer()->isActive());
}

void ReadingAidsTest::turning_firstCommandStopsTurningTheSettingsStarted_data() {
    QTest::addColumn<bool>("doubleClick"); // else the command's key
    QTest::newRow("key") << false;
    QTest::newRow("double click") << true;
}

// Turning started by the stored setting when the book opens must be switched off by the first
// toggle, whether by its key or by a double click on the view, and switched on by the next.
void ReadingAidsTest::turning_firstCommandStopsTurningTheSettingsStarted() {
    QFETCH(bool, doubleClick);
    const QString path = writeText(dir(), QStringLiteral("翻.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    readerData.state.settings.autoTurning = true;
    readerData.state.settings.turningMode = TurningMode::ByLine;
    readerData.state.settings.turningInterval = 300;
    QVERIFY(openBook(reader, path));
    ReadingView& read = *part<ReadingView>(reader);
    QVERIFY(read.autoTurning()); // switched on by the settings
    // F8 is bound to the turning action here so the key path can be driven without depending on
    // the shortcut it has by default.
    QAction* toggle = action(reader, "AutoCrossPage1");
    toggle->setShortcut(QKeySequence(Qt::Key_F8));
    const auto turn = [&] {
        if (doubleClick)
            QTest::mouseDClick(reader.windowHandle(), Qt::LeftButton, {}, viewCentre(reader));
        else
            press(reader, Qt::Key_F8, {});
    };

    turn();
    QVERIFY(!read.autoTurning());
    QVERIFY(!read.turningTimer()->isActive());
    turn();
    QVERIFY(read.autoTurning());
    // The stored 300 becomes 300000 ms in line mode.
    QCOMPARE(read.turningTimer()->interval(), 300000);

    // Stopped by the end of the book, turning starts again at the next turn.
    read.setPosition(read.length());
    QCoreApplication::processEvents();
    QTRY_VERIFY(!read.autoTurning());
    read.setPosition(1);
    turn();
    QVERIFY(read.autoTurning());
}

// A left press on the view must pause turning and stop its timer. The release must resume with a
// full new interval, so less than a second of 300 s may have passed.
void ReadingAidsTest::turning_pressPausesAndReleaseResumes() {
    const QString path = writeText(dir(), QStringLiteral("翻.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    readerData.state.settings.turningMode = TurningMode::ByLine;
    readerData.state.settings.turningInterval = 300;
    QVERIFY(openBook(reader, path));
    ReadingView& read = *part<ReadingView>(reader);
    QWindow* window = reader.windowHandle();
    part<TurningController>(reader)->toggleAutoTurning();
    QVERIFY(read.autoTurning());

    QTest::mousePress(window, Qt::LeftButton, {}, viewCentre(reader));
    QVERIFY(!read.autoTurning());
    QVERIFY(part<TurningController>(reader)->paused());
    QVERIFY(!read.turningTimer()->isActive());

    QTest::mouseRelease(window, Qt::LeftButton, {}, viewCentre(reader));
    QVERIFY(read.autoTurning());
    QVERIFY(!part<TurningController>(reader)->paused());
    QVERIFY(read.turningTimer()->isActive());
    QCOMPARE(read.turningTimer()->interval(), 300000);
    QVERIFY(read.turningTimer()->remainingTime() > 299000);

    // With turning off, a click leaves it off.
    part<TurningController>(reader)->toggleAutoTurning();
    QVERIFY(!read.autoTurning());
    QTest::mouseClick(window, Qt::LeftButton, {}, viewCentre(reader));
    QVERIFY(!read.autoTurning());
    QVERIFY(!part<TurningController>(reader)->paused());
    QVERIFY(!read.turningTimer()->isActive());
}

void ReadingAidsTest::turning_contextMenuPausesUntilItCloses_data() {
    QTest::addColumn<bool>("turning");
    QTest::newRow("turning on") << true;
    QTest::newRow("turning off") << false;
}

// The context menu must pause turning while it is open and restore the state from before it opened
// when it closes. paused() is true only if turning was on.
void ReadingAidsTest::turning_contextMenuPausesUntilItCloses() {
    QFETCH(bool, turning);
    const QString path = writeText(dir(), QStringLiteral("翻.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    readerData.state.settings.turningMode = TurningMode::ByLine;
    readerData.state.settings.turningInterval = 300;
    QVERIFY(openBook(reader, path));
    ReadingView& read = *part<ReadingView>(reader);
    QWindow* window = reader.windowHandle();
    if (turning)
        part<TurningController>(reader)->toggleAutoTurning();

    // The right button's press opens the menu, which then takes the release.
    QTest::mousePress(window, Qt::RightButton, {}, viewCentre(reader));
    // The menu may open after the press is handled, so the check repeats until it shows.
    QTRY_VERIFY(named<QMenu>(reader, "MainPop")->isVisible());
    // The release goes to the open menu, which must stay open and not resume turning.
    QTest::mouseRelease(window, Qt::RightButton, {}, viewCentre(reader));
    QVERIFY(named<QMenu>(reader, "MainPop")->isVisible());
    QVERIFY(!read.autoTurning());
    QCOMPARE(part<TurningController>(reader)->paused(), turning);

    QTest::keyClick(named<QMenu>(reader, "MainPop"), Qt::Key_Escape);
    QTRY_VERIFY(!named<QMenu>(reader, "MainPop")->isVisible());
    QCOMPARE(read.autoTurning(), turning);
    QCOMPARE(read.turningTimer()->isActive(), turning);
    QVERIFY(!part<TurningController>(reader)->paused());
    // Resuming restarts the timer with its full 300000 ms.
    if (turning)
        QVERIFY(read.turningTimer()->remainingTime() > 299000);
}

// A double click from the window system arrives as press, release, double click, release. The test
// checks that this whole sequence toggles turning once.
void ReadingAidsTest::turning_doubleClickToggles() {
    const QString path = writeText(dir(), QStringLiteral("翻.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    readerData.state.settings.turningMode = TurningMode::ByLine;
    readerData.state.settings.turningInterval = 300;
    QVERIFY(openBook(reader, path));
    ReadingView& read = *part<ReadingView>(reader);
    QWindow* window = reader.windowHandle();
    QVERIFY(!read.autoTurning());

    // Press, release, double click, release: as a double click reaches a
    // widget from the window system.
    QTest::mouseDClick(window, Qt::LeftButton, {}, viewCentre(reader));
    QVERIFY(read.autoTurning());
    QVERIFY(read.turningTimer()->isActive());

    QTest::mouseDClick(window, Qt::LeftButton, {}, viewCentre(reader));
    // The first press pauses and its release resumes; the double click then
    // switches off, and the last release must not resume.
    QVERIFY(!read.autoTurning());
    QVERIFY(!read.turningTimer()->isActive());
    QVERIFY(!part<TurningController>(reader)->paused());
}

// ---------------------------------------------------------------- right-edge scroll bar

void ReadingAidsTest::scrollBar_showsOnlyNearRightEdge_data() {
    QTest::addColumn<bool>("setting");
    QTest::addColumn<int>("fromEdge");      // pixels from the window's right edge...
    QTest::addColumn<bool>("plusBarWidth"); // ...plus the bar's width
    QTest::addColumn<bool>("shown");
    QTest::newRow("off, at the edge") << false << 2 << false << false;
    QTest::newRow("off, inside the bar's width") << false << -1 << true << false;
    QTest::newRow("on, at the edge") << true << 2 << false << true;
    QTest::newRow("on, inside the bar's width") << true << -1 << true << true;
    QTest::newRow("on, one bar width away") << true << 0 << true << false;
    QTest::newRow("on, in the middle") << true << 300 << false << false;
}

void ReadingAidsTest::scrollBar_showsOnlyNearRightEdge() {
    QFETCH(bool, setting);
    QFETCH(int, fromEdge);
    QFETCH(bool, plusBarWidth);
    QFETCH(bool, shown);
    const QString path = writeText(dir(), QStringLiteral("边.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    // The setting is changed after start-up, so the window must read it on each mouse move.
    readerData.state.settings.showScrollBar = setting;
    QVERIFY(!named<QScrollBar>(reader, "MainScrollbar")->isVisible());
    const int barWidth = named<QScrollBar>(reader, "MainScrollbar")->width();
    QVERIFY(barWidth > 0);
    const int viewLeft = part<ReadingView>(reader)->mapTo(&reader, QPoint(0, 0)).x();
    // Converted into the view's coordinates, which moveOverView takes.
    const int x = reader.width() - fromEdge - (plusBarWidth ? barWidth : 0) - viewLeft;
    // The point must fall inside the view or the move would not reach it.
    QVERIFY(x > 0 && x < part<ReadingView>(reader)->width());

    moveOverView(reader, QPoint(x, part<ReadingView>(reader)->height() / 2));
    QCOMPARE(named<QScrollBar>(reader, "MainScrollbar")->isVisible(), shown);
    if (shown) {
        // A shown bar sits against the view's right edge.
        QCOMPARE(named<QScrollBar>(reader, "MainScrollbar")->geometry().right(),
                 part<ReadingView>(reader)->geometry().right());
        // Moving back to the centre must hide the bar again.
        moveOverView(reader, part<ReadingView>(reader)->rect().center());
        QVERIFY(!named<QScrollBar>(reader, "MainScrollbar")->isVisible());
    }
}

// ---------------------------------------------------------------- idle cursor in full screen

void ReadingAidsTest::fullScreen_idleCursorHiddenUntilMouseMoves() {
    const QString path = writeText(dir(), QStringLiteral("全屏.txt"), shortLines(100));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    // The hider reads time from this injected clock, so the test steps time in milliseconds
    // without waiting. Each ReadingClock tick runs the idle check.
    qint64 now = 10000;
    part<PointerHider>(reader)->setClock([&now] { return now; });
    part<PointerHider>(reader)->setLastMouseMove(now);

    // Not in full screen: never hidden.
    now += 60000;
    part<ReadingClock>(reader)->tick();
    QVERIFY(!part<PointerHider>(reader)->cursorHidden());

    reader.showFullScreen();
    reader.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&reader));
    // Some platforms refuse full screen; the test is skipped there instead of failing.
    if (!reader.isFullScreen())
        QSKIP("the platform does not put the window in full screen");
    // Full screen starts a new idle period from now, so the 60 s passed earlier does not count.
    part<PointerHider>(reader)->setLastMouseMove(now);
    now += 3000;
    part<ReadingClock>(reader)->tick();
    QVERIFY(!part<PointerHider>(reader)->cursorHidden()); // exactly 3 s is not yet idle

    now += 1;
    part<ReadingClock>(reader)->tick();
    QVERIFY(part<PointerHider>(reader)->cursorHidden());
    QVERIFY(QGuiApplication::overrideCursor());
    // Hiding is done with a blank override cursor, which cleanup pops if a test ends while it is
    // set.
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);

    now += 500;
    moveOverView(reader, part<ReadingView>(reader)->rect().center());
    QVERIFY(!part<PointerHider>(reader)->cursorHidden());
    QVERIFY(!QGuiApplication::overrideCursor());
    // The move records the clock's current time as its last move.
    QCOMPARE(part<PointerHider>(reader)->lastMouseMove(), now);
    // The move starts a new idle period.
    now += 2000;
    part<ReadingClock>(reader)->tick();
    QVERIFY(!part<PointerHider>(reader)->cursorHidden());
}

// The Q_OBJECT class lives in this .cpp file, so its moc output is included at the end of the
// file.
QUILLORY_TEST_MAIN(ReadingAidsTest)
#include "tst_readingaids.moc"
