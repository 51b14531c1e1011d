#pragma once

#include <QObject>

class ReadingView;

// Automatic page turning as the reader switches it: the command (and a
// double click on the page) toggles it with a state of its own, and a mouse
// button held on the page pauses it until the button is released, or, when
// the press opened a popup that takes the release (the context menu), until
// that popup closes.
class TurningController : public QObject {
    Q_OBJECT
public:
    // Watches `view` for the mouse; `view` outlives the controller.
    explicit TurningController(ReadingView& view, QObject* parent = nullptr);

    // The command's own on/off state. It is not the view's: opening a book
    // can switch the view's turning on from the settings, and the next
    // command then switches it on again rather than off.
    bool commandOn() const { return commandOn_; }
    // Turning is paused by a held mouse button.
    bool paused() const { return paused_; }

public slots:
    void toggleAutoTurning();
    // Ends a pause made by a press on the page: turning goes on, its interval
    // starting afresh. Nothing happens when turning was not paused.
    void endPause();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReadingView& view_;
    bool commandOn_ = false;
    bool paused_ = false;
};
