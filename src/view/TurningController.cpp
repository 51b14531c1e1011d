#include "view/TurningController.h"

#include "view/TReadText.h"

#include <QEvent>

TurningController::TurningController(TReadText& view, QObject* parent)
    : QObject(parent), view_(view) {
    view_.installEventFilter(this);
}

void TurningController::toggleAutoTurning() {
    commandOn_ = !commandOn_;
    view_.SetAutoCross(commandOn_);
}

void TurningController::endPause() {
    if (!paused_)
        return;
    paused_ = false;
    view_.SetAutoCross(true);
}

bool TurningController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &view_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (view_.AutoCross()) {
            paused_ = true;
            view_.SetAutoCross(false);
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
    return false;
}
