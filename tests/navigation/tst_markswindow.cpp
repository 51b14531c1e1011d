// The marks window, driven as the user drives it: mouse on the list, the
// context menu and its two delete commands, with the main window's part
// (reloading the lines from inside the signals) played by the test.

#include "navigation/MarkText.h"
#include "navigation/MarksWindow.h"
#include "support/TestMain.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>

namespace {

// Three marks with positions 0, 1534 and 98000. Row 2 gives the longest count-and-position status.
const QStringList kLines = {QStringLiteral("第一章　山门外的少年，背着一捆柴"),
                            QStringLiteral("第二章　雨夜　他推开了那扇旧木门"),
                            QStringLiteral("第三章　师父说：你来得太迟了。")};
const QList<int> kPositions = {0, 1534, 98000};

} // namespace

class TestMarksWindow : public QObject {
    Q_OBJECT
private slots:
    // Clears the recorded message boxes, so each test sees only the questions it caused.
    void init() { MessageBox::clearShown(); }

    void placement_data();
    void placement();
    void window_startsHiddenAsResizableToolWindow();
    void window_widthFitsTheLinesAndTheCountLine();
    void markLine_controlCodesShowAsBlanks_data();
    void markLine_controlCodesShowAsBlanks();
    void status_onShowCountsLines_data();
    void status_onShowCountsLines();
    void click_showsPositionOfClickedLine_data();
    void click_showsPositionOfClickedLine();
    void setMarks_replacesEarlierLinesAndPositions();
    void oneClick_emitsGotoMarkWithIndex_data();
    void oneClick_emitsGotoMarkWithIndex();
    void contextMenu_deleteOneNeedsSelection();
    void deleteCommands_data();
    void deleteCommands();

private:
    // A shown window holding kLines.
    void showWithLines(MarksWindow& form) {
        form.setMarks(kLines, kPositions);
        form.show();
        // Waiting until the window is exposed gives the list real item rectangles before any click
        // lands on them.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    static QPoint centreOfRow(MarksWindow& form, int row) {
        // visualItemRect is in viewport coordinates, so the point is meant for the viewport.
        return form.markList->visualItemRect(form.markList->item(row)).center();
    }
    static void clickRow(MarksWindow& form, int row) {
        // Mouse events go to the viewport, which is where the list receives them.
        QTest::mouseClick(form.markList->viewport(), Qt::LeftButton, {}, centreOfRow(form, row));
    }
    static void openContextMenu(MarksWindow& form, const QPoint& at) {
        // Sends a mouse-reason context menu event straight to the viewport, with local and global
        // positions, instead of a right-click.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                form.markList->viewport()->mapToGlobal(at));
        QApplication::sendEvent(form.markList->viewport(), &event);
    }
};

void TestMarksWindow::placement_data() {
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");

    const QRect desk(0, 0, 1920, 1080);
    QTest::newRow("right edge on main left")
        << QRect(300, 80, 689, 480) << 115 << desk << QRect(185, 80, 115, 480);
    // 300 minus 200 gives x 100.
    QTest::newRow("wider window") << QRect(300, 80, 689, 480) << 200 << desk
                                  << QRect(100, 80, 200, 480);
    QTest::newRow("would hang off the left: at the screen's edge")
        << QRect(50, 10, 689, 480) << 115 << desk << QRect(0, 10, 115, 480);
    QTest::newRow("main window off the left")
        << QRect(-400, 0, 689, 300) << 115 << desk << QRect(0, 0, 115, 300);
    // 1960 minus 115 is 1845, left of this screen's 1920, so x becomes 1920.
    QTest::newRow("second screen to the right")
        << QRect(1960, 40, 689, 480) << 115 << QRect(1920, 0, 1280, 1024)
        << QRect(1920, 40, 115, 480);
    // A top of -30 is pulled down to the screen top, 0, while the height of 480 is kept.
    QTest::newRow("main window above the top")
        << QRect(300, -30, 689, 480) << 115 << desk << QRect(185, 0, 115, 480);
}

void TestMarksWindow::placement() {
    QFETCH(QRect, mainFrame);
    QFETCH(int, width);
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    QCOMPARE(MarksWindow::placement(mainFrame, width, screen), expected);
}

void TestMarksWindow::window_startsHiddenAsResizableToolWindow() {
    QWidget owner;
    MarksWindow form(&owner);
    owner.show();
    // Showing the owner does not show the marks window.
    QVERIFY(!form.isVisible());
    QCOMPARE(form.objectName(), QStringLiteral("MarkF"));
    QCOMPARE(form.windowTitle(), QStringLiteral("标记"));
    QCOMPARE(form.windowType(), Qt::Tool);
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.size(), QSize(115, 429));
    QCOMPARE(form.markList->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(form.deleteMarkAction->text(), QStringLiteral("删除记录"));
    QCOMPARE(form.deleteAllMarksAction->text(), QStringLiteral("删除全部记录"));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Resizable, and the list follows the window.
    form.resize(300, 500);
    // QTRY, because the layout applies the new size only through the event loop.
    QTRY_COMPARE(form.markList->width(), 300);
    // The list sits above the count label and takes most of the 500 height.
    QVERIFY(form.markList->geometry().bottom() < form.countLabel->geometry().top());
    QVERIFY(form.markList->height() > 400);
}

void TestMarksWindow::window_widthFitsTheLinesAndTheCountLine() {
    MarksWindow form;
    form.move(600, 100);
    showWithLines(form);
    const QRect before = form.geometry();
    // Filled with kLines, the window grows beyond its 115 starting width until every line fits the
    // viewport.
    QVERIFY(form.width() > 115);
    const QFontMetrics lines(form.markList->font());
    for (int row = 0; row < form.markList->count(); ++row) {
        const QListWidgetItem* item = form.markList->item(row);
        QVERIFY2(lines.horizontalAdvance(item->text()) <= form.markList->viewport()->width(),
                 qPrintable(item->text()));
    }

    // "共标记3个    此标记位置:98000" fits, and showing it moves nothing.
    clickRow(form, 2);
    QVERIFY(form.countLabel->text().endsWith(QStringLiteral("98000")));
    QCoreApplication::processEvents();
    QVERIFY(form.countLabel->sizeHint().width() <= form.countLabel->width());
    // The longest status, with the position 98000, fits without moving or resizing the window.
    QCOMPARE(form.geometry(), before);

    // Fewer, shorter lines: narrower, the right edge where it was (docked
    // against the main window).
    form.setMarks({QStringLiteral("短")}, {5});
    QVERIFY(form.width() < before.width());
    // When the lines shrink, the window narrows but keeps its right edge, so it stays docked.
    QCOMPARE(form.geometry().right(), before.right());
}

void TestMarksWindow::markLine_controlCodesShowAsBlanks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("line");
    QTest::newRow("carriage returns")
        << QStringLiteral("第一回\r甄士隐梦幻识通灵\r贾雨村风尘怀闺秀\r") << 1
        << QStringLiteral("第一回 甄士隐梦幻识通灵 贾雨村风尘怀闺");
    QTest::newRow("tab, CR LF") << QStringLiteral("甲\t乙\r\n丙") << 1
                                << QStringLiteral("甲 乙  丙");
    // Only codes below 32: the blank and DEL stay as they are.
    QTest::newRow("edges of the control range")
        << QStringLiteral("\x1f \x7f\x01") << 1 << QStringLiteral("  \x7f ");
    // Position 11 starts at 'a', index 10, and twenty characters run to 't'.
    QTest::newRow("twenty from a later position")
        << QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz") << 11
        << QStringLiteral("abcdefghijklmnopqrst");
}

void TestMarksWindow::markLine_controlCodesShowAsBlanks() {
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, line);
    QCOMPARE(MarkText::markLine(text, position), line);
}

void TestMarksWindow::status_onShowCountsLines_data() {
    QTest::addColumn<int>("lineCount");
    QTest::newRow("none") << 0;
    QTest::newRow("three") << 3;
}

void TestMarksWindow::status_onShowCountsLines() {
    QFETCH(int, lineCount);
    MarksWindow form;
    form.setMarks(kLines.mid(0, lineCount), kPositions.mid(0, lineCount));
    form.show();
    // Showing the window writes the count, including zero when there are no lines.
    QCOMPARE(form.countLabel->text(), QStringLiteral("共标记%1个").arg(lineCount));

    // Shown again with other lines: counted again.
    form.hide();
    form.setMarks(kLines.mid(0, 1), kPositions.mid(0, 1));
    form.show();
    QCOMPARE(form.countLabel->text(), QStringLiteral("共标记1个"));
}

void TestMarksWindow::click_showsPositionOfClickedLine_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first, position 0") << 0 << QStringLiteral("共标记3个    此标记位置:0");
    QTest::newRow("last") << 2 << QStringLiteral("共标记3个    此标记位置:98000");
}

void TestMarksWindow::click_showsPositionOfClickedLine() {
    QFETCH(int, row);
    QFETCH(QString, expected);
    MarksWindow form;
    showWithLines(form);
    // Row 1 is clicked first, so the tested click always changes the current row, even for row 0.
    clickRow(form, 1);
    clickRow(form, row);
    QCOMPARE(form.markList->currentRow(), row);
    QCOMPARE(form.countLabel->text(), expected);
}

void TestMarksWindow::setMarks_replacesEarlierLinesAndPositions() {
    MarksWindow form;
    showWithLines(form);
    form.setMarks({QStringLiteral("新的一行"), QStringLiteral("又一行")}, {7, 4242});
    QCOMPARE(form.count(), 2);
    QCOMPARE(form.markList->count(), 2);
    QCOMPARE(form.markList->item(0)->text(), QStringLiteral("新的一行"));
    QCOMPARE(form.markList->item(1)->text(), QStringLiteral("又一行"));
    clickRow(form, 1);
    // The position shown for row 1 comes from the new positions, and the count from the new lines.
    QCOMPARE(form.countLabel->text(), QStringLiteral("共标记2个    此标记位置:4242"));
}

void TestMarksWindow::oneClick_emitsGotoMarkWithIndex_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0;
    QTest::newRow("third") << 2;
}

void TestMarksWindow::oneClick_emitsGotoMarkWithIndex() {
    QFETCH(int, row);
    MarksWindow form;
    showWithLines(form);
    QSignalSpy gotoMark(&form, &MarksWindow::gotoMark);
    // Through the window, as press and release arrive from a real mouse.
    const QPoint at = form.markList->viewport()->mapTo(&form, centreOfRow(form, row));
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(gotoMark.count(), 1);
    // One click emits gotoMark once, carrying the clicked row.
    QCOMPARE(gotoMark.at(0).at(0).toInt(), row);
}

void TestMarksWindow::contextMenu_deleteOneNeedsSelection() {
    MarksWindow form;
    showWithLines(form);
    // Three pixels above the viewport's bottom, below the three rows, where no item lies.
    const QPoint below(5, form.markList->viewport()->height() - 3);

    openContextMenu(form, below);
    QTRY_VERIFY(form.contextMenu->isVisible());
    QVERIFY(!form.deleteMarkAction->isEnabled());
    QVERIFY(form.deleteAllMarksAction->isEnabled());
    form.contextMenu->hide();

    clickRow(form, 1);
    openContextMenu(form, centreOfRow(form, 1));
    QTRY_VERIFY(form.contextMenu->isVisible());
    QVERIFY(form.deleteMarkAction->isEnabled());
    QVERIFY(form.deleteAllMarksAction->isEnabled());
    form.contextMenu->hide();

    // Selection gone again: disabled again.
    form.markList->clearSelection();
    openContextMenu(form, below);
    QTRY_VERIFY(form.contextMenu->isVisible());
    QVERIFY(!form.deleteMarkAction->isEnabled());
    QVERIFY(form.deleteAllMarksAction->isEnabled());
    form.contextMenu->hide();
}

void TestMarksWindow::deleteCommands_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("deletedIndex"); // -1: no deleteMark
    QTest::addColumn<bool>("deletedAll");
    QTest::addColumn<QString>("status");

    const QString one = QStringLiteral("你确定要删除选定的记录吗？");
    const QString all = QStringLiteral("你确定要删除全部记录吗？");
    QTest::newRow("delete one, yes")
        << "deleteMarkAction" << 1 << true << one << 1 << false << QStringLiteral("共标记2个");
    // The last row deletes cleanly while the handler reloads the list from inside the signal.
    QTest::newRow("delete one, yes, last line")
        << "deleteMarkAction" << 2 << true << one << 2 << false << QStringLiteral("共标记2个");
    QTest::newRow("delete one, no")
        << "deleteMarkAction" << 1 << false << one << -1 << false << QStringLiteral("共标记3个");
    // The question is asked even with nothing selected, but even after Yes no deleteMark is
    // emitted.
    QTest::newRow("delete one, yes, nothing selected")
        << "deleteMarkAction" << -1 << true << one << -1 << false << QStringLiteral("共标记3个");
    QTest::newRow("delete all, yes")
        << "deleteAllMarksAction" << 1 << true << all << -1 << true << QStringLiteral("共标记0个");
    QTest::newRow("delete all, no") << "deleteAllMarksAction" << -1 << false << all << -1 << false
                                    << QStringLiteral("共标记3个");
}

void TestMarksWindow::deleteCommands() {
    QFETCH(QString, action);
    QFETCH(int, selectedRow);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(int, deletedIndex);
    QFETCH(bool, deletedAll);
    QFETCH(QString, status);

    MarksWindow form;
    showWithLines(form);
    // The main window's part: delete, then reload the lines at once.
    QStringList lines = kLines;
    QList<int> positions = kPositions;
    // The main window's reaction is played here: the handler removes the line and position and
    // reloads the window from inside the signal.
    connect(&form, &MarksWindow::deleteMark, &form, [&](int index) {
        lines.removeAt(index);
        positions.removeAt(index);
        form.setMarks(lines, positions);
    });
    connect(&form, &MarksWindow::deleteAllMarks, &form, [&] { form.setMarks({}, {}); });
    QSignalSpy deleteMark(&form, &MarksWindow::deleteMark);
    QSignalSpy deleteAll(&form, &MarksWindow::deleteAllMarks);

    // The status shows a position before the command, so the count line
    // afterwards is written by the command itself.
    clickRow(form, selectedRow < 0 ? 0 : selectedRow);
    if (selectedRow < 0)
        form.markList->clearSelection();
    QVERIFY(form.countLabel->text().contains(QStringLiteral("此标记位置")));

    // MessageBox answers its next question with this value.
    MessageBox::setNextAnswer(answer);
    // Looked up by object name, which matches the member names of the two delete actions.
    QAction* command = form.findChild<QAction*>(action);
    QVERIFY(command);
    command->trigger();

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).kind, MessageBox::Kind::Question);
    QCOMPARE(MessageBox::shown().at(0).text, question);
    QCOMPARE(deleteMark.count(), deletedIndex < 0 ? 0 : 1);
    if (deletedIndex >= 0)
        QCOMPARE(deleteMark.at(0).at(0).toInt(), deletedIndex);
    QCOMPARE(deleteAll.count(), deletedAll ? 1 : 0);
    // The status returns to a count line whether or not anything was deleted.
    QCOMPARE(form.countLabel->text(), status);
}

QUILLORY_TEST_MAIN(TestMarksWindow)
#include "tst_markswindow.moc"
