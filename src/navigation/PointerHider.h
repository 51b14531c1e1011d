#pragma once

#include <QObject>
#include <functional>

class QWidget;
class ReadingView;

// Hides the pointer over a full-screen page that it has not moved over for
// three seconds, and shows it again as soon as it moves.
class PointerHider : public QObject {
    Q_OBJECT
public:
    // The pointer's moves are watched over `view`; `window` is the main
    // window, whose full-screen and active states decide.
    PointerHider(ReadingView& view, QWidget& window, QObject* parent = nullptr);
    // The pointer shows again.
    ~PointerHider() override;

    // Milliseconds of a monotonic clock; tests may replace it.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    qint64 now() const { return clock_(); }
    // When the mouse last moved over the page, on that clock.
    qint64 lastMouseMove() const { return lastMouseMove_; }
    void setLastMouseMove(qint64 ms) { lastMouseMove_ = ms; }
    bool cursorHidden() const { return cursorHidden_; }

public slots:
    // Hides the pointer when the window is full screen and the pointer has
    // not moved over the page for three seconds; the reading clock's ticks
    // ask.
    void hideIfIdle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCursorHidden(bool hidden);

    ReadingView& view_;
    QWidget& window_;
    std::function<qint64()> clock_;
    qint64 lastMouseMove_ = 0;
    bool cursorHidden_ = false;
};
