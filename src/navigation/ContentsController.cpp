/*
 * Opens one table-of-contents dialog at a time over the main window, waiting until the book's text
 * is complete. It restores the size and place where the reader left the last dialog. The headings
 * the dialog hands back become stored free marks, with status messages around the write.
 */
#include "navigation/ContentsController.h"

#include "navigation/ContentsDialog.h"
#include "navigation/MarksController.h"
#include "view/ReadingView.h"

ContentsController::ContentsController(ReadingView& view, QWidget& window, MarksController& marks,
                                       QObject* parent)
    : QObject(parent), view_(view), window_(window), marks_(marks) {}

ContentsController::~ContentsController() {
    // dialog_ is a QPointer, so once the dialog has deleted itself on close, this deletes null,
    // which does nothing.
    delete dialog_;
}

void ContentsController::showDialog() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    // The headings are looked for in the whole text.
    if (!view_.isComplete()) {
        // This retries once the text is complete. If the dialog is open by then, the first branch
        // only raises it.
        view_.whenComplete(this, [this] { showDialog(); });
        return;
    }
    dialog_ = new ContentsDialog(view_, &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    if (dialogGeometry_.isValid())
        dialog_->setGeometry(dialogGeometry_);
    connect(dialog_, &QDialog::finished, this, [this] {
        // Saved when the dialog finishes, before its close deletes it, so the next showDialog can
        // restore this geometry.
        if (dialog_)
            dialogGeometry_ = dialog_->geometry();
    });
    connect(dialog_, &ContentsDialog::addRequested, this, &ContentsController::addHeadings);
    dialog_->show();
}

void ContentsController::addHeadings(const QList<int>& positions) {
    emit statusChanged(QStringLiteral("正在添加目录信息到数据库..."));
    marks_.addFreeMarks(positions);
    emit statusRefreshRequested();
}
