/*
 * Keeps the open book's free marks in `freeMarks_`, writes and reads every mark through MarkStore,
 * and keeps the five bookmark menu captions and the marks window in step with the stored rows.
 * Each change to the store ends in `loadMarkList`, which rereads all the book's marks and replaces
 * `freeMarks_` with the stored ones. Requests from the marks window arrive as row numbers that
 * index `freeMarks_`. `bookOpened` and `bookClosed` enable and disable the bookmark commands, and
 * failures are reported either in a message box or through `statusChanged`.
 */
#include "navigation/MarksController.h"

#include "navigation/MarkStore.h"
#include "navigation/MarkText.h"
#include "navigation/MarksWindow.h"
#include "platform/MessageBox.h"
#include "platform/SideWindow.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QScreen>
#include <QWidget>

MarksController::MarksController(ReadingState& state, Database& db, ReadingView& view,
                                 QWidget& window, MarksWindow& marksWindow, const Actions& actions,
                                 QObject* parent)
    : QObject(parent), state_(state), db_(db), view_(view), window_(window),
      marksWindow_(marksWindow), actions_(actions) {

    // The row is checked against `freeMarks_`, because the window's list can hold more rows than
    // the controller knows of.
    connect(&marksWindow_, &MarksWindow::gotoMark, this, [this](int index) {
        if (index >= 0 && index < freeMarks_.size())
            view_.setPosition(freeMarks_.at(index));
    });
    connect(&marksWindow_, &MarksWindow::deleteMark, this, &MarksController::deleteMark);
    connect(&marksWindow_, &MarksWindow::deleteAllMarks, this, &MarksController::deleteAllMarks);
}

// Stores the view's current position into `slot`. With no book name nothing is written and the
// result is false. A success then reloads the marks, and only a free mark also rebuilds the marks
// window's lines.
bool MarksController::writeMark(MarkSlot slot) {
    if (state_.bookName().isEmpty())
        return false;
    const DbResult<> written =
        MarkStore::writeMark(db_, state_.settings.fileId, slot, view_.position());
    // 0 for the reading position and for a free mark, so their messages name no number.
    const int bookmark = bookmarkNumber(slot);
    if (!written.ok()) {
        const QString what = slot == MarkSlot::Free ? QStringLiteral("标记")
                             : bookmark > 0         ? QStringLiteral("书签%1").arg(bookmark)
                                                    : QStringLiteral("阅读位置");
        const QString text =
            QStringLiteral("保存%1失败：%2。").arg(what, written.error().readerText());
        // The timer's store is said in the status line; a command the
        // reader gave, in a box.
        if (slot == MarkSlot::Position)
            emit statusChanged(text);
        else
            MessageBox::error(&window_, text);
        return false;
    }
    loadMarkList(slot == MarkSlot::Free ? MarkListRefresh::WithMarksWindow
                                        : MarkListRefresh::CaptionsOnly);
    if (slot == MarkSlot::Free)
        emit statusChanged(QStringLiteral("标记成功！"));
    else if (bookmark > 0)
        emit statusChanged(QStringLiteral("保存书签%1成功！").arg(bookmark));
    return true;
}

// Moves the view to the position stored for `slot`. When the book has no such row the view stays
// where it is and the result is still true.
bool MarksController::goToMark(MarkSlot slot) {
    const DbResult<std::optional<int>> pos =
        MarkStore::markPosition(db_, state_.settings.fileId, slot);
    const int bookmark = bookmarkNumber(slot);
    if (!pos.ok()) {
        MessageBox::error(&window_, QStringLiteral("打开书签%1失败：%2。")
                                        .arg(QString::number(bookmark), pos.error().readerText()));
        return false;
    }
    if (pos.value())
        view_.setPosition(*pos.value());
    if (bookmark > 0)
        emit statusChanged(QStringLiteral("打开书签%1成功！").arg(bookmark));
    return true;
}

// A failed read leaves `freeMarks_` untouched as well.
void MarksController::loadMarkList(MarkListRefresh refresh) {
    const DbResult<MarkStore::BookMarks> read = MarkStore::loadMarks(db_, state_.settings.fileId);
    if (!read.ok()) {
        // The captions, the list and the marks window keep what they show.
        emit statusChanged(QStringLiteral("读取书签失败：%1。").arg(read.error().readerText()));
        return;
    }
    const MarkStore::BookMarks& marks = read.value();
    for (int n = 1; n <= 5; ++n) {
        const std::optional<int>& pos = marks.numbered[static_cast<size_t>(n)];
        if (!pos)
            continue; // a number without a row keeps its caption and state
        // Bookmark n owns action n - 1: bookmark 1 owns openBookmark[0].
        QAction* item = actions_.openBookmark[static_cast<size_t>(n - 1)];
        item->setText(MarkText::bookmarkCaption(n, view_.text(), *pos));
        // A stored -1 gives the bare caption "书签&n" and a disabled item.
        item->setEnabled(*pos >= 0);
    }
    freeMarks_ = marks.free;
    if (refresh == MarkListRefresh::WithMarksWindow) {
        QStringList lines;
        for (int pos : freeMarks_)
            lines << MarkText::markLine(view_.text(), pos);
        marksWindow_.setMarks(lines, freeMarks_);
    }
}

// With a stored record the whole free set is rewritten as the old marks plus the new ones: [10,
// 50] plus [80] stores [10, 50, 80]. When the write fails, `freeMarks_` keeps its old value.
bool MarksController::addFreeMarks(const QList<int>& positions) {
    if (state_.settings.fileId >= 0) {
        QList<int> marks = freeMarks_;
        marks.append(positions);
        const DbResult<> stored = MarkStore::replaceFreeMarks(db_, state_.settings.fileId, marks);
        if (!stored.ok()) {
            // Marks that could not be stored are not kept either.
            MessageBox::error(
                &window_, QStringLiteral("保存标记失败：%1。").arg(stored.error().readerText()));
            return false;
        }
        freeMarks_ = marks;
    } else {
        freeMarks_.append(positions);
    }
    loadMarkList(MarkListRefresh::WithMarksWindow);
    return true;
}

// The store deletes by position, so every free mark at that position goes: with [10, 50, 10],
// deleting row 0 removes both 10s.
void MarksController::deleteMark(int num) {
    if (state_.chosenFileName.isEmpty() || num < 0 || num >= freeMarks_.size())
        return;
    if (!MarkStore::deleteFreeMarksAt(db_, state_.settings.fileId, freeMarks_.at(num)).ok())
        MessageBox::error(&window_, QStringLiteral("删除标签出错！"));
    loadMarkList(MarkListRefresh::WithMarksWindow);
}

void MarksController::deleteAllMarks() {
    if (state_.chosenFileName.isEmpty())
        return;
    // Removes only the free marks and compacts the file; the reading position and the bookmarks
    // stay.
    if (!MarkStore::deleteAllFreeMarks(db_, state_.settings.fileId).ok())
        MessageBox::error(&window_, QStringLiteral("删除标签出错！"));
    loadMarkList(MarkListRefresh::WithMarksWindow);
}

void MarksController::toggleMarksWindow() {
    if (marksWindow_.isVisible()) {
        marksWindow_.hide();
        return;
    }
    // The lines first: the window takes the width they need.
    loadMarkList(MarkListRefresh::WithMarksWindow);
    // The frame's right edge against the main window's left edge, same top
    // and height. Placed before it shows: the window manager may take the
    // first size asked for the window and no later one.
    const QMargins frame = frameMargins(marksWindow_, window_);
    // The window is given its width plus the frame's left and right margins, so that its outer
    // frame, not its client area, meets the main window.
    const QRect place = MarksWindow::placement(window_.frameGeometry(),
                                               marksWindow_.width() + frame.left() + frame.right(),
                                               window_.screen()->availableGeometry());
    setFrameGeometry(marksWindow_, place, window_);
    marksWindow_.show();
}

// The refresh runs at once and, while the view's text is still incomplete, once more when it is
// complete, so that the captions quote the finished text.
void MarksController::bookOpened() {
    // An open marks window shows the marks of the book now open; their
    // captions quote the text, again once all of it is decoded.
    const auto refresh = [this] {
        loadMarkList(marksWindow_.isVisible() ? MarkListRefresh::WithMarksWindow
                                              : MarkListRefresh::CaptionsOnly);
    };
    refresh();
    if (!view_.isComplete())
        view_.whenComplete(this, refresh, false);
    for (QAction* save : actions_.saveBookmark)
        save->setEnabled(true);
    updateCommands();
}

void MarksController::bookClosed() {
    for (QAction* save : actions_.saveBookmark)
        save->setEnabled(false);
    updateCommands();
}

// The free-mark command follows whether a book is open, for both opening and closing.
void MarksController::updateCommands() {
    actions_.mark->setEnabled(state_.bookOpen());
}
