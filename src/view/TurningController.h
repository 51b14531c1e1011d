#pragma once

#include <QObject>

class ReadingView;

// Automatic page turning as the reader switches it: the command (and a
// double click on the page) stops turning that is going on, however it was
// started (the command, the settings when a book opened), and starts it
// otherwise; a mouse button held on the page pauses it until the button is
// released, or, when the press opened a popup that takes the release (the
// context menu), until that popup closes.
class TurningController : public QObject {
    Q_OBJECT
public:
    // Watches `view` for the mouse; `view` outlives the controller.
    explicit TurningController(ReadingView& view, QObject* parent = nullptr);

    // Turning is paused by a held mouse button.
    bool paused() const { return paused_; }

public slots:
    // Turning counts as going on while it is paused: the command chosen
    // from the context menu the pausing press opened stops it.
    void toggleAutoTurning();
    // Ends a pause made by a press on the page: turning goes on, its interval
    // starting afresh. Nothing happens when turning was not paused.
    void endPause();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReadingView& view_;
    bool paused_ = false;
};
