#include "navigation/ContentsController.h"

#include "navigation/ContentsForm.h"
#include "navigation/MarksController.h"
#include "storage/ReadingState.h"

ContentsController::ContentsController(ReadingState& state, TReadText& view, QWidget& window,
                                       MarksController& marks, QObject* parent)
    : QObject(parent), state_(state), view_(view), window_(window), marks_(marks) {}

ContentsController::~ContentsController() {
    delete dialog_;
}

void ContentsController::showDialog() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new TgetMenu(view_, &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    connect(dialog_, &TgetMenu::addRequested, this, &ContentsController::addHeadings);
    dialog_->show();
}

void ContentsController::addHeadings(const QList<int>& positions) {
    state_.MarkList.append(positions);
    emit statusChanged(QStringLiteral("正在添加目录信息到数据库..."));
    marks_.UpdateMarkList();
    emit statusRefreshRequested();
}
