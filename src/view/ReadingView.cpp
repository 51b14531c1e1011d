#include "view/ReadingView.h"

#include "platform/MessageBox.h"
#include "platform/Version.h"
#include "storage/SettingsRecord.h"
#include "view/BgrColor.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <algorithm>
#include <exception>

namespace {

const QString kProbeFull = QStringLiteral("啊");
const QString kProbeHalf = QStringLiteral("a");
const QString kEndOfBook = QStringLiteral("--全书完--");

QString converted(const ReadingView::LineConverter& convert, QString line) {
    QString shown = convert(line);
    return shown.size() == line.size() ? shown : line;
}

// Draws `line` in `font` with its baseline starting at `origin`. With a
// `fill` width, the line is widened so that its last glyph ends `fill`
// pixels right of the origin: the spare room goes in equal parts to the gaps
// between glyphs, and glyphs at one x (a mark on its letter) move together.
// A line as wide already is drawn as it is.
//
// The line is shaped once, for its natural width and its glyphs alike, and
// drawn in the page's own font: a font with a letter spacing of its own for
// each line costs a second shaping and a font per line. Drawn from its glyph
// runs, a line comes out pixel for pixel as QPainter::drawText draws it, and
// sooner.
void drawLine(QPainter& p, const QFont& font, const QPoint& origin, const QString& line,
              int fill = 0) {
    QTextLayout layout(line, font, p.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // As QPainter::drawText sets a line: the painter's direction, the text
    // starting at the origin whatever its direction.
    option.setTextDirection(p.layoutDirection());
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    if (!row.isValid()) {
        layout.endLayout();
        return;
    }
    row.setLineWidth(fill);
    layout.endLayout();

    QList<QGlyphRun> runs = row.glyphRuns();
    // The natural width counts the letter spacing after the last glyph too,
    // which is no gap.
    const qreal spare = fill - row.naturalTextWidth() + font.letterSpacing();
    std::vector<qreal> columns;
    if (fill > 0 && spare > 0) {
        for (const QGlyphRun& run : runs) {
            for (const QPointF& at : run.positions())
                columns.push_back(at.x());
        }
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    }
    const qreal gap = columns.size() > 1 ? spare / qreal(columns.size() - 1) : 0;
    // Glyph positions are on the line's own baseline, its ascent below its
    // top.
    const QPointF top(origin.x(), origin.y() - row.ascent());
    for (QGlyphRun& run : runs) {
        if (gap > 0) {
            QList<QPointF> positions = run.positions();
            for (QPointF& at : positions) {
                const auto column = std::lower_bound(columns.begin(), columns.end(), at.x());
                at.rx() += gap * qreal(column - columns.begin());
            }
            run.setPositions(positions);
        }
        p.drawGlyphRun(top, run);
    }
}

} // namespace

ReadingView::ReadingView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    color_ = QColor(231, 244, 254);
    fontColor_ = QColor(Qt::black);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(12);
    setFont(f);
    text_ = QStringLiteral(" ");
    shown_ = text_;
    length_ = 1;
    // The turning timer starts running; its first tick switches it off while
    // automatic turning is off.
    turningTimer_.setInterval(1000);
    connect(&turningTimer_, &QTimer::timeout, this, &ReadingView::turningTick);
    turningTimer_.start();
    preparing_.setSingleShot(true);
    preparing_.setInterval(0);
    connect(&preparing_, &QTimer::timeout, this, &ReadingView::prepareNextPage);
}

ReadingView::~ReadingView() = default;

QString ReadingView::productWebAddress() {
    return QStringLiteral("https://quillory.org");
}

QString ReadingView::versionText() {
    return QStringLiteral(" V" QUILLORY_VERSION " Final");
}

void ReadingView::applySettings(const Sets& settings, PictureLoad pictureLoad) {
    setFont(settings.font.toQFont());
    setFontColor(colorFromBgr(settings.font.color));
    setColor(colorFromBgr(settings.color));
    setBackgroundMode(settings.backgroundMode);
    if (pictureLoad == PictureLoad::Always || QFileInfo(settings.backgroundFile).isFile())
        setBackgroundFile(settings.backgroundFile);
    // The page falls back to the colour when the picture cannot be shown: a
    // picture that is gone stays in the settings for the day it is back; one
    // that cannot be read is reported (backgroundPictureUnreadable).
    setPictureBackground(settings.pictureBackground);
    setLineSpacing(settings.lineSpacing);
    setLetterSpacing(settings.letterSpacing);
    setMargins(QMargins(settings.marginLeft, settings.marginTop, settings.marginRight,
                        settings.marginBottom));
    setPunctuationRules(settings.punctuationRules);
    setJustified(settings.justified);
    setCollapseBlanks(settings.collapseBlanks);
    setRejoinLines(settings.rejoinLines);
    setTurningInterval(settings.turningInterval);
    setTurningMode(settings.turningMode);
    setAutoTurning(settings.autoTurning);
}

void ReadingView::setConverters(LineConverter toTraditional, LineConverter toSimplified) {
    toTraditional_ = std::move(toTraditional);
    toSimplified_ = std::move(toSimplified);
}

// ---------------------------------------------------------------- text and position

void ReadingView::resetForText() {
    conversionMode_ = ScriptConversion::None;
    trail_.clear();
    paragraphCache_ = ParagraphCache();
    waitingMove_ = nullptr;
    waitingCommands_.clear();
}

void ReadingView::setText(QString text) {
    if (text.isEmpty())
        text = QStringLiteral(" ");
    text_ = std::move(text);
    shown_ = text_;
    offset_ = 0;
    decoding_ = false;
    decodingUnits_ = nullptr;
    length_ = static_cast<int>(text_.size());
    // A position set while the view held no text is 0: it becomes 1 as well.
    if (length_ < position_ || position_ < 1)
        position_ = 1;
    resetForText();
    // Bounded: a fixed number of samples, whatever the length.
    wrapColumns_ = PageLayout::wrapColumns(text_);
    emit changed();
}

void ReadingView::showDecoded(const char16_t* units, int begin, int end, int length) {
    const bool newText = !decoding_ || units != decodingUnits_;
    if (newText) {
        text_ = QString();
        decoding_ = true;
        decodingUnits_ = units;
        position_ = 1;
        resetForText();
    }
    if (begin != offset_ || newText)
        paragraphCache_ = ParagraphCache(); // its positions are the span's
    // No copy: the span is read where the decode wrote it.
    shown_ = QString::fromRawData(reinterpret_cast<const QChar*>(units + begin), end - begin);
    offset_ = begin;
    length_ = length;
    if (newText) {
        // From the decoded span, which holds more than the samples need.
        wrapColumns_ = PageLayout::wrapColumns(shown_);
        emit changed();
    }
    if (waitingMove_) {
        const std::function<void()> move = std::move(waitingMove_);
        waitingMove_ = nullptr;
        move();
    }
}

void ReadingView::finishDecoding(QString text) {
    std::function<void()> move = std::move(waitingMove_);
    std::vector<WaitingCommand> commands = std::move(waitingCommands_);
    waitingMove_ = nullptr;
    waitingCommands_.clear();
    text_ = std::move(text);
    shown_ = text_;
    offset_ = 0;
    decoding_ = false;
    decodingUnits_ = nullptr;
    length_ = static_cast<int>(text_.size());
    paragraphCache_ = ParagraphCache();
    const int wrap = PageLayout::wrapColumns(text_);
    if (wrap != wrapColumns_) {
        // The whole text hard-wraps otherwise than its decoded span showed.
        wrapColumns_ = wrap;
        trail_.clear();
        paint();
    }
    emit changed();
    if (move)
        move();
    for (const WaitingCommand& waiting : commands) {
        if (waiting.context)
            waiting.command();
    }
}

void ReadingView::whenComplete(QObject* context, std::function<void()> command, bool announce) {
    if (!decoding_) {
        command();
        return;
    }
    const auto same = [context](const WaitingCommand& w) { return w.context == context; };
    waitingCommands_.erase(std::remove_if(waitingCommands_.begin(), waitingCommands_.end(), same),
                           waitingCommands_.end());
    waitingCommands_.push_back({context, std::move(command)});
    if (announce)
        emit waitingForText();
}

QString ReadingView::decodedText(int position, int count) const {
    const int from = position - 1 - offset_;
    if (from < 0 || from >= shown_.size())
        return QString();
    return shown_.mid(from, count);
}

bool ReadingView::decodedAround(int position) const {
    if (!decoding_)
        return true;
    const int begin = offset_;
    const int end = decodedEnd();
    return (begin == 0 || position - 1 - begin >= DecodedMargin) &&
           (end == length_ || end - position >= DecodedMargin);
}

void ReadingView::waitFor(std::function<void()> move) {
    waitingMove_ = std::move(move);
    emit waitingForText();
}

// The paragraphs a cached scan found may change with these rules.
void ReadingView::setCollapseBlanks(bool on) {
    collapseBlanks_ = on;
    paragraphCache_ = ParagraphCache();
    trail_.clear();
}

void ReadingView::setRejoinLines(bool on) {
    rejoinLines_ = on;
    paragraphCache_ = ParagraphCache();
    trail_.clear();
}

void ReadingView::setPosition(int value) {
    if (value < 1)
        value = 1;
    if (length_ >= 0 && value > length_)
        value = length_;
    if (!decodedAround(value)) {
        waitFor([this, value] { setPosition(value); });
        return;
    }
    // A newer move replaces one that waited.
    waitingMove_ = nullptr;
    // A position rests on the first half of a surrogate pair, never inside
    // it; the last position stays, as it stands for the end of the book.
    const int at = value - 1 - offset_;
    if (value > 1 && (length_ < 0 || value < length_) && at >= 1 && at < shown_.size() &&
        shown_.at(at).isLowSurrogate() && shown_.at(at - 1).isHighSurrogate())
        --value;
    position_ = value;
    // A move that is not a step forward or back forgets the way.
    trail_.clear();
    complete_ = false;
    paint();
    emit changed();
}

void ReadingView::setActive(bool value) {
    active_ = value;
    paint();
}

// ---------------------------------------------------------------- layout and paging

QFont ReadingView::pageFont() const {
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing_);
    return f;
}

PageMetrics ReadingView::measure() const {
    // Measured once per font: every page turn lays out with these.
    const QFont font = pageFont();
    if (measuredValid_ && font == measuredFont_)
        return measured_;
    const QFontMetrics fm(font);
    PageMetrics m;
    m.lineHeight = fm.height();
    m.fullWidth = fm.horizontalAdvance(kProbeFull);
    m.halfWidth = fm.horizontalAdvance(kProbeHalf);
    // Latin letters, digits and signs by their own widths: a line of "W"
    // must not run past the edge. Control codes keep the half width. (A
    // string's advance, not a QChar's: only the former counts the spacing.)
    for (char16_t c = 32; c < 127; ++c)
        m.latinWidths[c] = fm.horizontalAdvance(QString(QChar(c)));
    measured_ = m;
    measuredFont_ = font;
    measuredValid_ = true;
    return m;
}

PageLayout ReadingView::layout() const {
    PageGeometry g;
    g.width = width();
    g.height = height();
    g.margins = margins_;
    g.rows = lineSpacing_;
    g.punctuationRules = punctuationRules_;
    g.collapseBlanks = collapseBlanks_;
    g.wrapColumns = rejoinLines_ ? wrapColumns_ : 0;
    const PageMetrics m = measure();
    // Half a line between paragraphs, where line ends are paragraph ends:
    // not between the lines of a hard-wrapped book left as they are.
    if (collapseBlanks_ && (wrapColumns_ == 0 || rejoinLines_))
        g.paragraphGap = m.lineHeight / 2;
    return PageLayout(m, g, &paragraphCache_);
}

void ReadingView::layOut(const PageLayout& l) {
    try {
        l.countLines(shown_, position_ - offset_, lineStarts_, &lineTops_);
        for (int& start : lineStarts_)
            start += offset_;
    } catch (const std::exception&) {
        MessageBox::error(parentWidget(), QStringLiteral("统计数目出错！"), QStringLiteral("错误"));
    }
}

void ReadingView::countLines() {
    layOut(layout());
}

// Moves by lines and pages remember where they began; any other move
// forgets the way.
void ReadingView::step(int target, int lines, bool forward) {
    const int from = position_;
    std::vector<Step> trail = std::move(trail_);
    setPosition(target);
    trail_ = std::move(trail);
    if (position_ == from)
        return;
    constexpr size_t MaxTrail = 4096;
    if (trail_.size() == MaxTrail)
        trail_.erase(trail_.begin());
    trail_.push_back({from, position_, lines, forward});
}

bool ReadingView::retraces(int lines, bool forward) const {
    return !trail_.empty() && trail_.back().to == position_ && trail_.back().lines == lines &&
           trail_.back().forward != forward;
}

bool ReadingView::retrace(int lines, bool forward) {
    if (!retraces(lines, forward))
        return false;
    const int from = trail_.back().from;
    trail_.pop_back();
    std::vector<Step> trail = std::move(trail_);
    scrollOffset_ = 0;
    setPosition(from);
    trail_ = std::move(trail);
    return true;
}

void ReadingView::nextLine(int num) {
    if (retrace(num, true))
        return;
    scrollOffset_ = 0;
    const int count = static_cast<int>(lineStarts_.size());
    const int lines = std::min(num, count - 1);
    if (lines >= 0)
        step(lineStarts_[static_cast<size_t>(lines)], num, true);
}

void ReadingView::nextPage() {
    if (retrace(0, true))
        return;
    scrollOffset_ = 0;
    // The next page starts at the page's last line, which may show only in
    // part. A view too small for one whole line still moves a line.
    const size_t count = lineStarts_.size();
    if (count < 2)
        return;
    step(lineStarts_[std::max<size_t>(count - 2, 1)], 0, true);
}

void ReadingView::nextParagraph() {
    if (position_ == length_)
        return;
    // The first carriage return after the position (1-based position_ + 1 is
    // 0-based position_); the line feed of a CR LF pair goes with it.
    const qsizetype found = shown_.indexOf(QChar(13), position_ - offset_);
    const bool atEnd = !decoding_ || decodedEnd() == length_;
    if ((found < 0 || found + 1 >= shown_.size()) && !atEnd) {
        waitFor([this] { nextParagraph(); });
        return;
    }
    int p = found < 0 ? decodedEnd() + 1 : static_cast<int>(found) + offset_ + 1;
    if (p < decodedEnd() && shown_.at(p - offset_).unicode() == 10)
        ++p;
    scrollOffset_ = 0;
    setPosition(p + 1);
}

// Moves back are laid out on the decoded text: one that would reach back
// into text not decoded yet waits for it.
bool ReadingView::backWaits(std::function<void()> move) {
    if (!decoding_ || offset_ == 0 || position_ - 1 - offset_ >= DecodedMargin)
        return false;
    waitFor(std::move(move));
    return true;
}

void ReadingView::preLine(int num) {
    if (num <= 0 || retrace(num, false) || backWaits([this, num] { preLine(num); }))
        return;
    const int target = layout().lineStartBefore(shown_, position_ - offset_, num) + offset_;
    scrollOffset_ = 0;
    step(target, num, false);
}

void ReadingView::prePage() {
    if (retrace(0, false) || backWaits([this] { prePage(); }))
        return;
    const int target = layout().previousPage(shown_, position_ - offset_) + offset_;
    scrollOffset_ = 0;
    step(target, 0, false);
}

void ReadingView::startAtLine() {
    if (backWaits([this] { startAtLine(); }))
        return;
    const int start = layout().lineStartBefore(shown_, position_ - offset_ + 1, 1) + offset_;
    if (start != position_)
        setPosition(start);
}

void ReadingView::firstPage() {
    scrollOffset_ = 0;
    setPosition(1);
}

void ReadingView::lastPage() {
    if (decoding_ && decodedEnd() != length_) {
        waitFor([this] { lastPage(); });
        return;
    }
    // The page whose lines reach the end of the text, not the end-of-book
    // page after it.
    const PageLayout l = layout();
    scrollOffset_ = 0;
    const int local = static_cast<int>(shown_.size()) + 1;
    const int start =
        l.fullLines() > 0 ? l.previousPage(shown_, local) : l.lineStartBefore(shown_, local, 1);
    setPosition(std::max(1, start + offset_));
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

void ReadingView::setAutoTurning(bool value) {
    autoTurning_ = value;
    const int interval =
        turningMode_ == TurningMode::ByPixel ? turningInterval_ : turningInterval_ * 1000;
    if (value) {
        turningTimer_.stop();
        runTimer(turningTimer_, interval);
    } else {
        turningTimer_.stop();
    }
}

void ReadingView::turningTick() {
    if (!autoTurning_) {
        turningTimer_.stop();
        return;
    }
    switch (turningMode_) {
    case TurningMode::ByPixel: {
        runTimer(turningTimer_, turningInterval_);
        ++scrollOffset_;
        // The first line scrolls off, with the gap below it when the second
        // starts a paragraph.
        const int height = lineTops_.size() > 1 ? lineTops_[1] - lineSpacing_ : 0;
        if (scrollOffset_ < std::max(height, measure().lineHeight))
            paint();
        else
            nextLine(1);
        break;
    }
    case TurningMode::ByLine:
        runTimer(turningTimer_, turningInterval_ * 1000);
        nextLine(1);
        break;
    case TurningMode::ByPage:
        runTimer(turningTimer_, turningInterval_ * 1000);
        nextPage();
        break;
    }
}

// ---------------------------------------------------------------- painting

void ReadingView::setPictureBackground(bool value) {
    pictureBackground_ = value;
    if (value) {
        const QFileInfo info(backgroundFile_);
        if (!info.exists()) {
            setPictureBackground(false);
            return;
        }
        // A pipe or a device is never opened: reading it could block.
        QImageReader reader;
        if (info.isFile())
            reader.setFileName(backgroundFile_);
        QImage picture = reader.read();
        if (picture.isNull()) {
            MessageBox::error(parentWidget(),
                              QStringLiteral("背景图片打开失败，请重新设置背景图片！"),
                              QStringLiteral("错误"));
            setPictureBackground(false);
            emit backgroundPictureUnreadable();
            return;
        }
        picture_ = std::move(picture);
    }
    paint();
}

void ReadingView::paint() {
    const bool arrived = compose();
    if (isVisible()) {
        repaint();
        // The next page is prepared while the reader reads this one; not
        // while the page scrolls a pixel at a time, where each line's glyphs
        // come as it does.
        if (active_ && scrollOffset_ == 0)
            preparing_.start();
    }
    finishPaint(arrived);
}

void ReadingView::finishPaint(bool arrived) {
    if (active_)
        emit painted();
    if (arrived)
        emit readComplete();
}

void ReadingView::drawBackground(QPainter& p) const {
    const int w = width();
    const int h = height();
    // The colour first in every mode: a picture with transparent parts must
    // not leave the last page showing through.
    p.fillRect(0, 0, w, h, pageColor());
    if (!pictureBackground_ || picture_.isNull())
        return;
    const int pw = picture_.width();
    const int ph = picture_.height();
    switch (backgroundMode_) {
    case BackgroundMode::Centre:
        p.drawImage((w - pw) / 2, (h - ph) / 2, picture_);
        break;
    case BackgroundMode::Stretch:
        p.drawImage(QRect(0, 0, w, h), picture_);
        break;
    case BackgroundMode::Tile:
        for (int c = 0; c <= w / pw; ++c)
            for (int r = 0; r <= h / ph; ++r)
                p.drawImage(c * pw, r * ph, picture_);
        break;
    }
}

bool ReadingView::compose() {
    if (pictureBackground_ && !QFile::exists(backgroundFile_))
        pictureBackground_ = false; // the picture went away: back to the colour, silently
    if (!active_)
        return false;
    layOut(layout());
    if (!atEndPage())
        return false;
    setAutoTurning(false);
    if (complete_)
        return false;
    complete_ = true;
    return true;
}

bool ReadingView::atEndPage() const {
    return length_ >= 0 && position_ >= length_ && lineStarts_.size() > 1;
}

void ReadingView::drawPage(QPainter& p) const {
    drawBackground(p);
    if (!active_)
        return;
    if (atEndPage()) {
        const QFont font = pageFont();
        p.setFont(font);
        p.setPen(textColor());
        const int y = lineTops_.front() + margins_.top() + 1 - scrollOffset_;
        p.drawText(QPoint(margins_.left(), y + QFontMetrics(font).ascent()), kEndOfBook);
        return;
    }
    drawLines(p, layout(), lineStarts_, lineTops_, scrollOffset_);
}

QImage ReadingView::page() const {
    const qreal dpr = devicePixelRatioF();
    QImage image((size() * dpr).expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    drawPage(p);
    return image;
}

void ReadingView::drawLines(QPainter& p, const PageLayout& l, const std::vector<int>& starts,
                            const std::vector<int>& tops, int scroll) const {
    const QFont font = pageFont();
    const int ascent = QFontMetrics(font).ascent();
    const int room = width() - margins_.left() - margins_.right();
    p.setFont(font);
    p.setPen(textColor());
    const int n = static_cast<int>(starts.size());
    for (int i = 0; i + 1 < n; ++i) {
        const int start = starts[static_cast<size_t>(i)];
        if (i > 0 && start == starts[static_cast<size_t>(i - 1)])
            break;
        const int next = starts[static_cast<size_t>(i + 1)];
        const int y = tops[static_cast<size_t>(i)] + margins_.top() + 1 - scroll;
        int indent = 0;
        QString s = l.shownText(shown_, start - offset_, next - offset_, &indent);
        if (conversionMode_ == ScriptConversion::ToTraditional && toTraditional_)
            s = converted(toTraditional_, std::move(s));
        else if (conversionMode_ == ScriptConversion::ToSimplified && toSimplified_)
            s = converted(toSimplified_, std::move(s));
        const QPoint origin(margins_.left() + indent, y + ascent);
        if (justified_ && !l.endsParagraph(shown_, next - offset_)) {
            // Blanks that hang at the line's end take none of the spare
            // width.
            while (!s.isEmpty() && (s.back() == u' ' || s.back() == QChar(0x3000)))
                s.chop(1);
            drawLine(p, font, origin, s, room - indent);
            continue;
        }
        drawLine(p, font, origin, s);
    }
}

void ReadingView::prepareNextPage() {
    // Where nextPage would go: back to where paging back began, or the
    // page's last line.
    const size_t count = lineStarts_.size();
    if (!active_ || count < 2)
        return;
    const int next =
        retraces(0, true) ? trail_.back().from : lineStarts_[std::max<size_t>(count - 2, 1)];
    if (next == position_ || (length_ >= 0 && next >= length_) || !decodedAround(next))
        return;
    const PageLayout l = layout();
    std::vector<int> starts;
    std::vector<int> tops;
    try {
        l.countLines(shown_, next - offset_, starts, &tops);
    } catch (const std::exception&) {
        return; // the turn itself reports it
    }
    for (int& start : starts)
        start += offset_;
    // Drawn where none of it shows: the layout's paragraphs and the glyphs
    // land in their caches all the same.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter p(&scratch);
    drawLines(p, l, starts, tops, 0);
}

void ReadingView::paintIdle(QPainter& p) {
    // Plain, whatever the reading font's style: a painter resolves what a
    // font leaves unset against the page's own font.
    const auto plain = [](int points) {
        QFont f(QStringLiteral("宋体"));
        f.setPointSize(points);
        f.setWeight(QFont::Normal);
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        return f;
    };
    const QFont f12 = plain(12);
    const QFontMetrics m12(f12);
    p.setFont(f12);
    p.setPen(skinTextColor_.isValid() ? skinTextColor_ : QColor(Qt::black));
    const QString version = versionText();
    const int w = m12.horizontalAdvance(version);
    p.drawText(QPoint(width() - w - 10, height() - 2 * m12.height() - 5 + m12.ascent()), version);

    const QFont f9 = plain(9);
    const QFontMetrics m9(f9);
    p.setFont(f9);
    const QString web = productWebAddress();
    const int w9 = m9.horizontalAdvance(web);
    p.drawText(QPoint(width() - w9 - 5, height() - m9.height() - 5 + m9.ascent()), web);
}

bool ReadingView::pictureShown() const {
    return pictureBackground_ && !picture_.isNull();
}

QColor ReadingView::pageColor() const {
    return skinPageColor_.isValid() && !pictureShown() ? skinPageColor_ : color_;
}

QColor ReadingView::textColor() const {
    return skinTextColor_.isValid() && !pictureShown() ? skinTextColor_ : fontColor_;
}

void ReadingView::setSkinPageColor(const QColor& c) {
    if (c == skinPageColor_)
        return;
    skinPageColor_ = c;
    recompose();
}

void ReadingView::setSkinTextColor(const QColor& c) {
    if (c == skinTextColor_)
        return;
    skinTextColor_ = c;
    recompose();
}

void ReadingView::recompose() {
    finishPaintLater(compose());
    update();
}

void ReadingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawPage(p);
    if (!active_)
        paintIdle(p);
}

void ReadingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    finishPaintLater(compose());
}

void ReadingView::finishPaintLater(bool arrived) {
    // Handlers may move the page or show a box: not from inside a paint or
    // resize event.
    QMetaObject::invokeMethod(
        this, [this, arrived] { finishPaint(arrived); }, Qt::QueuedConnection);
}
