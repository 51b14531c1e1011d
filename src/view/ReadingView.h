#pragma once

#include "storage/SettingsRecord.h"
#include "view/PageLayout.h"

struct Sets;

#include <QImage>
#include <QMargins>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

// How the page shows the text's script (简繁转换): as stored, in Traditional
// or in Simplified characters. Display only; the text never changes.
enum class ScriptConversion { None = 0, ToTraditional = 1, ToSimplified = 2 };

// The one text view of the reader. It holds the whole book as one UTF-16
// string and a single reading position, the character at the top-left of the
// page, and lays out only the page that starts there, every time it paints.
//
// The page is composed on an off-screen image and shown in one step. Moving
// the position composes the new page at once (not at the next event loop
// turn), then raises changed.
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

    // Text and position
    const QString& text() const { return text_; }
    void setText(QString text);
    int length() const { return length_; }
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
    // The composed page (for tests and benchmarks).
    const QImage& page() const { return canvas_; }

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
    void painted();
    void readComplete();
    // The background picture exists but cannot be read; the page fell back
    // to the colour.
    void backgroundPictureUnreadable();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Composes the page on Ca; true when this paint arrived at the end of
    // the book.
    bool compose();
    void finishPaint(bool arrived);
    void finishPaintLater(bool arrived);
    void drawBackground(class QPainter& p);
    void paintIdle(class QPainter& p);
    PageLayout layout() const;
    QFont pageFont() const;

    bool active_ = false;
    bool autoTurning_ = false;
    TurningMode turningMode_ = TurningMode::ByLine;
    int turningInterval_ = 0;
    QTimer turningTimer_;
    QString text_;
    int position_ = 1;
    int length_ = 0;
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
    QImage canvas_;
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
