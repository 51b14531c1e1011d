#pragma once

#include "navigation/TextFinder.h"

#include <QList>
#include <QObject>

template <typename T> class QFutureWatcher;
class FindBar;
class QAction;
class QWidget;
class ReadingView;
struct ReadingState;

// Find in the open book: the find bar, its command, and the steps from one
// match to the next or the previous. The whole text is searched once per
// search text; editing the text, or another book, makes the next step search
// anew.
//
// The search runs on a worker thread over a copy of the text it started on
// (QString's buffer is shared, not copied: a change on this side would go to
// a buffer of its own), so the window goes on painting and taking input
// meanwhile. Its matches come back to this
// object's thread, and count only for the book and the search text they were
// found for: another book, a closed one, or an edit of the search text drops
// the search, and its matches are never used.
class FindController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window: message boxes belong to it. `findAction`
    // shows and hides the bar; the controller keeps it enabled while a book
    // is open.
    FindController(ReadingState& state, ReadingView& view, QWidget& window, FindBar& bar,
                   QAction& findAction, QObject* parent = nullptr);
    // Tells a running search to stop; its worker ends within a slice.
    ~FindController() override;

    const TextFinder& finder() const { return finder_; }
    // True while a search runs on the worker.
    bool searching() const { return search_ != nullptr; }

    // What the status line says when a search cannot keep its matches: more
    // than this machine's memory holds.
    static QString outOfMemoryText();

public slots:
    // Shows the bar with the focus in its text box, or hides it.
    void toggleFindBar();
    void hideFindBar();
    // One step forward or back; searches first when no matches are kept.
    // A step asked for while the search runs waits for its matches.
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
    // Starts the search that `forward` waits for; nothing starts when the
    // pattern is rejected, which the reader is told.
    void startSearch(bool forward);
    // The worker of `search` is done; `serial` is the one it started under.
    void searchEnded(QFutureWatcher<MatchList>* search, quint64 serial);
    // One step over the kept matches. False when there are none, which the
    // reader is told.
    bool step(bool forward);
    // The kept matches and any search running no longer fit the text.
    void forgetMatches();

    ReadingState& state_;
    ReadingView& view_;
    QWidget& window_;
    FindBar& bar_;
    QAction& findAction_;
    TextFinder finder_;
    // The running search, null when none runs.
    QFutureWatcher<MatchList>* search_ = nullptr;
    // Counts what makes matches stale: a book opened or closed, an edit of
    // the search text. A search's matches are used only while the serial is
    // the one it started under.
    quint64 serial_ = 0;
    // The steps asked for since the running search started, in order; true
    // for forward.
    QList<bool> waitingSteps_;
};
