#pragma once

#include "storage/DbResult.h"

#include <QObject>
#include <QStringList>
#include <optional>

class BookSession;
class InstanceChannel;
class Database;
class MarksController;
class PointerHider;
class QRect;
class QWidget;
class ReadingView;
class StatusMessages;
struct ReadingState;

// The reader's start and end: the command line, data.dat opened or made,
// the settings read and given to the view and the window, the history, the
// first book; and at close the open book and the settings stored.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    Lifecycle(ReadingState& state, Database& db, ReadingView& view, QWidget& window,
              BookSession& books, MarksController& marks, StatusMessages& status,
              PointerHider& pointer, QObject* parent = nullptr);

    // When the first book (the command line's, or the last one, after
    // asking) opens: within start, or once the window has first been
    // painted, so that a large book never keeps the window from showing.
    enum class FirstBook { WithinStart, AfterFirstPaint };

    // Runs before the window is first shown. Returns an exit code when the
    // process is to end at once ("-h", "-r", no SQLite, no data.dat).
    std::optional<int> start(const QStringList& arguments,
                             FirstBook firstBook = FirstBook::WithinStart);
    // Closes the open book and stores the settings, with the window's bounds
    // in its normal (not maximised, not full-screen) state. Later starts no
    // longer hand their books to this one.
    // What failed is reported: in a box at a normal close, on stderr at a
    // close by a termination signal, which must never wait for anyone.
    void storeAtClose(const QRect& normalBounds);
    // The box at a normal close when something could not be stored.
    static QString storeFailedText(const QString& cause);
    // The close that follows is a termination signal's: no boxes, and locks
    // held by other processes are waited for briefly.
    void setClosingBySignal();

    // The command line: "-h" or "-r" before any book, and the book. "--"
    // ends the options; a name that starts with "-" and exists is a book.
    struct CommandLine {
        QString option;
        QString file;
    };
    static CommandLine parseCommandLine(const QStringList& arguments);

    static QString usageText();
    static QString driverMissingText();
    // What the reader is told when a table cannot be read at start-up.
    static QString tableProblemText(const QString& table, const QString& detail);
    // The question asked when data.dat cannot be read at all.
    static QString damagedText(const QString& path, const QString& aside);

signals:
    // Start-up has read the settings row: what depends on it alone, such
    // as the skin, can follow now, before the first book opens.
    void settingsLoaded();
    // Another start on this data folder handed over its book (empty: it
    // only asks for the window).
    void bookHandedOver(const QString& book);

private:
    // One try at storing the book, the position and the settings; the
    // causes of what failed.
    QStringList storeEverything(const QRect& normalBounds);
    std::optional<int> openDatabase(const QString& first);
    DbResult<> openOrCreate(const QString& path);
    // Offers to set a damaged data.dat aside and start with a new one.
    std::optional<int> replaceDamaged(const QString& path);
    void readSettings(QStringList& problems);
    bool eventFilter(QObject* watched, QEvent* event) override;

    ReadingState& state_;
    Database& db_;
    ReadingView& view_;
    QWidget& window_;
    BookSession& books_;
    MarksController& marks_;
    StatusMessages& status_;
    PointerHider& pointer_;
    bool closingBySignal_ = false;
    InstanceChannel* instance_; // null once the close has begun
    // The command line's book, while it waits for the window's first paint.
    std::optional<QString> firstBook_;
    // data.dat was made by this start: the first window takes a size of its
    // own.
    bool newDataFile_ = false;
};
