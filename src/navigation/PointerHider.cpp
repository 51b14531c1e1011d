/*
 * Hides the pointer over the page in full screen once it has been idle for more than 3000 ms on
 * clock_, using the application override cursor. An event filter on the view stamps each mouse
 * move and shows the pointer again. hideIfIdle must be called repeatedly to hide it. cursorHidden_
 * keeps each set paired with one restore, and the destructor restores.
 */
#include "navigation/PointerHider.h"

#include "view/ReadingView.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <memory>

PointerHider::PointerHider(ReadingView& view, QWidget& window, QObject* parent)
    : QObject(parent), view_(view), window_(window) {
    // The timer is started on the first read, so times count from then; the shared pointer keeps
    // it alive in every copy of the function.
    clock_ = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid())
            timer->start();
        return timer->elapsed();
    };
    view_.installEventFilter(this);
}

PointerHider::~PointerHider() {
    setCursorHidden(false);
}

bool PointerHider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && event->type() == QEvent::MouseMove) {
        lastMouseMove_ = now();
        setCursorHidden(false);
    }
    return false;
}

void PointerHider::hideIfIdle() {
    if (window_.isFullScreen() && now() - lastMouseMove_ > 3000)
        setCursorHidden(window_.isActiveWindow());
}

void PointerHider::setCursorHidden(bool hidden) {
    if (hidden == cursorHidden_)
        return;
    cursorHidden_ = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
