#pragma once

#include "library/AddBookDialog.h"
#include "library/BookScan.h"
#include "library/Catalogue.h"
#include "platform/FolderDialog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class BookSession;
class Database;
class CatalogueWindow;
class OpenFileDialog;
class ReadingView;
class QHelpEvent;
class QWidget;
struct ReadingState;

// The catalogue of books: the catalogue window's list by genre with each
// book's details and progress, opening, modifying and deleting books, adding
// one file or a whole folder, and the watched folder whose new books are
// offered once the reader has started.
class CatalogueController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window: the catalogue docks against it, and it
    // owns the message boxes. `books`, `view` and `openDialog` serve
    // "添加一个文件", which opens the file in the reader first.
    // `tailKeywords` are the key words of the plug-ins that convert whole
    // files: those files are books too.
    CatalogueController(ReadingState& state, Database& db, QWidget& window,
                        CatalogueWindow& catalogue, BookSession& books, ReadingView& view,
                        OpenFileDialog& openDialog, const QStringList& tailKeywords,
                        QObject* parent = nullptr);
    ~CatalogueController() override;

    void setTailKeywords(const QStringList& tailKeywords);

    // Reads the books of the current filter into the list.
    void loadList();
    // The books the list shows: line k (from 1) is books()[k - 1].
    const QList<FileInfo>& books() const { return listedBooks_; }
    // The add dialog while it is open.
    AddBookDialog* addDialog() const { return addDialog_; }
    FolderDialog& folderDialog() { return folderDialog_; }

    // Runs scanWatchedFolder once the page has first been painted, so that
    // the scan never holds back the first page.
    void scanAfterFirstPaint(QWidget& page);

public slots:
    // The catalogue button and command: shows the window against the main
    // window's left edge, or hides it.
    void toggleCatalogue();
    void chooseFilter(int index);
    // The book on the selected line: its details as the list's hint, and
    // the buttons that need a book.
    void showChosenBook();
    void openChosenBook();
    void modifyChosenBook();
    void deleteChosenBook();
    void popUpAddMenu();
    // "添加一个文件": opens the file in the reader, then the add dialog for it.
    void addOneFile();
    // "添加一个目录": adds the folder's new books at once, then offers to
    // watch it; a folder that does not exist offers to stop watching.
    void addFolder();
    // The watched folder's new books, offered with one question.
    void scanWatchedFolder();
    // "不再监视": no folder is watched from now on.
    void stopWatching();

signals:
    // A book of the list is to be opened in the reader.
    void openBookRequested(const QString& fileName);
    // "添加一个文件" was cancelled: the status line goes back to its messages.
    void statusResetRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The add menu names the watched folder on its "不再监视" line.
    void showWatchedFolder();
    // The open book's line takes the length of its text as now read.
    void showOpenBooksLength();
    // The details and progress of the book under the pointer.
    bool showHint(const QHelpEvent& event);
    // The record of the selected line; null for the header or no selection.
    const FileInfo* chosenBook() const;
    void clearChoice();
    void showAddDialog(AddBookDialog* dialog);
    // Records the new books of `folder`, after asking when `ask`. False (and
    // said in a box) when the folder or the records could not be read or
    // written; nothing is added then.
    bool addNewFiles(const QString& folder, bool ask);

    ReadingState& state_;
    Database& db_;
    QWidget& window_;
    CatalogueWindow& catalogue_;
    BookSession& books_;
    ReadingView& view_;
    OpenFileDialog& openDialog_;
    BookScan scan_;
    FolderDialog folderDialog_;
    QString filterSql_;
    QList<FileInfo> listedBooks_;
    QPointer<AddBookDialog> addDialog_;
    QWidget* page_ = nullptr;
};
