#pragma once

#include "navigation/TextFinder.h"

#include <QObject>

class FindBar;
class QAction;
class QWidget;
class ReadingView;
struct ReadingState;

// Find in the open book: the find bar, its command, and the steps from one
// match to the next or the previous. The whole text is searched once per
// search text; editing the text, or another book, makes the next step search
// anew.
class FindController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window: message boxes belong to it. `findAction`
    // shows and hides the bar; the controller keeps it enabled while a book
    // is open.
    FindController(ReadingState& state, ReadingView& view, QWidget& window, FindBar& bar,
                   QAction& findAction, QObject* parent = nullptr);

    const TextFinder& finder() const { return finder_; }

public slots:
    // Shows the bar with the focus in its text box, or hides it.
    void toggleFindBar();
    void hideFindBar();
    // One step forward or back; searches first when no matches are kept.
    void findStep(bool forward);
    void findNext() { findStep(true); }
    void findPrevious() { findStep(false); }
    // The kept matches hold offsets into the text they came from.
    void bookOpened();
    void bookClosed();
    // The command is enabled while a book is open; its check mark shows
    // whether the bar is visible.
    void updateCommand();

signals:
    void statusChanged(const QString& text);

private:
    // Runs the search, keeping the window painted while a long text is read.
    // False when the pattern is rejected.
    bool search();

    ReadingState& state_;
    ReadingView& view_;
    QWidget& window_;
    FindBar& bar_;
    QAction& findAction_;
    TextFinder finder_;
};
