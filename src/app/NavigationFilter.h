#pragma once

#include <QObject>

class QWidget;
class TReadText;

// The application-wide hook for the fixed navigation keys. While the main
// window is the active window and the find box does not have the focus:
// the wheel moves three lines (it reaches no control as a wheel), Up/Down one
// line, Page Up/Left and Page Down/Right one page. Key presses go on to their
// normal handling (action shortcuts included).
//
// It watches the main window's top-level window, where every input event
// arrives once, before it is passed to the widget that gets it.
class NavigationFilter : public QObject {
    Q_OBJECT
public:
    NavigationFilter(QWidget* mainWindow, TReadText* view, QWidget* findBox);

    // Acts on a key press or wheel event; true when the event was a wheel
    // (which is then not passed on).
    static bool navigate(TReadText& view, QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mainWindow_;
    TReadText* view_;
    QWidget* findBox_;
};
