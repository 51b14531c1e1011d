/*
 * Watches the reading view's mouse events to drive automatic turning: a press pauses running
 * turning and sets paused_, the release resumes it through endPause, and a double click toggles
 * it.
 */
#include "view/TurningController.h"

#include "view/ReadingView.h"

#include <QEvent>

TurningController::TurningController(ReadingView& view, QObject* parent)
    : QObject(parent), view_(view) {
    view_.installEventFilter(this);
}

void TurningController::toggleAutoTurning() {
    // A pause counts as on, so toggling during one stops turning.
    const bool on = view_.autoTurning() || paused_;
    paused_ = false;
    view_.setAutoTurning(!on);
}

void TurningController::endPause() {
    if (!paused_)
        return;
    paused_ = false;
    view_.setAutoTurning(true);
}

bool TurningController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &view_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (view_.autoTurning()) {
            paused_ = true;
            view_.setAutoTurning(false);
        }
        break;
    case QEvent::MouseButtonRelease:
        endPause();
        break;
    case QEvent::MouseButtonDblClick:
        toggleAutoTurning();
        break;
    default:
        break;
    }
    // Every event still reaches the view.
    return false;
}
