// Layout and paging arithmetic driven with fixed measures: half width 8,
// full width 16, line height 16, as a view of 100 x 200 pixels with margins
// of 3 and a line spacing of 4 would measure them.

#include "support/TestMain.h"
#include "view/PageLayout.h"

namespace {

const QString kFull = QStringLiteral("啊");

QString repeat(const QString& s, int n) {
    return s.repeated(n);
}

PageLayout makeLayout(int width = 100, int height = 200, int rows = 4, int full = 16,
                      int margin = 3) {
    PageMetrics m;
    m.lineHeight = 16;
    m.fullWidth = full;
    m.halfWidth = 8;
    PageGeometry g;
    g.width = width;
    g.height = height;
    g.rows = rows;
    g.margins = QMargins(margin, margin, margin, margin);
    return PageLayout(m, g);
}

} // namespace

class TestPageLayout : public QObject {
    Q_OBJECT
private slots:
    void countLines_data();
    void countLines();
    void countLines_textEndFillsRemainingEntries();
    void countLines_replacesControlCodesInPlace();
    void countLines_viewShorterThanOneLineHasOnePartialLine();
    void countLines_leavesSharedTextUntouchedWithoutControlCodes();

    void backwardScan_data();
    void backwardScan();

    void trimmedForDrawing_data();
    void trimmedForDrawing();
};

// Where the first line of a page ends, for texts and measures worth pinning.
void TestPageLayout::countLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("expectedLineCount"); // L + 2 entries
    QTest::addColumn<int>("secondLineStart");

    // After the fifth full-width unit x is 81 > 100 - 16 - 3 - 3 = 78.
    QTest::newRow("full-width line holds 5") << repeat(kFull, 20) << 16 << 11 << 6;
    // Half width 8: after 11 units x = 89 > 86.
    QTest::newRow("ASCII line holds 11") << repeat(QStringLiteral("a"), 40) << 16 << 11 << 12;
    // Character spacing widens both probes: 20 per full-width unit, 4 fit.
    QTest::newRow("spacing fits fewer") << repeat(kFull, 20) << 20 << 11 << 5;
    // The test looks one unit ahead: a narrow unit after the fifth still fits.
    QTest::newRow("look-ahead to a narrow unit")
        << repeat(kFull, 5) + QStringLiteral("aa") << 16 << 11 << 7;
    // A carriage return ends its line and belongs to it.
    QTest::newRow("carriage return ends line") << QStringLiteral("啊啊\r啊啊") << 16 << 11 << 4;
    QTest::newRow("CR LF: line feed starts next line")
        << QStringLiteral("啊\r\n啊") << 16 << 11 << 3;
}

void TestPageLayout::countLines() {
    QFETCH(QString, text);
    QFETCH(int, full);
    QFETCH(int, expectedLineCount);
    QFETCH(int, secondLineStart);

    const PageLayout layout = makeLayout(100, 200, 4, full);
    QCOMPARE(layout.fullLines(), 9); // 194 div 20
    std::vector<int> starts;
    layout.countLines(text, 1, starts);
    QCOMPARE(static_cast<int>(starts.size()), expectedLineCount);
    QCOMPARE(starts[0], 1);
    QCOMPARE(starts[1], secondLineStart);
    QVERIFY(std::is_sorted(starts.begin(), starts.end()));
}

void TestPageLayout::countLines_textEndFillsRemainingEntries() {
    QString text = repeat(kFull, 12); // lines of 5, 5, 2
    std::vector<int> starts;
    makeLayout().countLines(text, 1, starts);
    const std::vector<int> expected{1, 6, 11, 13, 13, 13, 13, 13, 13, 13, 13};
    QCOMPARE(starts, expected);

    // From the last character the page is that one character.
    makeLayout().countLines(text, 12, starts);
    QCOMPARE(starts[0], 12);
    QCOMPARE(starts[1], 13);
    QCOMPARE(starts[10], 13);
}

void TestPageLayout::countLines_replacesControlCodesInPlace() {
    QString text = QStringLiteral("a\tb\nc\x01\rd");
    std::vector<int> starts;
    makeLayout().countLines(text, 1, starts);
    QCOMPARE(text, QStringLiteral("a b c \rd"));
    QCOMPARE(starts[1], 8); // the carriage return still ends the line
}

void TestPageLayout::countLines_viewShorterThanOneLineHasOnePartialLine() {
    QString text = repeat(kFull, 20);
    const PageLayout layout = makeLayout(100, 20);
    QCOMPARE(layout.fullLines(), 0);
    std::vector<int> starts;
    layout.countLines(text, 1, starts);
    QCOMPARE(starts.size(), size_t(2));
    QCOMPARE(starts[0], 1); // what a page turn uses: the page does not move
    QCOMPARE(starts[1], 6);

    // Margins larger than the view leave no room at all: still one unit a line.
    const PageLayout cramped = makeLayout(4, 4, -40, 16, 10);
    QCOMPARE(cramped.fullLines(), 0);
    QCOMPARE(cramped.pitch(), 1);
    cramped.countLines(text, 1, starts);
    QCOMPARE(starts[1], 2);
}

void TestPageLayout::countLines_leavesSharedTextUntouchedWithoutControlCodes() {
    const QString original = repeat(kFull, 50);
    QString copy = original; // shares the data
    std::vector<int> starts;
    makeLayout().countLines(copy, 1, starts);
    QVERIFY(copy.constData() == original.constData()); // not detached
}

// The backward scan ignores the margins, tests against width - 1, counts the
// added unit twice, and counts rows against the whole height from
// correctY + 1.
void TestPageLayout::backwardScan_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("correctY");
    QTest::addColumn<int>("lines"); // 0 for a page back
    QTest::addColumn<int>("target");

    const QString paragraph = repeat(kFull, 300);
    // x before the sixth unit back is 81, and 81 + 2 x 16 > 99: six units a line
    // backward where the forward layout puts five.
    QTest::newRow("line back in a paragraph") << paragraph << 21 << 200 << 0 << 1 << 15;
    QTest::newRow("three lines back") << paragraph << 100 << 200 << 0 << 3 << 82;
    QTest::newRow("line back at the start") << paragraph << 1 << 200 << 0 << 1 << 0;
    QTest::newRow("line back inside the first line") << paragraph << 4 << 200 << 0 << 1 << 0;
    // Rows 1 + 20 + 20 > 30 before the third start: the scan gives up and the
    // page goes to the beginning.
    QTest::newRow("wheel in a short view goes to start") << paragraph << 100 << 30 << 0 << 3 << 1;
    QTest::newRow("correctY counts against the height") << paragraph << 100 << 60 << 20 << 3 << 1;
    // Ten closes make the rows pass 200; the start before the last is taken.
    QTest::newRow("page back") << paragraph << 200 << 200 << 0 << 0 << 146;
    QTest::newRow("page back within the first page") << paragraph << 30 << 200 << 0 << 0 << 1;
    QTest::newRow("page back from the end of a short text")
        << repeat(kFull, 8) << 8 << 200 << 0 << 0 << 1;
    // The carriage return just before the position is no break; the one
    // before that is, and the line starts after it.
    QTest::newRow("carriage return before position is no break")
        << QStringLiteral("啊\r啊\r啊") << 5 << 200 << 0 << 1 << 3;
    QTest::newRow("paragraph start found by its carriage return")
        << QStringLiteral("啊啊\r啊啊啊") << 7 << 200 << 0 << 1 << 4;
}

void TestPageLayout::backwardScan() {
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, height);
    QFETCH(int, correctY);
    QFETCH(int, lines);
    QFETCH(int, target);

    const PageLayout layout = makeLayout(100, height);
    std::vector<int> starts;
    const int got = lines > 0 ? layout.preLineTarget(text, pos, lines, correctY, starts)
                              : layout.prePageTarget(text, pos, correctY, starts);
    QCOMPARE(got, target);
}

void TestPageLayout::trimmedForDrawing_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("lone carriage return drawn as is") << "\r"
                                                      << "\r";
    QTest::newRow("empty CR LF line draws nothing") << " \r"
                                                    << "";
    QTest::newRow("CR LF keeps all indentation") << "   ab\r"
                                                 << "  ab";
    QTest::newRow("bare CR loses one indentation blank") << "  ab\r"
                                                         << " ab";
    QTest::newRow("ideographic indentation kept") << "\u3000\u3000ab\r"
                                                  << "\u3000\u3000ab";
    QTest::newRow("line without blanks untouched") << "abc"
                                                   << "abc";
}

void TestPageLayout::trimmedForDrawing() {
    QFETCH(QString, line);
    QFETCH(QString, drawn);
    QCOMPARE(PageLayout::trimmedForDrawing(line), drawn);
}

QUILLORY_TEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
