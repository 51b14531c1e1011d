#pragma once

#include "view/PageLayout.h"

#include <QImage>
#include <QMargins>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

// The one text view of the reader. It holds the whole book as one UTF-16
// string and a single reading position, the character at the top-left of the
// page, and lays out only the page that starts there, every time it paints.
//
// The page is composed on an off-screen image and shown in one step. Moving
// the position composes the new page at once (not at the next event loop
// turn), then raises OnChanged.
class TReadText : public QWidget {
    Q_OBJECT
    // Page and text colours a skin (style sheet) may set; while valid they
    // take the place of Color and FontColor on a page without a background
    // picture. Invalid (the default) leaves the page to the reader.
    Q_PROPERTY(QColor skinPageColor READ skinPageColor WRITE setSkinPageColor)
    Q_PROPERTY(QColor skinTextColor READ skinTextColor WRITE setSkinTextColor)
public:
    explicit TReadText(QWidget* parent = nullptr);
    ~TReadText() override;

    // Text and position
    const QString& Text() const { return FText; }
    void SetText(QString text);
    int Length() const { return FLength; }
    int Pos() const { return FPos; }
    void SetPos(int value);
    bool Active() const { return FActive; }
    void SetActive(bool value);

    // Paging
    void nextLine(int num);
    void nextPage();
    void nextParagraph();
    void preLine(int num);
    void prePage();
    // The first page, and the last page that still shows text (not the
    // end-of-book page).
    void firstPage();
    void lastPage();
    // Forward layout of the page at Pos; fills LineStarts().
    void CountLines();
    const std::vector<int>& LineStarts() const { return FLineLength; }

    // Look (plain fields: they repaint nothing)
    int Rows() const { return FRows; }
    void setRows(int v) { FRows = v; }
    int Cols() const { return FCols; }
    void setCols(int v) { FCols = v; }
    int GB() const { return FGB; }
    void setGB(int v) { FGB = v; }
    QMargins Margins() const { return FMargins; }
    void setMargins(const QMargins& m) { FMargins = m; }
    // Chinese line breaking: punctuation kept off the wrong end of a line.
    bool PunctuationRules() const { return FPunctuationRules; }
    void setPunctuationRules(bool on) { FPunctuationRules = on; }
    QColor Color() const { return FColor; }
    void setColor(const QColor& c) { FColor = c; }
    QColor FontColor() const { return FFontColor; }
    void setFontColor(const QColor& c) { FFontColor = c; }
    // These repaint the page when they change.
    QColor skinPageColor() const { return FSkinPageColor; }
    void setSkinPageColor(const QColor& c);
    QColor skinTextColor() const { return FSkinTextColor; }
    void setSkinTextColor(const QColor& c);

    // Background picture
    QString BgFile() const { return FBgFile; }
    void setBgFile(const QString& f) { FBgFile = f; }
    int BgMode() const { return FBgMode; }
    void setBgMode(int m) { FBgMode = m; }
    bool BgType() const { return FBgType; }
    void SetBgType(bool value);

    // Automatic turning
    bool AutoCross() const { return FAutoCross; }
    void SetAutoCross(bool value);
    int CrossType() const { return FCrossType; }
    void setCrossType(int v) { FCrossType = v; }
    int CrossTime() const { return FCrossTime; }
    void setCrossTime(int v) { FCrossTime = v; }
    int CorrectY() const { return FCorrectY; }
    void CrossTimerTick();
    QTimer* crossTimer() { return &FCrossTimer; }

    // The measured numbers the layout uses, for the current font and Cols.
    PageMetrics measure() const;
    // The composed page (for tests and benchmarks).
    const QImage& page() const { return Ca; }

    // Display conversion of one line (GB 1: Traditional, 2: Simplified).
    // Without a converter a line is drawn as stored, and so is a line whose
    // conversion has another length in UTF-16 code units: the layout placed
    // and measured the stored line.
    using LineConverter = std::function<QString(const QString&)>;
    void setConverters(LineConverter toTraditional, LineConverter toSimplified);

    // Composes the page at Pos again and shows it, for a change of a plain
    // field (GB, colours, margins) to be seen; the position does not move.
    void Paint();

    static QString productWebAddress();
    static QString versionText();

signals:
    void OnChanged();
    void OnPaint();
    void OnReadComplete();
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
    void PaintIdle(class QPainter& p);
    PageLayout layout() const;
    QFont pageFont() const;

    bool FActive = false;
    bool FAutoCross = false;
    int FCrossType = 0;
    int FCrossTime = 0;
    QTimer FCrossTimer;
    QString FText;
    int FPos = 1;
    int FLength = 0;
    std::vector<int> FLineLength;
    int FCorrectY = 0;
    int FRows = 0;
    int FCols = 0;
    bool FBgType = false;
    QString FBgFile;
    int FBgMode = 0;
    int FGB = 0;
    QImage Pic;
    QImage Ca;
    bool FComplete = false;
    QMargins FMargins{3, 3, 3, 3};
    bool FPunctuationRules = true;
    mutable ParagraphCache FParagraph;
    // The moves forward since the last jump, most recent last: a move back
    // of the same kind from where one ended returns to where it began, even
    // when that was inside a line.
    struct Step {
        int from;
        int to;
        int lines; // nextLine's count, or 0 for a page
    };
    std::vector<Step> FTrail;
    void step(int target, int lines);
    bool stepBack(int lines);
    QColor FColor;
    QColor FFontColor;
    QColor FSkinPageColor;
    QColor FSkinTextColor;
    // The colours the page is drawn in: the skin's where it sets them.
    bool pictureShown() const;
    QColor pageColor() const;
    QColor textColor() const;
    void recompose();
    LineConverter FToTraditional;
    LineConverter FToSimplified;
};
