#include "view/PageLayout.h"

#include <algorithm>

namespace {

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;
// A paragraph's leading blanks show as this many full-width characters.
constexpr int IndentCharacters = 2;
// A hard-wrapped line this many half-width units short of the book's width
// is short: when it ends a sentence, it ends its paragraph.
constexpr int ShortBy = 4;

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Punctuation that must not start a line.
bool isClosing(char16_t c) {
    switch (c) {
    case u'，':
    case u'。':
    case u'、':
    case u'；':
    case u'：':
    case u'？':
    case u'！':
    case u'）':
    case u'》':
    case u'」':
    case u'』':
    case u'】':
    case u'〕':
    case u'〉':
    case u'〗':
    case u'”':
    case u'’':
    case u'…':
    case u'‥':
    case u'．':
    case u'］':
    case u'｝':
    case u'｡':
    case u'｣':
    case u'､':
    case u',':
    case u'.':
    case u';':
    case u':':
    case u'?':
    case u'!':
    case u')':
    case u']':
    case u'}':
        return true;
    default:
        return false;
    }
}

// Punctuation that must not end a line.
bool isOpening(char16_t c) {
    switch (c) {
    case u'（':
    case u'《':
    case u'「':
    case u'『':
    case u'【':
    case u'〔':
    case u'〈':
    case u'〖':
    case u'“':
    case u'‘':
    case u'［':
    case u'｛':
    case u'｢':
    case u'(':
    case u'[':
    case u'{':
        return true;
    default:
        return false;
    }
}

// Blanks that may hang at the end of a full line.
bool isBlank(char16_t c) {
    return c == u' ' || c == 0x3000 || (c < 32 && c != CR);
}

// The text as 1-based code units; index length + 1 is the terminating null.
const char16_t* units(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.constData()) - 1;
}

// The CR of the line end just before `p`, or 0 when none ends there (a
// position between a CR and its LF is inside the line end).
int lineEndBefore(const char16_t* u, int length, int p) {
    if (p < 2 || p > length + 1)
        return 0;
    if (u[p - 1] == CR)
        return p <= length && u[p] == LF ? 0 : p - 1;
    if (p >= 3 && u[p - 1] == LF && u[p - 2] == CR)
        return p - 2;
    return 0;
}

// The position after the line end whose CR is at `cr`.
int afterLineEnd(const char16_t* u, int length, int cr) {
    return cr + 1 <= length && u[cr + 1] == LF ? cr + 2 : cr + 1;
}

// True when the line from `p` holds only blanks.
bool blankFrom(const char16_t* u, int length, int p) {
    while (p <= length && isBlank(u[p]))
        ++p;
    return p > length || u[p] == CR;
}

// True when the line that the CR at `cr` ends holds only blanks.
bool blankBefore(const char16_t* u, int cr) {
    int k = cr - 1;
    while (k >= 1 && isBlank(u[k]))
        --k;
    return k < 1 || u[k] == CR;
}

// Marks that end a sentence.
bool endsSentence(char16_t c) {
    switch (c) {
    case u'。':
    case u'！':
    case u'？':
    case u'．':
    case u'…':
    case u'”':
    case u'’':
    case u'」':
    case u'』':
    case u'.':
    case u'!':
    case u'?':
    case u'"':
        return true;
    default:
        return false;
    }
}

// The width of one character in half-width units.
int columns(char16_t c) {
    if (isLowSurrogate(c))
        return 0;
    return c < 128 ? 1 : 2;
}

// Han ideographs (those beyond the first plane too), kana, bopomofo, and the
// punctuation and full-width forms set with them: characters set without
// blanks between them. Not Hangul: Korean sets blanks between words.
bool isCjk(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0xD840 && c <= 0xD8BF);
}

// True when the line from `p` starts with an indent: blanks at least two
// half-width columns wide. A lone ASCII blank at the start of a hard-wrapped
// line is a slip of the typist, not an indent.
bool indented(const char16_t* u, int length, int p) {
    int width = 0;
    for (; p <= length && isBlank(u[p]) && width < 2; ++p)
        width += u[p] == u' ' ? 1 : 2;
    return width >= 2;
}

// A line end joined on the page shows as a blank between two Latin words,
// and as nothing between other characters.
bool joinsWithBlank(const char16_t* u, int cr, int after) {
    const char16_t before = cr > 1 ? u[cr - 1] : 0;
    const char16_t next = u[after];
    return before > 32 && before < 128 && next > 32 && next < 128;
}

} // namespace

bool PageLayout::breaksAt(const char16_t* u, int length, int p) const {
    const int cr = lineEndBefore(u, length, p);
    if (cr == 0)
        return false;
    if ((!g_.collapseBlanks && g_.wrapColumns <= 0) || p > length)
        return true;
    const bool nextBlank = blankFrom(u, length, p);
    const bool previousBlank = blankBefore(u, cr);
    // A run of blank lines joins the line before it: the paragraph gap
    // after that line stands for the whole run.
    if (g_.collapseBlanks && nextBlank)
        return false;
    if (g_.wrapColumns <= 0 || nextBlank || previousBlank || indented(u, length, p))
        return true;
    // A hard-wrapped line: the paragraph goes on unless the line is short and
    // ends a sentence.
    int k = cr - 1;
    while (k >= 1 && isBlank(u[k]))
        --k;
    if (!endsSentence(u[k]))
        return false;
    int width = 0;
    for (int j = cr - 1; j >= 1 && u[j] != CR && width <= g_.wrapColumns; --j)
        width += columns(u[j]);
    return width <= g_.wrapColumns - ShortBy;
}

bool PageLayout::hiddenBlank(const char16_t* u, int length, int i) const {
    if (g_.wrapColumns <= 0 || !isBlank(u[i]))
        return false;
    int cr = i;
    while (cr <= length && isBlank(u[cr]))
        ++cr;
    if (cr > length || u[cr] != CR)
        return false;
    const int after = afterLineEnd(u, length, cr);
    return after <= length && isCjk(u[after]) && !breaksAt(u, length, after);
}

int PageLayout::shownWidth(const char16_t* u, int length, int i) const {
    return hiddenBlank(u, length, i) ? 0 : unitWidth(u[i]);
}

// After a line that ended at `e`, the end of the block the next line belongs
// to: a new paragraph starts a new block; otherwise blocks follow each other.
void PageLayout::advanceBlock(const char16_t* u, int length, int e, int& blockEnd) const {
    if (breaksAt(u, length, e))
        blockEnd = e + BlockUnits;
    else if (e >= blockEnd)
        blockEnd += BlockUnits;
}

PageLayout::PageLayout(const PageMetrics& metrics, const PageGeometry& geometry,
                       ParagraphCache* cache)
    : m_(metrics), g_(geometry), cache_(cache) {
    for (int& w : m_.latinWidths) {
        if (w <= 0)
            w = m_.halfWidth;
    }
    pitch_ = std::max(1, m_.lineHeight + g_.rows);
    roomHeight_ = g_.height - g_.margins.top() - g_.margins.bottom();
    fullLines_ = std::max(0, roomHeight_ / pitch_);
    room_ = g_.width - g_.margins.left() - g_.margins.right();
}

int PageLayout::gapAbove(const char16_t* u, int length, int start, int previous) const {
    if (g_.paragraphGap <= 0 || start > length || !breaksAt(u, length, start))
        return 0;
    return blankFrom(u, length, start) || blankFrom(u, length, previous) ? 0 : g_.paragraphGap;
}

int PageLayout::anchor(const QString& text, int pos, int* blockEnd) const {
    const int length = static_cast<int>(text.size());
    if (length == 0) {
        if (blockEnd)
            *blockEnd = 1 + BlockUnits;
        return 1;
    }
    pos = std::clamp(pos, 1, length);
    const char16_t* u = units(text);

    // The paragraph starts after the last line end before `pos`; the LF of a
    // CR LF pair belongs to the line end, not to the paragraph after it. What
    // an earlier scan found need not be scanned again.
    const bool known = cache_ && cache_->start > 0 && pos >= cache_->start;
    int paragraph = known ? cache_->start : 1;
    if (!known || pos > cache_->end) {
        // A CR just before the known end may open a paragraph for positions
        // past its LF.
        const int lowest = known ? std::max(1, cache_->end - 1) : 1;
        for (int j = pos - 1; j >= lowest; --j) {
            if (u[j] != CR)
                continue;
            const int start = afterLineEnd(u, length, j);
            if (start <= pos && breaksAt(u, length, start)) {
                paragraph = start;
                break;
            }
        }
        if (cache_)
            *cache_ = {paragraph, pos};
    }

    // A block boundary inside a surrogate pair or a CR LF pair moves past it,
    // as the line that reaches it does.
    auto blockStart = [&](int k) {
        int b = paragraph + k * BlockUnits;
        if (k > 0 && b <= length &&
            ((isLowSurrogate(u[b]) && isHighSurrogate(u[b - 1])) || (u[b] == LF && u[b - 1] == CR)))
            ++b;
        return b;
    };
    int k = (pos - paragraph) / BlockUnits;
    int start = blockStart(k);
    if (start > pos)
        start = blockStart(--k);
    if (blockEnd)
        *blockEnd = paragraph + (k + 1) * BlockUnits;
    return start;
}

int PageLayout::lineEnd(const QString& text, int start, int blockEnd) const {
    const int length = static_cast<int>(text.size());
    if (start > length)
        return length + 1;
    const char16_t* u = units(text);
    blockEnd = std::min(blockEnd, length + 1);

    int x = 1;
    int i = start;
    // A paragraph's leading blanks take no room but the indent.
    if (g_.collapseBlanks && (start == 1 || breaksAt(u, length, start))) {
        while (i < blockEnd && isBlank(u[i]))
            ++i;
        if (i >= blockEnd)
            return i;
        if (i > start && u[i] != CR)
            x += IndentCharacters * m_.fullWidth;
    }
    for (;;) {
        const char16_t c = u[i];
        int b = 0;
        if (c == CR) {
            const int after = afterLineEnd(u, length, i);
            if (after > length || after >= blockEnd || breaksAt(u, length, after))
                return after;
            // A line end joined on the page; in a run of blank lines, the
            // blanks of the next line take no room either.
            if (joinsWithBlank(u, i, after))
                x += unitWidth(u' ');
            i = after;
            if (g_.collapseBlanks) {
                while (i < blockEnd && isBlank(u[i]))
                    ++i;
                if (i >= blockEnd)
                    return i;
            }
            if (u[i] == CR || x <= room_ - shownWidth(u, length, i))
                continue;
            b = i;
        } else {
            const int next =
                isHighSurrogate(c) && i < length && isLowSurrogate(u[i + 1]) ? i + 2 : i + 1;
            x += shownWidth(u, length, i);
            if (next >= blockEnd)
                return next;
            // Look one character ahead: the line closes as soon as the next
            // one would not fit. A line end right after a full line stays on
            // it.
            if (u[next] == CR || x <= room_ - shownWidth(u, length, next)) {
                i = next;
                continue;
            }
            b = next;
        }

        // Blanks at the break hang on this line, so that no wrapped line
        // starts with a blank and none runs into the end of the paragraph
        // as an empty line of its own.
        int j = b;
        while (j < blockEnd && isBlank(u[j]))
            ++j;
        if (j >= blockEnd)
            return j;
        if (u[j] == CR)
            return afterLineEnd(u, length, j);
        b = j;

        if (g_.punctuationRules) {
            auto previous = [&](int p) {
                return p - 2 >= start && isLowSurrogate(u[p - 1]) && isHighSurrogate(u[p - 2])
                           ? p - 2
                           : p - 1;
            };
            // A break inside a line end joined on the page would leave what
            // follows it at the start of the next line all the same.
            auto misplaced = [&](int p) {
                return isClosing(u[p]) || u[p] == CR || u[p] == LF || isOpening(u[previous(p)]);
            };
            // Back over a run of punctuation of any length; a line made of
            // nothing else breaks where it must.
            int moved = b;
            while (misplaced(moved)) {
                const int p = previous(moved);
                if (p <= start)
                    break; // the line keeps at least one character
                moved = p;
            }
            if (!misplaced(moved) && !isBlank(u[moved]))
                b = moved;
        }
        return b;
    }
}

void PageLayout::countLines(const QString& text, int pos, std::vector<int>& starts,
                            std::vector<int>* tops) const {
    const int length = static_cast<int>(text.size());
    starts.clear();
    if (tops)
        tops->clear();
    const char16_t* u = units(text);
    // A line fits wholly while its top and a pitch stay within the room.
    int top = 0;
    const auto add = [&](int start) {
        starts.push_back(start);
        if (tops)
            tops->push_back(top);
    };
    if (length == 0) {
        for (int k = 0; k < fullLines_ + 2; ++k, top += pitch_)
            add(1);
        return;
    }
    pos = std::clamp(pos, 1, length);
    add(pos);

    // Lay out from the paragraph's start to the line that holds `pos`: the
    // page's first line ends where that line ends.
    int blockEnd = 0;
    int s = anchor(text, pos, &blockEnd);
    for (;;) {
        const int e = lineEnd(text, s, blockEnd);
        advanceBlock(u, length, e, blockEnd);
        s = e;
        if (e > pos)
            break;
    }
    // Line by line until one does not fit wholly (entry K), and one more.
    for (bool partial = false;;) {
        partial = partial || top + pitch_ > roomHeight_;
        top += pitch_ + gapAbove(u, length, s, starts.back());
        add(s);
        if (partial)
            return;
        if (s <= length) {
            const int e = lineEnd(text, s, blockEnd);
            advanceBlock(u, length, e, blockEnd);
            s = e;
        }
    }
}

template <typename Visit>
bool PageLayout::linesBefore(const QString& text, int pos, Visit&& visit) const {
    const int length = static_cast<int>(text.size());
    if (length == 0)
        return false;
    pos = std::clamp(pos, 1, length + 1);
    const char16_t* u = units(text);

    // Paragraph by paragraph (block by block) backward: lay each out from its
    // start, as the forward layout does, and hand over its line starts.
    std::vector<int> lines;
    int end = pos;
    while (end > 1) {
        int blockEnd = 0;
        const int start = anchor(text, end - 1, &blockEnd);
        lines.clear();
        for (int s = start; s < end;) {
            lines.push_back(s);
            const int e = lineEnd(text, s, blockEnd);
            advanceBlock(u, length, e, blockEnd);
            s = e;
        }
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            if (!visit(*line))
                return true;
        }
        end = start;
    }
    return false;
}

int PageLayout::lineStartBefore(const QString& text, int pos, int num) const {
    if (num <= 0)
        return pos;
    int found = 1;
    const bool reached = linesBefore(text, pos, [&](int start) {
        found = start;
        return --num > 0;
    });
    return reached ? found : 1;
}

int PageLayout::previousPage(const QString& text, int pos) const {
    if (fullLines_ <= 0)
        return pos;
    const int length = static_cast<int>(text.size());
    const char16_t* u = units(text);
    // Up from the line above `pos` while the lines from the one found down
    // to it fit wholly, laid out from the one found as the page's top.
    int top = 0;
    int height = 0;
    const bool full = linesBefore(text, pos, [&](int start) {
        const int grown = top > 0 ? height + pitch_ + gapAbove(u, length, top, start) : pitch_;
        if (grown > roomHeight_)
            return false;
        height = grown;
        top = start;
        return true;
    });
    return full ? top : 1;
}

QString PageLayout::textForDrawing(QString line) {
    if (line.endsWith(QLatin1String("\r\n")))
        line.chop(2);
    else if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    for (QChar& c : line) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return line;
}

QString PageLayout::shownText(const QString& text, int start, int end, int* indent) const {
    const int length = static_cast<int>(text.size());
    if (indent)
        *indent = 0;
    start = std::clamp(start, 1, length + 1);
    end = std::clamp(end, start, length + 1);
    if (!g_.collapseBlanks && g_.wrapColumns <= 0)
        return textForDrawing(text.mid(start - 1, end - start));
    const char16_t* u = units(text);

    int i = start;
    if (g_.collapseBlanks && (start == 1 || breaksAt(u, length, start))) {
        while (i < end && isBlank(u[i]))
            ++i;
        if (i > start && i < end && u[i] != CR && indent)
            *indent = IndentCharacters * m_.fullWidth;
    }
    QString shown;
    shown.reserve(end - i);
    while (i < end) {
        const char16_t c = u[i];
        if (c == CR) {
            const int after = afterLineEnd(u, length, i);
            if (after >= end)
                break;
            // Joined on the page: a blank between Latin words, else nothing;
            // a run of blank lines shows nothing at all.
            if (joinsWithBlank(u, i, after))
                shown += QLatin1Char(' ');
            i = after;
            if (g_.collapseBlanks) {
                while (i < end && isBlank(u[i]))
                    ++i;
            }
            continue;
        }
        if (!hiddenBlank(u, length, i))
            shown += c < 32 ? QChar(u' ') : QChar(c);
        ++i;
    }
    return shown;
}

bool PageLayout::endsParagraph(const QString& text, int end) const {
    const int length = static_cast<int>(text.size());
    return end > length || breaksAt(units(text), length, end);
}

int PageLayout::wrapColumns(const QString& text) {
    // Widths of hard-wrapped lines, in half-width units: 35 to 80 characters
    // of the archives are 70 to 160 units; a band of two units each
    // side takes in the lines a punctuation rule made a little shorter.
    constexpr int MinColumns = 40;
    constexpr int MaxColumns = 200;
    constexpr int Band = 2;
    constexpr int Samples = 16;
    constexpr int SampleUnits = 16384;
    constexpr int MinLines = 20;
    constexpr int MinSharePercent = 40;

    const int length = static_cast<int>(text.size());
    const char16_t* u = units(text);
    std::vector<int> counts(MaxColumns + Band + 1, 0);
    int lines = 0;
    // The lines wholly inside [from, to).
    const auto sample = [&](int from, int to) {
        int s = from;
        if (s > 1) {
            while (s < to && u[s - 1] != CR)
                ++s;
        }
        to = std::min(to, length + 1);
        while (s < to) {
            int width = 0;
            bool blank = true;
            int e = s;
            while (e < to && u[e] != CR) {
                if (!isBlank(u[e]))
                    blank = false;
                width += columns(u[e]);
                ++e;
            }
            if (e >= to)
                break;
            if (!blank) {
                ++lines;
                if (width <= MaxColumns + Band)
                    ++counts[static_cast<size_t>(width)];
            }
            s = afterLineEnd(u, length, e);
        }
    };
    if (length <= Samples * SampleUnits) {
        sample(1, length + 2);
    } else {
        for (int k = 0; k < Samples; ++k) {
            const int from =
                1 + static_cast<int>(static_cast<qint64>(length - SampleUnits) * k / (Samples - 1));
            sample(from, from + SampleUnits);
        }
    }
    if (lines < MinLines)
        return 0;
    int best = 0;
    for (int w = MinColumns; w <= MaxColumns; ++w) {
        if (counts[static_cast<size_t>(w)] > counts[static_cast<size_t>(best)])
            best = w;
    }
    if (best == 0)
        return 0;
    int near = 0;
    for (int w = best - Band; w <= best + Band; ++w)
        near += counts[static_cast<size_t>(w)];
    return near * 100 >= lines * MinSharePercent ? best : 0;
}
