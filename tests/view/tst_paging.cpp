// Real novels paged forward and back with the layout
// arithmetic, at several page geometries, with the display rules off and on:
// every character is on exactly one page, and paging back from a page start
// goes to the earliest page that still shows every line above it, which
// without paragraph gaps is the page that paging forward met.

#include "documents/DocumentReader.h"
#include "support/TestMain.h"
#include "view/PageLayout.h"

namespace {

struct Shape {
    PageMetrics metrics;
    PageGeometry geometry;
};

// Measures as Noto Serif CJK SC gives them at 16 px: "啊" 16, "a" 9, line 23;
// character spacing adds to both widths.
Shape shape(int width, int height, const QMargins& margins, int rows, int cols) {
    Shape s;
    s.metrics.lineHeight = 23;
    s.metrics.fullWidth = 16 + cols;
    s.metrics.halfWidth = 9 + cols;
    s.geometry.width = width;
    s.geometry.height = height;
    s.geometry.margins = margins;
    s.geometry.rows = rows;
    return s;
}

} // namespace

class TestPaging : public QObject {
    Q_OBJECT
private slots:
    void novel_backwardMeetsEveryForwardPageStart_data();
    void novel_backwardMeetsEveryForwardPageStart();
};

void TestPaging::novel_backwardMeetsEveryForwardPageStart_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("shapeIndex");
    QTest::addColumn<bool>("displayRules");

    const QStringList files = {
        QStringLiteral("gbk-simplified/红楼梦.txt"),       // GBK, line feeds
        QStringLiteral("utf8-crlf-simplified/西游记.txt"), // CR LF
        QStringLiteral("utf8-traditional-gutenberg/24264-0.txt"),
    };
    const QStringList shapes = {QStringLiteral("default window"),
                                QStringLiteral("margins 10/18, spacing 4"),
                                QStringLiteral("narrow window")};
    for (const QString& file : files)
        for (int i = 0; i < shapes.size(); ++i)
            for (const bool rules : {false, true})
                QTest::newRow(qPrintable(file + QStringLiteral(", ") + shapes.at(i) +
                                         (rules ? QStringLiteral(", display rules") : QString())))
                    << file << i << rules;
}

void TestPaging::novel_backwardMeetsEveryForwardPageStart() {
    QFETCH(QString, file);
    QFETCH(int, shapeIndex);
    QFETCH(bool, displayRules);
    const DocumentReader::Result doc = DocumentReader::read(testDataPath(file));
    QCOMPARE(doc.status, DocumentReader::Status::Ok);
    const QString& text = doc.text;
    const int length = static_cast<int>(text.size());

    Shape shapes[] = {
        shape(689, 417, QMargins(3, 3, 3, 3), 0, 2),
        shape(689, 417, QMargins(10, 18, 10, 18), 4, 4),
        shape(150, 300, QMargins(3, 3, 3, 3), 0, 2),
    };
    Shape& s = shapes[shapeIndex];
    if (displayRules) {
        // Blank runs and indents, the lines of a hard-wrapped book joined,
        // and half a line between paragraphs.
        s.geometry.collapseBlanks = true;
        s.geometry.wrapColumns = PageLayout::wrapColumns(text);
        s.geometry.paragraphGap = s.metrics.lineHeight / 2;
    }
    ParagraphCache cache;
    const PageLayout layout(s.metrics, s.geometry, &cache);
    QVERIFY(layout.fullLines() > 0);

    // Forward from the first character to the last page.
    std::vector<int> pages;
    std::vector<int> starts;
    for (int pos = 1;;) {
        pages.push_back(pos);
        layout.countLines(text, pos, starts);
        const int next = starts[starts.size() - 2];
        QVERIFY(next > pos);
        if (next > length)
            break;
        pos = next;
    }
    QVERIFY(pages.size() > 30);

    // Back from the last page, page by page. The page laid out from where
    // paging back went reaches the page it came from, so no line is
    // skipped; one line higher it would not. Pages of lines a pitch apart
    // each hold L lines: there paging back meets every page start again.
    const auto nextPage = [&](int pos) {
        layout.countLines(text, pos, starts);
        return starts[starts.size() - 2];
    };
    for (size_t i = pages.size() - 1; i > 0; --i) {
        const int back = layout.previousPage(text, pages[i]);
        const bool earliest =
            back == 1 || nextPage(layout.lineStartBefore(text, back, 1)) < pages[i];
        if (back > pages[i - 1] || nextPage(back) < pages[i] || !earliest ||
            (s.geometry.paragraphGap == 0 && back != pages[i - 1]))
            QFAIL(qPrintable(QStringLiteral("page back from %1 gave %2, forward came from %3")
                                 .arg(pages[i])
                                 .arg(back)
                                 .arg(pages[i - 1])));
    }

    // Up after Down, from every line of sampled pages.
    for (size_t i = 0; i < pages.size(); i += 37) {
        layout.countLines(text, pages[i], starts);
        for (size_t k = 1; k + 1 < starts.size() && starts[k] <= length; ++k) {
            if (layout.lineStartBefore(text, starts[k], 1) != starts[k - 1])
                QFAIL(qPrintable(
                    QStringLiteral("line up from %1 missed %2").arg(starts[k]).arg(starts[k - 1])));
        }
    }
}

QUILLORY_TEST_MAIN(TestPaging)
#include "tst_paging.moc"
