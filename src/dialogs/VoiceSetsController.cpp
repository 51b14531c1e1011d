/*
 * Opens one voice dialog at a time, and each call first stops reading aloud. A call while the
 * dialog is open only brings it to the front. The dialog deletes itself when it closes, and the
 * QPointer dialog_ then reads null, so the next call builds a new dialog from the current settings
 * and download page.
 */
#include "dialogs/VoiceSetsController.h"

#include "storage/ReadingState.h"
#include "view/ReadAloud.h"
#include "view/ReadingView.h"

#include <QGuiApplication>
#include <QScreen>

VoiceSetsController::VoiceSetsController(ReadingState& state, ReadAloud& reading, QWidget& window,
                                         QObject* parent)
    : QObject(parent), state_(state), reading_(reading), window_(window),
      downloadPage_(defaultDownloadPage()) {}

VoiceSetsController::~VoiceSetsController() {
    // Deletes the dialog only if it is still open, since a closed one has already gone and left
    // the QPointer null.
    delete dialog_;
}

QString VoiceSetsController::defaultDownloadPage() {
    return ReadingView::productWebAddress() + QStringLiteral("/voices/espeak-ng.html");
}

void VoiceSetsController::openVoiceSettings(QWidget* owner) {
    // Reading stops even when the dialog is already open.
    reading_.stop();
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_ = new VoiceDialog(reading_, state_.settings, downloadPage_, owner ? owner : &window_);
    // Delete-on-close is what lets dialog_ turn null, which the check above relies on.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->show();
    // Centred on the desktop, not on its owner.
    if (QScreen* screen = dialog_->screen())
        dialog_->move(screen->availableGeometry().center() - dialog_->rect().center());
}
