/*
 * Wires the copy and save-as commands to the open book. Both do nothing without a book. While the
 * view is still decoding, they register with whenComplete and run again once it finishes. The copy
 * dialog is the exception: it opens early if enough text past the page is already decoded. Only
 * one copy dialog exists at a time, tracked by a QPointer that becomes null when the dialog
 * deletes itself on close.
 */
#include "dialogs/CopyController.h"

#include "documents/SavedText.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

CopyController::CopyController(ReadingState& state, ReadingView& view, QWidget& window,
                               QAction& copyAction, QAction& saveAsAction, QObject* parent)
    : QObject(parent), state_(state), view_(view), window_(window), copyAction_(copyAction),
      saveAsAction_(saveAsAction) {
    saveDialog_.title = QStringLiteral("文件另存为");
    saveDialog_.filters = {{QStringLiteral("文本文件（GB18030 编码）"), {QStringLiteral("*.txt")}}};
    updateCommands();
}

CopyController::~CopyController() {
    // This deletes a dialog that is still open. A dialog that already closed itself has left the
    // QPointer null.
    delete dialog_;
}

void CopyController::showCopyDialog() {
    if (!state_.bookOpen())
        return;
    // A second request brings the open dialog to the front instead of making another.
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    QString excerpt;
    if (view_.isComplete()) {
        excerpt = CopyDialog::excerpt(view_.text(), view_.position());
    } else {
        // What the dialog shows is decoded with the page, unless the page
        // is near the end of what is decoded so far.
        const QString decoded = view_.decodedText(view_.position(), CopyDialog::ExcerptLength + 1);
        // Asking for one code unit more than an excerpt holds shows whether a full excerpt is
        // ready. Getting ExcerptLength units or fewer means decoding stops too soon, so the dialog
        // waits for the whole text.
        if (decoded.size() <= CopyDialog::ExcerptLength) {
            view_.whenComplete(this, [this] { showCopyDialog(); });
            return;
        }
        // The decoded piece already starts at the page, hence position 1.
        excerpt = CopyDialog::excerpt(decoded, 1);
    }
    dialog_ = new CopyDialog(excerpt, &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->show();
}

QString CopyController::replaceQuestion(const QString& fileName) {
    return QStringLiteral("“%1”已经存在。\n要用这本书替换它吗？原来的内容将会丢失。")
        .arg(QDir::toNativeSeparators(fileName));
}

QString CopyController::suggestedName(const QString& book) {
    const QFileInfo info(book);
    const QString plain = info.dir().filePath(info.completeBaseName() + QStringLiteral(".txt"));
    // Never the book itself: a copy beside it.
    if (QFileInfo(plain).absoluteFilePath() == info.absoluteFilePath())
        return info.dir().filePath(info.completeBaseName() + QStringLiteral("（另存）.txt"));
    return plain;
}

void CopyController::saveAs() {
    if (!state_.bookOpen())
        return;
    if (!view_.isComplete()) {
        view_.whenComplete(this, [this] { saveAs(); });
        return;
    }
    // The dialog starts beside the open book, under its name.
    if (suggestedFor_ != state_.bookName()) {
        suggestedFor_ = state_.bookName();
        saveDialog_.fileName = suggestedName(suggestedFor_);
    }
    if (!saveDialog_.choose(&window_))
        return;
    // One click must not overwrite another book.
    if (QFileInfo::exists(saveDialog_.fileName) &&
        !MessageBox::question(&window_, replaceQuestion(saveDialog_.fileName), QString(),
                              MessageBox::Default::No))
        return;
    QString failure;
    {
        // A long book takes a moment to encode and write.
        struct WaitCursor {
            WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
            ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
        } wait;
        failure = SavedText::save(view_.text(), saveDialog_.fileName);
    }
    if (!failure.isEmpty())
        MessageBox::error(&window_, failure);
}

void CopyController::updateCommands() {
    copyAction_.setEnabled(state_.bookOpen());
    saveAsAction_.setEnabled(state_.bookOpen());
}
