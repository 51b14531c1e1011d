// The catalogue driven without a main window: a real catalogue window and
// add dialog, a real view and book session, a real data.dat and real files
// in temporary folders. The last cases run the whole reader.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "library/AddBookDialog.h"
#include "library/BookScan.h"
#include "library/Catalogue.h"
#include "library/CatalogueController.h"
#include "library/CatalogueWindow.h"
#include "platform/FileDialogs.h"
#include "platform/FolderDialog.h"
#include "platform/MessageBox.h"
#include "platform/NativeNames.h"
#include "platform/Paths.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Drives CatalogueController with a real CatalogueWindow, ReadingView and BookSession on a
// temporary database; the last two cases run the whole MainWindow on the reader's own data file
// instead. init builds a fresh parent widget holding the view, the catalogue and the history
// actions, then the session and controller, which all share state_, temp_.db and openDialog_.
// cleanup destroys the controller, then the session, then the window. Message boxes and file and
// folder dialogs run scripted: cases queue answers with setNextAnswer, setNextFileName or
// setNextDirectory and read back what was shown. A few cases switch scripting off to use the real
// dialog.
struct Book {
    QString name;
    int genre = 0;
    int size = 0;
    // A single space is what the catalogue stores for an empty author, as the modify case with an
    // empty author shows.
    QString author = QStringLiteral(" ");
};

// Values are bound as parameters. The new row's id is returned so marks can refer to it.
int insertBook(Database& db, const Book& b) {
    checked(db.execute(
        QStringLiteral("insert into fileinfo (文件名,小说类型,大小,作者) values (?,?,?,?)"),
        {b.name, b.genre, b.size, b.author}));
    return static_cast<int>(db.lastInsertId());
}

// Mark number 0 is the row whose position the hint reads as reading progress.
void setReadingPosition(Database& db, int id, int position) {
    checked(db.execute(QStringLiteral("insert into markinfo (id,number,position) values (?,0,?)"),
                       {id, position}));
}

QStringList listed(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    return lines;
}

// Selects line `line` of `list`, as a click does.
void selectLine(QListWidget& list, int line) {
    // Changes the current row directly, without a mouse event, and clears any earlier selection.
    list.setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
}

void clickLine(QListWidget& list, int line) {
    // A real mouse press on the line's centre, so handlers tied to clicks run just as for a user.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(line)).center());
}

// The pointer comes to rest on line `line`.
void hoverLine(QListWidget& list, int line) {
    const QPoint at = list.visualItemRect(list.item(line)).center();
    // A ToolTip help event is what Qt sends when the pointer rests, so the list builds its hint
    // without a click.
    QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &event);
}

// The whole reader's data.dat: no books, no book to resume, no watched
// folder.
void openReaderData(Database& db) {
    QDir().mkpath(Paths::dataFolder());
    checked(db.open(dataFile()));
    // An empty sqlite_master means a new file, so tables are created only then. An existing file
    // keeps its schema and only loses its rows below.
    if (checked(db.select(QStringLiteral("select * from sqlite_master"))).isEmpty())
        checked(Schema::createTables(db));
    checked(db.execute(QStringLiteral("delete from fileinfo")));
    checked(db.execute(QStringLiteral("delete from systeminfo2 where setname='DetectDir'")));
    checked(db.execute(QStringLiteral("update systeminfo set 最后打开=' '")));
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init();
    void cleanup();

    void filter_listsTheBooksOfItsGenre_data();
    void filter_listsTheBooksOfItsGenre();
    void list_namesCutToTwentyColumnsAndTheColumnsLineUp_data();
    void list_namesCutToTwentyColumnsAndTheColumnsLineUp();
    void hint_detailsAndProgress_data();
    void hint_detailsAndProgress();
    void length_followsTheTextAsReadAgain();
    void delete_askedFirstAndTheLastOfAGenreLeavesTheHeader();
    void delete_nextNewBookInheritsNothing();
    void create_leftoverMarksOfAnOlderFileAreCleared_data();
    void create_leftoverMarksOfAnOlderFileAreCleared();
    void openOnDoubleClick_onlyForABookLine();
    void modify_storesAuthorSizeAndGenreExactly_data();
    void modify_storesAuthorSizeAndGenreExactly();
    void save_missingFileDoesNothing();
    void create_recordWithTheFormLookAndItsOwnSixMarks();
    void addOneFile_opensTheBookThenRecordsItsDetails();
    void addOneFile_dialogOpensInTheBooksFolder();
    void addFolder_addsAtOnceAndAsksToWatchEveryTime();
    void addFolder_missingFolderOffersToStopWatching();
    void addFolder_keepsFilesWhoseNamesAreNotUtf8();
    void stopWatching_aPlainChoiceOfTheAddMenu();
    void startupScan_offersNewFilesUntilAccepted();
    void startupScan_longListInAScrollingBox();
    void reader_buttonShowsTheCatalogueDockedAndDoubleClickOpens();
    void reader_watchedFolderIsScannedAfterTheFirstPage();

private:
    // tail is passed to the controller as extra plug-in extensions, as in the startup-scan case
    // with ".chm".
    void makeController(const QStringList& tail = {});
    QString writeBook(const QString& name, const QString& text = QStringLiteral("正文\n"));

    TempDatabase temp_;
    std::unique_ptr<QTemporaryDir> files_;
    ReadingState state_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as a child widget; the raw pointer is only a handle.
    ReadingView* view_ = nullptr;
    CatalogueWindow* catalogue_ = nullptr;
    OpenFileDialog openDialog_;
    BookSession::HistoryActions history_;
    std::unique_ptr<BookSession> session_;
    std::unique_ptr<CatalogueController> controller_;
};

void TestCatalogue::init() {
    temp_.reset();
    files_ = std::make_unique<QTemporaryDir>();
    // Scripted boxes and dialogs never block. They answer from queued values and record what they
    // were asked.
    MessageBox::setScripted(true);
    OpenFileDialog::setScripted(true);
    FolderDialog::setScripted(true);
    state_ = ReadingState();
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(400, 100, 600, 400);
    view_ = new ReadingView(window_.get());
    view_->resize(600, 400);
    catalogue_ = new CatalogueWindow(window_.get());
    // Each history action is parented to window_, so it is deleted with the window in cleanup.
    for (QAction*& entry : history_.entries)
        entry = new QAction(window_.get());
    history_.closeBook = new QAction(window_.get());
    session_ =
        std::make_unique<BookSession>(state_, temp_.db, *view_, *window_, openDialog_, history_);
    makeController();
}

void TestCatalogue::makeController(const QStringList& tail) {
    // The old controller is destroyed before the new one is built on the same catalogue window and
    // session.
    controller_.reset();
    controller_ = std::make_unique<CatalogueController>(state_, temp_.db, *window_, *catalogue_,
                                                        *session_, *view_, openDialog_, tail);
}

void TestCatalogue::cleanup() {
    // The controller and session hold references to widgets owned by window_, so they are
    // destroyed before it.
    controller_.reset();
    session_.reset();
    window_.reset();
}

QString TestCatalogue::writeBook(const QString& name, const QString& text) {
    return writeText(*files_, name, text);
}

void TestCatalogue::filter_listsTheBooksOfItsGenre_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("books");
    // "All genres" lists every book in id order.
    QTest::newRow("全部类型") << 0 << QStringList{"零.txt", "三.txt", "八.txt", "十.txt"};
    QTest::newRow("玄幻奇幻") << 1 << QStringList{};
    QTest::newRow("都市言情") << 3 << QStringList{"三.txt"};
    // Filter 8 lists genres 0, 8 and 10, so books outside the listed genres fall under this one.
    QTest::newRow("其它类型") << 8 << QStringList{"零.txt", "八.txt", "十.txt"};
}

void TestCatalogue::filter_listsTheBooksOfItsGenre() {
    QFETCH(int, filter);
    QFETCH(QStringList, books);
    insertBook(temp_.db, {QStringLiteral("/书/零.txt"), 0});
    insertBook(temp_.db, {QStringLiteral("/书/三.txt"), 3});
    insertBook(temp_.db, {QStringLiteral("/书/八.txt"), 8});
    insertBook(temp_.db, {QStringLiteral("/书/十.txt"), 10});

    catalogue_->bookTypeList->setCurrentIndex(filter);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand.
    emit catalogue_->bookTypeList->activated(filter);
    const QStringList lines = listed(*catalogue_->bookList);
    // One extra line for the header.
    QCOMPARE(lines.size(), books.size() + 1);
    QVERIFY(lines.first().startsWith(QStringLiteral("文件名")));
    for (int i = 0; i < books.size(); ++i)
        QVERIFY2(lines.at(i + 1).startsWith(books.at(i)), qPrintable(lines.at(i + 1)));
    QCOMPARE(catalogue_->countLabel->text(),
             QStringLiteral("这个分类共有文件：%1个").arg(books.size()));
}

void TestCatalogue::list_namesCutToTwentyColumnsAndTheColumnsLineUp_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << "/书/short.txt"
                           << "short.txt";
    QTest::newRow("long Latin") << "/b/abcdefghijklmnopqrstuvwxyz.txt"
                                << "abcdefghijklmnopqrst";
    QTest::newRow("long CJK") << "/书/一二三四五六七八九十超出部分.txt"
                              << "一二三四五六七八九十";
    QTest::newRow("CJK across the edge") << "/书/a一二三四五六七八九十.txt"
                                         << "a一二三四五六七八九";
    QTest::newRow("surrogate pair across the edge")
        << QStringLiteral("/书/一二三四五六七八九a\U00020000.txt")
        << QStringLiteral("一二三四五六七八九a");
}

void TestCatalogue::list_namesCutToTwentyColumnsAndTheColumnsLineUp() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    insertBook(temp_.db, {name, 0, 0, QStringLiteral("某人")});
    controller_->loadList();

    const QStringList lines = listed(*catalogue_->bookList);
    QCOMPARE(lines.size(), 2);
    // The name column is everything before the first " |" separator.
    const QString nameColumn = lines.at(1).section(QStringLiteral(" |"), 0, 0);
    QCOMPARE(nameColumn.trimmed(), shown);
    QCOMPARE(lines.at(1).section(QStringLiteral(" |"), 1).trimmed(), QStringLiteral("某人"));
    // The separator sits at the same column of a fixed-pitch font as the
    // header's.
    QCOMPARE(Catalogue::columnsOf(nameColumn), 20);
    QCOMPARE(Catalogue::columnsOf(lines.at(0).section(QStringLiteral(" |"), 0, 0)), 20);
}

void TestCatalogue::hint_detailsAndProgress_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("position"); // 0: no row for the reading position
    QTest::addColumn<QString>("progress");
    // A size of 0 gives the unknown-progress text instead of a division.
    QTest::newRow("never opened") << 0 << 0 << "阅读进度未知";
    // 5000 / 20000 = 25.00%.
    QTest::newRow("a quarter read") << 20000 << 5000 << "目前已阅读5000字  25.00%";
    // An unset position (-1) reads as 0 characters read, the same as a missing row.
    QTest::newRow("reading position unset") << 300 << -1 << "目前已阅读0字  0.00%";
    QTest::newRow("no reading-position row") << 300 << 0 << "目前已阅读0字  0.00%";
    // 1 / 3 shows as 33.33%, rounded to two decimals.
    QTest::newRow("two decimals") << 3 << 1 << "目前已阅读1字  33.33%";
}

void TestCatalogue::hint_detailsAndProgress() {
    QFETCH(int, size);
    QFETCH(int, position);
    QFETCH(QString, progress);
    const int id =
        insertBook(temp_.db, {QStringLiteral("/书/长篇.txt"), 3, size, QStringLiteral("作者甲")});
    // 0 is the data's marker for "insert no row at all".
    if (position != 0)
        setReadingPosition(temp_.db, id, position);
    controller_->loadList();
    catalogue_->show();
    QVERIFY(QTest::qWaitForWindowExposed(catalogue_));
    const QString hint =
        QStringLiteral("文件名：/书/长篇.txt\n作者：作者甲\n小说类型：都市言情\n字数：") +
        QString::number(size) + QStringLiteral("\n") + progress;

    // The pointer resting on the line shows it, before any click.
    hoverLine(*catalogue_->bookList, 1);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    // Hovering does not select, so the buttons stay disabled.
    QVERIFY(!catalogue_->modifyButton->isEnabled());

    clickLine(*catalogue_->bookList, 1);
    // After a click, the same hint becomes the list's own tool tip.
    QCOMPARE(catalogue_->bookList->toolTip(), hint);
    QVERIFY(catalogue_->modifyButton->isEnabled());
    QVERIFY(catalogue_->deleteButton->isEnabled());

    // The header line is no book: a click leaves nothing chosen, and it has
    // no hint.
    clickLine(*catalogue_->bookList, 0);
    QCOMPARE(catalogue_->selectedLine(), -1);
    QVERIFY(catalogue_->bookList->toolTip().isEmpty());
    QVERIFY(!catalogue_->modifyButton->isEnabled());
    QVERIFY(!catalogue_->deleteButton->isEnabled());
    hoverLine(*catalogue_->bookList, 0);
    // QTRY waits, because the previous tip can take time to hide.
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestCatalogue::length_followsTheTextAsReadAgain() {
    // UTF-8 read as GB18030 is another number of characters.
    const QString path = writeBook(QStringLiteral("编码.txt"),
                                   QStringLiteral("第一章 中文小说的正文，共有若干字。\n"));
    // The file is written as UTF-8 and opened in the session's default way, which also creates its
    // record.
    QVERIFY(session_->openChosen(path));
    const int utf8Length = view_->length();
    controller_->loadList();
    catalogue_->show();
    QVERIFY(QTest::qWaitForWindowExposed(catalogue_));
    clickLine(*catalogue_->bookList, 1);
    QVERIFY(catalogue_->bookList->toolTip().contains(QStringLiteral("字数：%1").arg(utf8Length)));

    // Reopening in another encoding must update both 大小 in fileinfo and the hint already shown.
    session_->reopenInEncoding(QStringLiteral("GB18030"));
    const int gbLength = view_->length();
    QVERIFY(gbLength != utf8Length);
    const QList<Row> rows = checked(temp_.db.select(QStringLiteral("select 大小 from fileinfo")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().integer(QStringLiteral("大小")), gbLength);
    QVERIFY2(catalogue_->bookList->toolTip().contains(QStringLiteral("字数：%1").arg(gbLength)),
             qPrintable(catalogue_->bookList->toolTip()));
}

void TestCatalogue::delete_askedFirstAndTheLastOfAGenreLeavesTheHeader() {
    const int id = insertBook(temp_.db, {QStringLiteral("/书/唯一.txt"), 5});
    setReadingPosition(temp_.db, id, 42);
    // The combo index is set and chooseFilter is called directly, instead of emitting activated.
    catalogue_->bookTypeList->setCurrentIndex(5);
    controller_->chooseFilter(5);

    selectLine(*catalogue_->bookList, 1);
    // The first answer is No, so the book stays and the list keeps its two lines.
    MessageBox::setNextAnswer(false);
    catalogue_->deleteButton->click();
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("是否删除这条记录？\n/书/唯一.txt"));
    QCOMPARE(catalogue_->bookList->count(), 2);

    MessageBox::setNextAnswer(true);
    catalogue_->deleteButton->click();
    // Only the header remains once the last book of the genre goes.
    QCOMPARE(catalogue_->bookList->count(), 1);
    QCOMPARE(catalogue_->countLabel->text(), QStringLiteral("这个分类共有文件：0个"));
    QVERIFY(checked(temp_.db.select(QStringLiteral("select * from fileinfo"))).isEmpty());
    // Its marks go with it.
    QVERIFY(checked(temp_.db.select(QStringLiteral("select * from markinfo"))).isEmpty());
}

void TestCatalogue::delete_nextNewBookInheritsNothing() {
    // Read to a place with a bookmark, in the history; then deleted.
    const QString old = writeBook(QStringLiteral("旧书.txt"), QString(3000, QChar(0x6587)));
    const QString fresh = writeBook(QStringLiteral("新书.txt"), QString(3000, QChar(0x5B57)));
    QVERIFY(session_->openChosen(old));
    const int oldId = state_.settings.fileId;
    view_->setPosition(2500);
    // Mark number 1 gets a position, so the deleted record leaves a bookmark behind to be cleared.
    QVERIFY(temp_.db
                .execute(QStringLiteral("update markinfo set position=900 where id=? and number=1"),
                         {oldId})
                .ok());
    // Closing the book puts it in the history, which deleting its record must then remove.
    session_->closeBook();
    QCOMPARE(session_->historyMenu().names(), QStringList{old});
    controller_->loadList();
    selectLine(*catalogue_->bookList, 1);
    MessageBox::setNextAnswer(true);
    catalogue_->deleteButton->click();
    QVERIFY(checked(temp_.db.select(QStringLiteral("select * from markinfo where id=?"), {oldId}))
                .isEmpty());
    QVERIFY(
        checked(temp_.db.select(QStringLiteral("select * from historyinfo where 文件名=?"), {old}))
            .isEmpty());

    // The next new book takes the freed id, and nothing of the old one.
    QVERIFY(session_->openChosen(fresh));
    QCOMPARE(state_.settings.fileId, oldId);
    // The fresh book starts at position 1, not the 2500 left under the same id.
    QCOMPARE(view_->position(), 1);
    const QList<Row> marks = checked(temp_.db.select(
        QStringLiteral("select position from markinfo where id=? order by number"), {oldId}));
    // Six marks, all unset, with the old bookmark at 900 gone.
    QCOMPARE(marks.size(), 6);
    for (const Row& m : marks)
        QCOMPARE(m.integer(QStringLiteral("position")), -1);
}

void TestCatalogue::create_leftoverMarksOfAnOlderFileAreCleared_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("opened") << QStringLiteral("open");
    QTest::newRow("added in the catalogue") << QStringLiteral("dialog");
    QTest::newRow("found in a folder") << QStringLiteral("scan");
}

void TestCatalogue::create_leftoverMarksOfAnOlderFileAreCleared() {
    // An older reader deleted book 1's record and left its marks: a new
    // record, however it is made, starts clean.
    QFETCH(QString, way);
    // Marks 0 to 5 get positions 700 to 705 under id 1, and no fileinfo row has that id.
    for (int n = 0; n <= 5; ++n)
        QVERIFY(
            temp_.db
                .execute(QStringLiteral("insert into markinfo (id,position,number) values (1,?,?)"),
                         {700 + n, n})
                .ok());
    // A seventh mark, number 6, which a clean record must not keep either.
    QVERIFY(
        temp_.db
            .execute(QStringLiteral("insert into markinfo (id,position,number) values (1,1234,6)"))
            .ok());
    const QString book = writeBook(QStringLiteral("新.txt"), QString(3000, QChar(0x5B57)));
    int id = -1;
    if (way == QLatin1String("dialog")) {
        id = checked(Catalogue::createBook(temp_.db, book, QStringLiteral("某"), 3000, 1));
    } else if (way == QLatin1String("scan")) {
        QVERIFY(BookScan(temp_.db, {}).addRecords({book}, Sets()).ok());
        id = Catalogue::findBook(temp_.db, book).valueOr(-1);
    } else {
        QVERIFY(session_->openChosen(book));
        id = state_.settings.fileId;
        QCOMPARE(view_->position(), 1);
    }
    // The table is empty, so SQLite gives the first row id 1, the id the leftover marks sit under.
    QCOMPARE(id, 1);
    const QList<Row> marks =
        checked(temp_.db.select(QStringLiteral("select position from markinfo where id=1")));
    // Exactly six rows, so the extra number 6 mark was removed as well as reset.
    QCOMPARE(marks.size(), 6);
    for (const Row& m : marks)
        QCOMPARE(m.integer(QStringLiteral("position")), -1);
}

void TestCatalogue::openOnDoubleClick_onlyForABookLine() {
    insertBook(temp_.db, {QStringLiteral("/书/甲.txt")});
    insertBook(temp_.db, {QStringLiteral("/书/乙.txt")});
    controller_->loadList();
    QSignalSpy opened(controller_.get(), &CatalogueController::openBookRequested);
    QListWidget& list = *catalogue_->bookList;
    for (int line : {0, 2}) {
        selectLine(list, line);
        emit list.itemDoubleClicked(list.item(line));
    }
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("/书/乙.txt"));
}

void TestCatalogue::modify_storesAuthorSizeAndGenreExactly_data() {
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("genre");
    // Quotes and text that looks like SQL must be stored exactly as typed.
    QTest::newRow("quotes") << "O'Neil \"老王\""
                            << "O'Neil \"老王\"" << 7;
    QTest::newRow("statement text") << "'); drop table fileinfo; --"
                                    << "'); drop table fileinfo; --" << 1;
    // An empty author field is stored as a single space.
    QTest::newRow("empty author is a blank") << ""
                                             << " " << 0;
}

void TestCatalogue::modify_storesAuthorSizeAndGenreExactly() {
    QFETCH(QString, author);
    QFETCH(QString, stored);
    QFETCH(int, genre);
    const QString file = writeBook(QStringLiteral("书.txt"));
    const int id = insertBook(temp_.db, {file, 3, 10, QStringLiteral("旧作者")});
    // A font is set so the case can check that modifying leaves it untouched.
    QVERIFY(
        temp_.db.execute(QStringLiteral("update fileinfo set 字体='黑体|14|0|0' where id=?"), {id})
            .ok());
    controller_->loadList();
    selectLine(*catalogue_->bookList, 1);
    catalogue_->modifyButton->click();

    AddBookDialog* dialog = controller_->addDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->fileNameEdit->text(), file);
    QCOMPARE(dialog->authorEdit->text(), QStringLiteral("旧作者"));
    QCOMPARE(dialog->genreList->currentIndex(), 3);
    // The word count shown is the stored 大小.
    QCOMPARE(dialog->wordCountLabel->text(), QStringLiteral("10"));
    dialog->authorEdit->setText(author);
    dialog->genreList->setCurrentIndex(genre);
    dialog->okButton->click();
    // QTRY waits until the controller no longer holds the dialog, which happens after the OK click
    // is handled.
    QTRY_VERIFY(!controller_->addDialog());

    const QList<Row> rows = checked(temp_.db.select(QStringLiteral("select * from fileinfo")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("作者")), stored);
    QCOMPARE(rows.first().integer(QStringLiteral("小说类型")), genre);
    // The size stays 10, because modifying does not recount the text.
    QCOMPARE(rows.first().integer(QStringLiteral("大小")), 10);
    QCOMPARE(rows.first().text(QStringLiteral("字体")), QStringLiteral("黑体|14|0|0"));
    // The list was read again.
    QVERIFY(catalogue_->bookList->item(1)->text().contains(QStringLiteral(" |") + stored));
}

void TestCatalogue::save_missingFileDoesNothing() {
    insertBook(temp_.db, {QStringLiteral("/没有/这本.txt"), 2, 10, QStringLiteral("甲")});
    controller_->loadList();
    selectLine(*catalogue_->bookList, 1);
    catalogue_->modifyButton->click();
    AddBookDialog* dialog = controller_->addDialog();
    QVERIFY(dialog);
    dialog->authorEdit->setText(QStringLiteral("乙"));
    dialog->okButton->click();
    // The dialog stays open when the file does not exist, and the author stays unchanged in the
    // database.
    QVERIFY(dialog->isVisible());
    QCOMPARE(checked(temp_.db.select(QStringLiteral("select 作者 from fileinfo")))
                 .first()
                 .text(QStringLiteral("作者")),
             QStringLiteral("甲"));
    dialog->cancelButton->click();
    QTRY_VERIFY(!controller_->addDialog());
    // The missing file produces no message box at all.
    QCOMPARE(MessageBox::shown().size(), 0);
}

void TestCatalogue::create_recordWithTheFormLookAndItsOwnSixMarks() {
    const QString file = writeBook(QStringLiteral("新书.txt"));
    // An older record of the same name keeps its marks to itself.
    const int older = insertBook(temp_.db, {file});
    AddBookDialog dialog(temp_.db);
    QSignalSpy saved(&dialog, &AddBookDialog::saved);
    dialog.fileNameEdit->setText(file);
    dialog.authorEdit->setText(QStringLiteral("作者'乙\""));
    // The label's text is what gets stored as 大小, here 1234.
    dialog.wordCountLabel->setText(QStringLiteral("1234"));
    dialog.save();
    QCOMPARE(saved.size(), 1);

    const QList<Row> rows =
        checked(temp_.db.select(QStringLiteral("select * from fileinfo where id<>?"), {older}));
    QCOMPARE(rows.size(), 1);
    const Row& r = rows.first();
    QCOMPARE(r.text(QStringLiteral("文件名")), file);
    // With no settings given, the look fields come from the dialog's own defaults, pinned here
    // exactly.
    QCOMPARE(r.integer(QStringLiteral("背景颜色")), 11394805);
    QCOMPARE(r.integer(QStringLiteral("背景类型")), 0);
    QCOMPARE(r.integer(QStringLiteral("背景模式")), 0);
    QCOMPARE(r.text(QStringLiteral("背景图片")), QStringLiteral(" "));
    QCOMPARE(r.text(QStringLiteral("字体")), QStringLiteral("宋体|9|0|-16777208"));
    QCOMPARE(r.text(QStringLiteral("作者")), QStringLiteral("作者'乙\""));
    QCOMPARE(r.integer(QStringLiteral("大小")), 1234);
    QCOMPARE(r.integer(QStringLiteral("小说类型"), -1), 0);
    const qint64 id = r.integer(QStringLiteral("id"));
    const QList<Row> marks = checked(temp_.db.select(
        QStringLiteral("select number, position from markinfo where id=? order by number"), {id}));
    QCOMPARE(marks.size(), 6);
    for (int n = 0; n < 6; ++n) {
        QCOMPARE(marks.at(n).integer(QStringLiteral("number")), n);
        QCOMPARE(marks.at(n).integer(QStringLiteral("position")), -1);
    }
    QVERIFY(checked(temp_.db.select(QStringLiteral("select * from markinfo where id=?"), {older}))
                .isEmpty());
}

void TestCatalogue::addOneFile_opensTheBookThenRecordsItsDetails() {
    // Cancelled: the status line goes back to its messages.
    QSignalSpy reset(controller_.get(), &CatalogueController::statusResetRequested);
    // No file name is queued, so the scripted open dialog cancels.
    catalogue_->addFileAction->trigger();
    QCOMPARE(reset.size(), 1);
    QVERIFY(!controller_->addDialog());

    const QString file =
        writeBook(QStringLiteral("Mixed Case.txt"), QStringLiteral("第一章\n正文。\n"));
    OpenFileDialog::setNextFileName(file);
    catalogue_->addFileAction->trigger();
    // The book is opened first, which creates its record before the dialog shows.
    QVERIFY(session_->isBookOpen());
    QCOMPARE(state_.currentFileName, file);
    AddBookDialog* dialog = controller_->addDialog();
    QVERIFY(dialog);
    const int id = checked(Catalogue::findBook(temp_.db, file));
    QVERIFY(id >= 0);
    // The dialog keeps the record id as text.
    QCOMPARE(dialog->id, QString::number(id));
    QCOMPARE(dialog->fileNameEdit->text(), file);
    // The word count comes from the text the view just loaded.
    QCOMPARE(dialog->wordCountLabel->text(), QString::number(view_->length()));
    dialog->authorEdit->setText(QStringLiteral("丙"));
    dialog->genreList->setCurrentIndex(4);
    dialog->okButton->click();

    const QList<Row> rows = checked(temp_.db.select(QStringLiteral("select * from fileinfo")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("作者")), QStringLiteral("丙"));
    QCOMPARE(rows.first().integer(QStringLiteral("小说类型")), 4);
    QCOMPARE(rows.first().integer(QStringLiteral("大小")), view_->length());
    // The header plus the one new book.
    QCOMPARE(catalogue_->bookList->count(), 2);
}

void TestCatalogue::addOneFile_dialogOpensInTheBooksFolder() {
    // The book opened from the command line or the history: the open
    // dialog was never used.
    QVERIFY(QDir(files_->path()).mkpath(QStringLiteral("书架")));
    const QString book = writeBook(QStringLiteral("书架/甲.txt"));
    // The open dialog then has no remembered file, leaving the opened book's folder as the only
    // place to start from.
    openDialog_.fileName.clear();
    QVERIFY(session_->openChosen(book));

    // The real dialog, cancelled once its folder is seen.
    OpenFileDialog::setScripted(false);
    QString shownFolder;
    // The zero-delay timer fires inside the modal dialog's event loop. It records the folder shown
    // and rejects the dialog so trigger() returns.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    catalogue_->addFileAction->trigger();
    OpenFileDialog::setScripted(true);
    QCOMPARE(shownFolder, QFileInfo(book).absolutePath());
}

void TestCatalogue::addFolder_addsAtOnceAndAsksToWatchEveryTime() {
    const QString folder = files_->path() + QLatin1Char('/');
    writeBook(QStringLiteral("a.txt"));
    writeBook(QStringLiteral("b.txt"));
    // A single space means no folder is watched.
    state_.settings.watchedFolder = QStringLiteral(" ");

    FolderDialog::setNextDirectory(files_->path());
    MessageBox::setNextAnswer(true);
    catalogue_->addFolderAction->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    // The folder is shown with a trailing "/", even though it was chosen without one.
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("是否监视这个目录？\n") + folder);
    QCOMPARE(state_.settings.watchedFolder, folder);
    // The header plus the two books, added before any question about watching.
    QCOMPARE(catalogue_->bookList->count(), 3);
    QCOMPARE(checked(temp_.db.select(QStringLiteral("select * from fileinfo"))).size(), 2);

    // The same folder again: nothing to add, and the question all the same.
    FolderDialog::setNextDirectory(folder);
    MessageBox::setNextAnswer(false);
    catalogue_->addFolderAction->trigger();
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(state_.settings.watchedFolder, folder);
    QCOMPARE(checked(temp_.db.select(QStringLiteral("select * from fileinfo"))).size(), 2);

    // Cancelled: nothing at all.
    catalogue_->addFolderAction->trigger();
    QCOMPARE(MessageBox::shown().size(), 2);
}

void TestCatalogue::addFolder_keepsFilesWhoseNamesAreNotUtf8() {
    // 西游记.txt with a GBK name, as unpacked from a Windows archive.
    const QByteArray gbkName = QByteArray("\xCE\xF7\xD3\xCE\xBC\xC7.txt");
    // The folder path is encoded from QString, while the file name is appended as raw bytes, so Qt
    // never converts it.
    const QByteArray path = QFile::encodeName(files_->path()) + '/' + gbkName;
    // POSIX open creates the file under those exact bytes.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    // The temporary folder cannot remove a name it cannot read: the test
    // removes it by its bytes, whatever the outcome.
    struct Unlink {
        QByteArray path;
        // Runs when the block ends, even when a QVERIFY returns early.
        ~Unlink() { ::unlink(path.constData()); }
    } unlinkAtEnd{path};
    QCOMPARE(::write(fd, "\xD5\xFD\xCE\xC4\n", 5), 5); // 正文
    ::close(fd);
    writeBook(QStringLiteral("a.txt"));

    FolderDialog::setNextDirectory(files_->path());
    MessageBox::setNextAnswer(false);
    catalogue_->addFolderAction->trigger();
    QStringList stored;
    for (const Row& row : checked(temp_.db.select(QStringLiteral("select 文件名 from fileinfo"))))
        stored << row.text(QStringLiteral("文件名"));
    QCOMPARE(stored.size(), 2);
    // The expected stored name is the folder plus the name as NativeNames reads the raw bytes.
    const QString expected = files_->path() + QLatin1Char('/') + NativeNames::fromNative(gbkName);
    QVERIFY2(stored.contains(expected), qPrintable(stored.join(QLatin1Char(' '))));
    // The stored name leads back to the file.
    QFile file;
    // Opening by the stored name must reach the very file written above.
    QVERIFY(NativeNames::openForReading(file, expected));
    QCOMPARE(file.readAll(), QByteArray("\xD5\xFD\xCE\xC4\n"));
}

void TestCatalogue::addFolder_missingFolderOffersToStopWatching() {
    state_.settings.watchedFolder = files_->path() + QLatin1Char('/');
    // No keeps the watched folder, and Yes sets it back to a single space.
    for (const bool yes : {false, true}) {
        FolderDialog::setNextDirectory(files_->path() + QStringLiteral("/没有"));
        MessageBox::setNextAnswer(yes);
        catalogue_->addFolderAction->trigger();
        QCOMPARE(MessageBox::shown().last().text,
                 QStringLiteral("文件夹不存在！\n　　是否取消监视目录功能？"));
        QCOMPARE(state_.settings.watchedFolder,
                 yes ? QStringLiteral(" ") : files_->path() + QLatin1Char('/'));
    }
}

void TestCatalogue::stopWatching_aPlainChoiceOfTheAddMenu() {
    QAction* stop = catalogue_->stopWatchingAction;
    QVERIFY(catalogue_->addMenu->actions().contains(stop));
    state_.settings.watchedFolder = QStringLiteral(" ");
    // The menu refreshes the action only when about to show, so the signal is emitted by hand.
    emit catalogue_->addMenu->aboutToShow();
    QVERIFY(!stop->isEnabled());

    const QString folder = files_->path() + QLatin1Char('/');
    state_.settings.watchedFolder = folder;
    emit catalogue_->addMenu->aboutToShow();
    QVERIFY(stop->isEnabled());
    // The action's text names the folder it would stop watching.
    QCOMPARE(stop->text(), QStringLiteral("不再监视 ") + folder);
    stop->trigger();
    QCOMPARE(state_.settings.watchedFolder, QStringLiteral(" "));
    // Stopping asks no confirmation.
    QVERIFY(MessageBox::shown().isEmpty());

    // Nothing is offered at the next start.
    writeBook(QStringLiteral("新书.txt"));
    controller_->scanWatchedFolder();
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestCatalogue::startupScan_offersNewFilesUntilAccepted() {
    const QString folder = files_->path() + QLatin1Char('/');
    writeBook(QStringLiteral("a.txt"));
    writeBook(QStringLiteral("B.TXT"));
    writeBook(QStringLiteral("c.chm"));
    QVERIFY(QDir(folder).mkpath(QStringLiteral("sub")));
    writeBook(QStringLiteral("sub/e.txt"));
    // A new controller that also counts ".chm" as a book.
    makeController({QStringLiteral(".chm")});

    // Nothing watched: nothing asked.
    for (const QString& none : {QString(), QStringLiteral(" ")}) {
        state_.settings.watchedFolder = none;
        controller_->scanWatchedFolder();
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    state_.settings.watchedFolder = folder;
    // Two new files are listed. B.TXT has an upper-case extension and sub/e.txt is in a subfolder,
    // so neither is offered.
    const QString question =
        QStringLiteral("目录：") + folder + QStringLiteral(" 新增了2个文件\n") + folder +
        QStringLiteral("a.txt\n") + folder + QStringLiteral("c.chm\n\n是否添加这些文件？");
    // No adds nothing, and the next start asks the same again.
    for (const bool yes : {false, false, true}) {
        MessageBox::setNextAnswer(yes);
        controller_->scanWatchedFolder();
        QCOMPARE(MessageBox::shown().last().kind, MessageBox::Kind::Question);
        QCOMPARE(MessageBox::shown().last().text, question);
    }
    // One question per scan, three in all; only the third, answered Yes, adds the two files.
    QCOMPARE(MessageBox::shown().size(), 3);
    QCOMPARE(checked(temp_.db.select(QStringLiteral("select * from fileinfo"))).size(), 2);
    // With both files recorded, the next scan finds nothing new and asks nothing.
    controller_->scanWatchedFolder();
    QCOMPARE(MessageBox::shown().size(), 3);
}

void TestCatalogue::startupScan_longListInAScrollingBox() {
    // Numbers are padded to three digits (第000本 to 第299本), so the last name checked is 第299本.txt.
    for (int i = 0; i < 300; ++i)
        writeBook(QStringLiteral("第%1本.txt").arg(i, 3, 10, QLatin1Char('0')));
    // Without a trailing "/", unlike the other cases.
    state_.settings.watchedFolder = files_->path();
    window_->show();

    // The real box this time, answered Yes by a click.
    MessageBox::setScripted(false);
    bool scrolling = false;
    bool fits = false;
    // Inside the real box's event loop, the timer checks three things. The list sits in a
    // scrolling text pane, the box fits the screen's available height, and the Yes button is
    // clicked by its text.
    QTimer::singleShot(0, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        auto* pane = box->findChild<QPlainTextEdit*>();
        scrolling = pane && pane->toPlainText().contains(QStringLiteral("第299本.txt")) &&
                    pane->verticalScrollBar()->maximum() > 0;
        fits = box->height() <= box->screen()->availableGeometry().height();
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("是(&Y)"))
                b->click();
    });
    controller_->scanWatchedFolder();
    MessageBox::setScripted(true);
    QVERIFY(scrolling);
    QVERIFY(fits);
    // Answering Yes adds all 300 files.
    QCOMPARE(checked(temp_.db.select(QStringLiteral("select * from fileinfo"))).size(), 300);
}

void TestCatalogue::reader_buttonShowsTheCatalogueDockedAndDoubleClickOpens() {
    const QString book =
        writeBook(QStringLiteral("目录里的书.txt"), QStringLiteral("第一行\n第二行\n"));
    {
        Database db;
        openReaderData(db);
        insertBook(db, {book, 3});
    }
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    reader.move(500, 120);
    QCoreApplication::processEvents();

    named<QToolButton>(reader, "catalogueButton")->click();
    CatalogueWindow* window = part<CatalogueWindow>(reader);
    QVERIFY(window->isVisible());
    // QRect::right() is left + width - 1, so right() + 1 equal to the reader's left means the
    // catalogue touches the reader's left edge.
    QCOMPARE(window->frameGeometry().right() + 1, reader.frameGeometry().left());
    QCOMPARE(window->frameGeometry().top(), reader.frameGeometry().top());
    QCOMPARE(window->frameGeometry().height(), reader.frameGeometry().height());
    QCOMPARE(window->bookList->count(), 2);

    // Moving the main window takes the catalogue along.
    reader.move(600, 150);
    // QTRY waits, because the catalogue follows only once the move has been handled.
    QTRY_COMPARE(window->frameGeometry().right() + 1, reader.frameGeometry().left());
    QCOMPARE(window->frameGeometry().top(), reader.frameGeometry().top());

    selectLine(*window->bookList, 1);
    // A double-click opens the book in the reader and leaves the catalogue shown.
    emit window->bookList->itemDoubleClicked(window->bookList->item(1));
    QCOMPARE(readerData.state.currentFileName, book);
    QVERIFY(window->isVisible());

    // The FileManager1 action hides the shown catalogue.
    action(reader, "FileManager1")->trigger();
    QVERIFY(!window->isVisible());
    reader.close();
}

void TestCatalogue::reader_watchedFolderIsScannedAfterTheFirstPage() {
    const QString folder = files_->path() + QLatin1Char('/');
    writeBook(QStringLiteral("新来的.txt"));
    {
        Database db;
        openReaderData(db);
        // A DetectDir row in systeminfo2 is how the data file names the watched folder.
        QVERIFY(db.execute(QStringLiteral(
                               "insert into systeminfo2(setname,value) values('DetectDir',?)"),
                           {folder})
                    .ok());
    }
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // initialize returns an empty optional when there is no error.
    QVERIFY(!reader.initialize().has_value());
    // Nothing is asked before the window shows.
    QCoreApplication::processEvents();
    QCOMPARE(MessageBox::shown().size(), 0);
    MessageBox::setNextAnswer(true);
    reader.show();
    // QTRY waits, because the scan runs only after the window has shown its first page.
    QTRY_COMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.startsWith(QStringLiteral("目录：") + folder));
    QCOMPARE(query(QStringLiteral("select * from fileinfo")).size(), 1);
    reader.close();
}

QUILLORY_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
