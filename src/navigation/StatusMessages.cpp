/*
 * Keeps the status line's text and tooltip. A five-second timer and clicks on the label step
 * through five rotating messages, while setStatus and showNotice put command text in between. A
 * notice stops the rotation until the next setStatus. While the file message shows, the tooltip
 * holds the full path, and the next status takes it back.
 */
#include "navigation/StatusMessages.h"

#include "navigation/ReadingClock.h"
#include "navigation/StatusLine.h"
#include "storage/ReadingState.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace {

// The rotating message that names the chosen file.
constexpr int kFileMessage = 4;

} // namespace

StatusMessages::StatusMessages(ReadingState& state, QWidget& window, const ReadingClock& clock,
                               QLabel& status, QObject* parent)
    : QObject(parent), state_(state), window_(window), clock_(clock), status_(status) {
    statusTimer_.setInterval(5000);
    connect(&statusTimer_, &QTimer::timeout, this, &StatusMessages::showNextStatusMessage);
    statusTimer_.start();
    status_.installEventFilter(this);
}

bool StatusMessages::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &status_ && event->type() == QEvent::MouseButtonRelease)
        showNextStatusMessage();
    // Returns false, so the label still receives its own mouse release.
    return false;
}

void StatusMessages::setStatus(const QString& text, bool showNow) {
    noticeHeld_ = false;
    status_.setText(text);
    // The file's path is the hint of the file's message only.
    if (pathHintShown_) {
        pathHintShown_ = false;
        status_.setToolTip(text);
    }
    // repaint draws at once, before control goes back to the event loop.
    if (showNow && status_.isVisible())
        status_.repaint();
}

void StatusMessages::showStatusMessage(int tag) {
    status_.setText(StatusLine::message(tag, window_.windowTitle(), QTime::currentTime(),
                                        clock_.readingSeconds(), state_.chosenFileName));
}

void StatusMessages::showNotice(const QString& text) {
    setStatus(text, true);
    noticeHeld_ = true;
}

void StatusMessages::showNextStatusMessage() {
    if (noticeHeld_)
        return;
    // Wraps 4 back to 0, so after the file message comes the welcome message.
    rotatingMessage_ = rotatingMessage_ + 1 > 4 ? 0 : rotatingMessage_ + 1;
    showStatusMessage(rotatingMessage_);
    // The file's message shows the name; the hint holds the whole path.
    pathHintShown_ = rotatingMessage_ == kFileMessage && !state_.chosenFileName.isEmpty();
    status_.setToolTip(pathHintShown_ ? state_.chosenFileName : status_.text());
}

void StatusMessages::followClock() {
    // Redrawn on each tick only while message 2 or 3 was the last one rotated in and no notice is
    // held.
    if (!noticeHeld_ && (rotatingMessage_ == 2 || rotatingMessage_ == 3))
        showStatusMessage(rotatingMessage_);
}
