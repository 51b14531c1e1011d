#pragma once

#include <QObject>

class QAction;
class QWidget;
class ReadAloud;
class ReadingView;
class TurningController;
struct ReadingState;

// The reading-aloud commands of the main window: start and stop, the four
// steps of rate and volume, the voice menu's enabling, the stored voice
// given to the reading at start-up, and the questions at the end of a book.
class SpeechController : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction* speak = nullptr;
        QAction* stop = nullptr;
        QAction* voiceMenu = nullptr; // the submenu's own action
    };

    // `window` owns the message boxes. Everything given outlives the
    // controller.
    SpeechController(ReadingState& state, ReadAloud& reading, ReadingView& view, QWidget& window,
                     TurningController& turning, const Actions& actions, QObject* parent = nullptr);

    static QString forgetQuestion();
    static QString openQuestion();

public slots:
    void speak();
    void stop();
    // One step of the voice's rate (up to 10, down to -10) or volume (up to
    // 100, down to 0), kept in the settings. They act on the voice of the
    // reading in progress; the next start of reading gives the voice the
    // reading's own rate and volume again.
    void fasterVoice();
    void slowerVoice();
    void louderVoice();
    void quieterVoice();
    // Start, stop and the voice menu are enabled while a file is chosen.
    void updateCommands();
    // Rate, volume and voice from the settings, as a run starts.
    void applySettings();
    // The end of the book: offers to forget the book, then to open another.
    void offerToForgetBook();

signals:
    void statusChanged(const QString& text);
    // The voice has something the reader must see (no sound can play).
    void noticeRaised(const QString& text);
    // The reader agreed to forget the finished book: its records go and the
    // view is emptied.
    void forgetBookRequested();
    void openBookRequested();

private:
    ReadingState& state_;
    ReadAloud& reading_;
    ReadingView& view_;
    QWidget& window_;
    TurningController& turning_;
    Actions actions_;
};
