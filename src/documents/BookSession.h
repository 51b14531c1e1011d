#pragma once

#include "documents/BackgroundDecode.h"
#include "documents/BookDecoder.h"
#include "documents/BookRecords.h"
#include "documents/HistoryMenu.h"
#include "documents/PluginHost.h"
#include "documents/PositionStore.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <optional>

class Database;
class QAction;
class QWidget;
class OpenFileDialog;
class ReadingView;
struct ReadingState;
struct Sets;

// The open book: opening a file into the view (a large one goes on being
// decoded in the background: BackgroundDecode) and binding it to its record
// in data.dat; closing it again with its reading position, look and history
// entry stored (PositionStore) and the history menu refilled (HistoryMenu).
class BookSession : public QObject {
    Q_OBJECT
public:
    // The history menu's items, which the session captions and enables.
    struct HistoryActions {
        std::array<QAction*, 5> entries{}; // most recent first
        QAction* closeBook = nullptr;      // enabled while a book is open
    };

    // `window` is the main window: message boxes belong to it, and the
    // last-opened name is stored at once only while it is visible (during
    // start-up the exit stores it).
    BookSession(ReadingState& state, Database& db, ReadingView& view, QWidget& window,
                OpenFileDialog& openDialog, const HistoryActions& history,
                QObject* parent = nullptr);

    // Opens a file and shows it; false when it could not be read. The book
    // that was open before is closed in every case. The book is kept under
    // the chosen file name, which the caller has set. A book larger than one
    // part of the decode is open on return, but its page shows only when
    // the text around its reading position is decoded (bookOpened), and the
    // rest follows in the background; the status line shows how far.
    bool openFile(const QString& requestedFile);
    // How books are cut and decoded; tests and benchmarks choose.
    void setDecodeOptions(const BookDecoder::Options& options) { decodeOptions_ = options; }
    // Whether the open book is still being decoded.
    bool isDecoding() const { return decode_.isRunning(); }
    // What closeBook did: found no book open, or closed the open one.
    enum class CloseResult { NothingOpen, Closed };
    Q_ENUM(CloseResult)
    // Stores and closes the open book. A store that fails is reported
    // (PositionStore::storeFailed) and kept to be tried again at the next
    // store, before anything else is stored; the book is closed all the same.
    CloseResult closeBook();
    // The book a run starts with: the file named by the command line's first
    // argument (unless it is an option), or else, after asking, the book open
    // when the last run ended.
    void openFirstBook(const QString& firstArgument);
    // The history menu, which the session refills when a book closes.
    HistoryMenu& historyMenu() { return historyMenu_; }

    // Finds the format plug-ins and puts their patterns in front of the
    // open dialog's filter. Run once, at start-up.
    void discoverPlugins(const PluginHost::Places& places);
    // The plug-ins files are offered to before they are read.
    const PluginHost& plugins() const { return plugins_; }

    // What stores the open book's reading position while it is read, and
    // closed books.
    PositionStore& positionStore() { return positions_; }
    // The id (EncodingDetector) of the encoding the open book was read in,
    // and the one the reader chose for it (empty: detected).
    QString encoding() const { return encoding_; }
    QString chosenEncoding() const { return chosenEncoding_; }
    bool isBookOpen() const;

public slots:
    // The open command: the open dialog, again after every failure, until a
    // file opens or the dialog is cancelled.
    void openWithDialog();
    // Makes `fileName` the chosen file and opens it (dropped files, the
    // command line, the resume question).
    bool openChosen(const QString& fileName);
    // "关闭文件": closes the book, and the exit then stores no last-opened file.
    void closeBookByCommand();
    // Reads the open book again in `encoding` (an id; empty detects it) at
    // the same position, and remembers the choice for the book.
    void reopenInEncoding(const QString& encoding);
    // Forgets the finished book: its history entry, record and marks are
    // deleted and the view is emptied, nothing of it stored; then data.dat
    // is compacted. Each delete's error is ignored.
    void forgetOpenBook();

signals:
    void statusChanged(const QString& text, bool showNow);
    // The status line goes back to its rotating messages.
    void statusResetRequested();
    // The length of the book's text is known: when its text is in the view,
    // before it moves to the stored position, or once a decode in the
    // background has counted it.
    void bookTextShown(int length);
    // The book is open and its page shows at its reading position (with the
    // rest of a large book still being decoded: ReadingView::isComplete).
    void bookOpened();
    void bookClosed();
    // The settings ask for full screen whenever a book opens.
    void fullScreenRequested();

private:
    BookLook lookFromSettings() const;
    void applyBookLook(const BookLook& look);
    void turnBackgroundPictureOff();
    // The page of a book decoded in the background, once the view holds a
    // new text (BackgroundDecode::textReplaced).
    void showDecodedPage(const QString& encoding, int length);
    void decodeCompleted();
    void decodeFailed(DocumentReader::Status status);
    // What follows once the page shows at the reading position.
    void announceOpenBook();
    // Empties the view and forgets the open book without storing anything.
    void dropOpenBook();

    ReadingState& state_;
    Database& db_;
    ReadingView& view_;
    QWidget& window_;
    OpenFileDialog& openDialog_;
    QAction* closeBookAction_;
    HistoryMenu historyMenu_;
    PluginHost plugins_;
    PositionStore positions_;
    QString encoding_;
    QString chosenEncoding_;
    BookDecoder::Options decodeOptions_;
    BackgroundDecode decode_;
    int placeAsked_ = 1;     // the reading position the decode started at
    bool pageShown_ = false; // the open book's page shows
    // The stored place of a book whose file is now shorter than it.
    std::optional<int> placePastTheEnd_;
};
