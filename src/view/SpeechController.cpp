/*
 * Connects the main window's reading-aloud commands to the ReadAloud engine and its voice, and
 * records each rate and volume step in the stored settings. The constructor wires the view's
 * read-complete signal to the end-of-book questions. It also forwards the voice's notices as this
 * object's own signal. speak defers itself until the view reports it is complete, and
 * applySettings pushes the stored rate, volume and voice into the reading before a run.
 */
#include "view/SpeechController.h"

#include "platform/MessageBox.h"
#include "platform/Voice.h"
#include "storage/ReadingState.h"
#include "view/ReadAloud.h"
#include "view/ReadingView.h"
#include "view/TurningController.h"

#include <QAction>
#include <QWidget>

SpeechController::SpeechController(ReadingState& state, ReadAloud& reading, ReadingView& view,
                                   QWidget& window, TurningController& turning,
                                   const Actions& actions, QObject* parent)
    : QObject(parent), state_(state), reading_(reading), view_(view), window_(window),
      turning_(turning), actions_(actions) {
    connect(&view_, &ReadingView::readComplete, this, &SpeechController::offerToForgetBook);
    // Only a voice that exists at construction has its notices forwarded; without one the reading
    // gets no notice connection.
    if (Voice* voice = reading_.voice())
        connect(voice, &Voice::notice, this, &SpeechController::noticeRaised);
}

QString SpeechController::forgetQuestion() {
    return QStringLiteral("本书已阅读完毕，是否删除本书记录和书签？");
}

QString SpeechController::openQuestion() {
    return QStringLiteral("打开一部新书？");
}

void SpeechController::speak() {
    // Reading aloud goes on through the book from the page.
    if (!view_.isComplete()) {
        // The callback calls speak again, so the completeness check runs once more before reading
        // starts.
        view_.whenComplete(this, [this] { speak(); });
        return;
    }
    reading_.speak();
}

void SpeechController::stop() {
    reading_.stop();
}

void SpeechController::fasterVoice() {
    Voice* voice = reading_.voice();
    // The limit is checked on the live voice, not on the settings, and both move by one step, so
    // they agree only while they started equal; at rate 10 nothing changes.
    if (voice && voice->rate() < 10) {
        ++state_.settings.voiceRate;
        voice->setRate(voice->rate() + 1);
    }
}

void SpeechController::slowerVoice() {
    Voice* voice = reading_.voice();
    if (voice && voice->rate() > -10) {
        --state_.settings.voiceRate;
        voice->setRate(voice->rate() - 1);
    }
}

void SpeechController::louderVoice() {
    Voice* voice = reading_.voice();
    // Volume runs from 0 to 100; at 100 this does nothing, and neither the setting nor the voice
    // moves.
    if (voice && voice->volume() < 100) {
        ++state_.settings.voiceVolume;
        voice->setVolume(voice->volume() + 1);
    }
}

void SpeechController::quieterVoice() {
    Voice* voice = reading_.voice();
    if (voice && voice->volume() > 0) {
        --state_.settings.voiceVolume;
        voice->setVolume(voice->volume() - 1);
    }
}

void SpeechController::updateCommands() {
    const bool fileChosen = !state_.chosenFileName.isEmpty();
    // Actions left null in Actions are skipped, so a window may supply only some of them.
    for (QAction* action : {actions_.speak, actions_.stop, actions_.voiceMenu}) {
        if (action)
            action->setEnabled(fileChosen);
    }
}

void SpeechController::applySettings() {
    const Sets& s = state_.settings;
    reading_.setVoiceRate(s.voiceRate);
    reading_.setVoiceVolume(s.voiceVolume);
    reading_.setVoiceIndex(s.voiceIndex);
}

void SpeechController::offerToForgetBook() {
    // A book opened at its last character during start-up was finished
    // before: nothing is asked before the window is there.
    if (!window_.isVisible())
        return;
    // A button held on the page (a drag, or the press that pauses automatic
    // turning) is over: the questions take the mouse.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // The pause of automatic turning is ended before the modal questions open.
    turning_.endPause();
    // Enter must never delete the records.
    if (MessageBox::question(&window_, forgetQuestion(), QString(), MessageBox::Default::No))
        emit forgetBookRequested();
    // The second question is asked whatever the answer to the first.
    if (MessageBox::question(&window_, openQuestion()))
        emit openBookRequested();
}
