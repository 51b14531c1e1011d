#pragma once

#include <QObject>
#include <QTimer>

class QLabel;
class QWidget;
class ReadingClock;
struct ReadingState;

// The status line: what the reader's last command did, a notice that stays
// until the next command's status, and otherwise, every five seconds or at a
// click, the next of its five rotating messages (StatusLine::message).
class StatusMessages : public QObject {
    Q_OBJECT
public:
    // `window` gives its caption to the welcome message, `clock` the time
    // read to its message.
    StatusMessages(ReadingState& state, QWidget& window, const ReadingClock& clock, QLabel& status,
                   QObject* parent = nullptr);

    QTimer& rotationTimer() { return statusTimer_; }
    // The rotating message shown last, 0..4.
    int rotatingMessage() const { return rotatingMessage_; }
    void setRotatingMessage(int tag) { rotatingMessage_ = tag; }

public slots:
    void setStatus(const QString& text, bool showNow = false);
    // A notice the reader has to see (no sound can play, ...): it stays until
    // the next command's status; the rotating messages wait until then.
    void showNotice(const QString& text);
    // The next rotating message; also what a click on the status line does.
    void showNextStatusMessage();
    // Messages 2 and 3 show the time of day and the time read: the reading
    // clock's ticks keep them current.
    void followClock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStatusMessage(int tag);

    ReadingState& state_;
    QWidget& window_;
    const ReadingClock& clock_;
    QLabel& status_;
    QTimer statusTimer_;
    bool noticeHeld_ = false;
    int rotatingMessage_ = 0;
    // The status line's hint is the chosen file's path, shown with the
    // file's rotating message.
    bool pathHintShown_ = false;
};
