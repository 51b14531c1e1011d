#include "dialogs/CopyController.h"

#include "documents/SavedText.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "view/TReadText.h"

#include <QAction>
#include <QGuiApplication>

CopyController::CopyController(ReadingState& state, TReadText& view, QWidget& window,
                               QAction& copyAction, QAction& saveAsAction, QObject* parent)
    : QObject(parent), state_(state), view_(view), window_(window), copyAction_(copyAction),
      saveAsAction_(saveAsAction) {
    saveDialog_.Title = QStringLiteral("文件另存为");
    saveDialog_.Filter = QStringLiteral("ANSI文本文件|*.txt");
    updateCommands();
}

CopyController::~CopyController() {
    delete dialog_;
}

void CopyController::showCopyDialog() {
    if (!state_.bookOpen())
        return;
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new TCopyText(TCopyText::Excerpt(view_.Text(), view_.Pos()), &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->show();
}

void CopyController::saveAs() {
    if (!state_.bookOpen() || !saveDialog_.Execute(&window_))
        return;
    QString failure;
    {
        // A long book takes a moment to encode and write.
        struct WaitCursor {
            WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
            ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
        } wait;
        failure = SavedText::save(view_.Text(), saveDialog_.FileName);
    }
    if (!failure.isEmpty())
        MessageBox::error(&window_, failure);
}

void CopyController::updateCommands() {
    copyAction_.setEnabled(state_.bookOpen());
    saveAsAction_.setEnabled(state_.bookOpen());
}
