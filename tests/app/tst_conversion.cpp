// Showing the book in Traditional or Simplified characters, through the real
// window and the real OpenCC configurations: the menu, what a converted page
// shows, and that everything but the drawing sees the stored text.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "documents/DocumentReader.h"
#include "navigation/FindBar.h"
#include "navigation/FindController.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <optional>

namespace {

// Converted to RGB32 so that pages taken on different runs compare pixel by pixel whatever format
// the view returns.
QImage page(const MainWindow& reader) {
    return part<ReadingView>(reader)->page().convertToFormat(QImage::Format_RGB32);
}

// The mode numbers equal ScriptConversion values, as shown() checks with static_cast. Modes 1 and
// 2 pick the first two items of the conversion submenu, and any other value picks the restore
// item.
QAction* command(const MainWindow& reader, int mode) {
    switch (mode) {
    case 1:
        return action(reader, "G2");
    case 2:
        return action(reader, "B1");
    default:
        return action(reader, "asStoredAction");
    }
}

// Concatenates times copies of line. A count of zero or less gives an empty string.
QString repeated(const QString& line, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

} // namespace

class ConversionTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menu_submenuBeforeFindEnabledWithABook();
    void shown_data();
    void shown();
    void asStored_showsTheStoredPageAtTheSamePlace();
    void newBook_opensUnconverted();
    void storedText_positionsMarksAndFindIgnoreTheConversion();

private:
    // Held in an optional so that init makes a fresh folder for every test and data row, and
    // cleanup deletes it together with its books.
    std::optional<QTemporaryDir> tmp_;
    QTemporaryDir& dir() { return *tmp_; }
};

void ConversionTest::init() {
    tmp_.emplace();
    QVERIFY(dir().isValid());
    QFile::remove(dataFile());
}

void ConversionTest::cleanup() {
    MessageBox::clearShown();
    tmp_.reset();
}

void ConversionTest::menu_submenuBeforeFindEnabledWithABook() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));

    const QList<QAction*> items = named<QMenu>(reader, "MainPop")->actions();
    // The submenu's own action must sit in the main popup before the find action.
    const qsizetype at = items.indexOf(named<QMenu>(reader, "G1")->menuAction());
    QVERIFY(at >= 0);
    QCOMPARE(named<QMenu>(reader, "G1")->objectName(), QStringLiteral("G1"));
    QCOMPARE(named<QMenu>(reader, "G1")->title(), QStringLiteral("简繁转换(&G)"));
    QVERIFY(items.indexOf(action(reader, "Find1")) > at);

    const QList<QAction*> sub = named<QMenu>(reader, "G1")->actions();
    QCOMPARE(sub.size(), 4);
    QCOMPARE(sub.at(0)->objectName(), QStringLiteral("G2"));
    QCOMPARE(sub.at(0)->text(), QStringLiteral("简体转繁体(&G)"));
    QCOMPARE(sub.at(1)->objectName(), QStringLiteral("B1"));
    QCOMPARE(sub.at(1)->text(), QStringLiteral("繁体转简体(&B)"));
    QVERIFY(sub.at(2)->isSeparator());
    QCOMPARE(sub.at(3)->objectName(), QStringLiteral("asStoredAction"));
    QCOMPARE(sub.at(3)->text(), QStringLiteral("恢复原样(&N)"));

    // Enabled state is set when the menu is about to show, so the signal is emitted by hand. The
    // submenu is disabled with no book, enabled once one is open and disabled again after
    // closeBook.
    emit named<QMenu>(reader, "MainPop")->aboutToShow();
    QVERIFY(!named<QMenu>(reader, "G1")->menuAction()->isEnabled());
    QVERIFY(openBook(reader, writeText(dir(), QStringLiteral("书.txt"), QStringLiteral("头发\n"))));
    emit named<QMenu>(reader, "MainPop")->aboutToShow();
    QVERIFY(named<QMenu>(reader, "G1")->menuAction()->isEnabled());
    part<BookSession>(reader)->closeBook();
    emit named<QMenu>(reader, "MainPop")->aboutToShow();
    QVERIFY(!named<QMenu>(reader, "G1")->menuAction()->isEnabled());
}

void ConversionTest::shown_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    const QString simplified = QStringLiteral("他的头发后来白了，皇后说。\n皇后笑了。\n");
    // 皇后 stays 皇后 in both scripts while 后来 becomes 後來. A conversion that treated every 后 alike
    // would therefore fail.
    const QString traditional = QStringLiteral("他的頭髮後來白了，皇后說。\n皇后笑了。\n");
    QTest::newRow("Simplified to Traditional") << 1 << simplified << traditional;
    QTest::newRow("Traditional to Simplified") << 2 << traditional << simplified;
    // Converting text that is already simplified to simplified must leave it unchanged.
    QTest::newRow("Simplified to Simplified, line for line") << 2 << simplified << simplified;
    // CRLF, leading spaces and quotes must pass through untouched by either direction.
    const QString ascii = QStringLiteral("Chapter 1: The Stone\r\n  He said: \"later\".\r\n");
    QTest::newRow("ASCII to Traditional") << 1 << ascii << ascii;
    QTest::newRow("ASCII to Simplified") << 2 << ascii << ascii;
    // The outer characters are surrogate pairs in UTF-16. They must survive, while the characters
    // between them are still converted.
    QTest::newRow("outside GBK") << 1 << QStringLiteral("𠀀头发😀\n") << QStringLiteral("𠀀頭髮😀\n");
    // 㓆 would become two code units: the paragraph, several lines long, is
    // converted character by character and 㓆 stays; every line keeps its
    // place.
    QTest::newRow("a conversion that would change the length")
        << 1 << QStringLiteral("㓆") + repeated(QStringLiteral("国语"), 80) + QStringLiteral("\n")
        << QStringLiteral("㓆") + repeated(QStringLiteral("國語"), 80) + QStringLiteral("\n");
}

// The page shown converted is the page of a book that stores what is shown.
void ConversionTest::shown() {
    // The expected text is opened first as a book of its own and its page and line starts are
    // recorded. The stored text is then opened and converted. Equal line starts and pixels show
    // that the conversion changed only what is drawn, not the layout.
    QFETCH(int, mode);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));

    QVERIFY(openBook(reader, writeText(dir(), QStringLiteral("expected.txt"), expected)));
    const QImage expectedPage = page(reader);
    const std::vector<int> expectedLines = part<ReadingView>(reader)->lineStarts();

    QVERIFY(openBook(reader, writeText(dir(), QStringLiteral("stored.txt"), stored)));
    command(reader, mode)->trigger();
    QCOMPARE(part<ReadingView>(reader)->conversionMode(), static_cast<ScriptConversion>(mode));
    QCOMPARE(part<ReadingView>(reader)->lineStarts(), expectedLines);
    QCOMPARE(page(reader), expectedPage);
}

void ConversionTest::asStored_showsTheStoredPageAtTheSamePlace() {
    ReaderData readerData;
    MainWindow reader(readerData,
                      argsFor(testDataPath(QStringLiteral("gbk-simplified/红楼梦.txt"))));
    QVERIFY(startShown(reader));
    QVERIFY(part<ReadingView>(reader)->isActive());
    // Half the book's length puts the page mid-book, away from both ends, where a shift in
    // position would show.
    part<ReadingView>(reader)->setPosition(part<ReadingView>(reader)->length() / 2);
    const int pos = part<ReadingView>(reader)->position();
    const QImage stored = page(reader);

    // Cycles through 1, 2, 1 so that restoring is checked after each direction, including a second
    // conversion that follows a restore.
    for (int mode : {1, 2, 1}) {
        command(reader, mode)->trigger();
        QCOMPARE(part<ReadingView>(reader)->position(), pos);
        // Only mode 1 must change this simplified book's page. Converting it to simplified may
        // leave it looking the same, so that case is not checked.
        if (mode == 1)
            QVERIFY(page(reader) != stored);
        action(reader, "asStoredAction")->trigger();
        QCOMPARE(part<ReadingView>(reader)->conversionMode(), ScriptConversion::None);
        QCOMPARE(part<ReadingView>(reader)->position(), pos);
        QCOMPARE(page(reader), stored);
    }
}

void ConversionTest::newBook_opensUnconverted() {
    const QString first = writeText(dir(), QStringLiteral("一.txt"), QStringLiteral("头发\n"));
    const QString second =
        writeText(dir(), QStringLiteral("二.txt"), QStringLiteral("后来的头发。\n"));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(second));
    QVERIFY(startShown(reader));
    const QImage secondStored = page(reader);

    // The conversion is switched on for the first book. Reopening the second book must show it in
    // its stored form, so the mode is not carried over.
    QVERIFY(openBook(reader, first));
    action(reader, "G2")->trigger();
    QVERIFY(openBook(reader, second));
    QCOMPARE(part<ReadingView>(reader)->conversionMode(), ScriptConversion::None);
    QCOMPARE(page(reader), secondStored);
}

// Only the drawing changes: the text other commands read, the positions the
// page turns reach, a saved bookmark and a match of find are the stored ones.
void ConversionTest::storedText_positionsMarksAndFindIgnoreTheConversion() {
    QString text;
    // 200 paragraphs give several pages, so three page turns reach distinct positions.
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("第%1段，他的头发后来白了，皇后说。\n").arg(i);
    const QString path = writeText(dir(), QStringLiteral("书.txt"), text);
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    const QString storedText = DocumentReader::read(path).text;

    // Page positions are recorded unconverted, then again after firstPage with the conversion on.
    // The two lists must match.
    QList<int> plainPositions;
    for (int i = 0; i < 3; ++i) {
        part<ReadingView>(reader)->nextPage();
        plainPositions << part<ReadingView>(reader)->position();
    }
    part<ReadingView>(reader)->firstPage();

    action(reader, "G2")->trigger();
    QList<int> positions;
    for (int i = 0; i < 3; ++i) {
        part<ReadingView>(reader)->nextPage();
        positions << part<ReadingView>(reader)->position();
    }
    QCOMPARE(positions, plainPositions);
    QCOMPARE(part<ReadingView>(reader)->text(), storedText);

    // Bookmark slot 0 is stored with number 1, and its position must be the stored position of the
    // last page reached.
    saveBookmarkAction(reader, 0)->trigger();
    const QList<Row> rows =
        query(QStringLiteral("select position from markinfo where id=? and number=1"),
              {readerData.state.settings.fileId});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(int(rows.first().integer(QStringLiteral("position"))), positions.last());

    // The search uses simplified text while the page shows traditional. It matches because find
    // reads the stored text, and it lands one past the index (positions are one-based).
    part<FindBar>(reader)->textBox->setText(QStringLiteral("第150段，他的头发"));
    part<FindController>(reader)->findNext();
    QTRY_COMPARE(part<ReadingView>(reader)->position(),
                 int(storedText.indexOf(QStringLiteral("第150段"))) + 1);
    // Finding does not switch the conversion off.
    QCOMPARE(part<ReadingView>(reader)->conversionMode(), ScriptConversion::ToTraditional);
}

QUILLORY_TEST_MAIN(ConversionTest)
#include "tst_conversion.moc"
