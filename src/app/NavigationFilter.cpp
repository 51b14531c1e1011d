/*
 * Turns wheel turns and navigation keys reaching the main window's top-level window into line and
 * page moves of the reading view. eventFilter screens each event and consumes only wheel events,
 * which turnWheel gathers in wheelRest_ until whole notches add up. Key presses go to pressKey and
 * always pass on. pressKey asks boundToAction, which scans the window's actions, so a shortcut on
 * Space, Home or End wins over the built-in move.
 */
#include "app/NavigationFilter.h"

#include "view/ReadingView.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kNotch = 120; // angleDelta of one wheel notch
constexpr int kLinesPerNotch = 3;

} // namespace

// Parented to the main window, so it is destroyed with it; it owns none of the three pointers.
NavigationFilter::NavigationFilter(QWidget* mainWindow, ReadingView* view, QWidget* findBox)
    : QObject(mainWindow), mainWindow_(mainWindow), view_(view), findBox_(findBox) {}

void NavigationFilter::turnWheel(const QWheelEvent& wheel) {
    const QPoint angle = wheel.angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0)
        return;
    // A turn the other way starts counting afresh.
    if ((delta > 0) != (wheelRest_ > 0))
        wheelRest_ = 0;
    wheelRest_ += delta;
    // Division truncates toward zero, so the rest keeps its sign. Deltas of 40, 40 and 50 total
    // 130: one notch, three lines back, rest 10. A delta of -250 gives two notches forward, rest
    // -10.
    const int notches = wheelRest_ / kNotch;
    wheelRest_ -= notches * kNotch;
    // Rolled away from the reader: back.
    if (notches > 0)
        view_->preLine(kLinesPerNotch * notches);
    else if (notches < 0)
        view_->nextLine(-kLinesPerNotch * notches);
}

bool NavigationFilter::boundToAction(const QKeyEvent& key) const {
    const QKeySequence pressed(
        QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    for (const QAction* action : mainWindow_->actions()) {
        if (action->shortcuts().contains(pressed))
            return true;
    }
    return false;
}

void NavigationFilter::pressKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Up:
        view_->preLine(1);
        break;
    case Qt::Key_Down:
        view_->nextLine(1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        view_->prePage();
        break;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        view_->nextPage();
        break;
    case Qt::Key_Space:
        if (boundToAction(key))
            break;
        // Ctrl+Space or Alt+Space does nothing here.
        if (modifiers == Qt::NoModifier)
            view_->nextPage();
        else if (modifiers == Qt::ShiftModifier)
            view_->prePage();
        break;
    case Qt::Key_Home:
        if (modifiers == Qt::NoModifier && !boundToAction(key))
            view_->firstPage();
        break;
    case Qt::Key_End:
        if (modifiers == Qt::NoModifier && !boundToAction(key))
            view_->lastPage();
        break;
    default:
        break;
    }
}

bool NavigationFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Wheel)
        return false;
    if (!watched->isWindowType() || watched != mainWindow_->windowHandle())
        return false;
    // While a dialog or any other window is active, its keys and wheel turns are left alone.
    if (QApplication::activeWindow() != mainWindow_)
        return false;
    if (findBox_ && findBox_->hasFocus())
        return false;
    if (type == QEvent::Wheel) {
        turnWheel(*static_cast<QWheelEvent*>(event));
        return true;
    }
    // Arrows, Home, End and Space edit the text of a focused line edit (the
    // jump box, say): they do not turn the page.
    if (!qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        pressKey(*static_cast<QKeyEvent*>(event));
    return false;
}
