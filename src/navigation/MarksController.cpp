#include "navigation/MarksController.h"

#include "navigation/MarkStore.h"
#include "navigation/MarkText.h"
#include "navigation/MarksWindow.h"
#include "platform/MessageBox.h"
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

    connect(&marksWindow_, &MarksWindow::gotoMark, this, [this](int index) {
        if (index >= 0 && index < freeMarks_.size())
            view_.setPosition(freeMarks_.at(index));
    });
    connect(&marksWindow_, &MarksWindow::deleteMark, this, &MarksController::deleteMark);
    connect(&marksWindow_, &MarksWindow::deleteAllMarks, this, &MarksController::deleteAllMarks);
}

bool MarksController::writeMark(int num) {
    if (state_.bookName().isEmpty())
        return false;
    try {
        MarkStore::writeMark(db_, state_.settings.fileId, num, view_.position());
        loadMarkList(num == 6 ? 1 : 0);
    } catch (const DatabaseError& e) {
        const QString what = num == 6               ? QStringLiteral("标记")
                             : num >= 1 && num <= 5 ? QStringLiteral("书签%1").arg(num)
                                                    : QStringLiteral("阅读位置");
        const QString text = QStringLiteral("保存%1失败：%2。").arg(what, e.readerText());
        // The timer's store is said in the status line; a command the
        // reader gave, in a box.
        if (num == 0)
            emit statusChanged(text);
        else
            MessageBox::error(&window_, text);
        return false;
    }
    if (num == 6)
        emit statusChanged(QStringLiteral("标记成功！"));
    else if (num >= 1 && num <= 5)
        emit statusChanged(QStringLiteral("保存书签%1成功！").arg(num));
    return true;
}

bool MarksController::goToMark(int num) {
    if (const std::optional<int> pos = MarkStore::markPosition(db_, state_.settings.fileId, num))
        view_.setPosition(*pos);
    if (num != 0)
        emit statusChanged(QStringLiteral("打开书签%1成功！").arg(num));
    return true;
}

void MarksController::loadMarkList(int loadType) {
    freeMarks_.clear();
    const MarkStore::BookMarks marks = MarkStore::loadMarks(db_, state_.settings.fileId);
    for (int n = 1; n <= 5; ++n) {
        const std::optional<int>& pos = marks.numbered[static_cast<size_t>(n)];
        if (!pos)
            continue; // a number without a row keeps its caption and state
        QAction* item = actions_.openBookmark[static_cast<size_t>(n - 1)];
        item->setText(MarkText::bookmarkCaption(n, view_.text(), *pos));
        item->setEnabled(*pos >= 0);
    }
    freeMarks_ = marks.free;
    if (loadType == 1) {
        QStringList lines;
        for (int pos : freeMarks_)
            lines << MarkText::markLine(view_.text(), pos);
        marksWindow_.setMarks(lines, freeMarks_);
    }
}

void MarksController::addFreeMarks(const QList<int>& positions) {
    freeMarks_.append(positions);
    if (state_.settings.fileId >= 0)
        MarkStore::replaceFreeMarks(db_, state_.settings.fileId, freeMarks_);
    loadMarkList(1);
}

void MarksController::deleteMark(int num) {
    if (state_.chosenFileName.isEmpty() || num < 0 || num >= freeMarks_.size())
        return;
    try {
        MarkStore::deleteFreeMarksAt(db_, state_.settings.fileId, freeMarks_.at(num));
    } catch (const DatabaseError&) {
        MessageBox::error(&window_, QStringLiteral("删除标签出错！"));
    }
    loadMarkList(1);
}

void MarksController::deleteAllMarks() {
    if (state_.chosenFileName.isEmpty())
        return;
    try {
        MarkStore::deleteAllFreeMarks(db_, state_.settings.fileId);
    } catch (const DatabaseError&) {
        MessageBox::error(&window_, QStringLiteral("删除标签出错！"));
    }
    loadMarkList(1);
}

void MarksController::toggleMarksWindow() {
    if (!marksWindow_.isVisible()) {
        marksWindow_.setGeometry(MarksWindow::placement(
            window_.frameGeometry(), marksWindow_.width(), window_.screen()->availableGeometry()));
        loadMarkList(1);
    }
    marksWindow_.setVisible(!marksWindow_.isVisible());
    if (marksWindow_.isVisible() && window_.isFullScreen())
        marksWindow_.move(0, marksWindow_.y());
}

void MarksController::bookOpened() {
    // An open marks window shows the marks of the book now open; their
    // captions quote the text, again once all of it is decoded.
    loadMarkList(marksWindow_.isVisible() ? 1 : 0);
    if (!view_.isComplete())
        view_.whenComplete(
            this, [this] { loadMarkList(marksWindow_.isVisible() ? 1 : 0); }, false);
    for (QAction* save : actions_.saveBookmark)
        save->setEnabled(true);
    updateCommands();
}

void MarksController::bookClosed() {
    freeMarks_.clear();
    for (QAction* save : actions_.saveBookmark)
        save->setEnabled(false);
    updateCommands();
}

void MarksController::updateCommands() {
    actions_.mark->setEnabled(state_.bookOpen());
}
