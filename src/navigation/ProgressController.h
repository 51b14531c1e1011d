#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;
class ReadingView;
struct ReadingState;

// The status bar and the right-edge scroll bar: the progress bar and the
// position label follow the view and move it; a click on the label opens the
// jump box; the status line shows what the reader did and, every five
// seconds, the next of its rotating messages; the reading clock counts the
// seconds of the run, reminds the reader to rest and hides the pointer over a
// full-screen page that has not been touched for three seconds.
class ProgressController : public QObject {
    Q_OBJECT
public:
    // The widgets the controller drives; the main window builds them.
    struct Widgets {
        QLabel* status = nullptr;          // the status line
        QScrollBar* progressBar = nullptr; // in the status bar
        QLabel* positionLabel = nullptr;   // "P/M xx.xx%"
        QLineEdit* jumpBox = nullptr;      // shown over the label
        QScrollBar* edgeScrollBar = nullptr;
    };

    // `window` is the main window: its caption, full-screen state and width.
    ProgressController(ReadingState& state, ReadingView& view, QWidget& window,
                       const Widgets& widgets, QObject* parent = nullptr);
    ~ProgressController() override;

    QTimer& statusTimer() { return statusTimer_; }
    QTimer& clockTimer() { return clockTimer_; }
    // The rotating message shown last, 0..4.
    int rotatingMessage() const { return rotatingMessage_; }
    void setRotatingMessage(int tag) { rotatingMessage_ = tag; }
    // Seconds of reading counted by the clock.
    qint64 readingSeconds() const { return readingSeconds_; }
    void setReadingSeconds(qint64 seconds) { readingSeconds_ = seconds; }
    // Milliseconds of a monotonic clock; tests may replace it.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    qint64 now() const { return clock_(); }
    // When the mouse last moved over the page, on that clock.
    qint64 lastMouseMove() const { return lastMouseMove_; }
    void setLastMouseMove(qint64 ms) { lastMouseMove_ = ms; }
    bool cursorHidden() const { return cursorHidden_; }
    // The position label while a large book's text is not counted yet.
    static QString countingText();

public slots:
    void setStatus(const QString& text, bool showNow = false);
    // A notice the reader has to see (no sound can play, ...): it stays until
    // the next command's status; the rotating messages wait until then.
    void showNotice(const QString& text);
    // The next rotating message; also what a click on the status line does.
    void showNextStatusMessage();
    // One second of the reading clock.
    void tickReadingClock();
    void showJumpBox();
    void hideJumpBox();
    // The view moved: the bars follow.
    void followView();
    // The length of a book's text is known: the bars span it, at the
    // view's position.
    void spanBook(int length);
    // No book: the bars go back to their empty range.
    void resetBars();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveViewFromBar(QScrollBar* bar);
    void barAction(QScrollBar* bar, int action);
    void progressBarChanged();
    // The position label as wide as its widest text in its font, and never
    // narrower than the window made it.
    void fitPositionLabel();
    bool jumpBoxKey(const QKeyEvent& event);
    void showStatusMessage(int tag);
    void setCursorHidden(bool hidden);
    void viewMouseMoved(int xInView);

    ReadingState& state_;
    ReadingView& view_;
    QWidget& window_;
    Widgets w_;
    int designLabelWidth_ = 0; // pixels
    // The bars span the open book's text: its length is known.
    bool spanned_ = false;
    QTimer statusTimer_;
    bool noticeHeld_ = false;
    QTimer clockTimer_;
    int rotatingMessage_ = 0;
    // The status line's hint is the chosen file's path, shown with the
    // file's rotating message.
    bool pathHintShown_ = false;
    qint64 readingSeconds_ = 0;
    std::function<qint64()> clock_;
    qint64 lastMouseMove_ = 0;
    bool cursorHidden_ = false;
};
