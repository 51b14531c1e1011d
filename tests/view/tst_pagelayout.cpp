// Layout and paging arithmetic driven with fixed measures: half width 8,
// full width 16, line height 16, as a view of 100 x 200 pixels with margins
// of 3 and a line spacing of 4 would measure them. A line of full-width
// characters then holds 5, a page 9 lines.

#include "documents/DocumentReader.h"
#include "support/TestMain.h"
#include "view/PageLayout.h"

namespace {

const QString kFull = QStringLiteral("啊");

QString repeat(const QString& s, int n) {
    return s.repeated(n);
}

// Characters of 16 and 8 pixels on lines 16 high.
PageMetrics usualMetrics() {
    PageMetrics m;
    m.lineHeight = 16;
    m.fullWidth = 16;
    m.halfWidth = 8;
    return m;
}

PageLayout makeLayout(int width = 100, int height = 200, int rows = 4, int full = 16,
                      int margin = 3, bool punctuation = true) {
    PageMetrics m = usualMetrics();
    m.fullWidth = full;
    PageGeometry g;
    g.width = width;
    g.height = height;
    g.rows = rows;
    g.margins = QMargins(margin, margin, margin, margin);
    g.punctuationRules = punctuation;
    return PageLayout(m, g);
}

} // namespace

class TestPageLayout : public QObject {
    Q_OBJECT
private slots:
    void countLines_data();
    void countLines();
    void countLines_textEndFillsRemainingEntries();
    void countLines_leavesTheTextAsItIs();
    void countLines_viewShorterThanOneLineHasOnePartialLine();
    void countLines_pageStartingInsideALineKeepsTheParagraphsBreaks();

    void lineBreaking_data();
    void lineBreaking();

    void lineStartBefore_data();
    void lineStartBefore();
    void longParagraphIsLaidOutInBlocks();

    void textForDrawing_data();
    void textForDrawing();

    void latinLettersTakeTheirOwnWidths();
    void displayRules_data();
    void displayRules();
    void wrapColumns_data();
    void wrapColumns();

    void paragraphGaps_data();
    void paragraphGaps();
    void previousPage_withGapsIsTheEarliestPageReachingThePosition();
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
    // So does a CR LF pair: the next line starts after the line feed.
    QTest::newRow("CR LF ends line") << QStringLiteral("啊\r\n啊") << 16 << 11 << 4;
    // A surrogate pair is one full-width character: five pairs, ten units.
    QTest::newRow("surrogate pairs count once")
        << repeat(QStringLiteral("\U00020000"), 8) << 16 << 11 << 11;
    // ...and never split: the fifth character is a pair.
    QTest::newRow("pair at the break stays whole")
        << repeat(kFull, 4) + repeat(QStringLiteral("\U00020000"), 3) << 16 << 11 << 7;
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

void TestPageLayout::countLines_leavesTheTextAsItIs() {
    const QString original = QStringLiteral("a\tb\nc\x01\rd") + repeat(kFull, 50);
    const QString text = original; // shares the data
    std::vector<int> starts;
    makeLayout().countLines(text, 1, starts);
    QCOMPARE(starts[1], 8); // the carriage return still ends the line
    QCOMPARE(text, original);
    QVERIFY(text.constData() == original.constData()); // not even detached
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

void TestPageLayout::countLines_pageStartingInsideALineKeepsTheParagraphsBreaks() {
    const QString text = QStringLiteral("啊\r") + repeat(kFull, 30);
    std::vector<int> starts;
    // The paragraph's lines start at 3, 8, 13...; a page from 5 first shows
    // the rest of its line.
    makeLayout().countLines(text, 5, starts);
    QCOMPARE(starts[0], 5);
    QCOMPARE(starts[1], 8);
    QCOMPARE(starts[2], 13);
}

// Where a line of five full-width characters breaks, with the rules for
// Chinese punctuation on and off.
void TestPageLayout::lineBreaking_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rules");
    QTest::addColumn<int>("secondLineStart");

    const QString five = repeat(kFull, 5);
    QTest::newRow("plain break") << five + repeat(kFull, 5) << true << 6;
    // The comma would start line two: the character before it goes along.
    QTest::newRow("closing mark keeps its character")
        << five + QStringLiteral("，啊啊") << true << 5;
    QTest::newRow("closing mark at the start without the rules")
        << five + QStringLiteral("，啊啊") << false << 6;
    QTest::newRow("half-width closing mark")
        << repeat(QStringLiteral("a"), 11) + QStringLiteral("!a") << true << 11;
    QTest::newRow("two closing marks") << QStringLiteral("啊啊啊啊啊”。啊") << true << 5;
    // The opening quote would end line one: it moves to line two.
    QTest::newRow("opening mark moves down") << QStringLiteral("啊啊啊啊“啊啊啊") << true << 5;
    QTest::newRow("opening mark stays without the rules")
        << QStringLiteral("啊啊啊啊“啊啊啊") << false << 6;
    // More punctuation than the break may move over breaks where it falls.
    QTest::newRow("long run of punctuation breaks anyway")
        << QStringLiteral("啊。。。。。。。") << true << 6;
    // Blanks after a full line hang on it, with the line end: no empty line.
    QTest::newRow("trailing blanks at a full line") << five + QStringLiteral("  \r啊") << true << 9;
    QTest::newRow("line end right after a full line")
        << five + QStringLiteral("\r\n啊") << true << 8;
    // Blanks before more text hang at the break too: no wrapped line starts
    // with a blank.
    QTest::newRow("blanks followed by text") << five + QStringLiteral("  啊") << true << 8;
    // A run of closing marks of any length keeps a character with it.
    QTest::newRow("four closing marks") << QStringLiteral("啊啊！……”啊") << true << 2;
}

void TestPageLayout::lineBreaking() {
    QFETCH(QString, text);
    QFETCH(bool, rules);
    QFETCH(int, secondLineStart);
    const PageLayout layout = makeLayout(100, 200, 4, 16, 3, rules);
    std::vector<int> starts;
    layout.countLines(text, 1, starts);
    QCOMPARE(starts[1], secondLineStart);
    // Paging back meets the same break.
    if (secondLineStart <= text.size())
        QCOMPARE(layout.lineStartBefore(text, secondLineStart, 1), 1);
}

// Moving back over lines meets the line starts of the forward layout.
void TestPageLayout::lineStartBefore_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("lines"); // 0 for a page back
    QTest::addColumn<int>("target");

    const QString paragraph = repeat(kFull, 300); // lines start at 1, 6, 11...
    QTest::newRow("line back in a paragraph") << paragraph << 21 << 1 << 16;
    QTest::newRow("three lines back") << paragraph << 101 << 3 << 86;
    // Inside a line the first start back is that line's own.
    QTest::newRow("from inside a line") << paragraph << 100 << 1 << 96;
    QTest::newRow("line back at the start") << paragraph << 1 << 1 << 1;
    QTest::newRow("line back inside the first line") << paragraph << 4 << 1 << 1;
    QTest::newRow("page back") << paragraph << 201 << 0 << 156;
    QTest::newRow("page back within the first page") << paragraph << 30 << 0 << 1;
    QTest::newRow("page back from below the end")
        << repeat(kFull, 60) << 61 << 0 << 16; // 12 lines; the last 9 from 16
    QTest::newRow("carriage return before the position")
        << QStringLiteral("啊\r啊\r啊") << 5 << 1 << 3;
    QTest::newRow("over a paragraph end")
        << QStringLiteral("啊啊\r") + repeat(kFull, 12) << 14 << 2 << 4;
    // After CR LF the line before starts after the previous line end, not at
    // the line feed.
    QTest::newRow("after CR LF") << QStringLiteral("啊\r\n啊\r\n啊") << 7 << 1 << 4;
    QTest::newRow("two lines back over CR LF") << QStringLiteral("啊\r\n啊\r\n啊") << 7 << 2 << 1;
}

void TestPageLayout::lineStartBefore() {
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, lines);
    QFETCH(int, target);
    const PageLayout layout = makeLayout();
    const int got =
        lines > 0 ? layout.lineStartBefore(text, pos, lines) : layout.previousPage(text, pos);
    QCOMPARE(got, target);
}

void TestPageLayout::longParagraphIsLaidOutInBlocks() {
    // A paragraph without line ends, longer than a block: each block starts a
    // line, and both directions agree across the boundary.
    const int units = PageLayout::BlockUnits * 2 + 100;
    QString text = repeat(kFull, units);
    text[PageLayout::BlockUnits - 1] = QChar(0xD840); // a pair across the boundary
    text[PageLayout::BlockUnits] = QChar(0xDC00);
    const PageLayout layout = makeLayout();
    std::vector<int> starts;
    const int boundary = PageLayout::BlockUnits + 2; // after the pair
    QCOMPARE(layout.anchor(text, boundary + 7), boundary);
    QCOMPARE(layout.anchor(text, boundary - 1), 1);

    layout.countLines(text, boundary - 3, starts);
    QCOMPARE(starts[1], boundary);
    QCOMPARE(starts[2], boundary + 5);
    QCOMPARE(layout.lineStartBefore(text, boundary + 5, 1), boundary);
    const int before = layout.lineStartBefore(text, boundary, 1);
    layout.countLines(text, before, starts);
    QCOMPARE(starts[1], boundary);
}

void TestPageLayout::textForDrawing_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("lone carriage return draws nothing") << "\r"
                                                        << "";
    QTest::newRow("line end of CR LF dropped") << "ab\r\n"
                                               << "ab";
    QTest::newRow("indentation kept") << "  ab\r"
                                      << "  ab";
    QTest::newRow("ideographic indentation kept") << "\u3000\u3000ab\r"
                                                  << "\u3000\u3000ab";
    QTest::newRow("control codes shown as blanks") << "a\tb\x01\nc"
                                                   << "a b  c";
    QTest::newRow("line without blanks untouched") << "abc"
                                                   << "abc";
}

void TestPageLayout::textForDrawing() {
    QFETCH(QString, line);
    QFETCH(QString, drawn);
    QCOMPARE(PageLayout::textForDrawing(line), drawn);
}

void TestPageLayout::latinLettersTakeTheirOwnWidths() {
    PageMetrics m = usualMetrics();
    m.latinWidths[u'W'] = 16;
    m.latinWidths[u'i'] = 4;
    PageGeometry g;
    g.width = 100;
    g.height = 200;
    const PageLayout layout(m, g);
    std::vector<int> starts;
    layout.countLines(repeat(QStringLiteral("W"), 20), 1, starts);
    QCOMPARE(starts[1], 6);
    layout.countLines(repeat(QStringLiteral("i"), 40), 1, starts);
    QCOMPARE(starts[1], 24);
    // Letters the table leaves out are half width.
    layout.countLines(repeat(QStringLiteral("a"), 40), 1, starts);
    QCOMPARE(starts[1], 12);
}

// The display rules: blank runs and indents, and hard-wrapped lines joined.
// A 200 pixel wide view holds 12 full-width characters a line.
void TestPageLayout::displayRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("collapse");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<QList<int>>("starts"); // the first three
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<int>("indent");

    const QString twelve = repeat(kFull, 12);
    QTest::newRow("blank lines kept without the rule")
        << QStringLiteral("啊\r\r\r\r啊") << false << 0 << QList<int>{1, 3, 4}
        << QStringLiteral("啊") << 0;
    // A run of blank lines ends the line before it, and shows as the
    // paragraph gap below that line.
    QTest::newRow("a run of blank lines joins the line before")
        << QStringLiteral("啊\r\r \r\u3000\r啊") << true << 0 << QList<int>{1, 8, 9}
        << QStringLiteral("啊") << 0;
    QTest::newRow("a run of CR LF blank lines joins the line before")
        << QStringLiteral("啊\r\n\r\n\r\n啊") << true << 0 << QList<int>{1, 8, 9}
        << QStringLiteral("啊") << 0;
    // Four full-width blanks, or two ASCII ones, become the same indent of
    // two characters: ten characters fit after it.
    QTest::newRow("full-width blanks become the indent")
        << QStringLiteral("\u3000\u3000\u3000\u3000") + twelve << true << 0 << QList<int>{1, 15, 17}
        << repeat(kFull, 10) << 32;
    QTest::newRow("ASCII blanks become the indent")
        << QStringLiteral("  ") + twelve << true << 0 << QList<int>{1, 13, 15} << repeat(kFull, 10)
        << 32;
    QTest::newRow("blanks as they are without the rule")
        << QStringLiteral("  ") + twelve << false << 0 << QList<int>{1, 14, 15}
        << QStringLiteral("  ") + repeat(kFull, 11) << 0;
    // Lines of the book's width join; a short line that ends a sentence ends
    // the paragraph.
    QTest::newRow("hard-wrapped lines join")
        << QStringLiteral("啊啊啊啊啊\r啊啊啊啊啊\r啊。\r啊啊") << false << 10
        << QList<int>{1, 16, 18} << repeat(kFull, 11) + QStringLiteral("。") << 0;
    QTest::newRow("joined CR LF lines")
        << QStringLiteral("啊啊啊啊啊\r\n啊啊啊啊啊\r\n啊。\r\n啊啊") << false << 10
        << QList<int>{1, 19, 21} << repeat(kFull, 11) + QStringLiteral("。") << 0;
    QTest::newRow("Latin words joined by a blank")
        << QStringLiteral("aaaaaaaaaa\rbb.\rcc") << false << 10 << QList<int>{1, 16, 18}
        << QStringLiteral("aaaaaaaaaa bb.") << 0;
    // Blanks that end a joined line before Chinese neither show nor take
    // room: twelve characters fit. Between Latin words one stays.
    QTest::newRow("blanks before joined Chinese are dropped")
        << QStringLiteral("啊啊啊啊啊 \r啊啊啊啊啊啊。\r啊") << false << 10 << QList<int>{1, 16, 17}
        << repeat(kFull, 11) + QStringLiteral("。") << 0;
    QTest::newRow("a blank before a joined Latin word stays")
        << QStringLiteral("aaaaaaaaa \rbb.\rcc") << false << 10 << QList<int>{1, 16, 18}
        << QStringLiteral("aaaaaaaaa bb.") << 0;
    QTest::newRow("an indented line starts a paragraph")
        << QStringLiteral("啊啊啊啊啊\r\u3000\u3000啊啊") << true << 10 << QList<int>{1, 7, 11}
        << repeat(kFull, 5) << 0;
    QTest::newRow("one ASCII blank is no indent")
        << QStringLiteral("啊啊啊啊啊\r 啊啊啊啊啊\r啊") << true << 10 << QList<int>{1, 15, 15}
        << repeat(kFull, 11) << 0;
    QTest::newRow("a blank line ends a paragraph")
        << QStringLiteral("啊啊啊啊啊\r\r啊啊") << true << 10 << QList<int>{1, 8, 10}
        << repeat(kFull, 5) << 0;
    QTest::newRow("a short line without a sentence end goes on")
        << QStringLiteral("啊啊啊啊啊\r啊，\r啊啊") << false << 10 << QList<int>{1, 12, 12}
        << repeat(kFull, 5) + QStringLiteral("啊，啊啊") << 0;
    QTest::newRow("lines are paragraphs without the rule")
        << QStringLiteral("啊啊啊啊啊\r啊啊") << false << 0 << QList<int>{1, 7, 9}
        << repeat(kFull, 5) << 0;
    // A joined line that overflows wraps like any other.
    QTest::newRow("joined lines wrap at the width")
        << twelve.left(10) + QStringLiteral("\r") + repeat(kFull, 10) + QStringLiteral("\r啊")
        << false << 20 << QList<int>{1, 14, 24} << repeat(kFull, 12) << 0;
}

void TestPageLayout::displayRules() {
    QFETCH(QString, text);
    QFETCH(bool, collapse);
    QFETCH(int, wrap);
    QFETCH(QList<int>, starts);
    QFETCH(QString, firstLine);
    QFETCH(int, indent);
    PageGeometry g;
    g.width = 200;
    g.height = 200;
    g.margins = QMargins(3, 3, 3, 3);
    g.collapseBlanks = collapse;
    g.wrapColumns = wrap;
    const PageLayout layout(usualMetrics(), g);

    std::vector<int> found;
    layout.countLines(text, 1, found);
    QCOMPARE(QList<int>(found.begin(), found.begin() + 3), starts);
    int shownIndent = -1;
    QCOMPARE(layout.shownText(text, starts[0], starts[1], &shownIndent), firstLine);
    QCOMPARE(shownIndent, indent);
    // Back from each line start: the same starts.
    for (int k = 1; k < 3 && starts[k] <= text.size(); ++k)
        QCOMPARE(layout.lineStartBefore(text, starts[k], 1), starts[k - 1]);
    // A page that starts inside the first line ends it where the layout did.
    if (starts[1] - starts[0] > 2) {
        layout.countLines(text, starts[0] + 1, found);
        QCOMPARE(found[1], starts[1]);
    }
}

void TestPageLayout::wrapColumns_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("columns");
    QTest::newRow("hard-wrapped, traditional") << "utf8-traditional-gutenberg/24264-0.txt" << 66;
    QTest::newRow("hard-wrapped, GBK") << "gbk-simplified/红楼梦.txt" << 67;
    QTest::newRow("lines are paragraphs") << "utf8-crlf-simplified/西游记.txt" << 0;
    QTest::newRow("lines are paragraphs, GBK") << "gbk-simplified/西游记.txt" << 0;
}

void TestPageLayout::wrapColumns() {
    QFETCH(QString, file);
    QFETCH(int, columns);
    const DocumentReader::Result doc = DocumentReader::read(testDataPath(file));
    QCOMPARE(doc.status, DocumentReader::Status::Ok);
    QCOMPARE(PageLayout::wrapColumns(doc.text), columns);
    QCOMPARE(PageLayout::wrapColumns(QStringLiteral("啊啊啊\r").repeated(5)), 0);
}

namespace {

// The usual measures (pitch 20, 194 pixels of room, 5 characters a line)
// with blank runs collapsed and a paragraph gap of 8 pixels.
PageLayout gappedLayout(int wrap = 0) {
    PageGeometry g;
    g.width = 100;
    g.height = 200;
    g.rows = 4;
    g.collapseBlanks = true;
    g.wrapColumns = wrap;
    g.paragraphGap = 8;
    return PageLayout(usualMetrics(), g);
}

} // namespace

// Where a page's lines go with paragraph gaps, and how many fit wholly: a
// line fits while its top and a pitch stay within the 194 pixels.
void TestPageLayout::paragraphGaps_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QList<int>>("starts"); // the first four
    QTest::addColumn<QList<int>>("tops");
    QTest::addColumn<int>("wholeLines");

    const QString paragraph = QStringLiteral("啊啊啊\r");
    // Tops 28 apart: the seventh line ends at 188, the eighth would at 216.
    QTest::newRow("a gap above every paragraph")
        << paragraph.repeated(20) << 0 << 1 << QList<int>{1, 5, 9, 13} << QList<int>{0, 28, 56, 84}
        << 7;
    QTest::newRow("none at the top of a page")
        << paragraph.repeated(20) << 0 << 5 << QList<int>{5, 9, 13, 17} << QList<int>{0, 28, 56, 84}
        << 7;
    QTest::newRow("none between the lines of a paragraph")
        << repeat(kFull, 12) + QStringLiteral("\r") + paragraph.repeated(10) << 0 << 1
        << QList<int>{1, 6, 11, 14} << QList<int>{0, 20, 40, 68} << 7;
    // A run of empty lines is one gap like any other; the lines past the
    // end of the text go a pitch apart.
    QTest::newRow("one gap for a run of empty lines")
        << QStringLiteral("啊啊\r\r\r啊啊\r啊啊") << 0 << 1 << QList<int>{1, 6, 9, 11}
        << QList<int>{0, 28, 56, 76} << 8;
    QTest::newRow("none where hard-wrapped lines join")
        << QStringLiteral("啊啊啊啊啊\r啊啊啊啊啊\r啊。\r啊啊") << 10 << 1
        << QList<int>{1, 7, 13, 16} << QList<int>{0, 20, 40, 68} << 9;
}

void TestPageLayout::paragraphGaps() {
    QFETCH(QString, text);
    QFETCH(int, wrap);
    QFETCH(int, pos);
    QFETCH(QList<int>, starts);
    QFETCH(QList<int>, tops);
    QFETCH(int, wholeLines);
    const PageLayout layout = gappedLayout(wrap);
    std::vector<int> found;
    std::vector<int> foundTops;
    layout.countLines(text, pos, found, &foundTops);
    QCOMPARE(QList<int>(found.begin(), found.begin() + 4), starts);
    QCOMPARE(QList<int>(foundTops.begin(), foundTops.begin() + 4), tops);
    QCOMPARE(static_cast<int>(found.size()), wholeLines + 2);
    QCOMPARE(foundTops.size(), found.size());
}

// With gaps two pages may end at the same line. Paging back from it goes to
// the earlier: the most text that fits above it.
void TestPageLayout::previousPage_withGapsIsTheEarliestPageReachingThePosition() {
    // Lines start at 1, 6, 11 | 14, 19, 24, 29, 34, 39 | 45: from 6 the page
    // holds eight lines and the gap above 14, and the gap above 45 leaves no
    // room for that line; from 1 the same eight lines and the one more fit.
    const QString text = repeat(kFull, 12) + QStringLiteral("\r") + repeat(kFull, 30) +
                         QStringLiteral("\r") + QStringLiteral("啊啊啊\r").repeated(20);
    const PageLayout layout = gappedLayout();
    std::vector<int> starts;
    for (const int from : {1, 6}) {
        layout.countLines(text, from, starts);
        QCOMPARE(starts[starts.size() - 2], 45);
    }
    QCOMPARE(layout.previousPage(text, 45), 1);

    // Where one page alone ends at a line, paging back finds it.
    layout.countLines(text, 45, starts);
    const int next = starts[starts.size() - 2];
    QCOMPARE(next, 45 + 7 * 4);
    QCOMPARE(layout.previousPage(text, next), 45);
}

QUILLORY_TEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
