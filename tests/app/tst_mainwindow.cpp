// The main window driven as a user drives it: command line, open dialog,
// dropped files, navigation keys and the painted page. Everything is real:
// files in a temporary folder, the real MainWindow and its widgets, real fonts.
// Message boxes and the open dialog are scripted (see support/TestMain.h).

#include "app/InstanceChannel.h"
#include "app/Lifecycle.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "documents/OpeningMessages.h"
#include "navigation/ContentsController.h"
#include "navigation/FindBar.h"
#include "navigation/FindController.h"
#include "navigation/MarksController.h"
#include "platform/Paths.h"
#include "storage/SettingsRecord.h"
#include "support/AppFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"
#include "view/TurningController.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <optional>

namespace {

// A book of several pages: `paragraphs` indented paragraphs of 30 to 89
// Chinese characters each, line-feed separated, starting with `marker`.
QString longBook(const QString& marker, int paragraphs = 120) {
    // The pool only supplies characters to cycle through; its content does not matter to any test,
    // only that it is long enough to fill many lines and has no line breaks.
    static const QString pool = QStringLiteral(
        "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜金生丽水"
        "玉出昆冈剑号巨阙珠称夜光果珍李柰菜重芥姜海咸河淡鳞潜羽翔龙师火帝鸟官人皇始制文字乃服衣裳");
    // The marker sits alone on the first line, so a test can check which book is open with
    // text().startsWith(marker).
    QString text = marker + QLatin1Char('\n');
    int k = 0;
    // Every paragraph begins with two full-width spaces and ends with a full stop and a line feed,
    // so the wrapped paragraphs give the view lines that are cut inside a paragraph.
    for (int p = 0; p < paragraphs; ++p) {
        text += QStringLiteral("　　");
        // Paragraph lengths vary between 30 and 89 characters: p = 0 gives 30, p = 1 gives 30 + 37
        // = 67, and p = 2 gives 30 + 74 % 60 = 44.
        const int n = 30 + (p * 37) % 60;
        // k runs on across paragraphs, and the step of 7 spreads the picks over the pool. For
        // example, k = 3 takes pool index 21, provided the pool is longer than that.
        for (int i = 0; i < n; ++i)
            text += pool.at((k++ * 7) % pool.size());
        text += QStringLiteral("。\n");
    }
    return text;
}

// A book of `count` short lines, each its own paragraph and well inside
// the width of the page.
QString shortLines(int count) {
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("第%1行，短句。\n").arg(i);
    return text;
}

// The view's paging commands, for tables of keys.
enum class PageCommand { Next, Previous, First, Last };

// 1-based position of the start of line `line` (0-based) of a text whose
// lines each fit on the page.
int lineStart(const QString& text, int line) {
    qsizetype at = 0;
    for (int i = 0; i < line; ++i)
        at = text.indexOf(QChar(13), at) + 1;
    return int(at) + 1;
}

// A vertical wheel turn over the middle of the page, through the window.
void turnWheel(MainWindow& reader, int angleDelta) {
    // The point is the centre of the reading view, mapped into window coordinates. The event is
    // sent to the QWindow, so it takes the same route as real wheel input and reaches the widget
    // under the point.
    const QPointF at =
        part<ReadingView>(reader)->mapTo(&reader, part<ReadingView>(reader)->rect().center());
    // angleDelta is in eighths of a degree, so 120 is one wheel notch. pixelDelta stays empty,
    // leaving the view only the angle to count.
    QWheelEvent e(at, reader.mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(reader.windowHandle(), &e);
}

// Pixels clearly darker than the page colour within `area`.
int darkPixels(const QImage& image, const QRect& area, const QColor& background) {
    // Only pixels at least 100 grey levels darker than the page count. A background of grey 240
    // gives a limit of 140. A background at grey 100 or darker gives a limit of 0 or less, and
    // then no pixel is counted.
    const int limit = qGray(background.rgb()) - 100;
    int n = 0;
    // Clipping to the image keeps pixel() inside the image when area reaches past it.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < limit)
                ++n;
    return n;
}

} // namespace

// Registers PageCommand with the meta-type system so it can be a data column that QFETCH reads
// back.
Q_DECLARE_METATYPE(PageCommand)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before, and cleanup after, every test function and every data row.
    void init();
    void cleanup();

    // Command line
    void commandLine_helpShowsUsageAndExits();
    // Each test with a _data companion runs once for each row that the _data function adds.
    void commandLine_otherOptionsAreIgnored_data();
    void commandLine_otherOptionsAreIgnored();
    void commandLine_blankSurroundedNameOpensTrimmedName_data();
    void commandLine_blankSurroundedNameOpensTrimmedName();
    void commandLine_missingFileShowsReadErrorAndClearsName();
    void startUp_openDialogOffersAllSupportedFormatsFirst();
    void startUp_windowPaintsBeforeTheBookIsRead();

    // File names
    void fileNames_openedByExactCaseAndKeptAsOnDisk_data();
    void fileNames_openedByExactCaseAndKeptAsOnDisk();

    // The open dialog
    void openDialog_retriesAfterFailureUntilAFileOpens();
    void openDialog_cancelKeepsOpenBook();
    void openDialog_unreadableChoiceClosesEarlierBook_data();
    void openDialog_unreadableChoiceClosesEarlierBook();

    // Opening and closing a book
    void open_pageStartsAtFirstCharacter_data();
    void open_pageStartsAtFirstCharacter();
    void progress_openSetsRangesToBookLength();
    void progress_closeBookResetsBars();

    // Dropped files
    void drop_onlyFirstOfSeveralFilesOpens();

    // The tool bar
    void toolBar_spaceNeverClicksAButton_data();
    void toolBar_spaceNeverClicksAButton();

    // Navigation through the window's own event path
    void navigation_keysMoveThePage_data();
    void navigation_keysMoveThePage();
    void navigation_upAfterDownReturnsToStart();
    void navigation_pageUpAfterPageDownGoesBack_data();
    void navigation_pageUpAfterPageDownGoesBack();
    void navigation_readerKeysTurnPages_data();
    void navigation_readerKeysTurnPages();
    void navigation_keyBoundToActionIsLeftToIt_data();
    void navigation_keyBoundToActionIsLeftToIt();
    void navigation_wheelMovesThreeLines_data();
    void navigation_wheelMovesThreeLines();
    void navigation_wheelCountsAngleDelta_data();
    void navigation_wheelCountsAngleDelta();
    void navigation_findBoxHoldsKeysUntilThePageIsClicked_data();
    void navigation_findBoxHoldsKeysUntilThePageIsClicked();
    void contextMenu_menuKeyOpensThePageMenu_data();
    void contextMenu_menuKeyOpensThePageMenu();
    void navigation_ignoredWhileAnotherWindowIsActive();
    void navigation_pagesThroughRealNovel();

    // Find and the table of contents
    void find_ctrlFEnterStepsAndAnotherBookSearchesAnew();
    void find_bookHandedOverDuringTheSearchStaysWhereItOpened();
    void contents_buttonFollowsTheBookAndAddsFreeMarks();

    // The painted page
    void paint_openBookShowsText();
    void paint_noTextWithoutBook_data();
    void paint_noTextWithoutBook();

private:
    // A shown, active reader with `text` open from a file in dir().
    bool openShown(MainWindow& reader, const QString& text);

    // A fresh folder for every test function and row.
    std::optional<QTemporaryDir> tmp_;
    // Only valid between init and cleanup; at other times tmp_ is empty.
    QTemporaryDir& dir() { return *tmp_; }
};

void MainWindowTest::init() {
    // A fresh temporary folder, so files written by one row never show up in the next.
    tmp_.emplace();
    QVERIFY(dir().isValid());
    // With scripting on, message boxes are recorded for MessageBox::shown() instead of waiting for
    // a click. The open dialog takes its answers from the queue filled by setNextFileName.
    MessageBox::setScripted(true);
    OpenFileDialog::setScripted(true);
}

void MainWindowTest::cleanup() {
    // Clears the record so that each test's checks on MessageBox::shown() see only that test's
    // boxes.
    MessageBox::clearShown();
    // Destroying the QTemporaryDir removes the folder and everything the test wrote into it.
    tmp_.reset();
}

// Callers construct the reader with only the program name, so initialize opens nothing and the
// book comes in through openChosen.
bool MainWindowTest::openShown(MainWindow& reader, const QString& text) {
    const QString path = writeText(dir(), QStringLiteral("long.txt"), text);
    // A value from initialize is an exit code, for example after -h, and means the window is not
    // meant to run.
    if (reader.initialize().has_value())
        return false;
    reader.show();
    reader.activateWindow();
    // Key clicks sent to the window handle only move the page while the reader is the active
    // window, as navigation_ignoredWhileAnotherWindowIsActive shows.
    if (!QTest::qWaitForWindowActive(&reader))
        return false;
    if (!part<BookSession>(reader)->openChosen(path))
        return false;
    // Line starts of the page as laid out at the view's final size.
    QCoreApplication::processEvents();
    // More than four line starts lets callers index lineStarts() up to [3] and take the entry
    // second from the end without going out of range.
    return part<ReadingView>(reader)->isActive() &&
           part<ReadingView>(reader)->lineStarts().size() > 4;
}

// ---------------------------------------------------------------- command line

void MainWindowTest::commandLine_helpShowsUsageAndExits() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory"), QStringLiteral("-h")});
    // The help option makes initialize return exit code 0, which is what main would exit with.
    const std::optional<int> code = reader.initialize();
    QCOMPARE(code, std::optional<int>(0));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Information);
    QCOMPARE(MessageBox::shown().first().text, Lifecycle::usageText());
    // Pins the usage text itself, so a change to the wording has to be made here too.
    QCOMPARE(Lifecycle::usageText(),
             QStringLiteral("参数说明：\n-h:显示本信息\n-r:重建数据库\n<filename>:打开此文件"));
    // The help path opens no book and asks for no file.
    QVERIFY(!part<ReadingView>(reader)->isActive());
}

void MainWindowTest::commandLine_otherOptionsAreIgnored_data() {
    QTest::addColumn<QString>("argument");
    // Neither row may count as -h: the test expects no usage box, no open attempt and no file
    // dialog.
    QTest::newRow("unknown option") << QStringLiteral("-x");
    QTest::newRow("help in upper case") << QStringLiteral("-H");
}

void MainWindowTest::commandLine_otherOptionsAreIgnored() {
    QFETCH(QString, argument);
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(argument));
    // Had "-x" been taken as a file name, opening it would have failed with a read-error box; the
    // empty MessageBox::shown() rules that out.
    QCOMPARE(reader.initialize(), std::nullopt);
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(!part<ReadingView>(reader)->isActive());
    QVERIFY(readerData.state.currentFileName.isEmpty());
    QCOMPARE(OpenFileDialog::askedCount(), 0);
}

void MainWindowTest::startUp_openDialogOffersAllSupportedFormatsFirst() {
    // Beside this test program there is no plugins.ini: text files only.
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(QString()));
    QCOMPARE(reader.initialize(), std::nullopt);
    // Opening the dialog through the action records the filters that were offered, without a real
    // dialog.
    action(reader, "OpenFile1")->trigger();
    // The combined "all supported" entry comes first. It holds every pattern of the formats after
    // it, which here is only *.txt.
    const QList<FileFilter> offered = {
        {QStringLiteral("所有支持的格式"), {QStringLiteral("*.txt")}},
        {QStringLiteral("文本文件(*.txt)"), {QStringLiteral("*.txt")}},
        {QStringLiteral("所有文件(*.*)"), {QStringLiteral("*")}},
    };
    QCOMPARE(OpenFileDialog::lastFilters(), offered);
}

void MainWindowTest::startUp_windowPaintsBeforeTheBookIsRead() {
    // Notes whether the book was open when the window was first painted.
    class FirstPaint : public QObject {
    public:
        explicit FirstPaint(ReadingView& view) : view_(view) {}
        std::optional<bool> bookOpen;

    protected:
        // Only the first Paint event is recorded: once bookOpen has a value, later paints leave it
        // alone. Returning false lets every event go on to the window unchanged.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !bookOpen)
                bookOpen = view_.isActive();
            return false;
        }

    private:
        ReadingView& view_;
    };
    const QString path =
        writeText(dir(), QStringLiteral("a.txt"), QStringLiteral("第一回\n正文。\n"));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    ReadingView* view = part<ReadingView>(reader);
    FirstPaint watch(*view);
    // The filter is on the main window rather than the view, so it notes the window's own first
    // paint.
    reader.installEventFilter(&watch);

    // As main() starts the program.
    QCOMPARE(reader.initialize(true), std::nullopt);
    QVERIFY(!view->isActive());
    QVERIFY(readerData.state.currentFileName.isEmpty());
    reader.show();
    // QTRY_VERIFY spins the event loop until the deferred open has happened, or until its timeout.
    QTRY_VERIFY(view->isActive());
    // false means the window was painted once before the book was open, so the window appears
    // without waiting for the file to be read.
    QCOMPARE(watch.bookOpen, std::optional<bool>(false));
    QVERIFY(view->text().startsWith(QStringLiteral("第一回")));
    QCOMPARE(readerData.state.currentFileName, path);
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::shown().value(0).text));
    // Opened in a shown window, the book was stored as the last one at once:
    // the tests after this one start with none.
    part<BookSession>(reader)->closeBookByCommand();
    reader.close();
}

void MainWindowTest::commandLine_blankSurroundedNameOpensTrimmedName_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // In each row, before and after are added around the full path given on the command line. The
    // expected names are the path without them.
    QTest::newRow("blanks around")
        << QStringLiteral("a.txt") << QStringLiteral("  ") << QStringLiteral("   ");
    QTest::newRow("tabs around") << QStringLiteral("b.txt") << QStringLiteral("\t")
                                 << QStringLiteral("\t\t");
    // The blank inside the file name has to survive, so trimming may only touch the ends of the
    // argument.
    QTest::newRow("mixed, inner blank kept")
        << QStringLiteral("红楼 梦.txt") << QStringLiteral(" \t ") << QStringLiteral("\t ");
    // The row with nothing around the name checks that a plain path still takes the same route.
    QTest::newRow("no blanks") << QStringLiteral("c.txt") << QString() << QString();
}

void MainWindowTest::commandLine_blankSurroundedNameOpensTrimmedName() {
    QFETCH(QString, fileName);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QString path = writeText(dir(), fileName, QStringLiteral("第一回\n正文。\n"));

    ReaderData readerData;
    MainWindow reader(readerData, argsFor(before + path + after));
    QCOMPARE(reader.initialize(), std::nullopt);

    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::shown().value(0).text));
    QVERIFY(part<ReadingView>(reader)->isActive());
    QVERIFY(part<ReadingView>(reader)->text().startsWith(QStringLiteral("第一回")));
    // Both the current and the chosen name equal the trimmed path, so the blanks went before the
    // name was stored.
    QCOMPARE(readerData.state.currentFileName, path);
    QCOMPARE(readerData.state.chosenFileName, path);
    // The status line shows the bare file name and the encoding it was read in.
    QCOMPARE(named<QLabel>(reader, "status")->text(),
             QStringLiteral("打开文件") + fileName + QStringLiteral("成功！（UTF-8）"));
    QCOMPARE(OpenFileDialog::askedCount(), 0);
}

void MainWindowTest::commandLine_missingFileShowsReadErrorAndClearsName() {
    ReaderData readerData;
    // The file is never written, so opening it fails.
    MainWindow reader(readerData, argsFor(dir().filePath(QStringLiteral("不存在.txt"))));
    QCOMPARE(reader.initialize(), std::nullopt);

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
    QCOMPARE(MessageBox::shown().first().text, OpeningMessages::readErrorText());
    // A failed open clears the chosen name as well as the current one, so nothing points at the
    // missing file.
    QVERIFY(readerData.state.chosenFileName.isEmpty());
    QVERIFY(readerData.state.currentFileName.isEmpty());
    QVERIFY(!part<ReadingView>(reader)->isActive());
}

// ---------------------------------------------------------------- file names

void MainWindowTest::fileNames_openedByExactCaseAndKeptAsOnDisk_data() {
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("viaDialog");
    // A row with an empty expected first line is one where opening must fail with the read-error
    // box.
    QTest::addColumn<QString>("expectedFirstLine"); // empty: the open fails

    // Every row opens exactly the name asked for, so the twins Book.TXT and book.txt are told
    // apart by case alone.
    QTest::newRow("upper-case extension, command line")
        << QStringLiteral("Book.TXT") << false << QStringLiteral("大写之书");
    QTest::newRow("upper-case extension, dialog")
        << QStringLiteral("Book.TXT") << true << QStringLiteral("大写之书");
    QTest::newRow("lower-case twin, dialog")
        << QStringLiteral("book.txt") << true << QStringLiteral("小写之书");
    QTest::newRow("mixed-case Chinese name")
        << QStringLiteral("石头记.Txt") << false << QStringLiteral("石头之书");
    // BOOK.TXT matches neither twin exactly, so the open fails instead of falling back to a file
    // that differs only in case.
    QTest::newRow("other case is another, missing file")
        << QStringLiteral("BOOK.TXT") << false << QString();
}

void MainWindowTest::fileNames_openedByExactCaseAndKeptAsOnDisk() {
    QFETCH(QString, requested);
    QFETCH(bool, viaDialog);
    QFETCH(QString, expectedFirstLine);
    // Two files whose names differ only in case, each with its own text.
    writeText(dir(), QStringLiteral("Book.TXT"), QStringLiteral("大写之书\n"));
    writeText(dir(), QStringLiteral("book.txt"), QStringLiteral("小写之书\n"));
    writeText(dir(), QStringLiteral("石头记.Txt"), QStringLiteral("石头之书\n"));
    const QString path = dir().filePath(requested);

    ReaderData readerData;
    // The dialog rows start with the program name alone and give the path to the scripted dialog.
    // The other rows pass it on the command line.
    MainWindow reader(readerData,
                      viaDialog ? QStringList{QStringLiteral("quillory")} : argsFor(path));
    if (viaDialog)
        OpenFileDialog::setNextFileName(path);
    QCOMPARE(reader.initialize(), std::nullopt);
    if (viaDialog)
        part<BookSession>(reader)->openWithDialog();

    // A failure row checks that no book opened and no name was kept, then stops.
    if (expectedFirstLine.isEmpty()) {
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, OpeningMessages::readErrorText());
        QVERIFY(!part<ReadingView>(reader)->isActive());
        QVERIFY(readerData.state.currentFileName.isEmpty());
        return;
    }
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(part<ReadingView>(reader)->isActive());
    QVERIFY2(part<ReadingView>(reader)->text().startsWith(expectedFirstLine),
             qPrintable(part<ReadingView>(reader)->text()));
    QCOMPARE(readerData.state.currentFileName, path);
    // The stored name keeps the case exactly as requested, and the same name appears in the status
    // line.
    QCOMPARE(QFileInfo(readerData.state.currentFileName).fileName(), requested);
    QCOMPARE(named<QLabel>(reader, "status")->text(),
             QStringLiteral("打开文件") + requested + QStringLiteral("成功！（UTF-8）"));
}

// ---------------------------------------------------------------- the open dialog

void MainWindowTest::openDialog_retriesAfterFailureUntilAFileOpens() {
    const QString good = writeText(dir(), QStringLiteral("good.txt"), QStringLiteral("好书\n"));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QCOMPARE(reader.initialize(), std::nullopt);

    // Three answers are queued. The first fails, which brings the dialog back for the second. The
    // third would only be used if the good file failed too.
    OpenFileDialog::setNextFileName(dir().filePath(QStringLiteral("missing.txt")));
    OpenFileDialog::setNextFileName(good);
    OpenFileDialog::setNextFileName(good); // must stay unused
    action(reader, "OpenFile1")->trigger();

    // Two asks show that the dialog stopped after the first success. The one error box belongs to
    // the missing file.
    QCOMPARE(OpenFileDialog::askedCount(), 2);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
    QCOMPARE(MessageBox::shown().first().text, OpeningMessages::readErrorText());
    QVERIFY(part<ReadingView>(reader)->isActive());
    QVERIFY(part<ReadingView>(reader)->text().startsWith(QStringLiteral("好书")));
    QCOMPARE(readerData.state.currentFileName, good);
    QCOMPARE(readerData.state.chosenFileName, good);
}

void MainWindowTest::openDialog_cancelKeepsOpenBook() {
    const QString first =
        writeText(dir(), QStringLiteral("first.txt"), longBook(QStringLiteral("首卷")));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(first));
    QCOMPARE(reader.initialize(), std::nullopt);
    QVERIFY(part<ReadingView>(reader)->isActive());
    // The position is moved away from the start so that an unwanted reopen, which would go back to
    // 1, would be seen.
    part<ReadingView>(reader)->setPosition(200);

    // An empty name is how the scripted dialog answers Cancel.
    OpenFileDialog::setNextFileName(QString()); // cancel
    part<BookSession>(reader)->openWithDialog();

    QCOMPARE(OpenFileDialog::askedCount(), 1);
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(part<ReadingView>(reader)->isActive());
    QVERIFY(part<ReadingView>(reader)->text().startsWith(QStringLiteral("首卷")));
    QCOMPARE(part<ReadingView>(reader)->position(), 200);
    QCOMPARE(readerData.state.currentFileName, first);
    QCOMPARE(readerData.state.chosenFileName, readerData.state.currentFileName);
    // The progress bar keeps the range of the book still open.
    QCOMPARE(named<QScrollBar>(reader, "process1")->maximum(), part<ReadingView>(reader)->length());
}

void MainWindowTest::openDialog_unreadableChoiceClosesEarlierBook_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("no read permission") << QStringLiteral("unreadable");
}

void MainWindowTest::openDialog_unreadableChoiceClosesEarlierBook() {
    QFETCH(QString, kind);
    // In the "missing" row nothing is created at this path.
    QString bad = dir().filePath(QStringLiteral("bad-") + kind);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(bad));
    } else if (kind == QLatin1String("unreadable")) {
        bad = writeText(dir(), QStringLiteral("locked.txt"), QStringLiteral("锁\n"));
        // Leaving only the owner-write bit removes read permission.
        QFile::setPermissions(bad, QFileDevice::WriteOwner);
        // If the file can still be read, as under an account that ignores permission bits, the row
        // cannot test anything and is skipped.
        if (QFile(bad).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
    }
    const QString first = writeText(dir(), QStringLiteral("first.txt"), QStringLiteral("首卷\n"));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(first));
    QCOMPARE(reader.initialize(), std::nullopt);
    QCOMPARE(readerData.state.currentFileName, first);

    // After the unreadable choice the dialog is asked again. With nothing left in the queue it
    // gets an empty answer and cancels, so askedCount is 2.
    OpenFileDialog::setNextFileName(bad); // then the queue is empty: cancel
    part<BookSession>(reader)->openWithDialog();

    QCOMPARE(OpenFileDialog::askedCount(), 2);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, OpeningMessages::readErrorText());
    // The choice failed after the first book had already been let go, so no book is left open and
    // both names are empty.
    QVERIFY(!part<ReadingView>(reader)->isActive());
    QVERIFY(readerData.state.currentFileName.isEmpty());
    QVERIFY(readerData.state.chosenFileName.isEmpty());
    // With no book the bar falls back to the 1-to-2 range that progress_closeBookResetsBars
    // checks.
    QCOMPARE(named<QScrollBar>(reader, "process1")->maximum(), 2);
}

// ---------------------------------------------------------------- opening and closing

void MainWindowTest::open_pageStartsAtFirstCharacter_data() {
    QTest::addColumn<bool>("afterAnotherBook");
    QTest::newRow("first book of the window") << false;
    QTest::newRow("after another book") << true;
}

void MainWindowTest::open_pageStartsAtFirstCharacter() {
    QFETCH(bool, afterAnotherBook);
    const QString path =
        writeText(dir(), QStringLiteral("book.txt"), longBook(QStringLiteral("卷首")));
    const QString earlier =
        writeText(dir(), QStringLiteral("earlier.txt"), longBook(QStringLiteral("前书")));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(afterAnotherBook ? earlier : path));
    QCOMPARE(reader.initialize(), std::nullopt);
    if (afterAnotherBook) {
        // The earlier book is moved to position 300 so that a position carried over to the next
        // book would show.
        part<ReadingView>(reader)->setPosition(300);
        // The chosen name is set before openFile, in the same order the other tests that call
        // openFile use.
        readerData.state.chosenFileName = path;
        QVERIFY(part<BookSession>(reader)->openFile(path));
    }
    QVERIFY(part<ReadingView>(reader)->isActive());
    QVERIFY(part<ReadingView>(reader)->text().startsWith(QStringLiteral("卷首")));

    // In a new window the view has held no text yet when openFile sets the
    // position; the page must still start at 1, never at 0.
    QCOMPARE(part<ReadingView>(reader)->position(), 1);
    QCOMPARE(part<ReadingView>(reader)->lineStarts().front(), 1);
}

void MainWindowTest::progress_openSetsRangesToBookLength() {
    const QString path =
        writeText(dir(), QStringLiteral("book.txt"), longBook(QStringLiteral("卷一")));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QCOMPARE(reader.initialize(), std::nullopt);
    QVERIFY(part<ReadingView>(reader)->isActive());

    auto* process1 = reader.findChild<QScrollBar*>(QStringLiteral("process1"));
    auto* mainBar = reader.findChild<QScrollBar*>(QStringLiteral("MainScrollbar"));
    QVERIFY(process1 && mainBar);
    QCOMPARE(process1->orientation(), Qt::Horizontal);
    // Checking the length first makes sure the range comparisons below involve a real book and not
    // the empty range.
    QVERIFY(part<ReadingView>(reader)->length() > 1000);
    QCOMPARE(process1->minimum(), 1);
    QCOMPARE(process1->maximum(), part<ReadingView>(reader)->length());
    QCOMPARE(mainBar->minimum(), 1);
    QCOMPARE(mainBar->maximum(), part<ReadingView>(reader)->length());

    // A second, shorter book takes its own length.
    const QString other = writeText(dir(), QStringLiteral("short.txt"), QStringLiteral("短篇\n"));
    // The chosen name is set before openFile, as for the first book.
    readerData.state.chosenFileName = other;
    QVERIFY(part<BookSession>(reader)->openFile(other));
    QCOMPARE(process1->maximum(), part<ReadingView>(reader)->length());
    QCOMPARE(mainBar->maximum(), part<ReadingView>(reader)->length());
}

void MainWindowTest::progress_closeBookResetsBars() {
    const QString path =
        writeText(dir(), QStringLiteral("book.txt"), longBook(QStringLiteral("卷一")));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QCOMPARE(reader.initialize(), std::nullopt);
    auto* process1 = reader.findChild<QScrollBar*>(QStringLiteral("process1"));
    auto* mainBar = reader.findChild<QScrollBar*>(QStringLiteral("MainScrollbar"));
    auto* process2 = reader.findChild<QLabel*>(QStringLiteral("process2"));
    QVERIFY(process1 && mainBar && process2);
    // As they stand somewhere in the middle of the book.
    process1->setValue(500);
    mainBar->setValue(500);
    process2->setText(QStringLiteral("500/%1").arg(part<ReadingView>(reader)->length()));

    QCOMPARE(part<BookSession>(reader)->closeBook(), BookSession::CloseResult::Closed);

    QCOMPARE(process1->minimum(), 1);
    // With no book both bars keep a range of 1 to 2 at value 1, and the label reads 1.
    QCOMPARE(process1->maximum(), 2);
    QCOMPARE(process1->value(), 1);
    QCOMPARE(mainBar->minimum(), 1);
    QCOMPARE(mainBar->maximum(), 2);
    QCOMPARE(mainBar->value(), 1);
    QCOMPARE(process2->text(), QStringLiteral("1"));
    QVERIFY(!part<ReadingView>(reader)->isActive());
    QVERIFY(readerData.state.currentFileName.isEmpty());
}

// ---------------------------------------------------------------- dropped files

void MainWindowTest::drop_onlyFirstOfSeveralFilesOpens() {
    QList<QUrl> urls;
    for (const QString& name :
         {QStringLiteral("甲.txt"), QStringLiteral("乙.txt"), QStringLiteral("丙.txt")})
        urls << QUrl::fromLocalFile(writeText(dir(), name, name.left(1) + QStringLiteral("书\n")));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QCOMPARE(reader.initialize(), std::nullopt);

    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = reader.rect().center();
    // The drag-enter must be accepted, or a real drop would never be delivered.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&reader, &enter);
    QVERIFY(enter.isAccepted());
    // The drop carries all three URLs, and only the first of them may open.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&reader, &drop);

    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(part<ReadingView>(reader)->isActive());
    QCOMPARE(readerData.state.currentFileName, urls.first().toLocalFile());
    QVERIFY(part<ReadingView>(reader)->text().startsWith(QStringLiteral("甲书")));
    QCOMPARE(OpenFileDialog::askedCount(), 0);
}

// ---------------------------------------------------------------- the tool bar

void MainWindowTest::toolBar_spaceNeverClicksAButton_data() {
    // Moving the focus with Tab first covers tool-bar buttons that might have taken the focus.
    QTest::addColumn<int>("tabs"); // Tab presses before the Space
    QTest::newRow("right after start") << 0;
    QTest::newRow("after Tab") << 1;
    QTest::newRow("after three Tabs") << 3;
}

void MainWindowTest::toolBar_spaceNeverClicksAButton() {
    QFETCH(int, tabs);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QCOMPARE(reader.initialize(), std::nullopt);
    reader.show();
    reader.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&reader));

    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(reader.windowHandle(), Qt::Key_Tab);
    // The window takes Space itself, so pressing it neither clicks a tool button nor opens a file
    // dialog or menu.
    QTest::keyClick(reader.windowHandle(), Qt::Key_Space);

    QCOMPARE(OpenFileDialog::askedCount(), 0);
    const QWidget* focus = QApplication::focusWidget();
    // The object name of the focused widget goes into the failure message, so a stray focus is
    // easy to find.
    QVERIFY2(!qobject_cast<const QToolButton*>(focus),
             qPrintable(focus ? focus->objectName() : QString()));
    // No menu of the window may have popped up from the key press.
    for (const QMenu* menu : reader.findChildren<QMenu*>())
        QVERIFY2(!menu->isVisible(), qPrintable(menu->objectName()));
}

// ---------------------------------------------------------------- navigation

void MainWindowTest::navigation_keysMoveThePage_data() {
    QTest::addColumn<int>("key");
    // A lineIndex of -2 picks the second entry from the end of lineStarts(). With 12 line starts
    // on the page that is starts[10], the line cut at the bottom edge.
    QTest::addColumn<int>("lineIndex"); // negative: counted from the end
    // A page forward lands on the start of the line drawn partly at the bottom.
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << -2;
    QTest::newRow("Right") << int(Qt::Key_Right) << -2;
    // Down moves one line: the new page starts at the second line of the old one.
    QTest::newRow("Down") << int(Qt::Key_Down) << 1;
}

void MainWindowTest::navigation_keysMoveThePage() {
    QFETCH(int, key);
    QFETCH(int, lineIndex);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, longBook(QStringLiteral("开篇"))));

    // Twice: from the first page, then from wherever the first press led.
    for (int press = 0; press < 2; ++press) {
        // The expected line start is read from the page as it stands before each press, so the
        // second pass checks the step from the new page.
        const std::vector<int> starts = part<ReadingView>(reader)->lineStarts();
        const int before = part<ReadingView>(reader)->position();
        const int expected =
            lineIndex < 0 ? starts[starts.size() - size_t(-lineIndex)] : starts[size_t(lineIndex)];
        // The target lies ahead of the current position, which also shows that the key really has
        // to move the page.
        QVERIFY(expected > before);
        QTest::keyClick(reader.windowHandle(), Qt::Key(key));
        QCOMPARE(part<ReadingView>(reader)->position(), expected);
    }
}

void MainWindowTest::navigation_upAfterDownReturnsToStart() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // One-line paragraphs, so that the backward scan finds the same line starts as the forward
    // layout.
    QVERIFY(openShown(reader, shortLines(200)));

    // Up at the start of the book stays there.
    QTest::keyClick(reader.windowHandle(), Qt::Key_Up);
    QCOMPARE(part<ReadingView>(reader)->position(), 1);

    // Both line starts are read before any key is pressed, from the page as laid out at position
    // 1.
    const int second = part<ReadingView>(reader)->lineStarts()[1];
    const int third = part<ReadingView>(reader)->lineStarts()[2];
    QTest::keyClick(reader.windowHandle(), Qt::Key_Down);
    QCOMPARE(part<ReadingView>(reader)->position(), second);
    QTest::keyClick(reader.windowHandle(), Qt::Key_Down);
    QCOMPARE(part<ReadingView>(reader)->position(), third);
    QTest::keyClick(reader.windowHandle(), Qt::Key_Up);
    QCOMPARE(part<ReadingView>(reader)->position(), second);
    QTest::keyClick(reader.windowHandle(), Qt::Key_Up);
    QCOMPARE(part<ReadingView>(reader)->position(), 1);
}

void MainWindowTest::navigation_pageUpAfterPageDownGoesBack_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("PageUp") << int(Qt::Key_PageUp);
    QTest::newRow("Left") << int(Qt::Key_Left);
}

void MainWindowTest::navigation_pageUpAfterPageDownGoesBack() {
    QFETCH(int, key);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, longBook(QStringLiteral("开篇"))));

    // At the start of the book a page back stays there.
    QTest::keyClick(reader.windowHandle(), Qt::Key(key));
    QCOMPARE(part<ReadingView>(reader)->position(), 1);

    QTest::keyClick(reader.windowHandle(), Qt::Key_PageDown);
    const int second = part<ReadingView>(reader)->position();
    QTest::keyClick(reader.windowHandle(), Qt::Key_PageDown);
    const int third = part<ReadingView>(reader)->position();
    // Two pages forward, so that a page back has somewhere to go that is neither the start nor
    // where it was.
    QVERIFY(third > second && second > 1);

    // The backward scan is its own estimate of a page: back onto the
    // previous page, not necessarily onto its first line.
    QTest::keyClick(reader.windowHandle(), Qt::Key(key));
    const int back = part<ReadingView>(reader)->position();
    QVERIFY2(back < third && back > 1, qPrintable(QStringLiteral("%1 -> %2").arg(third).arg(back)));
    // The place it goes back to is nearer page 2 than one page height, measured as the distance
    // from page 2 to page 3.
    QVERIFY2(qAbs(back - second) < third - second,
             qPrintable(QStringLiteral("page 2 at %1, back at %2").arg(second).arg(back)));
    QTest::keyClick(reader.windowHandle(), Qt::Key(key));
    // Two more pages back from roughly page 2 are enough to reach the start, which stops at 1.
    QTest::keyClick(reader.windowHandle(), Qt::Key(key));
    QCOMPARE(part<ReadingView>(reader)->position(), 1);
}

void MainWindowTest::navigation_readerKeysTurnPages_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<PageCommand>("command"); // what the key does to the view
    // Each row names a key and the view command it must match.
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << PageCommand::Next;
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << PageCommand::Previous;
    QTest::newRow("Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers() << PageCommand::First;
    QTest::newRow("End") << int(Qt::Key_End) << Qt::KeyboardModifiers() << PageCommand::Last;
}

void MainWindowTest::navigation_readerKeysTurnPages() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(PageCommand, command);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, longBook(QStringLiteral("开篇"))));
    ReadingView& view = *part<ReadingView>(reader);
    // Some pages in, so that every command moves.
    for (int i = 0; i < 3; ++i)
        view.nextPage();
    const int from = view.position();

    // Where the view's own command leads from here.
    switch (command) {
    case PageCommand::Next:
        view.nextPage();
        break;
    case PageCommand::Previous:
        view.prePage();
        break;
    case PageCommand::First:
        view.firstPage();
        break;
    case PageCommand::Last:
        view.lastPage();
        break;
    }
    const int expected = view.position();
    // A command that would not move could not tell a working key from a key that is ignored.
    QVERIFY(expected != from);
    view.setPosition(from);

    QTest::keyClick(reader.windowHandle(), Qt::Key(key), modifiers);
    QCOMPARE(view.position(), expected);
    QCOMPARE(OpenFileDialog::askedCount(), 0);
}

void MainWindowTest::navigation_keyBoundToActionIsLeftToIt_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("actionEnabled");
    // lines indexes lineStarts(): 1 is the next line, where the nextline1 action leads. 0 is the
    // current start, where nothing moves.
    QTest::addColumn<int>("lines"); // lines moved, by the action alone
    const Qt::KeyboardModifiers none;
    // Every row binds a key that would otherwise turn a page, so a page move here would mean the
    // window acted on the key as well as the action.
    QTest::newRow("Space") << int(Qt::Key_Space) << none << true << 1;
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << true << 1;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << true << 1;
    QTest::newRow("End") << int(Qt::Key_End) << none << true << 1;
    // A bound key does nothing while its action is off.
    QTest::newRow("Space, action disabled") << int(Qt::Key_Space) << none << false << 0;
    QTest::newRow("End, action disabled") << int(Qt::Key_End) << none << false << 0;
}

void MainWindowTest::navigation_keyBoundToActionIsLeftToIt() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, actionEnabled);
    QFETCH(int, lines);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, shortLines(200)));
    // QKeyCombination puts modifiers and key into one value for the shortcut, so Shift+Space is
    // bound as a pair.
    action(reader, "nextline1")
        ->setShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
    action(reader, "nextline1")->setEnabled(actionEnabled);
    // The expected position is read before the press, from the page at the book's start.
    const int expected = part<ReadingView>(reader)->lineStarts()[size_t(lines)];

    QTest::keyClick(reader.windowHandle(), Qt::Key(key), modifiers);
    QCOMPARE(part<ReadingView>(reader)->position(), expected);
}

void MainWindowTest::navigation_wheelMovesThreeLines_data() {
    QTest::addColumn<bool>("wrappedParagraphs");
    QTest::newRow("one-line paragraphs") << false;
    QTest::newRow("wrapped paragraphs") << true;
}

void MainWindowTest::navigation_wheelMovesThreeLines() {
    QFETCH(bool, wrappedParagraphs);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(
        openShown(reader, wrappedParagraphs ? longBook(QStringLiteral("开篇")) : shortLines(200)));
    QWindow* window = reader.windowHandle();
    const QPointF at =
        part<ReadingView>(reader)->mapTo(&reader, part<ReadingView>(reader)->rect().center());
    // Each event must come back accepted, so the wheel is not passed on to a parent or scroll
    // area.
    auto wheel = [&](int dy) {
        QWheelEvent e(at, reader.mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &e);
        QVERIFY(e.isAccepted());
    };

    // lineStarts()[3] is the start of the fourth line on the page: one notch moves three lines.
    const int fourth = part<ReadingView>(reader)->lineStarts()[3];
    wheel(-120);
    QCOMPARE(part<ReadingView>(reader)->position(), fourth);
    // After the first notch the page starts at the old fourth line, so index 3 now points at the
    // seventh line from the start.
    const int seventh = part<ReadingView>(reader)->lineStarts()[3];
    wheel(-120);
    QCOMPARE(part<ReadingView>(reader)->position(), seventh);

    wheel(+120);
    // Back over three whole paragraphs the backward scan meets the same line
    // starts; inside a wrapped paragraph it finds its own.
    if (wrappedParagraphs)
        QVERIFY(part<ReadingView>(reader)->position() < seventh &&
                part<ReadingView>(reader)->position() > 1);
    else
        QCOMPARE(part<ReadingView>(reader)->position(), fourth);
    wheel(+120);
    wheel(+120);
    QCOMPARE(part<ReadingView>(reader)->position(), 1);
}

void MainWindowTest::navigation_wheelCountsAngleDelta_data() {
    // 120 eighths make one notch of three lines. Several events add up until a notch is complete.
    QTest::addColumn<QList<int>>("deltas"); // angleDelta of each event, in eighths of a degree
    QTest::addColumn<int>("movingEvent");   // index of the one event that moves; -1: none
    QTest::addColumn<int>("lines");         // lines moved, positive forward

    // Rolled towards the user (negative) is forward.
    QTest::newRow("one notch forward") << QList<int>{-120} << 0 << 3;
    QTest::newRow("one notch back") << QList<int>{120} << 0 << -3;
    // Eight events of -15 sum to -120 only at index 7, so the page stays put for the first seven
    // and moves at the eighth.
    QTest::newRow("fine wheel, eight eighths of a notch forward") << QList<int>(8, -15) << 7 << 3;
    QTest::newRow("fine wheel, eight eighths of a notch back") << QList<int>(8, 15) << 7 << -3;
    QTest::newRow("seven eighths of a notch stay") << QList<int>(7, -15) << -1 << 0;
    // -100 alone stays below a notch. Adding -20 reaches -120 at event 1.
    QTest::newRow("the rest carries to the next event") << QList<int>{-100, -20} << 1 << 3;
    // One event of two notches, -240, moves six lines at once.
    QTest::newRow("two notches in one event") << QList<int>{-240} << 0 << 6;
    QTest::newRow("zero delta") << QList<int>{0} << -1 << 0;
    // Zero deltas neither move the page nor clear what is collected: -60 and -60 meet at index 2,
    // and the last zero leaves the page there.
    QTest::newRow("zero deltas between halves") << QList<int>{-60, 0, -60, 0} << 2 << 3;
    // Half a notch one way does not eat the next notch the other way.
    QTest::newRow("turned back after half a notch") << QList<int>{-60, 120} << 1 << -3;
}

void MainWindowTest::navigation_wheelCountsAngleDelta() {
    QFETCH(QList<int>, deltas);
    QFETCH(int, movingEvent);
    QFETCH(int, lines);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, shortLines(200)));
    // Positions are worked out from the text itself, and the lines of shortLines each fit on the
    // page.
    const QString& text = part<ReadingView>(reader)->text();
    const int startLine = 30;
    const int start = lineStart(text, startLine);
    const int end = lineStart(text, startLine + lines);
    part<ReadingView>(reader)->setPosition(start);

    for (int i = 0; i < deltas.size(); ++i) {
        turnWheel(reader, deltas.at(i));
        // Before the one event that moves, the page stays at start. From that event on it is at
        // end. A row with movingEvent -1 stays at start throughout.
        QCOMPARE(part<ReadingView>(reader)->position(),
                 movingEvent >= 0 && i >= movingEvent ? end : start);
    }
}

void MainWindowTest::navigation_findBoxHoldsKeysUntilThePageIsClicked_data() {
    // Row 0 stands for a forward wheel notch instead of a key.
    QTest::addColumn<int>("key"); // 0: the wheel, forward
    for (Qt::Key k :
         {Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Up})
        QTest::newRow(qPrintable(QKeySequence(k).toString())) << int(k);
    QTest::newRow("wheel") << 0;
}

void MainWindowTest::navigation_findBoxHoldsKeysUntilThePageIsClicked() {
    QFETCH(int, key);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, longBook(QStringLiteral("开篇"))));
    // Somewhere in the middle, so that both directions could move.
    QTest::keyClick(reader.windowHandle(), Qt::Key_PageDown);
    QTest::keyClick(reader.windowHandle(), Qt::Key_PageDown);
    const int pos = part<ReadingView>(reader)->position();
    QVERIFY(pos > 1);
    const auto move = [&] {
        if (key == 0)
            turnWheel(reader, -120);
        else
            QTest::keyClick(reader.windowHandle(), Qt::Key(key));
    };

    FindBar* bar = part<FindBar>(reader);
    // Ctrl+F shows the find bar with the focus in its text box; a find
    // leaves it there.
    QTest::keyClick(reader.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(bar->textBox->hasFocus());
    // A full stop is in every paragraph of longBook, so the find below is sure to land on a match.
    bar->textBox->insert(QStringLiteral("。"));
    QTest::keyClick(reader.windowHandle(), Qt::Key_Return);
    // The find moves the page but leaves the focus in the text box.
    QVERIFY(bar->textBox->hasFocus());
    const int found = part<ReadingView>(reader)->position();
    move();
    // While the text box has the focus, navigation keys and the wheel do not move the page.
    QCOMPARE(part<ReadingView>(reader)->position(), found);

    // A click on the page gives the keys back, the bar staying open.
    part<ReadingView>(reader)->setPosition(pos);
    // The click lands 40 pixels in from the top-left of the view, on the page and away from the
    // bars.
    QTest::mouseClick(reader.windowHandle(), Qt::LeftButton, {},
                      part<ReadingView>(reader)->mapTo(&reader, QPoint(40, 40)));
    QVERIFY(!bar->textBox->hasFocus());
    QVERIFY(bar->isVisible());
    move();
    // After the click the same key or wheel moves the page again.
    QVERIFY(part<ReadingView>(reader)->position() != pos);
}

void MainWindowTest::contextMenu_menuKeyOpensThePageMenu_data() {
    QTest::addColumn<QString>("before");
    QTest::newRow("right after start") << QString();
    // The "find" row leaves the focus wherever a click on the page puts it after the text box had
    // it. The "nowhere" row leaves no widget with the focus.
    QTest::newRow("after a find and a click on the page") << QStringLiteral("find");
    QTest::newRow("with the focus nowhere") << QStringLiteral("nowhere");
}

void MainWindowTest::contextMenu_menuKeyOpensThePageMenu() {
    QFETCH(QString, before);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, longBook(QStringLiteral("开篇"))));
    auto* menu = named<QMenu>(reader, "MainPop");
    ReadingView* view = part<ReadingView>(reader);
    if (before == QLatin1String("find")) {
        QTest::keyClick(reader.windowHandle(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(part<FindBar>(reader)->textBox->hasFocus());
        QTest::mouseClick(reader.windowHandle(), Qt::LeftButton, {},
                          view->mapTo(&reader, QPoint(40, 40)));
    } else if (before == QLatin1String("nowhere")) {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        QVERIFY(!QApplication::focusWidget());
    }

    // The Menu key as the window system passes it on: a keyboard
    // context-menu event to the window, which hands it to the widget that
    // has the focus.
    const QPoint inWindow = reader.rect().center();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, inWindow, reader.mapToGlobal(inWindow));
    // The event goes to the window handle, which hands it to the focused widget, or to the window
    // when nothing has the focus.
    QCoreApplication::sendEvent(reader.windowHandle(), &key);
    // The menu opens in every row, wherever the focus was.
    QTRY_VERIFY(menu->isVisible());
    // Over the page, not at a corner of the screen.
    QVERIFY(view->rect().contains(view->mapFromGlobal(menu->geometry().topLeft())));
    // Hiding the menu keeps it from staying open after this row.
    menu->hide();
}

void MainWindowTest::navigation_ignoredWhileAnotherWindowIsActive() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, longBook(QStringLiteral("开篇"))));

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // With another window active, keys sent to the reader's window must not move the page.
    QVERIFY(QApplication::activeWindow() != &reader);

    const int pos = part<ReadingView>(reader)->position();
    QTest::keyClick(reader.windowHandle(), Qt::Key_PageDown);
    QTest::keyClick(reader.windowHandle(), Qt::Key_Down);
    QCOMPARE(part<ReadingView>(reader)->position(), pos);

    // Back in the reader the keys work again.
    other.close();
    reader.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&reader));
    const int second = part<ReadingView>(reader)->lineStarts()[1];
    QTest::keyClick(reader.windowHandle(), Qt::Key_Down);
    // Once the reader is active again, Down moves exactly one line, to the second line start.
    QCOMPARE(part<ReadingView>(reader)->position(), second);
}

void MainWindowTest::navigation_pagesThroughRealNovel() {
    // A real GBK-encoded novel covers the encoding detection and long uneven text.
    const QString novel = testDataPath(QStringLiteral("gbk-simplified/红楼梦.txt"));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(novel));
    QCOMPARE(reader.initialize(), std::nullopt);
    reader.show();
    reader.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&reader));
    // The events are processed so that lineStarts reflects the layout at the shown window size.
    QCoreApplication::processEvents();
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(readerData.state.currentFileName, novel);
    // A length of over 30000 gives the ten page turns below room inside the book.
    QVERIFY(part<ReadingView>(reader)->length() > 30000);
    QCOMPARE(named<QScrollBar>(reader, "process1")->maximum(), part<ReadingView>(reader)->length());

    // Ten pages forward, each onto the line cut at the bottom of the page before.
    for (int page = 0; page < 10; ++page) {
        const std::vector<int> starts = part<ReadingView>(reader)->lineStarts();
        // Each PageDown lands on the second-to-last line start of the page before it, the line cut
        // at the bottom.
        const int expected = starts[starts.size() - 2];
        QVERIFY(expected > part<ReadingView>(reader)->position());
        QTest::keyClick(reader.windowHandle(), Qt::Key_PageDown);
        QCOMPARE(part<ReadingView>(reader)->position(), expected);
    }
    const int far = part<ReadingView>(reader)->position();
    QTest::keyClick(reader.windowHandle(), Qt::Key_PageUp);
    // Ten pages in, a page back has to land between the start and the current position.
    QVERIFY(part<ReadingView>(reader)->position() < far);
    QVERIFY(part<ReadingView>(reader)->position() > 1);
}

// ---------------------------------------------------------------- the painted page

void MainWindowTest::paint_openBookShowsText() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(openShown(reader, longBook(QStringLiteral("开篇"))));

    // grab() paints the view into a pixmap, so the pixels are what the page draws, whatever covers
    // the window on screen.
    const QImage page = part<ReadingView>(reader)->grab().toImage();
    QVERIFY(page.width() > 200 && page.height() > 200);
    const QColor background = part<ReadingView>(reader)->color();
    // The background itself is light: a dark pixel is ink.
    QVERIFY(qGray(background.rgb()) > 200);
    // Only the top-left quarter is checked: it holds the first lines of text, however large the
    // view is.
    const QRect textArea = page.rect().adjusted(0, 0, -page.width() / 2, -page.height() / 2);
    const int ink = darkPixels(page, textArea, background);
    // At least one pixel in fifty must be ink. A 400 by 300 area needs more than 2400 dark pixels.
    QVERIFY2(ink > textArea.width() * textArea.height() / 50,
             qPrintable(QStringLiteral("%1 dark pixels in %2x%3")
                            .arg(ink)
                            .arg(textArea.width())
                            .arg(textArea.height())));
}

void MainWindowTest::paint_noTextWithoutBook_data() {
    QTest::addColumn<bool>("openThenClose");
    QTest::newRow("never opened") << false;
    QTest::newRow("book closed") << true;
}

void MainWindowTest::paint_noTextWithoutBook() {
    QFETCH(bool, openThenClose);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // One row closes a book that was open, the other never opens one. Both must paint an empty
    // page.
    if (openThenClose) {
        QVERIFY(openShown(reader, longBook(QStringLiteral("开篇"))));
        QCOMPARE(part<BookSession>(reader)->closeBook(), BookSession::CloseResult::Closed);
    } else {
        QCOMPARE(reader.initialize(), std::nullopt);
        reader.show();
        // The window only needs to be exposed here, because no keys are sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(&reader));
    }
    QVERIFY(!part<ReadingView>(reader)->isActive());

    const QImage page = part<ReadingView>(reader)->grab().toImage();
    QVERIFY(page.width() > 200 && page.height() > 200);
    const QRect topLeft = page.rect().adjusted(0, 0, -page.width() / 2, -page.height() / 2);
    // Not a single dark pixel: no text, and no other dark drawing in that quarter.
    QCOMPARE(darkPixels(page, topLeft, part<ReadingView>(reader)->color()), 0);
}

// ---------------------------------------------------------------- find and contents

void MainWindowTest::find_ctrlFEnterStepsAndAnotherBookSearchesAnew() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // The leading line makes "第40行" sit one line further on than its number.
    QVERIFY(openShown(reader, QStringLiteral("序\n") + shortLines(80)));
    QVERIFY(action(reader, "Find1")->isEnabled());
    // Find is also offered from the page's pop-up menu.
    QVERIFY(named<QMenu>(reader, "MainPop")->actions().contains(action(reader, "Find1")));

    QTest::keyClick(reader.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!part<FindBar>(reader)->isHidden());
    QTRY_VERIFY(part<FindBar>(reader)->textBox->hasFocus());
    part<FindBar>(reader)->textBox->insert(QStringLiteral("第40行"));
    QTest::keyClick(reader.windowHandle(), Qt::Key_Return);
    // The match position is worked out from the text, 1-based, as the view counts.
    const int at = part<ReadingView>(reader)->text().indexOf(QStringLiteral("第40行")) + 1;
    QTRY_COMPARE(part<ReadingView>(reader)->position(), at);
    // After a successful find the status line shows the search text.
    QCOMPARE(named<QLabel>(reader, "status")->text(), QStringLiteral("第40行"));

    // Another book: the kept match would point into the old text.
    const QString other =
        writeText(dir(), QStringLiteral("other.txt"), QStringLiteral("甲乙丙\n第40行在此\n"));
    readerData.state.chosenFileName = other;
    QVERIFY(part<BookSession>(reader)->openFile(other));
    // Opening another book drops the kept matches, whose positions belonged to the old text.
    QCOMPARE(part<FindController>(reader)->finder().count(), 0);
    QTest::keyClick(reader.windowHandle(), Qt::Key_Return);
    // In the new text "甲乙丙" and its line break take offsets 0 to 3, so "第40行" starts at offset 4,
    // which is position 5.
    QTRY_COMPARE(part<ReadingView>(reader)->position(), 5);

    QTest::keyClick(reader.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    // A second Ctrl+F while the bar is open hides it again.
    QVERIFY(part<FindBar>(reader)->isHidden());
}

void MainWindowTest::find_bookHandedOverDuringTheSearchStaysWhereItOpened() {
    // Some six megabytes with a million matches of "a": their search is still
    // running when the book of another start comes.
    QString big;
    // Each line holds several lowercase a's, so searching for "a" over 100000 lines gives a search
    // that runs in the background for a while.
    for (int i = 0; i < 100000; ++i)
        big += QStringLiteral("第%1行 a ab abc 甲乙丙 Aa aB 丁戊 abc\n").arg(i);
    const QString path = writeText(dir(), QStringLiteral("长篇.txt"), big);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QCOMPARE(reader.initialize(), std::nullopt);
    reader.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reader));
    QVERIFY(part<BookSession>(reader)->openChosen(path));
    ReadingView* view = part<ReadingView>(reader);
    // The wait for the whole book is long, since a text this size may take a while to load.
    QTRY_VERIFY_WITH_TIMEOUT(view->isActive() && view->isComplete(), 60000);
    const QString small =
        writeText(dir(), QStringLiteral("短篇.txt"),
                  QStringLiteral("短篇小说的开头，第一行里没有那个字母。\n第二行才有 a 字。\n"));

    // Another start hands its book over as every start does: the message
    // waits in the channel until the window's event loop reads it.
    QLocalSocket start;
    // The socket connects to the server name the window listens on for its data folder, where
    // another start of the program sends its file name.
    start.connectToServer(InstanceChannel::serverName(Paths::dataFolder()));
    QVERIFY(start.waitForConnected(5000));
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // The message is just the file name, streamed as a QString through QDataStream.
    out << small;
    start.write(message);
    QVERIFY(start.waitForBytesWritten(5000));

    // The connections are made before findNext, and the socket message is only read once the event
    // loop runs, so no signal can come too early.
    bool handedOver = false;
    int openedAt = 0;
    bool countedBefore = false;
    // Records the position at the moment the handed-over book opens, before any late search result
    // could move it.
    connect(part<BookSession>(reader), &BookSession::bookOpened, this, [&] {
        handedOver = true;
        openedAt = view->position();
    });
    connect(part<FindController>(reader), &FindController::statusChanged, this,
            [&](const QString& text) {
                // A count message before the hand-over would show that the search had finished too
                // early to test anything.
                if (!handedOver && text.startsWith(QStringLiteral("共搜索到")))
                    countedBefore = true;
            });
    part<FindBar>(reader)->textBox->setText(QStringLiteral("a"));
    part<FindController>(reader)->findNext();
    QTRY_VERIFY_WITH_TIMEOUT(readerData.state.currentFileName.endsWith(QStringLiteral("短篇.txt")),
                             30000);
    // The search had not ended when the book came.
    QVERIFY(!countedBefore);

    // Whatever the first book's search sends arrives, and the new book stays
    // on the page it opened at.
    QThreadPool::globalInstance()->waitForDone();
    bool arrived = false;
    // A queued call goes through the event loop after anything the pool tasks queued earlier, so
    // once it runs every late result has been delivered.
    QMetaObject::invokeMethod(
        &reader, [&] { arrived = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(arrived);
    // The new book opened at its start, and no late result from the old search moved the page or
    // refilled the matches.
    QCOMPARE(openedAt, 1);
    QCOMPARE(view->position(), openedAt);
    QCOMPARE(part<FindController>(reader)->finder().count(), 0);
    const QString status = named<QLabel>(reader, "status")->text();
    // The status line shows neither a count nor "searching" left over from the old book.
    QVERIFY2(!status.startsWith(QStringLiteral("共搜索到")) &&
                 status != QStringLiteral("正在搜索..."),
             qPrintable(status));

    // Find Next searches the new book.
    part<FindController>(reader)->findNext();
    QTRY_COMPARE(part<FindController>(reader)->finder().count(), 1);
    // The small book's first 'a' is on its second line, so the position shows the search ran on
    // the new text.
    QCOMPARE(view->position(), int(view->text().indexOf(u'a')) + 1);
}

void MainWindowTest::contents_buttonFollowsTheBookAndAddsFreeMarks() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // Before any book is open the contents button is disabled.
    QVERIFY(!named<QToolButton>(reader, "MenuButton")->isEnabled());
    QVERIFY(openShown(reader, QStringLiteral("第一章 甲\n正文\n第二章 乙\n正文\n")));
    QVERIFY(named<QToolButton>(reader, "MenuButton")->isEnabled());
    named<QToolButton>(reader, "MenuButton")->click();
    ContentsDialog* dialog = part<ContentsController>(reader)->dialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The dialog buttons are clicked directly. The list button goes first, so the add button
    // afterwards adds the found headings as marks and closes the dialog.
    dialog->listButton->click();
    dialog->addButton->click();
    QTRY_VERIFY(!part<ContentsController>(reader)->dialog());
    // "第一章 甲" is five characters plus a break, and "正文" two plus a break, so "第二章" starts at
    // offset 9, which is position 10.
    QCOMPARE(part<MarksController>(reader)->freeMarks(), (QList<int>{1, 10}));
    // The marks are also written to the database, one row each.
    const QList<Row> rows = query(QStringLiteral("select position from markinfo where number=6 "
                                                 "order by position"));
    QCOMPARE(rows.size(), 2);

    // Closing the book through its action disables the contents button and Find again.
    action(reader, "closeBookAction")->trigger();
    QVERIFY(!named<QToolButton>(reader, "MenuButton")->isEnabled());
    QVERIFY(!action(reader, "Find1")->isEnabled());
}

QUILLORY_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
