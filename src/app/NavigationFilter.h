#pragma once

#include <QObject>

class QKeyEvent;
class QWheelEvent;
class QWidget;
class ReadingView;

// The application-wide hook for the fixed navigation keys. While the main
// window is the active window and the find box does not have the focus, the
// wheel moves three lines a notch (it reaches no control as a wheel). While,
// in addition, no line edit (the find box, the jump box) has the focus:
// Up/Down move one line, Page Up/Left and Page Down/Right one page; Space
// pages forward, Shift+Space back, Home and End go to the first and the last
// page, each only while no action of the window has that key as its
// shortcut. Key presses go on to their normal handling (action shortcuts
// included).
//
// It watches the main window's top-level window, where every input event
// arrives once, before it is passed to the widget that gets it.
class NavigationFilter : public QObject {
    Q_OBJECT
public:
    NavigationFilter(QWidget* mainWindow, ReadingView* view, QWidget* findBox);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void turnWheel(const QWheelEvent& wheel);
    void pressKey(const QKeyEvent& key);
    // Some action of the main window has the pressed combination as one of
    // its shortcuts (enabled or not): the key is the action's.
    bool boundToAction(const QKeyEvent& key) const;

    QWidget* mainWindow_;
    ReadingView* view_;
    QWidget* findBox_;
    // Wheel turn not yet moved, in angleDelta units (eighths of a degree,
    // 120 a notch). Fine wheels and touch pads send a notch in parts.
    int wheelRest_ = 0;
};
