// The text view as a real widget with a real font: positions, paging at the
// edges of the book, the end-of-book event, and what a paint puts on screen.

#include "support/TestMain.h"
#include "view/ReadingView.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QColor kBackground(231, 244, 254);

// A shown view of a fixed size, with the font the reader uses.
struct View {
    ReadingView read;
    explicit View(const QString& text = QString(), QSize size = QSize(400, 300)) {
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(16);
        read.setFont(f);
        read.resize(size);
        read.show();
        if (!text.isNull()) {
            read.setText(text);
            read.setActive(true);
        }
    }
};

// The smallest rectangle holding every dark pixel of `area`.
QRect inkBounds(const QImage& image, const QRect& area) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

int darkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++count;
    return count;
}

QImage grabbed(ReadingView& read) {
    return read.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString novel(int paragraphs) {
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += QStringLiteral(
                    "　　第%1段，天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。寒来暑往，秋收冬藏。\r\n")
                    .arg(i);
    return text;
}

} // namespace

class TestReadingView : public QObject {
    Q_OBJECT
private slots:
    void setText_emptyTextBecomesOneBlankAndResetsPosition();
    void setPos_clampsToText_data();
    void setPos_clampsToText();
    void paging_movesByLaidOutLines();
    void paging_edgesOfTheBook();
    void nextParagraph_data();
    void nextParagraph();
    void endOfBook_raisedOncePerArrival();
    void endOfBook_showsOnlyTheEndLine();
    void paint_showsTextAndIdlePage();
    void paint_idlePageIsPlainWhateverTheReadingFont();
    void paint_linesFillTheTextWidthAndStayInside_data();
    void paint_linesFillTheTextWidthAndStayInside();
    void paint_lineLooksAsDrawTextDrawsIt();
    void paint_paragraphsStandHalfALineApart();
    void paint_conversionRunsOnlyWhenChosenAndKeepsLineBreaks();
    void paint_conversionOfAnotherLengthDrawsTheStoredLine_data();
    void paint_conversionOfAnotherLengthDrawsTheStoredLine();
    void background_pictureModes();
    void background_badPictureFallsBackToColour();
    void autoCross_zeroIntervalNeverTicks();

    void paging_backRetracesTheWayForwardFromInsideALine_data();
    void paging_backRetracesTheWayForwardFromInsideALine();
    void paging_retracesTheWayEitherWay_data();
    void paging_retracesTheWayEitherWay();
    void paging_firstAndLastPage();
    void paging_preparedNextPageIsThePageAJumpShows_data();
    void paging_preparedNextPageIsThePageAJumpShows();
    void surrogates_positionNeverRestsInsideAPair();
    void storedText_unchangedByPagingAndPainting();
    void background_transparentPictureHidesTheLastPage_data();
    void background_transparentPictureHidesTheLastPage();
};

void TestReadingView::setText_emptyTextBecomesOneBlankAndResetsPosition() {
    View v(QStringLiteral("一二三四五六七八九十"));
    v.read.setPosition(8);
    QSignalSpy changed(&v.read, &ReadingView::changed);
    v.read.setText(QString());
    QCOMPARE(v.read.text(), QStringLiteral(" "));
    QCOMPARE(v.read.length(), 1);
    QCOMPARE(v.read.position(), 1);
    QCOMPARE(changed.count(), 1);

    // A position set before any text (the view's length is 0 then) is 1
    // once the text arrives.
    ReadingView fresh;
    fresh.setPosition(1);
    fresh.setText(QStringLiteral("天地玄黄"));
    QCOMPARE(fresh.position(), 1);
    fresh.setActive(true);
    QCOMPARE(fresh.lineStarts().front(), 1);
}

void TestReadingView::setPos_clampsToText_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("pos");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -7 << 1;
    QTest::newRow("inside") << 5 << 5;
    QTest::newRow("beyond the end") << 99 << 10;
}

void TestReadingView::setPos_clampsToText() {
    QFETCH(int, value);
    QFETCH(int, pos);
    View v(QStringLiteral("一二三四五六七八九十"));
    QSignalSpy changed(&v.read, &ReadingView::changed);
    v.read.setPosition(value);
    QCOMPARE(v.read.position(), pos);
    QCOMPARE(changed.count(), 1);
}

void TestReadingView::paging_movesByLaidOutLines() {
    View v(novel(200));
    v.read.setPosition(1000);
    const std::vector<int> starts = v.read.lineStarts();
    QCOMPARE(starts.front(), 1000);

    v.read.nextLine(1);
    QCOMPARE(v.read.position(), starts[1]);
    v.read.setPosition(1000);
    v.read.nextLine(3);
    QCOMPARE(v.read.position(), starts[3]);
    v.read.setPosition(1000);
    v.read.nextPage();
    QCOMPARE(v.read.position(), starts[starts.size() - 2]);

    // A page back lands at or before where the page started.
    v.read.prePage();
    QVERIFY(v.read.position() < starts[starts.size() - 2]);
    QVERIFY(v.read.position() >= 1000 - 200);
}

void TestReadingView::paging_edgesOfTheBook() {
    View v(novel(3));
    v.read.preLine(1);
    QCOMPARE(v.read.position(), 1);
    v.read.prePage();
    QCOMPARE(v.read.position(), 1);

    // The last page's remaining entries are Length + 1: next page is the end.
    v.read.nextPage();
    QCOMPARE(v.read.position(), v.read.length());

    // A view too short for one line moves a line on a page turn, as on Down.
    View shortView(novel(3), QSize(400, 10));
    View lineView(novel(3), QSize(400, 10));
    shortView.read.nextPage();
    lineView.read.nextLine(1);
    QVERIFY(shortView.read.position() > 1);
    QCOMPARE(shortView.read.position(), lineView.read.position());
}

void TestReadingView::nextParagraph_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("after the next carriage return") << "ab\rcd\ref" << 1 << 4;
    QTest::newRow("from a carriage return") << "ab\rcd\ref" << 3 << 7;
    QTest::newRow("none left goes to the end") << "abcdef" << 2 << 6;
    QTest::newRow("past the line feed of CR LF") << "ab\r\ncd" << 1 << 5;
    QTest::newRow("at the end stays") << "abcdef" << 6 << 6;
}

void TestReadingView::nextParagraph() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    View v(text);
    v.read.setPosition(from);
    v.read.nextParagraph();
    QCOMPARE(v.read.position(), to);
}

void TestReadingView::endOfBook_raisedOncePerArrival() {
    View v(novel(2));
    QSignalSpy complete(&v.read, &ReadingView::readComplete);
    v.read.setTurningMode(TurningMode::ByLine);
    v.read.setTurningInterval(5);
    v.read.setAutoTurning(true);

    v.read.setPosition(v.read.length());
    QCOMPARE(complete.count(), 1);
    QVERIFY(!v.read.autoTurning()); // turning stops at the end

    // Repaints without a move do not raise it again...
    v.read.resize(420, 320);
    QApplication::processEvents();
    v.read.repaint();
    QApplication::processEvents();
    QCOMPARE(complete.count(), 1);

    // ...every new arrival does, also a page turn on the end page.
    v.read.nextPage();
    QCOMPARE(v.read.position(), v.read.length());
    QCOMPARE(complete.count(), 2);
    v.read.setPosition(1);
    v.read.setPosition(v.read.length());
    QCOMPARE(complete.count(), 3);
}

void TestReadingView::endOfBook_showsOnlyTheEndLine() {
    View atEnd(QStringLiteral("很长的一本书。最后一个字是末"));
    atEnd.read.setPosition(atEnd.read.length());
    View reference(QStringLiteral("--全书完--"));
    QCOMPARE(grabbed(atEnd.read), grabbed(reference.read));
}

void TestReadingView::paint_showsTextAndIdlePage() {
    View idle;
    const QImage idleImage = grabbed(idle.read);
    const QRect topLeft(0, 0, 200, 100);
    const QRect bottomRight(200, 240, 200, 60);
    QCOMPARE(darkPixels(idleImage, topLeft), 0);
    QVERIFY(darkPixels(idleImage, bottomRight) > 50); // version and web address

    View page(novel(20));
    const QImage pageImage = grabbed(page.read);
    QVERIFY(darkPixels(pageImage, topLeft) > 500);
    QCOMPARE(pageImage.pixelColor(399, 299), kBackground);

    // Composed off screen: the grabbed page is the composed page.
    QCOMPARE(pageImage, page.read.page().convertToFormat(QImage::Format_RGB32));
}

void TestReadingView::paint_idlePageIsPlainWhateverTheReadingFont() {
    View plain;
    View styled;
    QFont f = styled.read.font();
    f.setBold(true);
    f.setItalic(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    styled.read.setFont(f);
    styled.read.setLetterSpacing(6);
    const QRect bottom(0, 200, 400, 100);
    QCOMPARE(grabbed(styled.read).copy(bottom), grabbed(plain.read).copy(bottom));
}

// Latin letters are laid out by their own widths and justified lines end at
// the text width: nothing is drawn in the right margin, and a line that is
// not a paragraph's last reaches it.
void TestReadingView::paint_linesFillTheTextWidthAndStayInside_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("justified");
    QTest::newRow("wide letters") << QStringLiteral("W").repeated(400) << false;
    QTest::newRow("wide letters, justified") << QStringLiteral("W").repeated(400) << true;
    QTest::newRow("mixed widths, justified") << QStringLiteral("Wil1 mW,").repeated(60) << true;
    QTest::newRow("Chinese, justified") << novel(10) << true;
    QTest::newRow("Chinese and Latin, justified")
        << QStringLiteral("汉字Latin混排，WWW与iii。").repeated(30) << true;
}

void TestReadingView::paint_linesFillTheTextWidthAndStayInside() {
    QFETCH(QString, text);
    QFETCH(bool, justified);
    constexpr int Margin = 21;
    View v;
    v.read.setMargins(QMargins(Margin, Margin, Margin, Margin));
    v.read.setLetterSpacing(3); // the spacing counts in every width
    v.read.setJustified(justified);
    v.read.setText(text);
    v.read.setActive(true);
    const QImage image = grabbed(v.read);
    const int right = v.read.width() - Margin;
    QCOMPARE(darkPixels(image, QRect(right, 0, Margin, v.read.height())), 0);
    if (justified) {
        // The first line's last few pixels before the margin hold ink.
        const int h = v.read.measure().lineHeight;
        QVERIFY(darkPixels(image, QRect(right - 6, Margin, 6, h)) > 0);
        // It starts where the line left as it is starts, on the same
        // baseline: only the gaps grew. (A glyph moved by a fraction of a
        // pixel may shade one more or one fewer pixel at an edge.)
        v.read.setJustified(false);
        v.read.paint();
        const QRect firstLine(0, Margin, v.read.width(), h);
        const QRect spread = inkBounds(image, firstLine);
        const QRect plain = inkBounds(grabbed(v.read), firstLine);
        QVERIFY(qAbs(spread.left() - plain.left()) <= 1);
        QVERIFY(qAbs(spread.top() - plain.top()) <= 1);
        QVERIFY(qAbs(spread.bottom() - plain.bottom()) <= 1);
        QVERIFY(spread.right() > plain.right());
    }
}

// A line that is not widened is drawn where and as QPainter::drawText draws
// it at the page's text origin, whatever fonts its characters come from.
void TestReadingView::paint_lineLooksAsDrawTextDrawsIt() {
    const QString line = QStringLiteral("汉字Latin混排，WWW与iii。𠀀é");
    View v;
    v.read.setMargins(QMargins(21, 17, 21, 17));
    v.read.setLetterSpacing(3);
    v.read.setText(line);
    v.read.setActive(true);

    QImage expected(v.read.page().size(), QImage::Format_RGB32);
    expected.fill(kBackground);
    {
        QPainter p(&expected);
        QFont font = v.read.font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        p.setFont(font);
        p.drawText(QPoint(21, 17 + 1 + QFontMetrics(font).ascent()), line);
    }
    QCOMPARE(v.read.page().convertToFormat(QImage::Format_RGB32), expected);
}

void TestReadingView::paint_conversionRunsOnlyWhenChosenAndKeepsLineBreaks() {
    View plain(novel(5));
    View odd(novel(5));
    int calls = 0;
    odd.read.setConverters(
        [&](const QString& s) {
            ++calls;
            return s;
        },
        [&](const QString& s) {
            ++calls;
            return s;
        });
    // As stored, the converters are never called.
    odd.read.setPosition(1);
    QCOMPARE(calls, 0);
    QCOMPARE(grabbed(odd.read), grabbed(plain.read));

    // A conversion applies per line and never moves the line breaks.
    odd.read.setConverters(
        [&](const QString& s) {
            ++calls;
            return QString(s.size(), QChar(u'口'));
        },
        nullptr);
    odd.read.setConversionMode(ScriptConversion::ToTraditional);
    const std::vector<int> before = odd.read.lineStarts();
    odd.read.setPosition(1);
    QCOMPARE(odd.read.lineStarts(), before);
    QVERIFY(grabbed(odd.read) != grabbed(plain.read));
    QVERIFY(calls > 5);
}

void TestReadingView::paint_conversionOfAnotherLengthDrawsTheStoredLine_data() {
    QTest::addColumn<int>("extra");
    QTest::newRow("longer") << 1;
    QTest::newRow("shorter") << -1;
}

// The layout placed and measured the stored line: a converted line of
// another length would run past the margin or leave characters out.
void TestReadingView::paint_conversionOfAnotherLengthDrawsTheStoredLine() {
    QFETCH(int, extra);
    View plain(novel(5));
    View converted(novel(5));
    converted.read.setConverters(nullptr, [extra](const QString& s) {
        return extra > 0 ? s + QString(extra, QChar(u'口')) : s.left(s.size() + extra);
    });
    converted.read.setConversionMode(ScriptConversion::ToSimplified);
    converted.read.setPosition(1);
    QCOMPARE(grabbed(converted.read), grabbed(plain.read));
}

void TestReadingView::background_pictureModes() {
    QTemporaryDir dir;
    // 10 x 10 picture: red with one black pixel at its top-left corner.
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(Qt::red);
    tile.setPixel(0, 0, qRgb(0, 0, 0));
    const QString tileFile = dir.filePath(QStringLiteral("tile.png"));
    QVERIFY(tile.save(tileFile));

    View v(QString(), QSize(35, 25));
    v.read.setBackgroundFile(tileFile);
    v.read.setBackgroundMode(BackgroundMode::Tile);
    v.read.setPictureBackground(true);
    QVERIFY(v.read.pictureBackground());
    // The composed page: the idle lines are drawn over it on screen only.
    QImage img = v.read.page().convertToFormat(QImage::Format_RGB32);
    const int w = v.read.width();
    const int h = v.read.height();
    int copies = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            copies += img.pixel(x, y) == qRgb(0, 0, 0);
    QCOMPARE(copies, (w / 10 + 1) * (h / 10 + 1));

    // Centre: a picture larger than the view shows its middle.
    QImage big(100, 100, QImage::Format_RGB32);
    big.fill(Qt::blue);
    big.setPixel(50, 50, qRgb(0, 255, 0));
    const QString bigFile = dir.filePath(QStringLiteral("big.png"));
    QVERIFY(big.save(bigFile));
    View centred(QString(), QSize(20, 20));
    centred.read.setBackgroundFile(bigFile);
    centred.read.setBackgroundMode(BackgroundMode::Centre);
    centred.read.setPictureBackground(true);
    img = centred.read.page().convertToFormat(QImage::Format_RGB32);
    const QPoint middle((centred.read.width() - 100) / 2 + 50,
                        (centred.read.height() - 100) / 2 + 50);
    QCOMPARE(img.pixel(middle), qRgb(0, 255, 0));
    QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 255));

    // Stretch covers the whole view.
    centred.read.setBackgroundFile(tileFile);
    centred.read.setBackgroundMode(BackgroundMode::Stretch);
    centred.read.setPictureBackground(true);
    img = centred.read.page().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(img.pixel(centred.read.width() - 1, centred.read.height() - 1), qRgb(255, 0, 0));
    QCOMPARE(MessageBox::shown().size(), 0);
}

void TestReadingView::background_badPictureFallsBackToColour() {
    QTemporaryDir dir;
    const QString notPicture = dir.filePath(QStringLiteral("notes.jpg"));
    QFile f(notPicture);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();

    MessageBox::clearShown();
    View v(QString(), QSize(50, 50));
    v.read.setBackgroundFile(notPicture);
    v.read.setPictureBackground(true);
    QVERIFY(!v.read.pictureBackground());
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             QStringLiteral("背景图片打开失败，请重新设置背景图片！"));
    QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("错误"));
    QCOMPARE(grabbed(v.read).pixelColor(1, 1), kBackground);

    // A missing file switches the picture off silently.
    MessageBox::clearShown();
    v.read.setBackgroundFile(dir.filePath(QStringLiteral("gone.png")));
    v.read.setPictureBackground(true);
    QVERIFY(!v.read.pictureBackground());
    QCOMPARE(MessageBox::shown().size(), 0);

    // A picture that goes away after loading: the next paint uses the colour.
    QImage red(5, 5, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString redFile = dir.filePath(QStringLiteral("red.png"));
    QVERIFY(red.save(redFile));
    v.read.setBackgroundFile(redFile);
    v.read.setBackgroundMode(BackgroundMode::Stretch);
    v.read.setPictureBackground(true);
    QCOMPARE(grabbed(v.read).pixel(1, 1), qRgb(255, 0, 0));
    QVERIFY(QFile::remove(redFile));
    v.read.setPosition(1);
    QVERIFY(!v.read.pictureBackground());
    QCOMPARE(grabbed(v.read).pixelColor(1, 1), kBackground);
    QCOMPARE(MessageBox::shown().size(), 0);
}

void TestReadingView::autoCross_zeroIntervalNeverTicks() {
    View v(novel(50));
    v.read.setTurningMode(TurningMode::ByPixel);
    v.read.setTurningInterval(0);
    v.read.setAutoTurning(true);
    QVERIFY(v.read.autoTurning());
    QVERIFY(!v.read.turningTimer()->isActive());
    QCOMPARE(v.read.position(), 1);
    QCOMPARE(v.read.scrollOffset(), 0);
}

void TestReadingView::paging_backRetracesTheWayForwardFromInsideALine_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("moves");
    QTest::addColumn<bool>("byPage");
    QTest::newRow("page down, page up") << 7 << 1 << true;
    QTest::newRow("ten pages each way") << 7 << 10 << true;
    QTest::newRow("down, up") << 7 << 1 << false;
    QTest::newRow("three lines each way") << 40 << 3 << false;
}

namespace {
// `moves` pages or lines forward or back.
void turn(ReadingView& view, int moves, bool byPage, bool forward) {
    for (int i = 0; i < moves; ++i) {
        if (forward)
            byPage ? view.nextPage() : view.nextLine(1);
        else
            byPage ? view.prePage() : view.preLine(1);
    }
}
} // namespace

// A page that starts inside a line (a jump, a stored position after the
// window changed size) is where paging back returns to.
void TestReadingView::paging_backRetracesTheWayForwardFromInsideALine() {
    QFETCH(int, start);
    QFETCH(int, moves);
    QFETCH(bool, byPage);
    View v(novel(400));
    v.read.setPosition(start);
    turn(v.read, moves, byPage, true);
    QVERIFY(v.read.position() > start);
    turn(v.read, moves, byPage, false);
    QCOMPARE(v.read.position(), start);

    // After a jump the way forward is forgotten: paging back goes by the
    // book's own line starts.
    v.read.nextPage();
    const int next = v.read.position();
    v.read.setPosition(next);
    v.read.prePage();
    QVERIFY(v.read.position() < start);
    v.read.countLines();
    QCOMPARE(v.read.lineStarts()[v.read.lineStarts().size() - 2], next);
}

void TestReadingView::paging_retracesTheWayEitherWay_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("moves");
    QTest::addColumn<bool>("byPage");
    QTest::addColumn<bool>("typeset");
    for (const bool typeset : {false, true}) {
        const char* rules = typeset ? ", typeset" : "";
        QTest::addRow("a page%s", rules) << 5000 << 1 << true << typeset;
        QTest::addRow("ten pages%s", rules) << 5000 << 10 << true << typeset;
        QTest::addRow("a line%s", rules) << 5000 << 1 << false << typeset;
        QTest::addRow("three lines%s", rules) << 5000 << 3 << false << typeset;
        // The page up goes to the book's first character, from which the
        // layout alone would turn to the page after the first.
        QTest::addRow("from inside the first page%s", rules) << 7 << 1 << true << typeset;
    }
}

// Paging back n times, then forward n times, returns to where paging began,
// and so does paging forward, then back; with the typesetting rules too,
// where paragraph gaps leave pages different numbers of lines.
void TestReadingView::paging_retracesTheWayEitherWay() {
    QFETCH(int, start);
    QFETCH(int, moves);
    QFETCH(bool, byPage);
    QFETCH(bool, typeset);
    View v(novel(400));
    v.read.setJustified(typeset);
    v.read.setCollapseBlanks(typeset);
    v.read.setRejoinLines(typeset);
    v.read.setPosition(start);
    turn(v.read, moves, byPage, false);
    QVERIFY(v.read.position() < start);
    turn(v.read, moves, byPage, true);
    QCOMPARE(v.read.position(), start);

    turn(v.read, moves, byPage, true);
    QVERIFY(v.read.position() > start);
    turn(v.read, moves, byPage, false);
    QCOMPARE(v.read.position(), start);
}

// With blank runs collapsed, a paragraph's first line stands half a line
// lower than it would without the rule, after a run of empty lines too.
void TestReadingView::paint_paragraphsStandHalfALineApart() {
    const auto secondLineTop = [](const QString& text, bool collapse) {
        View v;
        v.read.setCollapseBlanks(collapse);
        v.read.setText(text);
        v.read.setActive(true);
        // Below the first line's box: its top margin of 3 and one pixel, and
        // a line height.
        const int firstBottom = 4 + v.read.measure().lineHeight;
        const QRect below(0, firstBottom, v.read.width(), v.read.height() - firstBottom);
        return inkBounds(grabbed(v.read), below).top();
    };
    const QString paragraphs = QStringLiteral("甲甲甲\r\n乙乙乙");
    const int lineHeight = View().read.measure().lineHeight;
    QCOMPARE(secondLineTop(paragraphs, true) - secondLineTop(paragraphs, false), lineHeight / 2);
    const QString apart = QStringLiteral("甲甲甲\r\n\r\n\r\n乙乙乙");
    QCOMPARE(secondLineTop(apart, true), secondLineTop(paragraphs, true));
}

void TestReadingView::paging_preparedNextPageIsThePageAJumpShows_data() {
    QTest::addColumn<bool>("rules");
    QTest::newRow("plain") << false;
    QTest::newRow("justified, blanks collapsed") << true;
}

// While a page is read the view lays out and draws the next one where it
// does not show; the turn finds it in the caches. That must change nothing:
// neither the page a turn shows nor the way back.
void TestReadingView::paging_preparedNextPageIsThePageAJumpShows() {
    QFETCH(bool, rules);
    const QString text = novel(60);
    const auto withRules = [rules](View& v) {
        v.read.setJustified(rules);
        v.read.setCollapseBlanks(rules);
        v.read.paint();
    };
    View ahead(text);
    withRules(ahead);
    for (int turn = 0; turn < 3; ++turn) {
        const int from = ahead.read.position();
        // The next page starts at this page's last line.
        const std::vector<int>& lines = ahead.read.lineStarts();
        const int expected = lines[lines.size() - 2];
        QVERIFY(ahead.read.preparingNextPage());
        QTRY_VERIFY(!ahead.read.preparingNextPage());
        ahead.read.nextPage();
        QCOMPARE(ahead.read.position(), expected);

        View jump(text);
        withRules(jump);
        jump.read.setPosition(ahead.read.position());
        QCOMPARE(ahead.read.page(), jump.read.page());

        // Back and forward again, the second time to a page prepared from
        // the way back.
        ahead.read.prePage();
        QCOMPARE(ahead.read.position(), from);
        QTRY_VERIFY(!ahead.read.preparingNextPage());
        ahead.read.nextPage();
        QCOMPARE(ahead.read.position(), jump.read.position());
    }
}

void TestReadingView::paging_firstAndLastPage() {
    View v(novel(60));
    QSignalSpy complete(&v.read, &ReadingView::readComplete);
    v.read.lastPage();
    v.read.countLines();
    const std::vector<int>& starts = v.read.lineStarts();
    QCOMPARE(starts.back(), v.read.length() + 1); // the page reaches the end...
    QVERIFY(starts[1] <= v.read.length());        // ...and shows text
    QCOMPARE(complete.size(), 0);
    v.read.nextPage();
    QCOMPARE(v.read.position(), v.read.length());
    v.read.firstPage();
    QCOMPARE(v.read.position(), 1);
}

void TestReadingView::surrogates_positionNeverRestsInsideAPair() {
    const QString pair = QStringLiteral("\U00020000");
    View v(QStringLiteral("甲") + pair + QStringLiteral("乙") + pair);
    v.read.setPosition(3); // the low half
    QCOMPARE(v.read.position(), 2);
    v.read.setPosition(5); // the last position stands for the end of the book
    QCOMPARE(v.read.position(), 5);
}

void TestReadingView::storedText_unchangedByPagingAndPainting() {
    const QString text = QStringLiteral("a\tb\x01c\n") + novel(100) + QStringLiteral("\x07end");
    View v(text);
    for (int i = 0; i < 30; ++i)
        v.read.nextPage();
    v.read.setPosition(v.read.length());
    QCOMPARE(v.read.text(), text);
}

void TestReadingView::background_transparentPictureHidesTheLastPage_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("centre") << 0;
    QTest::newRow("stretch") << 1;
    QTest::newRow("tile") << 2;
}

void TestReadingView::background_transparentPictureHidesTheLastPage() {
    QFETCH(int, mode);
    QTemporaryDir dir;
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QString file = dir.filePath(QStringLiteral("clear.png"));
    QVERIFY(clear.save(file));

    View v(novel(40));
    v.read.setColor(kBackground);
    v.read.setBackgroundFile(file);
    v.read.setBackgroundMode(backgroundModeFromStored(mode));
    v.read.setPictureBackground(true);
    QVERIFY(v.read.pictureBackground());
    const QRect below(0, v.read.height() / 2, v.read.width(), v.read.height() / 2);
    QVERIFY(darkPixels(v.read.page().convertToFormat(QImage::Format_RGB32), below) > 100);
    // The end-of-book page draws one line at the top: nothing of the text
    // before it may stay under the picture.
    v.read.setPosition(v.read.length());
    QCOMPARE(darkPixels(v.read.page().convertToFormat(QImage::Format_RGB32), below), 0);
}

QUILLORY_TEST_MAIN(TestReadingView)
#include "tst_readingview.moc"
