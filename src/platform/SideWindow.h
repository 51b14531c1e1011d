#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Placing a window by its frame (title bar and borders included) before the
// window manager has framed it. Right after a window's first show, Qt does
// not know its frame yet and takes a frame position for the window's own,
// which puts the frame a title bar higher than asked. Until the frame is
// known it is taken to be as thick as that of `framed`, a window the same
// manager has framed.

// The thickness of `window`'s frame, or else of `framed`'s.
QMargins frameMargins(const QWidget& window, const QWidget& framed);

// Gives the top-level `window` the frame `frame`.
void setFrameGeometry(QWidget& window, const QRect& frame, const QWidget& framed);
