#include "dialogs/SettingsController.h"

#include "documents/BookSession.h"
#include "storage/ReadingState.h"
#include "view/TReadText.h"

#include <QMargins>

SettingsController::SettingsController(ReadingState& state, TReadText& view, QWidget& window,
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
    dialog_ = new Tsetting(state_.Settings, &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    connect(dialog_, &Tsetting::applyRequested, this, &SettingsController::apply);
    connect(dialog_, &Tsetting::voiceSettingsRequested, this,
            [this] { emit voiceSettingsRequested(dialog_); });
    connect(dialog_, &Tsetting::shortcutsRequested, this,
            [this] { emit shortcutsRequested(dialog_); });
    dialog_->show();
}

void SettingsController::apply() {
    if (!dialog_)
        return;
    Sets& s = state_.Settings;
    dialog_->writeTo(s);

    // The page tells the reader when the picture cannot be shown and falls
    // back to the colour; the record follows it.
    BookSession::giveLookToView(s, view_, true);
    s.BgFile = view_.BgFile();
    s.BgType = view_.BgType();
    view_.setMargins(QMargins(s.MarginLeft, s.MarginTop, s.MarginRight, s.MarginBottom));
    view_.setPunctuationRules(s.PunctuationRules);
    emit applied();

    if (view_.Active())
        view_.Paint();
}
