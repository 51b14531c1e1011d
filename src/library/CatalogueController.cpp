#include "library/CatalogueController.h"

#include "documents/BookSession.h"
#include "library/AddBookDialog.h"
#include "library/CatalogueWindow.h"
#include "navigation/MarksWindow.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/SideWindow.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

// `filterSql_` starts as filter item 0, the item the combo box holds once its items are added, so
// the first `loadList` matches what the combo shows.
CatalogueController::CatalogueController(ReadingState& state, Database& db, QWidget& window,
                                         CatalogueWindow& catalogue, BookSession& books,
                                         ReadingView& view, OpenFileDialog& openDialog,
                                         const QStringList& tailKeywords, QObject* parent)
    : QObject(parent), state_(state), db_(db), window_(window), catalogue_(catalogue),
      books_(books), view_(view), openDialog_(openDialog), scan_(db, tailKeywords),
      filterSql_(Catalogue::filterSql(0)) {
    folderDialog_.title = QStringLiteral("选择需要添加的目录");

    CatalogueWindow& c = catalogue_;
    // `activated` fires only when the reader picks an item, not when the index is set in code.
    connect(c.bookTypeList, &QComboBox::activated, this, &CatalogueController::chooseFilter);
    connect(c.bookList, &QListWidget::itemSelectionChanged, this,
            &CatalogueController::showChosenBook);
    connect(c.bookList, &QListWidget::itemDoubleClicked, this,
            &CatalogueController::openChosenBook);
    connect(c.addButton, &QPushButton::clicked, this, &CatalogueController::popUpAddMenu);
    connect(c.modifyButton, &QPushButton::clicked, this, &CatalogueController::modifyChosenBook);
    connect(c.deleteButton, &QPushButton::clicked, this, &CatalogueController::deleteChosenBook);
    // Refresh rereads the books of the filter last chosen.
    connect(c.refreshButton, &QPushButton::clicked, this, &CatalogueController::loadList);
    connect(c.addFileAction, &QAction::triggered, this, &CatalogueController::addOneFile);
    connect(c.addFolderAction, &QAction::triggered, this, &CatalogueController::addFolder);
    connect(c.stopWatchingAction, &QAction::triggered, this, &CatalogueController::stopWatching);
    connect(c.addMenu, &QMenu::aboutToShow, this, &CatalogueController::showWatchedFolder);
    // A book's details and progress show when the pointer rests on its line.
    c.bookList->viewport()->installEventFilter(this);
    connect(&books_, &BookSession::bookTextShown, this, &CatalogueController::showOpenBooksLength);
}

// `page_` is non-null only while the first-paint wait is still pending.
CatalogueController::~CatalogueController() {
    if (page_)
        page_->removeEventFilter(this);
    catalogue_.bookList->viewport()->removeEventFilter(this);
}

void CatalogueController::setTailKeywords(const QStringList& tailKeywords) {
    scan_.setTailKeywords(tailKeywords);
}

// ---------------------------------------------------------------- the list

void CatalogueController::loadList() {
    DbResult<QList<FileInfo>> books = Catalogue::loadBooks(db_, filterSql_);
    if (!books.ok()) {
        // The list keeps the books it shows.
        MessageBox::error(&catalogue_,
                          QStringLiteral("无法读取书籍列表：%1。").arg(books.error().readerText()));
        return;
    }
    // `listedBooks_` is replaced only after a successful read, so it always matches the lines
    // shown.
    listedBooks_ = std::move(books).value();
    QListWidget& list = *catalogue_.bookList;
    // Painting stays off while the list is cleared and refilled, so the list is not redrawn after
    // each line added.
    list.setUpdatesEnabled(false);
    list.clear();
    list.addItems(Catalogue::listLines(listedBooks_));
    // The header names the columns: it is no book to choose.
    if (QListWidgetItem* header = list.item(0))
        header->setFlags(Qt::ItemIsEnabled);
    list.setUpdatesEnabled(true);
    // The refill leaves no line selected, so the hint and the two book buttons are reset along
    // with it.
    clearChoice();
    catalogue_.countLabel->setText(Catalogue::countText(static_cast<int>(listedBooks_.size())));
}

void CatalogueController::toggleCatalogue() {
    if (catalogue_.isVisible()) {
        catalogue_.hide();
        return;
    }
    // Another filter keeps its list until it is refreshed.
    if (catalogue_.bookTypeList->currentIndex() == 0)
        loadList();
    // The frame's right edge against the main window's left edge, same top
    // and height. Placed before it shows: the window manager may take the
    // first size asked for the window and no later one.
    const QMargins frame = frameMargins(catalogue_, window_);
    // The width asked for is the frame's, the client width plus both side margins; for example 208
    // + 4 + 4 = 216.
    QRect place = MarksWindow::placement(window_.frameGeometry(),
                                         catalogue_.width() + frame.left() + frame.right(),
                                         window_.screen()->availableGeometry());
    // A full-screen main window leaves no room to its left, so the window is moved to x 0.
    if (window_.isFullScreen())
        place.moveLeft(0);
    setFrameGeometry(catalogue_, place, window_);
    catalogue_.show();
}

void CatalogueController::chooseFilter(int index) {
    filterSql_ = Catalogue::filterSql(index);
    loadList();
}

void CatalogueController::showOpenBooksLength() {
    // Opening stored the length of the text read (another encoding reads
    // another length): the book's line says so at once.
    for (FileInfo& book : listedBooks_) {
        // Only the row of the open book (`settings.fileId`) whose stored size differs from the
        // view's length is changed.
        if (book.id != state_.settings.fileId || book.size == view_.length())
            continue;
        book.size = view_.length();
        // If that row is the selected one, its hint is rebuilt so it shows the new size.
        if (chosenBook() == &book)
            showChosenBook();
    }
}

bool CatalogueController::showHint(const QHelpEvent& event) {
    QListWidget& list = *catalogue_.bookList;
    const QListWidgetItem* item = list.itemAt(event.pos());
    const int line = item ? list.row(item) : -1;
    if (line < 1 || line > listedBooks_.size()) {
        QToolTip::hideText();
        return true;
    }
    const FileInfo& book = listedBooks_.at(line - 1);
    // On a failure the details show without the progress's figure.
    const int position = Catalogue::readPosition(db_, book.id).valueOr(0);
    // With the item's rectangle given, the tip hides as soon as the pointer leaves that line.
    QToolTip::showText(event.globalPos(), Catalogue::hintText(book, position), list.viewport(),
                       list.visualItemRect(item));
    return true;
}

const FileInfo* CatalogueController::chosenBook() const {
    const int line = catalogue_.selectedLine();
    if (line < 1 || line > listedBooks_.size())
        return nullptr;
    // The pointer points into `listedBooks_` and stays valid only until the next `loadList`
    // replaces that list.
    return &listedBooks_.at(line - 1);
}

void CatalogueController::clearChoice() {
    catalogue_.bookList->setToolTip(QString());
    catalogue_.modifyButton->setEnabled(false);
    catalogue_.deleteButton->setEnabled(false);
}

void CatalogueController::showChosenBook() {
    const FileInfo* book = chosenBook();
    if (!book) {
        clearChoice();
        return;
    }
    // A position that cannot be read shows as none read.
    catalogue_.bookList->setToolTip(
        Catalogue::hintText(*book, Catalogue::readPosition(db_, book->id).valueOr(0)));
    catalogue_.modifyButton->setEnabled(true);
    catalogue_.deleteButton->setEnabled(true);
}

void CatalogueController::openChosenBook() {
    if (const FileInfo* book = chosenBook())
        emit openBookRequested(book->filename);
}

void CatalogueController::deleteChosenBook() {
    const FileInfo* book = chosenBook();
    // Nothing is deleted unless the reader answers yes.
    if (!book || !MessageBox::question(&catalogue_, Catalogue::deleteQuestion(*book)))
        return;
    if (const DbResult<> deleted = Catalogue::deleteBook(db_, book->id); !deleted.ok()) {
        MessageBox::error(
            &catalogue_,
            QStringLiteral("无法删除这条记录：%1。").arg(deleted.error().readerText()));
        return;
    }
    // The list is reread so the deleted line and the count disappear.
    loadList();
}

void CatalogueController::showAddDialog(AddBookDialog* dialog) {
    // `addDialog_` is a `QPointer`, so it reads null again once the dialog has closed and been
    // deleted.
    addDialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Each save refreshes the list with the current filter.
    connect(dialog, &AddBookDialog::saved, this, &CatalogueController::loadList);
    dialog->show();
    // Centred on the main window.
    dialog->move(window_.frameGeometry().center() - dialog->rect().center());
}

void CatalogueController::modifyChosenBook() {
    const FileInfo* book = chosenBook();
    if (!book)
        return;
    auto* dialog = new AddBookDialog(db_, &catalogue_);
    // The dialog takes the id as text.
    dialog->id = QString::number(book->id);
    dialog->fileNameEdit->setText(book->filename);
    // Genres stored outside 0 to 8 show as item 0, "not chosen"; for example, 12 shows as 0.
    dialog->genreList->setCurrentIndex(book->booktype >= 0 && book->booktype <= 8 ? book->booktype
                                                                                  : 0);
    dialog->wordCountLabel->setText(QString::number(book->size));
    dialog->authorEdit->setText(book->author);
    showAddDialog(dialog);
}

// ---------------------------------------------------------------- adding books

void CatalogueController::popUpAddMenu() {
    catalogue_.addMenu->popup(QCursor::pos());
}

void CatalogueController::addOneFile() {
    // In the open book's folder, as 打开文件 opens.
    if (state_.bookOpen())
        openDialog_.fileName = state_.currentFileName;
    else if (!state_.chosenFileName.isEmpty())
        openDialog_.fileName = state_.chosenFileName;
    if (!openDialog_.choose(&window_)) {
        // On cancel the dialog's file name goes back to the open book, so the next choice starts
        // there.
        emit statusResetRequested();
        openDialog_.fileName = state_.currentFileName;
        return;
    }
    // If the file cannot be opened in the reader, no dialog appears.
    if (!books_.openChosen(openDialog_.fileName))
        return;
    // The name is taken from the reading state after opening, not from the file dialog.
    const QString name = state_.currentFileName;
    // `findBook` gives -1 when the file has no record yet, and that -1 is passed to the dialog as
    // its id.
    const DbResult<int> id = Catalogue::findBook(db_, name);
    if (!id.ok()) {
        MessageBox::error(
            &catalogue_, QStringLiteral("无法读取这本书的记录：%1。").arg(id.error().readerText()));
        return;
    }
    auto* dialog = new AddBookDialog(db_, &catalogue_);
    dialog->id = QString::number(id.value());
    dialog->fileNameEdit->setText(name);
    // A large book's length is known once its decode has counted it.
    QLabel* words = dialog->wordCountLabel;
    words->setText(QStringLiteral("读取中…"));
    // The label is the context of the callback, so the callback is dropped if the dialog closes
    // before decoding ends.
    view_.whenComplete(
        words, [this, words] { words->setText(QString::number(view_.length())); }, false);
    showAddDialog(dialog);
}

void CatalogueController::addFolder() {
    if (!folderDialog_.choose(&window_))
        return;
    const QString folder = BookScan::folderName(folderDialog_.folder);
    if (!QFileInfo(folder).isDir()) {
        // Answering yes stores " ", the value for no watched folder.
        if (MessageBox::question(&window_, BookScan::missingFolderQuestion()))
            state_.settings.watchedFolder = QStringLiteral(" ");
        return;
    }
    // Books chosen through the menu are added without a question; watching is offered only after
    // they were added successfully.
    if (!addNewFiles(folder, false))
        return;
    loadList();
    if (MessageBox::question(&window_, BookScan::watchQuestion(folder)))
        state_.settings.watchedFolder = folder;
}

void CatalogueController::showWatchedFolder() {
    // The value is trimmed because " " stands for no folder.
    const QString folder = state_.settings.watchedFolder.trimmed();
    QAction* stop = catalogue_.stopWatchingAction;
    stop->setEnabled(!folder.isEmpty());
    stop->setText(folder.isEmpty() ? QStringLiteral("不再监视（没有监视的目录）")
                                   : QStringLiteral("不再监视 %1").arg(folder));
}

void CatalogueController::stopWatching() {
    // " " is the stored value for no watched folder.
    state_.settings.watchedFolder = QStringLiteral(" ");
    showWatchedFolder();
}

void CatalogueController::scanWatchedFolder() {
    const QString folder = state_.settings.watchedFolder;
    // A missing or unset watched folder is skipped without any message.
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return;
    // The result is not needed here: `addNewFiles` has already shown any failure in a box.
    static_cast<void>(addNewFiles(folder, true));
}

bool CatalogueController::addNewFiles(const QString& folder, bool ask) {
    const DbResult<QStringList> fresh = scan_.getNewFiles(folder);
    // No new files, or a "no" answer, leaves `added` as constructed, which the header counts as
    // success with nothing added.
    DbResult<> added;
    if (!fresh.ok())
        added = fresh.error();
    else if (!fresh.value().isEmpty() &&
             (!ask ||
              MessageBox::question(&window_, BookScan::newFilesQuestion(folder, fresh.value()))))
        added = scan_.addRecords(fresh.value(), state_.settings);
    if (added.ok())
        return true;
    MessageBox::error(
        &window_,
        QStringLiteral("无法添加目录%1中的书：%2。").arg(folder, added.error().readerText()));
    return false;
}

void CatalogueController::scanAfterFirstPaint(QWidget& page) {
    page_ = &page;
    // The page's events come through `eventFilter` until its first paint.
    page.installEventFilter(this);
}

bool CatalogueController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == catalogue_.bookList->viewport() && event->type() == QEvent::ToolTip)
        return showHint(*static_cast<QHelpEvent*>(event));
    if (watched == page_ && event->type() == QEvent::Paint) {
        // The filter is removed before the scan is scheduled, so the scan runs once per call to
        // `scanAfterFirstPaint`.
        page_->removeEventFilter(this);
        page_ = nullptr;
        // After the paint has reached the screen.
        QTimer::singleShot(0, this, &CatalogueController::scanWatchedFolder);
    }
    // Every event not consumed above is passed on unchanged.
    return QObject::eventFilter(watched, event);
}
