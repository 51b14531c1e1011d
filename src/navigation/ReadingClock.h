#pragma once

#include <QObject>
#include <QTimer>

class QWidget;
struct ReadingState;

// The reading clock: counts the seconds of reading in this run, one tick a
// second, and reminds the reader to rest every few hours (the settings'
// reminderHours).
class ReadingClock : public QObject {
    Q_OBJECT
public:
    // `window` is the main window: the reminder's box belongs to it.
    ReadingClock(ReadingState& state, QWidget& window, QObject* parent = nullptr);

    // The clock runs from the start; the window stops it while minimised.
    QTimer& timer() { return clockTimer_; }
    qint64 readingSeconds() const { return readingSeconds_; }
    void setReadingSeconds(qint64 seconds) { readingSeconds_ = seconds; }

public slots:
    // One second of the reading clock.
    void tick();

signals:
    // A second was counted, and the reminder it made due was shown.
    void ticked();

private:
    ReadingState& state_;
    QWidget& window_;
    QTimer clockTimer_;
    qint64 readingSeconds_ = 0;
};
