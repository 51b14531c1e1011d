// The main window around the page, driven through the real window: full
// screen and Esc, the bars near the edges, minimise and restore, the tray
// menu, and the side windows docked on a move.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "app/WindowController.h"
#include "navigation/MarksWindow.h"
#include "navigation/ReadingClock.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"
#include "view/TurningController.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

// Exercises the reader's main window and its WindowController. The pure rules for edge distances
// and tray captions are checked through data tables. Most other tests build a MainWindow over a
// fresh ReaderData, wait for it with startShown, and often open a small text book written into
// dir_. They then drive the window with key clicks, mouse moves over the page and triggered
// actions, and read widget state back. The docking and boss-key tests instead use SideWindows, a
// controller wired to plain widgets, so the side windows can be placed and shown without the rest
// of the reader.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void rules_barsNearTheEdges_data();
    void rules_barsNearTheEdges();
    void rules_trayCaption_data();
    void rules_trayCaption();

    void escDoesNothingInTheNormalWindowAndLeavesFullScreen();
    void pageMouseMovesShowAndHideTheBars();
    void keyboardPagingShowsEveryLineOnceBesideTheToolBar();
    void minimisePausesOnlyWhatRanAndRestoreResumesIt_data();
    void minimisePausesOnlyWhatRanAndRestoreResumesIt();
    void trayMenuCaptionFollowsTheWindow();
    void movingKeepsTheMarksWindowLeftOfTheCatalogue();
    void bossKeyHidesAndRestoresTheSideWindowsThatWereShown();
    void popupNamesTheFullScreenCommandForTheState();
    void pageLeavesRoomForTheMarksWindowOverIt_data();
    void pageLeavesRoomForTheMarksWindowOverIt();

private:
    // One temporary directory serves the whole test object; writeText puts each test's book file
    // into it, so several tests reuse the same file names there.
    QTemporaryDir dir_;
};

// The rows pin each threshold from both sides. In the normal window the tool bar shows at y 4 but
// not 5, and in full screen at 36 but not 37. For a 600 high window the status bar shows at 591, 9
// from the bottom, but not at 590.
void WindowTest::rules_barsNearTheEdges_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("statusBar"); // window 600 high, full screen
    QTest::newRow("normal, top edge") << false << 4 << true << false;
    QTest::newRow("normal, 5 down") << false << 5 << false << false;
    QTest::newRow("full, 36 down") << true << 36 << true << false;
    QTest::newRow("full, 37 down") << true << 37 << false << false;
    QTest::newRow("full, 9 from the bottom") << true << 591 << false << true;
    QTest::newRow("full, 10 from the bottom") << true << 590 << false << false;
}

// Each row checks both rules with the same y. statusBarShown takes only the fixed height 600 and
// y, so the rows with small y expect no status bar whatever fullScreen says.
void WindowTest::rules_barsNearTheEdges() {
    QFETCH(bool, fullScreen);
    QFETCH(int, y);
    QFETCH(bool, toolBar);
    QFETCH(bool, statusBar);
    QCOMPARE(WindowController::toolBarShown(fullScreen, y), toolBar);
    QCOMPARE(WindowController::statusBarShown(600, y), statusBar);
}

// Hidden wins over minimised: the two rows with hidden set expect the same caption whatever
// minimised is. The minimised caption is expected only for a visible window.
void WindowTest::rules_trayCaption_data() {
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<QString>("caption");
    QTest::newRow("hidden") << true << false << "显示(&S)";
    QTest::newRow("hidden and minimised") << true << true << "显示(&S)";
    QTest::newRow("minimised") << false << true << "还原(&R)";
    QTest::newRow("shown") << false << false << "隐藏(&H)";
}

void WindowTest::rules_trayCaption() {
    QFETCH(bool, hidden);
    QFETCH(bool, minimised);
    QFETCH(QString, caption);
    QCOMPARE(WindowController::showHideCaption(hidden, minimised), caption);
}

// Esc must be a no-op in the normal window, with ExitFullScreen disabled. Alt+Return then enters
// full screen, hiding the status bar and enabling ExitFullScreen, and Esc leaves it. Window-state
// changes arrive from the window system later, hence QTRY_VERIFY.
void WindowTest::escDoesNothingInTheNormalWindowAndLeavesFullScreen() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    QTest::keyClick(reader.windowHandle(), Qt::Key_Escape);
    QVERIFY(!reader.isFullScreen());
    QVERIFY(!action(reader, "ExitFullScreen")->isEnabled());

    QTest::keyClick(reader.windowHandle(), Qt::Key_Return, Qt::AltModifier);
    QTRY_VERIFY(reader.isFullScreen());
    QVERIFY(reader.statusBar()->isHidden());
    QVERIFY(action(reader, "ExitFullScreen")->isEnabled());

    QTest::keyClick(reader.windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!reader.isFullScreen());
    QVERIFY(!reader.statusBar()->isHidden());
    QVERIFY(!named<QToolBar>(reader, "ToolBar")->isHidden());
    // Leaving full screen must also give the normal window its frame back, not only its bars.
    QVERIFY(!(reader.windowFlags() & Qt::FramelessWindowHint));

    // F11 and a double click on the tool bar toggle it as well.
    QTest::keyClick(reader.windowHandle(), Qt::Key_F11);
    QTRY_VERIFY(reader.isFullScreen());
    // The point is taken from the bar's own width, so it stays inside the bar at any window size,
    // 5 px from its right end.
    QTest::mouseDClick(named<QToolBar>(reader, "ToolBar"), Qt::LeftButton, {},
                       QPoint(named<QToolBar>(reader, "ToolBar")->width() - 5, 30));
    QTRY_VERIFY(!reader.isFullScreen());
}

// Mouse moves over the page toggle the tool bar, as in the rules table, and the page moves and
// shrinks with it. Full screen uses the wider top band and the bottom band for the status bar,
// taken from the real window height.
void WindowTest::pageMouseMovesShowAndHideTheBars() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    QVERIFY(openBook(reader, writeText(dir_, QStringLiteral("书.txt"), QStringLiteral("正文\n"))));

    moveOverView(reader, QPoint(100, 100));
    QVERIFY(named<QToolBar>(reader, "ToolBar")->isHidden());
    QCOMPARE(part<ReadingView>(reader)->y(), 0);
    // Line count and first line are recorded with the bar hidden, to compare once the bar takes
    // part of the height.
    const size_t lines = part<ReadingView>(reader)->lineStarts().size();
    const int position = part<ReadingView>(reader)->position();
    moveOverView(reader, QPoint(100, 4));
    QVERIFY(!named<QToolBar>(reader, "ToolBar")->isHidden());
    // The page moves below the tool bar and keeps its first line.
    QCOMPARE(part<ReadingView>(reader)->y(), named<QToolBar>(reader, "ToolBar")->height());
    QCOMPARE(part<ReadingView>(reader)->position(), position);
    // The first line stays put, but less height holds fewer lines.
    QVERIFY(part<ReadingView>(reader)->lineStarts().size() < lines);

    action(reader, "FullScreen1")->trigger();
    QTRY_VERIFY(reader.isFullScreen());
    moveOverView(reader, QPoint(100, 36));
    QVERIFY(!named<QToolBar>(reader, "ToolBar")->isHidden());
    moveOverView(reader, QPoint(100, 37));
    QVERIFY(named<QToolBar>(reader, "ToolBar")->isHidden());
    QVERIFY(reader.statusBar()->isHidden());
    // reader.height() - 9 is the full-screen case of the table's row 591 for a 600 high window,
    // applied to the real height.
    moveOverView(reader, QPoint(100, reader.height() - 9));
    QVERIFY(!reader.statusBar()->isHidden());
    moveOverView(reader, QPoint(100, reader.height() - 10));
    QVERIFY(reader.statusBar()->isHidden());
}

// Page Down must land on the first line the current page did not show whole, and Page Up must
// retrace the same pages. Both hold with the tool bar shown and hidden, and at every step the page
// must stay uncovered.
void WindowTest::keyboardPagingShowsEveryLineOnceBesideTheToolBar() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    QString text;
    for (int i = 1; i <= 300; ++i)
        text += QStringLiteral("第%1行\n").arg(i, 3, 10, QLatin1Char('0'));
    QVERIFY(openBook(reader, writeText(dir_, QStringLiteral("行.txt"), text)));
    auto* view = part<ReadingView>(reader);
    auto* bar = named<QToolBar>(reader, QStringLiteral("ToolBar"));
    // Nothing lies over the page: the tool bar, while shown, ends above it,
    // and the page ends within the client area.
    const auto pageUncovered = [&] {
        // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below the bar; the
        // page may start there or lower.
        return (!bar->isVisible() || view->geometry().top() >= bar->geometry().bottom() + 1) &&
               view->parentWidget()->rect().contains(view->geometry());
    };

    // The start shows the tool bar, and the book's first line below it.
    QVERIFY(bar->isVisible());
    QVERIFY(pageUncovered());
    // position() is expected to report 1 for the book's start here.
    QCOMPARE(view->position(), 1);

    // Page Down shows next the first line the page did not show whole: no
    // line is skipped; Page Up returns through the same pages.
    for (const bool barShown : {true, false}) {
        // y 0 is within the 4 px top band, so the bar shows; y 100 is outside it, so it hides.
        moveOverView(reader, QPoint(100, barShown ? 0 : 100));
        QCOMPARE(bar->isVisible(), barShown);
        QVERIFY(pageUncovered());
        std::vector<int> pages;
        for (int k = 0; k < 5; ++k) {
            const std::vector<int> starts = view->lineStarts();
            // The test takes the entry two from the end as the start of the first line not shown
            // whole. With 12 starts, fullLines is 10 and Page Down must land on starts[10].
            const int fullLines = static_cast<int>(starts.size()) - 2;
            QVERIFY(fullLines > 0);
            pages.push_back(view->position());
            QTest::keyClick(reader.windowHandle(), Qt::Key_PageDown);
            QCOMPARE(view->position(), starts[static_cast<size_t>(fullLines)]);
            QVERIFY(pageUncovered());
        }
        // Page Up five times must visit the recorded starts in reverse order, ending on the page
        // the loop began with.
        for (int k = 4; k >= 0; --k) {
            QTest::keyClick(reader.windowHandle(), Qt::Key_PageUp);
            QCOMPARE(view->position(), pages[static_cast<size_t>(k)]);
        }
    }
}

// All four combinations of what runs before minimising: auto turning, the reading clock's timer,
// both or neither.
void WindowTest::minimisePausesOnlyWhatRanAndRestoreResumesIt_data() {
    QTest::addColumn<bool>("turning");
    QTest::addColumn<bool>("clock");
    QTest::newRow("both running") << true << true;
    QTest::newRow("turning only") << true << false;
    QTest::newRow("clock only") << false << true;
    QTest::newRow("neither") << false << false;
}

// Minimising stops both whatever ran, and turningPausedByMinimise records only whether turning had
// been on. Restoring resumes just what ran and clears both flags, so nothing that was off gets
// started.
void WindowTest::minimisePausesOnlyWhatRanAndRestoreResumesIt() {
    QFETCH(bool, turning);
    QFETCH(bool, clock);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    QVERIFY(openBook(reader, writeText(dir_, QStringLiteral("书.txt"), QStringLiteral("正文\n"))));
    part<ReadingView>(reader)->setAutoTurning(turning);
    if (clock)
        part<ReadingClock>(reader)->timer().start();

    // The checks follow at once without waiting, so the controller must react within
    // setWindowState itself.
    reader.setWindowState(Qt::WindowMinimized);
    QVERIFY(!part<ReadingView>(reader)->autoTurning());
    QVERIFY(!part<ReadingClock>(reader)->timer().isActive());
    QCOMPARE(part<WindowController>(reader)->turningPausedByMinimise(), turning);

    reader.setWindowState(Qt::WindowNoState);
    QCOMPARE(part<ReadingView>(reader)->autoTurning(), turning);
    QCOMPARE(part<ReadingClock>(reader)->timer().isActive(), clock);
    QVERIFY(!part<WindowController>(reader)->turningPausedByMinimise());
    QVERIFY(!part<WindowController>(reader)->clockPausedByMinimise());
}

// The show/hide caption is computed when the tray menu is about to show. Hide, show, minimise and
// restore each flip it, and after a restore the visible-window caption returns.
void WindowTest::trayMenuCaptionFollowsTheWindow() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    QAction* showHide = part<WindowController>(reader)->showHideAction();
    const auto caption = [&] {
        // The menu is never popped up; emitting aboutToShow by hand runs the same caption refresh.
        emit part<WindowController>(reader)->trayMenu()->aboutToShow();
        return showHide->text();
    };
    QCOMPARE(caption(), QStringLiteral("隐藏(&H)"));
    showHide->trigger();
    QVERIFY(reader.isHidden());
    QCOMPARE(caption(), QStringLiteral("显示(&S)"));
    showHide->trigger();
    QVERIFY(!reader.isHidden());
    reader.setWindowState(Qt::WindowMinimized);
    QCOMPARE(caption(), QStringLiteral("还原(&R)"));
    showHide->trigger();
    QVERIFY(!reader.isMinimized());
    QCOMPARE(caption(), QStringLiteral("隐藏(&H)"));
    QCOMPARE(part<WindowController>(reader)->trayExitAction()->text(), QStringLiteral("退出(&X)"));
}

// A window controller over plain widgets: a main window and the two side
// windows, without the rest of the reader.
struct SideWindows {
    QMainWindow main;
    QWidget catalogue;
    QWidget marks;
    // The members parented to main are declared after it, so they are destroyed before it and main
    // never deletes them itself. catalogue and marks have no parent and stay separate top-level
    // windows.
    QWidget toolBar{&main};
    QWidget statusBar{&main};
    ReadingView view{&main};
    QTimer clock;
    QAction full, exitFull;
    // Members are built in declaration order, so this last member's parts() call sees every other
    // member already constructed.
    WindowController controller{parts()};

    // Only addresses are handed over; the controller works on these members for the struct's
    // lifetime.
    WindowController::Parts parts() {
        WindowController::Parts p;
        p.window = &main;
        p.toolBar = &toolBar;
        p.statusBar = &statusBar;
        p.view = &view;
        p.readingClock = &clock;
        p.marksWindow = &marks;
        p.catalogue = &catalogue;
        p.fullScreen = &full;
        p.exitFullScreen = &exitFull;
        return p;
    }
};

// Docking puts the catalogue's frame right against the main frame's left edge and the marks window
// right against the catalogue, all aligned to the main frame's top. With the main frame starting
// at x, the catalogue frame ends at x - 1 and the marks frame ends one pixel left of the
// catalogue.
void WindowTest::movingKeepsTheMarksWindowLeftOfTheCatalogue() {
    SideWindows w;
    QMainWindow& main = w.main;
    QWidget& catalogue = w.catalogue;
    QWidget& marks = w.marks;
    WindowController& controller = w.controller;
    main.setGeometry(600, 100, 400, 300);
    catalogue.resize(150, 200);
    marks.resize(120, 200);
    main.show();
    catalogue.show();
    marks.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    // One move right and down, one left and up; dockSideWindows is called directly after each
    // move.
    for (const QPoint& to : {QPoint(700, 150), QPoint(500, 80)}) {
        main.move(to);
        controller.dockSideWindows();
        const QRect m = main.frameGeometry();
        QCOMPARE(catalogue.frameGeometry().right() + 1, m.left());
        QCOMPARE(marks.frameGeometry().right() + 1, catalogue.frameGeometry().left());
        QCOMPARE(catalogue.frameGeometry().top(), m.top());
        QCOMPARE(marks.frameGeometry().top(), m.top());
        // Only the marks window takes the main frame's height; the catalogue's height is not
        // checked.
        QCOMPARE(marks.frameGeometry().height(), m.height());
    }
    // Without the catalogue the marks window goes against the main window.
    catalogue.hide();
    controller.dockSideWindows();
    QCOMPARE(marks.frameGeometry().right() + 1, main.frameGeometry().left());
}

// Only main and the catalogue are shown, and marks never is. The first toggle hides all three; the
// second must show back only those that were visible.
void WindowTest::bossKeyHidesAndRestoresTheSideWindowsThatWereShown() {
    SideWindows w;
    QMainWindow& main = w.main;
    QWidget& catalogue = w.catalogue;
    QWidget& marks = w.marks;
    WindowController& controller = w.controller;
    main.show();
    catalogue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    controller.toggleByBossKey();
    QVERIFY(!main.isVisible());
    QVERIFY(!catalogue.isVisible());
    QVERIFY(!marks.isVisible());
    controller.toggleByBossKey();
    QVERIFY(main.isVisible());
    QVERIFY(catalogue.isVisible());
    // The marks window was closed before: it stays closed.
    QVERIFY(!marks.isVisible());
}

// The popup lists separators as "-", submenus by their menu's objectName and other items by the
// action's objectName. The full-screen item's caption is refreshed on aboutToShow to match the
// current state.
void WindowTest::popupNamesTheFullScreenCommandForTheState() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // The popup menu's order.
    QStringList order;
    for (QAction* item : named<QMenu>(reader, "MainPop")->actions())
        order << (item->isSeparator() ? QStringLiteral("-")
                  : item->menu()      ? item->menu()->objectName()
                                      : item->objectName());
    QCOMPARE(order, (QStringList{"FullScreen1", "FileManager1", "changeSkinAction",
                                 "defaultSkinAction", "-", "voiceMenu", "G1", "EncodingMenu", "-",
                                 "Find1", "Copy1", "Markit1", "-", "O2", "S1", "exitAction"}));
    emit named<QMenu>(reader, "MainPop")->aboutToShow();
    QCOMPARE(action(reader, "FullScreen1")->text(), QStringLiteral("全屏(&F)"));
    action(reader, "FullScreen1")->trigger();
    QTRY_VERIFY(reader.isFullScreen());
    emit named<QMenu>(reader, "MainPop")->aboutToShow();
    QCOMPARE(action(reader, "FullScreen1")->text(), QStringLiteral("退出全屏(&R)"));
}

// Full screen with the marks window opened before or after entering it, and a normal window placed
// 40 or 400 px from the available screen area's left.
void WindowTest::pageLeavesRoomForTheMarksWindowOverIt_data() {
    QTest::addColumn<QString>("window"); // full screen, or where the normal window is
    QTest::addColumn<bool>("openFirst"); // the marks window, before full screen
    QTest::newRow("full screen, opened in it") << "full screen" << false;
    QTest::newRow("full screen, open before") << "full screen" << true;
    QTest::newRow("near the screen's left edge") << "near the edge" << true;
    QTest::newRow("with room on its left") << "with room" << true;
}

// The page's left edge on screen must equal the later of the marks window's right edge and the
// window's left. With 400 px of room the marks window lies beside the window, so the page starts
// at the window's left. At 40 px, or in full screen, it overlaps: with the window at 40 and the
// marks frame ending at 200, the page starts at 200.
void WindowTest::pageLeavesRoomForTheMarksWindowOverIt() {
    QFETCH(QString, window);
    QFETCH(bool, openFirst);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    QVERIFY(openBook(reader, writeText(dir_, QStringLiteral("书.txt"), QStringLiteral("正文\n"))));
    auto* marksButton = named<QToolButton>(reader, "marksWindowButton");
    auto* marks = part<MarksWindow>(reader);
    auto* view = part<ReadingView>(reader);
    // Where the page and the marks window begin and end on the screen.
    const auto pageLeft = [&] { return view->mapToGlobal(QPoint(0, 0)).x(); };
    // right() + 1 is the first screen column past the marks frame.
    const auto marksRight = [&] { return marks->frameGeometry().right() + 1; };
    const QRect screen = reader.screen()->availableGeometry();
    if (window != QLatin1String("full screen")) {
        const int left = screen.left() + (window == QLatin1String("near the edge") ? 40 : 400);
        reader.move(left, screen.top() + 40);
        // The move is applied by the window system later, so the frame's left is awaited.
        QTRY_COMPARE(reader.frameGeometry().left(), left);
    }

    if (openFirst)
        marksButton->click();
    if (window == QLatin1String("full screen")) {
        action(reader, "FullScreen1")->trigger();
        QTRY_VERIFY(reader.isFullScreen());
        // Waiting for the full screen geometry makes the later windowLeft the screen's left edge.
        QTRY_COMPARE(reader.geometry(), reader.screen()->geometry());
    }
    if (!openFirst)
        marksButton->click();
    QTRY_VERIFY(marks->isVisible());

    // The page starts where the marks window ends, or where the window
    // does when the marks window lies beside it; it gets the whole width
    // back when the marks window closes.
    const int windowLeft = reader.geometry().left();
    QTRY_COMPARE(pageLeft(), std::max(marksRight(), windowLeft));
    // Only the "with room" case leaves the page at the window's left edge.
    QCOMPARE(pageLeft() > windowLeft, window != QLatin1String("with room"));
    marksButton->click();
    QTRY_VERIFY(!marks->isVisible());
    // With the marks window closed, the page gets its full width back from the window's left.
    QTRY_COMPARE(pageLeft(), windowLeft);
}

// The moc output is included below because WindowTest, a Q_OBJECT class, is declared in this
// source file.
QUILLORY_TEST_MAIN(WindowTest)
#include "tst_window.moc"
