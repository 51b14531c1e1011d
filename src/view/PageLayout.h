#pragma once

#include <QMargins>
#include <QString>
#include <array>
#include <vector>

// The layout and paging arithmetic of the text view, apart from any drawing
// surface: the view measures three numbers and this class does the rest.
//
// The layout assumes a fixed-pitch script for all but ASCII. Every other
// character is `fullWidth` wide, a surrogate pair counting as one character;
// a code unit below 128 is as wide as `latinWidths` says, or `halfWidth`
// where it says 0. All widths already include the character spacing.
// Positions are 1-based indexes of UTF-16 code units.
struct PageMetrics {
    int lineHeight = 16; // h: height of the line of text
    int fullWidth = 16;  // width of "啊"
    int halfWidth = 8;   // width of "a"
    std::array<int, 128> latinWidths{};
};

struct PageGeometry {
    int width = 0;
    int height = 0;
    QMargins margins{3, 3, 3, 3};
    int rows = 0; // extra pixels between lines
    // Chinese line breaking: no line starts with closing punctuation and none
    // ends with opening punctuation.
    bool punctuationRules = true;
    // A run of blank lines shows as one empty line, and a paragraph's
    // leading blanks as one indent of two full-width characters.
    bool collapseBlanks = false;
    // The width, in half-width units (a full-width character counts 2), to
    // which the book breaks its paragraphs into lines, or 0. While set, a
    // line end starts a new paragraph only before a blank or indented line,
    // or after a short line that ends a sentence; other line ends are joined
    // on the page (see wrapColumns).
    int wrapColumns = 0;
    // Pixels between paragraphs: added above the first line of a paragraph
    // that follows a line of text on the same page, so never at the top of
    // a page nor below an empty line. A page with such lines holds fewer of
    // them.
    int paragraphGap = 0;
};

// A paragraph found by a scan back, kept so that the pages of one long
// paragraph need not scan back to its start again: no line end begins a new
// paragraph anywhere in [start, end]. Valid for one text; reset it when the
// text changes.
struct ParagraphCache {
    int start = 0;
    int end = 0;
};

// Where lines break is a property of the text and the measures, not of where
// a page starts: every line is laid out from the start of its paragraph (the
// position after a carriage return, or after a CR LF pair, that the display
// rules keep; see PageGeometry), so paging forward
// and paging backward meet the same line starts. A page that starts inside a
// line (after a jump, or after the window changed size) shows the rest of
// that line first.
//
// A paragraph longer than `BlockUnits` code units (a file without line ends)
// is laid out in blocks of that size, each starting a line, so that no page
// turn lays out more than one block before its position.
class PageLayout {
public:
    static constexpr int BlockUnits = 8192;

    PageLayout(const PageMetrics& metrics, const PageGeometry& geometry,
               ParagraphCache* cache = nullptr);

    // Line pitch, never less than one pixel.
    int pitch() const { return pitch_; }
    // L: lines that fit wholly between the top and bottom margins, never
    // negative; with paragraph gaps, the most a page holds.
    int fullLines() const { return fullLines_; }
    // Width of the character that starts with code unit `u`.
    int unitWidth(char16_t u) const { return u < 128 ? m_.latinWidths[u] : m_.fullWidth; }

    // Forward layout of the page starting at `pos`. Writes K + 2 line starts
    // into `starts`, K being the lines that fit wholly (L without paragraph
    // gaps): entries 0..K-1 start those lines, entry K the line drawn partly
    // below them (the next page), entry K+1 the line after. Past the end of
    // the text every entry is length + 1, each a pitch below the one before.
    // `tops`, when given, receives each entry's top in pixels below the
    // first's. The text is only read.
    void countLines(const QString& text, int pos, std::vector<int>& starts,
                    std::vector<int>* tops = nullptr) const;

    // The start of the line `num` lines above the one at `pos`: the num-th
    // line start before `pos`, or 1 when there are fewer. `pos` may be
    // length + 1 (below the last line).
    int lineStartBefore(const QString& text, int pos, int num) const;
    // The page before the one at `pos`: the earliest line start from which
    // every line above `pos` fits wholly on the page, or 1. Without
    // paragraph gaps that is L lines up, and the page laid out from it ends
    // at `pos` (when `pos` starts a line and L lines lie above it). With
    // them the page from it may reach past `pos`, but never stops short of
    // it: no line is skipped.
    int previousPage(const QString& text, int pos) const;

    // The start of the line after the line that starts at `start`, within the
    // block that ends before `blockEnd`.
    int lineEnd(const QString& text, int start, int blockEnd) const;

    // Where the layout of the line holding `pos` begins: the start of its
    // paragraph, or of its block in a long paragraph. `blockEnd` receives the
    // first position past that block.
    int anchor(const QString& text, int pos, int* blockEnd = nullptr) const;

    // The text drawn for one line: without the carriage return or CR LF that
    // ends it, and with other control codes shown as blanks.
    static QString textForDrawing(QString line);

    // What the page shows of the line [start, end): textForDrawing's text
    // under the display rules of the geometry. `indent` receives the pixels
    // the line starts right of the margin.
    QString shownText(const QString& text, int start, int end, int* indent) const;
    // True when the line that ends before `end` ends its paragraph (or the
    // text): a justified page leaves it as it is.
    bool endsParagraph(const QString& text, int end) const;

    // The width to which `text` hard-wraps its paragraphs, for
    // PageGeometry::wrapColumns, or 0 when its lines are its paragraphs.
    // Looks at most at a fixed number of samples spread over the text: the
    // share of the lines within two units of the commonest width decides.
    static int wrapColumns(const QString& text);

private:
    // True when a paragraph starts at `p`: just after a line end that the
    // display rules keep.
    bool breaksAt(const char16_t* u, int length, int p) const;
    void advanceBlock(const char16_t* u, int length, int e, int& blockEnd) const;
    // True for a blank at `i` among those that end a line joined on the page
    // to a CJK character: the page neither shows them nor gives them room.
    bool hiddenBlank(const char16_t* u, int length, int i) const;
    // The room the character at `i` takes on the page.
    int shownWidth(const char16_t* u, int length, int i) const;
    // The paragraph gap above the line at `start`, under the line at
    // `previous`.
    int gapAbove(const char16_t* u, int length, int start, int previous) const;
    // Calls `visit` with each line start before `pos`, nearest first, until
    // it returns false; true when it did, false when the text's start came
    // first.
    template <typename Visit> bool linesBefore(const QString& text, int pos, Visit&& visit) const;

    PageMetrics m_;
    PageGeometry g_;
    int pitch_;
    int fullLines_;
    int room_;
    int roomHeight_;
    ParagraphCache* cache_;
};
