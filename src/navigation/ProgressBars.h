#pragma once

#include <QObject>

class QLabel;
class QScrollBar;
class QWidget;
class ReadingView;
struct ReadingState;

// The progress bar in the status bar, the position label beside it and the
// right-edge scroll bar: they follow the view, and the bars move it.
class ProgressBars : public QObject {
    Q_OBJECT
public:
    // The widgets the bars drive; the main window builds them.
    struct Widgets {
        QScrollBar* progressBar = nullptr; // in the status bar
        QLabel* positionLabel = nullptr;   // "P/M xx.xx%"
        QScrollBar* edgeScrollBar = nullptr;
    };

    // `window` is the main window: the right-edge bar shows near its right
    // edge.
    ProgressBars(ReadingState& state, ReadingView& view, QWidget& window, const Widgets& widgets,
                 QObject* parent = nullptr);

    // The position label while a large book's text is not counted yet.
    static QString countingText();
    // A book is open whose text is not counted yet: the bars have no total
    // to show, nor to move by.
    bool waitsForLength() const;

public slots:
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
    void viewMouseMoved(int xInView);

    ReadingState& state_;
    ReadingView& view_;
    QWidget& window_;
    Widgets w_;
    int designLabelWidth_ = 0; // pixels
    // The bars span the open book's text: its length is known.
    bool spanned_ = false;
};
