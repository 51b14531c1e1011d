#pragma once

#include "navigation/MarkStore.h"

#include <QList>
#include <QObject>
#include <array>

class Database;
class QAction;
class QWidget;
class MarksWindow;
class ReadingView;
struct ReadingState;

// The marks of the open book: the five numbered bookmarks (saved with their
// actions, opened from the bookmark menu whose captions show an excerpt), the
// free marks and the marks window that lists them. It is the one owner of the
// free-mark list.
class MarksController : public QObject {
    Q_OBJECT
public:
    // The actions the controller keeps enabled and captioned; the main
    // window builds them and connects their commands to the slots below.
    struct Actions {
        std::array<QAction*, 5> saveBookmark{}; // bookmark n at index n-1
        std::array<QAction*, 5> openBookmark{};
        QAction* mark = nullptr; // a free mark at the page's position
    };

    // `window` is the main window: the marks window is placed beside it, and
    // message boxes belong to it.
    MarksController(ReadingState& state, Database& db, ReadingView& view, QWidget& window,
                    MarksWindow& marksWindow, const Actions& actions, QObject* parent = nullptr);

    // Positions (1-based UTF-16 code units) of the open book's free marks, in
    // the order of their rows; the marks window shows line i for entry i.
    const QList<int>& freeMarks() const { return freeMarks_; }

    // What loadMarkList() refreshes besides the bookmark captions.
    enum class MarkListRefresh { CaptionsOnly, WithMarksWindow };

public slots:
    // Stores the page's position in `slot` of the open book (a free mark is
    // added). False when no book is named.
    bool writeMark(MarkSlot slot);
    // Moves the view to the stored position of `slot`; false (and said in a
    // box) when it cannot be read.
    bool goToMark(MarkSlot slot);
    // Reads the book's marks: bookmark captions and the free marks, and
    // with WithMarksWindow the lines of the marks window. When they cannot
    // be read, the status line says so and everything keeps what it holds.
    void loadMarkList(MarkListRefresh refresh);
    // Adds free marks at `positions` after the book's others, stores them and
    // shows them; false (and said in a box) when they could not be stored,
    // and then nothing is added.
    bool addFreeMarks(const QList<int>& positions);
    // Deletes the free mark shown on line `num` of the marks window.
    void deleteMark(int num);
    void deleteAllMarks();
    void toggleMarksWindow();
    // A book is open: its marks are read and the commands enabled.
    void bookOpened();
    // No book: the commands that need one are disabled. The captions and an
    // open marks window keep what they show.
    void bookClosed();
    // Enables the commands that need an open book exactly while one is open.
    void updateCommands();

signals:
    void statusChanged(const QString& text);

private:
    ReadingState& state_;
    Database& db_;
    ReadingView& view_;
    QWidget& window_;
    MarksWindow& marksWindow_;
    Actions actions_;
    QList<int> freeMarks_;
};
