/*
 * Counts the seconds of reading in this run with a one-second timer that starts in the
 * constructor. On each tick it asks StatusLine::reminder whether a rest reminder is due, shows any
 * reminder in a box on the window, and then emits ticked.
 */
#include "navigation/ReadingClock.h"

#include "navigation/StatusLine.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"

#include <QWidget>

ReadingClock::ReadingClock(ReadingState& state, QWidget& window, QObject* parent)
    : QObject(parent), state_(state), window_(window) {
    clockTimer_.setInterval(1000);
    connect(&clockTimer_, &QTimer::timeout, this, &ReadingClock::tick);
    clockTimer_.start();
}

void ReadingClock::tick() {
    ++readingSeconds_;
    if (const std::optional<QString> text =
            StatusLine::reminder(readingSeconds_, state_.settings.reminderHours))
        MessageBox::information(&window_, *text);
    emit ticked();
}
