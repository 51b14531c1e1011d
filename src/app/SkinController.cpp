/*
 * Keeps the application style sheet in step with state_.settings.skinFile. The constructor
 * prepares the file dialog and wires the two actions. applyStoredSkin applies the saved skin and
 * resets the setting to the built-in skin when that fails. changeSkin shows one chooser and
 * returns at once; accepting it runs applyChosen, applyFile and applySheet, and the setting
 * changes only when the sheet was taken. Each path ends in showDefaultAction, which shows the
 * restore action only while a non-built-in skin is set.
 */
#include "app/SkinController.h"

#include "app/SkinDialog.h"
#include "app/SkinFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QApplication>
#include <QDir>

SkinController::SkinController(ReadingState& state, ReadingView& view, QWidget& window,
                               QAction& changeSkin, QAction& defaultSkin, QObject* parent)
    : QObject(parent), state_(state), view_(view), window_(window), defaultSkin_(defaultSkin) {
    dialog_.title = QStringLiteral("选择皮肤文件");
    dialog_.filters = {{QStringLiteral("皮肤文件 (*.qss)"), {QStringLiteral("*.qss")}}};
    dialog_.typeNames.insert(QStringLiteral("qss"), QStringLiteral("皮肤"));
    folders_ = SkinFile::folders(Paths::executableFolder());
    connect(&changeSkin, &QAction::triggered, this, &SkinController::changeSkin);
    connect(&defaultSkin, &QAction::triggered, this, &SkinController::restoreDefaultSkin);
    showDefaultAction();
}

void SkinController::applyStoredSkin() {
    const QString stored = state_.settings.skinFile;
    if (stored != SkinFile::builtIn() && !applyFile(stored, QStringLiteral("已改用默认皮肤。"))) {
        state_.settings.skinFile = SkinFile::builtIn();
        applySheet(QString());
    }
    showDefaultAction();
}

void SkinController::changeSkin() {
    // A second request raises the open chooser instead of making another; WA_DeleteOnClose deletes
    // the chooser when it closes.
    if (chooser_) {
        chooser_->raise();
        chooser_->activateWindow();
        return;
    }
    chooser_ = new SkinDialog(SkinFile::listed(folders_), state_.settings.skinFile, &window_);
    chooser_->setAttribute(Qt::WA_DeleteOnClose);
    chooser_->setWindowModality(Qt::ApplicationModal);
    connect(chooser_, &SkinDialog::otherFileRequested, this, &SkinController::chooseOtherFile);
    // The lambda captures the dialog itself, so it reads the path from the chooser that was
    // accepted.
    SkinDialog* chooser = chooser_;
    connect(chooser, &QDialog::accepted, this,
            [this, chooser] { applyChosen(chooser->chosenPath()); });
    chooser_->show();
}

void SkinController::chooseOtherFile() {
    dialog_.initialFolder = folders_.isEmpty() ? QString() : folders_.first();
    // The picked file is only handed to the chooser; applying it waits for the chooser's accepted
    // signal.
    if (chooser_ && dialog_.choose(chooser_))
        chooser_->choose(dialog_.fileName);
}

void SkinController::applyChosen(const QString& path) {
    if (path.isEmpty())
        return;
    if (applyFile(path, QStringLiteral("皮肤没有更换。")))
        state_.settings.skinFile = QDir::cleanPath(QDir(path).absolutePath());
    showDefaultAction();
}

void SkinController::restoreDefaultSkin() {
    state_.settings.skinFile = SkinFile::builtIn();
    applySheet(QString());
    showDefaultAction();
}

bool SkinController::applyFile(const QString& path, const QString& outcome) {
    const SkinFile::Loaded loaded = SkinFile::read(path);
    QString problem = loaded.problem;
    // A file read without problems but refused when applied is reported with the refused text.
    if (loaded.ok() && !applySheet(loaded.sheet))
        problem = SkinFile::refusedText();
    if (problem.isEmpty())
        return true;
    MessageBox::error(&window_, QStringLiteral("无法使用皮肤文件 %1：\n%2\n%3")
                                    .arg(QDir::toNativeSeparators(path), problem, outcome));
    return false;
}

bool SkinController::applySheet(const QString& sheet) {
    // Properties a style sheet sets stay when the next sheet no longer sets
    // them: the page colours of the last skin go first. A refused sheet
    // leaves the last one in use, which sets them again.
    view_.setSkinPageColor(QColor());
    view_.setSkinTextColor(QColor());
    return SkinFile::applyToApplication(sheet);
}

void SkinController::showDefaultAction() {
    defaultSkin_.setVisible(state_.settings.skinFile != SkinFile::builtIn());
}
