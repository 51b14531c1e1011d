#pragma once

#include "storage/SettingsRecord.h"
#include "view/PageLayout.h"

struct Sets;

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

// How the page shows the text's script (简繁转换): as stored, in Traditional
// or in Simplified characters. Display only; the text never changes.
enum class ScriptConversion { None = 0, ToTraditional = 1, ToSimplified = 2 };

// The one text view of the reader. It holds the whole book as one UTF-16
// string and a single reading position, the character at the top-left of the
// page, and lays out only the page that starts there, every time it paints.
// While a large book is still being decoded it holds the span decoded so far
// (showDecoded), which lies around the position.
//
// Moving the position lays out the new page and repaints it at once (not at
// the next event loop turn), then raises changed; the window's backing store
// shows the page in one step. Once the event loop is idle again, the view
// lays out and draws the next page where nothing shows, so that the turn
// to it finds its paragraphs and glyphs in their caches.
class ReadingView : public QWidget {
    Q_OBJECT
    // Page and text colours a skin (style sheet) may set; while valid they
    // take the place of Color and fontColor on a page without a background
    // picture. Invalid (the default) leaves the page to the reader.
    Q_PROPERTY(QColor skinPageColor READ skinPageColor WRITE setSkinPageColor)
    Q_PROPERTY(QColor skinTextColor READ skinTextColor WRITE setSkinTextColor)
public:
    explicit ReadingView(QWidget* parent = nullptr);
    ~ReadingView() override;

    // Text and position. While a book is still being decoded, text() is
    // empty and length() 0 until the decode counted it; the page shows and
    // moves within the decoded span only.
    const QString& text() const { return text_; }
    void setText(QString text);
    int length() const { return std::max(length_, 0); }
    // False while a decode has not counted the text yet.
    bool lengthKnown() const { return length_ >= 0; }
    // The book's text while it is decoded on other threads: `units` is the
    // start of the buffer it is decoded into, of which [begin, end) (0-based)
    // is decoded now, and `length` its whole length, or -1 until counted.
    // Called again as the span grows; a new buffer is a new text, at
    // position 1 until set. A move to a page not decoded yet waits for it
    // (waitingForText) and is made once it is decoded.
    void showDecoded(const char16_t* units, int begin, int end, int length);
    // The decode of the text shown by showDecoded is done: `text` is the
    // same text whole, in the same buffer. Moves and commands that waited
    // for it run now.
    void finishDecoding(QString text);
    // Whether the whole text is in the view.
    bool isComplete() const { return !decoding_; }
    // Runs `command` once the whole text is in, at once when it is. It is
    // forgotten when another text replaces the one being decoded, when
    // `context` goes, or when a newer command of the same `context` waits.
    // `announce` says on the status line that it waits.
    void whenComplete(QObject* context, std::function<void()> command, bool announce = true);
    // Up to `count` characters of the text from the 1-based `position`, as
    // far as it is decoded.
    QString decodedText(int position, int count) const;
    // The decoded text either side of a page the view moves to while the
    // book is decoded: enough for any page and its layout.
    static constexpr int DecodedMargin = 16384;
    int position() const { return position_; }
    void setPosition(int value);
    bool isActive() const { return active_; }
    void setActive(bool value);

    // Paging
    void nextLine(int num);
    void nextPage();
    void nextParagraph();
    void preLine(int num);
    void prePage();
    // The first page, and the last page that still shows text (not the
    // end-of-book page).
    void firstPage();
    // Moves the position back to the start of the line that holds it, after
    // a change of the look moved where lines break.
    void startAtLine();
    void lastPage();
    // Forward layout of the page at the position; fills lineStarts().
    void countLines();
    const std::vector<int>& lineStarts() const { return lineStarts_; }

    // Look (plain fields: they repaint nothing)
    int lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(int v) { lineSpacing_ = v; }
    int letterSpacing() const { return letterSpacing_; }
    void setLetterSpacing(int v) { letterSpacing_ = v; }
    ScriptConversion conversionMode() const { return conversionMode_; }
    void setConversionMode(ScriptConversion v) { conversionMode_ = v; }
    QMargins margins() const { return margins_; }
    // Where a missing background picture is concerned: a book's opening and
    // the settings dialog try it and report it; the start-up without a book
    // keeps the colour until the file is there.
    enum class PictureLoad { Always, IfPresent };
    // The page's whole look from the settings: font, colours, background,
    // spacing, margins, punctuation and turning. The one way the settings
    // reach the page.
    void applySettings(const Sets& settings, PictureLoad pictureLoad);

    void setMargins(const QMargins& m) { margins_ = m; }
    // Chinese line breaking: punctuation kept off the wrong end of a line.
    bool punctuationRules() const { return punctuationRules_; }
    void setPunctuationRules(bool on) { punctuationRules_ = on; }
    // Typesetting: display rules only, positions stay offsets into the text.
    // Justified lines fill the text width, but for the last of a paragraph.
    bool justified() const { return justified_; }
    void setJustified(bool on) { justified_ = on; }
    // A run of blank lines as one empty line, leading blanks as one indent.
    bool collapseBlanks() const { return collapseBlanks_; }
    void setCollapseBlanks(bool on);
    // The lines of a hard-wrapped book joined into its paragraphs
    // (PageLayout::wrapColumns decides, once per text).
    bool rejoinLines() const { return rejoinLines_; }
    void setRejoinLines(bool on);
    // The width the text is hard-wrapped to, or 0.
    int wrapColumns() const { return wrapColumns_; }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }
    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor& c) { fontColor_ = c; }
    // These repaint the page when they change.
    QColor skinPageColor() const { return skinPageColor_; }
    void setSkinPageColor(const QColor& c);
    QColor skinTextColor() const { return skinTextColor_; }
    void setSkinTextColor(const QColor& c);

    // Background picture
    QString backgroundFile() const { return backgroundFile_; }
    void setBackgroundFile(const QString& f) { backgroundFile_ = f; }
    BackgroundMode backgroundMode() const { return backgroundMode_; }
    void setBackgroundMode(BackgroundMode m) { backgroundMode_ = m; }
    bool pictureBackground() const { return pictureBackground_; }
    void setPictureBackground(bool value);

    // Automatic turning
    bool autoTurning() const { return autoTurning_; }
    void setAutoTurning(bool value);
    TurningMode turningMode() const { return turningMode_; }
    void setTurningMode(TurningMode v) { turningMode_ = v; }
    int turningInterval() const { return turningInterval_; }
    void setTurningInterval(int v) { turningInterval_ = v; }
    int scrollOffset() const { return scrollOffset_; }
    void turningTick();
    QTimer* turningTimer() { return &turningTimer_; }

    // The measured numbers the layout uses, for the current font and letter spacing.
    PageMetrics measure() const;
    // The page as it is drawn, without the idle page's lines (for tests and
    // benchmarks).
    QImage page() const;
    // Whether the next page is still to be prepared: laid out and its
    // glyphs drawn once where they do not show, so that turning to it finds
    // both in their caches.
    bool preparingNextPage() const { return preparing_.isActive(); }

    // The converters of one line for conversionMode().
    // Without a converter a line is drawn as stored, and so is a line whose
    // conversion has another length in UTF-16 code units: the layout placed
    // and measured the stored line.
    using LineConverter = std::function<QString(const QString&)>;
    void setConverters(LineConverter toTraditional, LineConverter toSimplified);

    // Composes the page at the position again and shows it, for a change of a plain
    // field (conversionMode, colours, margins) to be seen; the position does not move.
    void paint();

    static QString productWebAddress();
    static QString versionText();

signals:
    void changed();
    // A move or a command waits for text that is not decoded yet.
    void waitingForText();
    void painted();
    void readComplete();
    // The background picture exists but cannot be read; the page fell back
    // to the colour.
    void backgroundPictureUnreadable();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays out the page at the position and notes an arrival at the end of
    // the book; true when this paint arrived there.
    bool compose();
    // Whether the page is the end-of-book page.
    bool atEndPage() const;
    // The page as compose() laid it out.
    void drawPage(class QPainter& p) const;
    void finishPaint(bool arrived);
    void finishPaintLater(bool arrived);
    void drawBackground(class QPainter& p) const;
    // The lines that start at `starts`, at `tops` below the page's top,
    // which is `scroll` pixels above the view's.
    void drawLines(class QPainter& p, const PageLayout& l, const std::vector<int>& starts,
                   const std::vector<int>& tops, int scroll) const;
    void prepareNextPage();
    void paintIdle(class QPainter& p);
    PageLayout layout() const;
    QFont pageFont() const;
    // Forward layout of the page at position_ into lineStarts_.
    void layOut(const PageLayout& l);
    // The end of the decoded text (0-based, exclusive).
    int decodedEnd() const { return offset_ + static_cast<int>(shown_.size()); }
    // Whether the page at `position` and its layout lie within the decoded
    // text.
    bool decodedAround(int position) const;
    // Keeps `move` until more text is decoded, and says so.
    void waitFor(std::function<void()> move);
    bool backWaits(std::function<void()> move);
    // A new text: what belonged to the last one goes.
    void resetForText();

    bool active_ = false;
    bool autoTurning_ = false;
    TurningMode turningMode_ = TurningMode::ByLine;
    int turningInterval_ = 0;
    QTimer turningTimer_;
    QTimer preparing_;
    // The whole text, or nothing while it is decoded.
    QString text_;
    // What the layout reads: text_, or the decoded span while decoding,
    // which starts `offset_` units into the text. Layout positions are
    // positions in it; lineStarts_ and position_ are positions in the text.
    QString shown_;
    int offset_ = 0;
    bool decoding_ = false;
    const char16_t* decodingUnits_ = nullptr;
    std::function<void()> waitingMove_;
    struct WaitingCommand {
        QPointer<QObject> context;
        std::function<void()> command;
    };
    std::vector<WaitingCommand> waitingCommands_;
    int position_ = 1;
    int length_ = 0; // -1 while a decode has not counted it
    std::vector<int> lineStarts_;
    // Each line's top, in pixels below the first's.
    std::vector<int> lineTops_;
    int scrollOffset_ = 0;
    int lineSpacing_ = 0;
    int letterSpacing_ = 0;
    bool pictureBackground_ = false;
    QString backgroundFile_;
    BackgroundMode backgroundMode_ = BackgroundMode::Centre;
    ScriptConversion conversionMode_ = ScriptConversion::None;
    QImage picture_;
    bool complete_ = false;
    QMargins margins_{3, 3, 3, 3};
    bool punctuationRules_ = true;
    bool justified_ = false;
    bool collapseBlanks_ = false;
    bool rejoinLines_ = false;
    int wrapColumns_ = 0;
    mutable ParagraphCache paragraphCache_;
    mutable PageMetrics measured_;
    mutable QFont measuredFont_;
    mutable bool measuredValid_ = false;
    // The moves since the last jump, most recent last: a move of the same
    // kind the other way from where one ended returns to where it began,
    // even when that was inside a line, or where the layout alone would not
    // lead back (the book's first page, pages that paragraph gaps shorten).
    struct Step {
        int from;
        int to;
        int lines; // nextLine's or preLine's count, or 0 for a page
        bool forward;
    };
    std::vector<Step> trail_;
    void step(int target, int lines, bool forward);
    // Undoes the last move when it was of kind `lines` and went the other
    // way than `forward`; true when it did.
    bool retrace(int lines, bool forward);
    // Whether retrace(lines, forward) would undo the last move.
    bool retraces(int lines, bool forward) const;
    QColor color_;
    QColor fontColor_;
    QColor skinPageColor_;
    QColor skinTextColor_;
    // The colours the page is drawn in: the skin's where it sets them.
    bool pictureShown() const;
    QColor pageColor() const;
    QColor textColor() const;
    void recompose();
    LineConverter toTraditional_;
    LineConverter toSimplified_;
};
