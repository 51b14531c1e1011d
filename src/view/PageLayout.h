#pragma once

#include <QMargins>
#include <QString>
#include <vector>

// The layout and paging arithmetic of the text view, apart from any drawing
// surface: the view measures three numbers and this class does the rest.
//
// The layout assumes a fixed-pitch script. Every code unit below 128 is
// `halfWidth` wide and every other code unit `fullWidth` wide (each half of a
// surrogate pair counts as one full-width unit); both widths already include
// the character spacing. Positions are 1-based indexes of UTF-16 code units.
struct PageMetrics {
    int lineHeight = 16; // h: height of the line of text
    int fullWidth = 16;  // width of "啊"
    int halfWidth = 8;   // width of "a"
};

struct PageGeometry {
    int width = 0;
    int height = 0;
    QMargins margins{3, 3, 3, 3};
    int rows = 0; // extra pixels between lines
};

class PageLayout {
public:
    PageLayout(const PageMetrics& metrics, const PageGeometry& geometry);

    // Line pitch, never less than one pixel.
    int pitch() const { return pitch_; }
    // L: lines that fit wholly between the top and bottom margins, never
    // negative.
    int fullLines() const { return fullLines_; }
    int unitWidth(char16_t u) const { return u < 128 ? m_.halfWidth : m_.fullWidth; }

    // Forward layout of the page starting at `pos`. Writes L + 2 line starts
    // into `starts`: entries 0..L-1 start the lines that fit wholly, entry L
    // the line drawn partly below them (the next page), entry L+1 the line
    // after. Past the end of the text every entry is length + 1.
    //
    // Control codes other than carriage return met on the way are replaced by
    // spaces in `text` itself; the text is only detached when one is found.
    void countLines(QString& text, int pos, std::vector<int>& starts) const;

    // Backward scan for moving `num` lines up from `pos`. Its own
    // approximation, not the inverse of countLines: it ignores the margins,
    // tests a line against width - 1, counts the added unit twice, and counts
    // rows against the whole height starting at correctY + 1. Returns the new
    // position (0 stands for the start of the text). `starts` receives the
    // line starts found.
    int preLineTarget(const QString& text, int pos, int num, int correctY,
                      std::vector<int>& starts) const;
    // The same scan for one page back.
    int prePageTarget(const QString& text, int pos, int correctY, std::vector<int>& starts) const;

    // The text drawn for one line of two or more units: without its first
    // unit when that is a blank or control code, then without its last when
    // that is one. This hides the carriage return that ends a paragraph and
    // the line feed (already a blank) that begins the next line; further
    // indentation stays. Shorter lines are drawn as they are.
    static QString trimmedForDrawing(QString line);

private:
    // Runs the backward scan; stops after `num` starts when num > 0. Returns
    // true when it stopped because the page was full.
    bool scanBack(const QString& text, int pos, int num, int correctY,
                  std::vector<int>& starts) const;

    PageMetrics m_;
    PageGeometry g_;
    int pitch_;
    int fullLines_;
};
