#include "dialogs/SettingsController.h"

#include "dialogs/SyncSettingsGroup.h"
#include "documents/BookSession.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QBoxLayout>
#include <QMargins>

SettingsController::SettingsController(ReadingState& state, ReadingView& view, QWidget& window,
                                       QObject* parent)
    : QObject(parent), state_(state), view_(view), window_(window) {}

SettingsController::~SettingsController() = default;

void SettingsController::showDialog() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    emit opening();
    dialog_ = new SettingsDialog(state_.settings, &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    connect(dialog_, &SettingsDialog::applyRequested, this, &SettingsController::apply);
    connect(dialog_, &SettingsDialog::voiceSettingsRequested, this,
            [this] { emit voiceSettingsRequested(dialog_); });
    connect(dialog_, &SettingsDialog::shortcutsRequested, this,
            [this] { emit shortcutsRequested(dialog_); });
    if (sync_) {
        // Its own block, above the dialog's row of buttons.
        syncGroup_ = new SyncSettingsGroup(*sync_, dialog_);
        if (auto* column = qobject_cast<QBoxLayout*>(dialog_->layout()))
            column->insertWidget(column->count() - 1, syncGroup_);
    }
    dialog_->show();
}

void SettingsController::apply() {
    if (!dialog_)
        return;
    Sets& s = state_.settings;
    dialog_->writeTo(s);
    if (syncGroup_)
        syncGroup_->apply();

    // The page tells the reader when the picture cannot be shown and falls
    // back to the colour; the record follows it.
    view_.applySettings(s, ReadingView::PictureLoad::Always);
    s.backgroundFile = view_.backgroundFile();
    s.pictureBackground = view_.pictureBackground();
    emit applied();

    if (view_.isActive()) {
        // A new font, size or spacing moves the line breaks: the page starts
        // at the start of the line that holds the position.
        view_.startAtLine();
        view_.paint();
    }
}
