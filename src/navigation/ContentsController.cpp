#include "navigation/ContentsController.h"

#include "navigation/ContentsDialog.h"
#include "navigation/MarksController.h"
#include "storage/ReadingState.h"

ContentsController::ContentsController(ReadingState& state, ReadingView& view, QWidget& window,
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
    dialog_ = new ContentsDialog(view_, &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    connect(dialog_, &ContentsDialog::addRequested, this, &ContentsController::addHeadings);
    dialog_->show();
}

void ContentsController::addHeadings(const QList<int>& positions) {
    const QList<int> before = state_.markList;
    state_.markList.append(positions);
    emit statusChanged(QStringLiteral("正在添加目录信息到数据库..."));
    // Headings that could not be stored are not kept as marks either.
    if (!marks_.updateMarkList())
        state_.markList = before;
    emit statusRefreshRequested();
}
