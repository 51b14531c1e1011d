/*
 * A QWidget that shows one page of a book held as one string, with a 1-based position FPos naming
 * the page's first character. Every move ends in SetPos, which clamps the position, forgets the
 * back-trail and recomposes through Paint. compose draws the background, runs CountLines to fill
 * FLineLength with line starts, then draws lines until the end-of-book marker. Forward line and
 * page moves record Steps so a matching backward move returns exactly; other backward moves ask
 * PageLayout for earlier line starts. A timer turns lines, pages or scrolls pixels through
 * FCorrectY, and signals raised from paint or resize events are queued.
 */
#include "view/TReadText.h"

#include "platform/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <exception>

namespace {

const QString kProbeFull = QStringLiteral("啊");
const QString kProbeHalf = QStringLiteral("a");
const QString kEndOfBook = QStringLiteral("--全书完--");

// A conversion that changes the UTF-16 length is dropped: a 5-unit line that becomes 6 units is
// drawn as stored, because the layout measured the stored line.
QString converted(const TReadText::LineConverter& convert, QString line) {
    QString shown = convert(line);
    return shown.size() == line.size() ? shown : line;
}

} // namespace

TReadText::TReadText(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    FColor = QColor(231, 244, 254);
    FFontColor = QColor(Qt::black);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(12);
    setFont(f);
    FText = QStringLiteral(" ");
    // The turning timer starts running; its first tick switches it off while
    // automatic turning is off.
    FCrossTimer.setInterval(1000);
    connect(&FCrossTimer, &QTimer::timeout, this, &TReadText::CrossTimerTick);
    // The first tick after one second stops the timer unless automatic turning is on by then.
    FCrossTimer.start();
}

TReadText::~TReadText() = default;

QString TReadText::productWebAddress() {
    return QStringLiteral("https://quillory.org");
}

QString TReadText::versionText() {
    return QStringLiteral(" V3.3.0 Final");
}

void TReadText::setConverters(LineConverter toTraditional, LineConverter toSimplified) {
    FToTraditional = std::move(toTraditional);
    FToSimplified = std::move(toSimplified);
}

// ---------------------------------------------------------------- text and position

void TReadText::SetText(QString text) {
    // An empty text becomes one space, so FLength is at least 1 after SetText and position 1 is
    // valid.
    if (text.isEmpty())
        text = QStringLiteral(" ");
    FText = std::move(text);
    FLength = static_cast<int>(FText.size());
    // A position set while the view held no text is 0: it becomes 1 as well.
    if (FLength < FPos || FPos < 1)
        FPos = 1;
    // Conversion mode, trail and paragraph cache all refer to the old text and are reset; no
    // repaint happens here.
    FGB = 0;
    FTrail.clear();
    FParagraph = ParagraphCache();
    emit OnChanged();
}

void TReadText::SetPos(int value) {
    if (value < 1)
        value = 1;
    if (value > FLength)
        value = FLength;
    // A position rests on the first half of a surrogate pair, never inside
    // it; the last position stays, as it stands for the end of the book.
    if (value > 1 && value < FLength && FText.at(value - 1).isLowSurrogate() &&
        FText.at(value - 2).isHighSurrogate())
        --value;
    FPos = value;
    // A move that is not a step forward or back forgets the way.
    FTrail.clear();
    // Clearing the flag lets the next arrival at the end of the book raise OnReadComplete again.
    FComplete = false;
    Paint();
    emit OnChanged();
}

void TReadText::SetActive(bool value) {
    FActive = value;
    Paint();
}

// ---------------------------------------------------------------- layout and paging

QFont TReadText::pageFont() const {
    QFont f = font();
    // Cols is added as absolute spacing after each character; measure uses this same font, so its
    // widths include the spacing.
    f.setLetterSpacing(QFont::AbsoluteSpacing, FCols);
    return f;
}

PageMetrics TReadText::measure() const {
    const QFontMetrics fm(pageFont());
    PageMetrics m;
    m.lineHeight = fm.height();
    // A full-width and a half-width probe character give the two character widths the layout uses.
    m.fullWidth = fm.horizontalAdvance(kProbeFull);
    m.halfWidth = fm.horizontalAdvance(kProbeHalf);
    return m;
}

PageLayout TReadText::layout() const {
    PageGeometry g;
    g.width = width();
    g.height = height();
    g.margins = FMargins;
    g.rows = FRows;
    g.punctuationRules = FPunctuationRules;
    // The layout gets a pointer to the mutable paragraph cache, so const layouts can reuse
    // paragraph results between calls.
    return PageLayout(measure(), g, &FParagraph);
}

void TReadText::CountLines() {
    try {
        // Any std::exception from the layout is shown in an error box and does not leave
        // CountLines.
        layout().countLines(FText, FPos, FLineLength);
    } catch (const std::exception&) {
        MessageBox::error(parentWidget(), QStringLiteral("统计数目出错！"), QStringLiteral("错误"));
    }
}

// Forward moves remember where they began; any other move forgets the way.
void TReadText::step(int target, int lines) {
    const int from = FPos;
    // SetPos clears FTrail, so the trail is moved out around the call and put back afterwards.
    std::vector<Step> trail = std::move(FTrail);
    SetPos(target);
    FTrail = std::move(trail);
    // A move that did not change the position, such as one at the end of the book, records
    // nothing.
    if (FPos == from)
        return;
    constexpr size_t MaxTrail = 4096;
    // The trail is capped at 4096 steps; the oldest is dropped first.
    if (FTrail.size() == MaxTrail)
        FTrail.erase(FTrail.begin());
    FTrail.push_back({from, FPos, lines});
}

bool TReadText::stepBack(int lines) {
    // Only the most recent step counts, and only from where it ended with the same count:
    // nextLine(3) from 100 to 180 followed by preLine(3) at 180 returns to 100, while preLine(2)
    // falls back to the layout.
    if (FTrail.empty() || FTrail.back().to != FPos || FTrail.back().lines != lines)
        return false;
    const int from = FTrail.back().from;
    FTrail.pop_back();
    std::vector<Step> trail = std::move(FTrail);
    FCorrectY = 0;
    SetPos(from);
    FTrail = std::move(trail);
    return true;
}

void TReadText::nextLine(int num) {
    FCorrectY = 0;
    const int count = static_cast<int>(FLineLength.size());
    // FLineLength holds each line start plus one entry past the last line, so the index is clamped
    // to count-1: with 5 entries, nextLine(10) uses index 4. An empty vector gives -1 and nothing
    // moves. The unclamped num is recorded, so preLine(num) still matches.
    const int lines = std::min(num, count - 1);
    if (lines >= 0)
        step(FLineLength[static_cast<size_t>(lines)], num);
}

void TReadText::nextPage() {
    FCorrectY = 0;
    // The next page starts at the page's last line, which may show only in
    // part. A view too small for one whole line still moves a line.
    const size_t count = FLineLength.size();
    if (count < 2)
        return;
    // With 5 entries this picks index 3, the start of the page's last line; with 2 it picks index
    // 1 and moves one line.
    step(FLineLength[std::max<size_t>(count - 2, 1)], 0);
}

void TReadText::nextParagraph() {
    if (FPos == FLength)
        return;
    // The first carriage return after the position (1-based FPos + 1 is
    // 0-based FPos); the line feed of a CR LF pair goes with it.
    const qsizetype found = FText.indexOf(QChar(13), FPos);
    int p = found < 0 ? FLength + 1 : static_cast<int>(found) + 1;
    if (p < FLength && FText.at(p).unicode() == 10)
        ++p;
    FCorrectY = 0;
    SetPos(p + 1);
}

void TReadText::preLine(int num) {
    // A count of zero or less does nothing.
    if (num <= 0 || stepBack(num))
        return;
    const int target = layout().lineStartBefore(FText, FPos, num);
    FCorrectY = 0;
    SetPos(target);
}

void TReadText::prePage() {
    if (stepBack(0))
        return;
    const int target = layout().previousPage(FText, FPos);
    FCorrectY = 0;
    SetPos(target);
}

void TReadText::firstPage() {
    FCorrectY = 0;
    SetPos(1);
}

void TReadText::lastPage() {
    // The page whose lines reach the end of the text, not the end-of-book
    // page after it.
    const PageLayout l = layout();
    FCorrectY = 0;
    // This goes back the page's number of full lines from just past the end; the max calls cover a
    // zero line count and a start below 1.
    SetPos(std::max(1, l.lineStartBefore(FText, FLength + 1, std::max(1, l.fullLines()))));
}

// ---------------------------------------------------------------- automatic turning

namespace {
void runTimer(QTimer& timer, int interval) {
    // A timer of interval 0 never ticks (Qt's would tick on every event
    // loop turn).
    if (interval <= 0) {
        timer.stop();
        return;
    }
    timer.setInterval(interval);
    if (!timer.isActive())
        timer.start();
}
} // namespace

void TReadText::SetAutoCross(bool value) {
    FAutoCross = value;
    // Type 2 scrolls, and its time is in milliseconds; the other types use seconds, so a time of 5
    // gives 5000 ms.
    const int interval = FCrossType == 2 ? FCrossTime : FCrossTime * 1000;
    if (value) {
        // The timer is stopped first so that switching turning on restarts a full interval.
        FCrossTimer.stop();
        runTimer(FCrossTimer, interval);
    } else {
        FCrossTimer.stop();
    }
}

void TReadText::CrossTimerTick() {
    if (!FAutoCross) {
        FCrossTimer.stop();
        return;
    }
    switch (FCrossType) {
    case 2: {
        // The interval is applied again on every tick so a changed CrossTime takes effect. Each
        // tick scrolls one pixel; with a 16-pixel line height, the 16th tick turns a line, and
        // nextLine resets FCorrectY to 0.
        runTimer(FCrossTimer, FCrossTime);
        ++FCorrectY;
        if (FCorrectY < measure().lineHeight)
            Paint();
        else
            nextLine(1);
        break;
    }
    case 0:
        runTimer(FCrossTimer, FCrossTime * 1000);
        nextLine(1);
        break;
    case 1:
        runTimer(FCrossTimer, FCrossTime * 1000);
        nextPage();
        break;
    // Unknown types leave the timer ticking with its current interval.
    default:
        break;
    }
}

// ---------------------------------------------------------------- painting

void TReadText::SetBgType(bool value) {
    FBgType = value;
    if (value) {
        const QFileInfo info(FBgFile);
        if (!info.exists()) {
            // A missing file switches the picture off; the recursive call only repaints.
            SetBgType(false);
            return;
        }
        // A pipe or a device is never opened: reading it could block.
        QImageReader reader;
        // Something that is not a regular file leaves the reader without a file name, so read
        // fails and the error path follows.
        if (info.isFile())
            reader.setFileName(FBgFile);
        QImage picture = reader.read();
        if (picture.isNull()) {
            MessageBox::error(parentWidget(),
                              QStringLiteral("背景图片打开失败，请重新设置背景图片！"),
                              QStringLiteral("错误"));
            SetBgType(false);
            emit backgroundPictureUnreadable();
            return;
        }
        Pic = std::move(picture);
    }
    Paint();
}

void TReadText::Paint() {
    // The page is composed and repainted synchronously, so handlers of OnPaint and OnReadComplete
    // see the new page.
    const bool arrived = compose();
    if (isVisible())
        repaint();
    finishPaint(arrived);
}

void TReadText::finishPaint(bool arrived) {
    if (FActive)
        emit OnPaint();
    if (arrived)
        emit OnReadComplete();
}

void TReadText::drawBackground(QPainter& p) {
    const int w = width();
    const int h = height();
    if (FBgType && !QFile::exists(FBgFile))
        FBgType = false; // the picture went away: back to the colour, silently
    // The colour first in every mode: a picture with transparent parts must
    // not leave the last page showing through.
    p.fillRect(0, 0, w, h, pageColor());
    if (!FBgType || Pic.isNull())
        return;
    const int pw = Pic.width();
    const int ph = Pic.height();
    // Mode 0 centres the picture, 1 stretches it, and any other mode tiles it. Tiling uses w/pw+1
    // columns: w 500 with pw 200 gives 3 columns covering 600.
    switch (FBgMode) {
    case 0:
        p.drawImage((w - pw) / 2, (h - ph) / 2, Pic);
        break;
    case 1:
        p.drawImage(QRect(0, 0, w, h), Pic);
        break;
    default:
        for (int c = 0; c <= w / pw; ++c)
            for (int r = 0; r <= h / ph; ++r)
                p.drawImage(c * pw, r * ph, Pic);
        break;
    }
}

bool TReadText::compose() {
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels and kept at least 1×1, so a zero-size widget still gets
    // an image.
    const QSize pixels = size() * dpr;
    if (Ca.size() != pixels || Ca.isNull())
        Ca = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Ca.setDevicePixelRatio(dpr);

    bool arrived = false;
    {
        QPainter p(&Ca);
        drawBackground(p);
        // An inactive view shows only the background and never reports the end of the book.
        if (!FActive)
            return false;

        CountLines();
        const QFont font = pageFont();
        const QFontMetrics fm(font);
        const int h = fm.height();
        const int ascent = fm.ascent();
        p.setFont(font);
        p.setPen(textColor());

        const int n = static_cast<int>(FLineLength.size());
        // Consecutive pairs of starts give each line; a repeated start means the text ran out, and
        // drawing stops.
        for (int i = 0; i + 1 < n; ++i) {
            const int start = FLineLength[static_cast<size_t>(i)];
            if (i > 0 && start == FLineLength[static_cast<size_t>(i - 1)])
                break;
            const int next = FLineLength[static_cast<size_t>(i + 1)];
            QString s = FText.mid(start - 1, next - start);
            // A conversion mode outside 0 to 2 is reset to 0.
            if (FGB < 0 || FGB > 2)
                FGB = 0;
            if (FGB == 1 && FToTraditional)
                s = converted(FToTraditional, std::move(s));
            else if (FGB == 2 && FToSimplified)
                s = converted(FToSimplified, std::move(s));
            // With a height of 16, Rows 4, a top margin of 3 and i 2, y is 2×20+3+1=44, less the
            // scroll offset.
            const int y = i * (h + FRows) + FMargins.top() + 1 - FCorrectY;
            // When FPos is the last position, the first line shows the end-of-book marker instead
            // of text and automatic turning stops. arrived is true only the first time, until
            // SetPos clears FComplete.
            if (FPos < FLength || i > 0) {
                s = PageLayout::textForDrawing(std::move(s));
            } else {
                SetAutoCross(false);
                p.drawText(QPoint(FMargins.left(), y + ascent), kEndOfBook);
                if (!FComplete) {
                    FComplete = true;
                    arrived = true;
                }
                break;
            }
            p.drawText(QPoint(FMargins.left(), y + ascent), s);
        }
    }
    return arrived;
}

void TReadText::PaintIdle(QPainter& p) {
    // The idle screen draws the version and web address at the bottom right in fixed 12- and
    // 9-point fonts, whatever the page font is.
    QFont f12(QStringLiteral("宋体"));
    f12.setPointSize(12);
    const QFontMetrics m12(f12);
    p.setFont(f12);
    p.setPen(FSkinTextColor.isValid() ? FSkinTextColor : QColor(Qt::black));
    const QString version = versionText();
    const int w = m12.horizontalAdvance(version);
    p.drawText(QPoint(width() - w - 10, height() - 2 * m12.height() - 5 + m12.ascent()), version);

    QFont f9(QStringLiteral("宋体"));
    f9.setPointSize(9);
    const QFontMetrics m9(f9);
    p.setFont(f9);
    const QString web = productWebAddress();
    const int w9 = m9.horizontalAdvance(web);
    p.drawText(QPoint(width() - w9 - 5, height() - m9.height() - 5 + m9.ascent()), web);
}

bool TReadText::pictureShown() const {
    return FBgType && !Pic.isNull();
}

QColor TReadText::pageColor() const {
    // Skin colours give way to the reader's colours while a picture is shown.
    return FSkinPageColor.isValid() && !pictureShown() ? FSkinPageColor : FColor;
}

QColor TReadText::textColor() const {
    return FSkinTextColor.isValid() && !pictureShown() ? FSkinTextColor : FFontColor;
}

void TReadText::setSkinPageColor(const QColor& c) {
    // Setting an equal colour returns early, so applying the same style sheet again does not
    // recompose.
    if (c == FSkinPageColor)
        return;
    FSkinPageColor = c;
    recompose();
}

void TReadText::setSkinTextColor(const QColor& c) {
    if (c == FSkinTextColor)
        return;
    FSkinTextColor = c;
    recompose();
}

void TReadText::recompose() {
    finishPaintLater(compose());
    update();
}

void TReadText::paintEvent(QPaintEvent*) {
    // The page is composed here only when the widget's pixel size differs from Ca, for example
    // after a device pixel ratio change.
    if (Ca.isNull() || Ca.size() != size() * devicePixelRatioF())
        finishPaintLater(compose());
    QPainter p(this);
    p.drawImage(0, 0, Ca);
    // The idle overlay goes on the widget, not on Ca.
    if (!FActive)
        PaintIdle(p);
}

void TReadText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    finishPaintLater(compose());
}

void TReadText::finishPaintLater(bool arrived) {
    // Handlers may move the page or show a box: not from inside a paint or
    // resize event.
    QMetaObject::invokeMethod(
        this, [this, arrived] { finishPaint(arrived); }, Qt::QueuedConnection);
}
