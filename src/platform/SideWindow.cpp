/*
 * Derives a frame's thickness from the gap between frameGeometry and geometry. It borrows another
 * window's thickness while this one's is still zero, and places a window by its frame.
 */
#include "platform/SideWindow.h"

#include <QWidget>

namespace {
QMargins marginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}
} // namespace

QMargins frameMargins(const QWidget& window, const QWidget& framed) {
    const QMargins own = marginsOf(window);
    return own.isNull() ? marginsOf(framed) : own;
}

void setFrameGeometry(QWidget& window, const QRect& frame, const QWidget& framed) {
    window.setGeometry(frame.marginsRemoved(frameMargins(window, framed)));
}
