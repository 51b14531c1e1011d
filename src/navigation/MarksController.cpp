#include "navigation/MarksController.h"

#include "navigation/MarkForm.h"
#include "navigation/MarkStore.h"
#include "navigation/MarkText.h"
#include "platform/MessageBox.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "view/TReadText.h"

#include <QAction>
#include <QWidget>

MarksController::MarksController(ReadingState& state, Database& db, TReadText& view,
                                 QWidget& window, TMarkF& marksWindow, const Actions& actions,
                                 QObject* parent)
    : QObject(parent), state_(state), db_(db), view_(view), window_(window),
      marksWindow_(marksWindow), actions_(actions) {
    autoSaveTimer_.setInterval(10000);
    connect(&autoSaveTimer_, &QTimer::timeout, this, &MarksController::autoSave);

    connect(&marksWindow_, &TMarkF::gotoMark, this, [this](int index) {
        if (index >= 0 && index < state_.MarkList.size())
            view_.SetPos(state_.MarkList.at(index));
    });
    connect(&marksWindow_, &TMarkF::deleteMark, this, &MarksController::DeleteMark);
    connect(&marksWindow_, &TMarkF::deleteAllMarks, this, &MarksController::DeleteAllMarks);
}

bool MarksController::WriteMark(int num) {
    if (state_.bookName().isEmpty())
        return false;
    try {
        MarkStore::WriteMark(db_, state_.Settings.FileID, num, view_.Pos());
        LoadMarkList(num == 6 ? 1 : 0);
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

bool MarksController::GotoMark(int num) {
    if (const std::optional<int> pos = MarkStore::MarkPosition(db_, state_.Settings.FileID, num))
        view_.SetPos(*pos);
    if (num != 0)
        emit statusChanged(QStringLiteral("打开书签%1成功！").arg(num));
    return true;
}

void MarksController::LoadMarkList(int LoadType) {
    state_.MarkList.clear();
    const MarkStore::BookMarks marks = MarkStore::LoadMarks(db_, state_.Settings.FileID);
    for (int n = 1; n <= 5; ++n) {
        const std::optional<int>& pos = marks.numbered[static_cast<size_t>(n)];
        if (!pos)
            continue; // a number without a row keeps its caption and state
        QAction* item = actions_.openBookmark[static_cast<size_t>(n - 1)];
        item->setText(MarkText::bookmarkCaption(n, view_.Text(), *pos));
        item->setEnabled(*pos >= 0);
    }
    state_.MarkList = marks.free;
    if (LoadType == 1) {
        QStringList lines;
        for (int pos : state_.MarkList)
            lines << MarkText::markLine(view_.Text(), pos);
        marksWindow_.setMarks(lines, state_.MarkList);
    }
}

void MarksController::UpdateMarkList() {
    if (state_.Settings.FileID >= 0)
        MarkStore::ReplaceFreeMarks(db_, state_.Settings.FileID, state_.MarkList);
    LoadMarkList(1);
}

void MarksController::DeleteMark(int num) {
    if (state_.ChosenFileName.isEmpty() || num < 0 || num >= state_.MarkList.size())
        return;
    try {
        MarkStore::DeleteFreeMarksAt(db_, state_.Settings.FileID, state_.MarkList.at(num));
    } catch (const DatabaseError&) {
        MessageBox::error(&window_, QStringLiteral("删除标签出错！"));
    }
    LoadMarkList(1);
}

void MarksController::DeleteAllMarks() {
    if (state_.ChosenFileName.isEmpty())
        return;
    try {
        MarkStore::DeleteAllFreeMarks(db_, state_.Settings.FileID);
    } catch (const DatabaseError&) {
        MessageBox::error(&window_, QStringLiteral("删除标签出错！"));
    }
    LoadMarkList(1);
}

void MarksController::setAutoSave(bool on) {
    if (on)
        autoSaveTimer_.start();
    else
        autoSaveTimer_.stop();
}

void MarksController::autoSave() {
    if (view_.Active())
        WriteMark(0);
}

void MarksController::toggleMarksWindow() {
    if (!marksWindow_.isVisible()) {
        marksWindow_.setGeometry(TMarkF::placement(window_.frameGeometry(), marksWindow_.width()));
        LoadMarkList(1);
    }
    marksWindow_.setVisible(!marksWindow_.isVisible());
    if (marksWindow_.isVisible() && window_.isFullScreen())
        marksWindow_.move(0, marksWindow_.y());
}

void MarksController::bookOpened() {
    // An open marks window shows the marks of the book now open.
    LoadMarkList(marksWindow_.isVisible() ? 1 : 0);
    for (QAction* save : actions_.saveBookmark)
        save->setEnabled(true);
    updateCommands();
}

void MarksController::bookClosed() {
    for (QAction* save : actions_.saveBookmark)
        save->setEnabled(false);
    updateCommands();
}

void MarksController::updateCommands() {
    actions_.mark->setEnabled(state_.bookOpen());
}
