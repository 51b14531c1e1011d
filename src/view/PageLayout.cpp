#include "view/PageLayout.h"

#include <algorithm>

namespace {

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;
// A line break moves back by at most this many characters to keep
// punctuation where it belongs; a longer run of punctuation breaks anyway.
constexpr int MaxPunctuationShift = 3;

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

// True when a line ending just before `e` ends its paragraph.
bool endsParagraph(const char16_t* u, int e) {
    if (e < 2)
        return false;
    return u[e - 1] == CR || (e >= 3 && u[e - 1] == LF && u[e - 2] == CR);
}

// After a line that ended at `e`, the end of the block the next line belongs
// to: a new paragraph starts a new block; otherwise blocks follow each other.
void advanceBlock(const char16_t* u, int e, int& blockEnd) {
    if (endsParagraph(u, e))
        blockEnd = e + PageLayout::BlockUnits;
    else if (e >= blockEnd)
        blockEnd += PageLayout::BlockUnits;
}

} // namespace

PageLayout::PageLayout(const PageMetrics& metrics, const PageGeometry& geometry,
                       ParagraphCache* cache)
    : m_(metrics), g_(geometry), cache_(cache) {
    pitch_ = std::max(1, m_.lineHeight + g_.rows);
    const int room = g_.height - g_.margins.top() - g_.margins.bottom();
    fullLines_ = std::max(0, room / pitch_);
    room_ = g_.width - g_.margins.left() - g_.margins.right();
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
            const int start = j + 1 <= length && u[j + 1] == LF ? j + 2 : j + 1;
            if (start <= pos) {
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
    for (;;) {
        const char16_t c = u[i];
        if (c == CR)
            return i + 1 <= length && u[i + 1] == LF ? i + 2 : i + 1;
        const int next =
            isHighSurrogate(c) && i < length && isLowSurrogate(u[i + 1]) ? i + 2 : i + 1;
        x += unitWidth(c);
        if (next >= blockEnd)
            return next;
        // Look one character ahead: the line closes as soon as the next one
        // would not fit. A line end right after a full line stays on it.
        if (u[next] == CR || x <= room_ - unitWidth(u[next])) {
            i = next;
            continue;
        }

        int b = next;
        // Blanks that run into the end of the paragraph hang on this line
        // rather than make an empty line of their own.
        int j = b;
        while (j < blockEnd && isBlank(u[j]))
            ++j;
        if (j >= blockEnd)
            return j;
        if (u[j] == CR)
            return j + 1 <= length && u[j + 1] == LF ? j + 2 : j + 1;

        if (g_.punctuationRules) {
            auto previous = [&](int p) {
                return p - 2 >= start && isLowSurrogate(u[p - 1]) && isHighSurrogate(u[p - 2])
                           ? p - 2
                           : p - 1;
            };
            auto misplaced = [&](int p) { return isClosing(u[p]) || isOpening(u[previous(p)]); };
            int moved = b;
            for (int step = 0; step < MaxPunctuationShift && misplaced(moved); ++step) {
                const int p = previous(moved);
                if (p <= start)
                    break; // the line keeps at least one character
                moved = p;
            }
            if (!misplaced(moved))
                b = moved;
        }
        return b;
    }
}

void PageLayout::countLines(const QString& text, int pos, std::vector<int>& starts) const {
    const int length = static_cast<int>(text.size());
    const int n = fullLines_ + 2;
    starts.assign(static_cast<size_t>(n), length + 1);
    if (length == 0)
        return;
    pos = std::clamp(pos, 1, length);
    starts[0] = pos;
    const char16_t* u = units(text);

    // Lay out from the paragraph's start to the line that holds `pos`: the
    // page's first line ends where that line ends.
    int blockEnd = 0;
    int s = anchor(text, pos, &blockEnd);
    for (;;) {
        const int e = lineEnd(text, s, blockEnd);
        advanceBlock(u, e, blockEnd);
        s = e;
        if (e > pos)
            break;
    }
    int k = 1;
    starts[1] = s;
    while (k + 1 < n && s <= length) {
        const int e = lineEnd(text, s, blockEnd);
        advanceBlock(u, e, blockEnd);
        s = e;
        starts[static_cast<size_t>(++k)] = s;
    }
}

int PageLayout::lineStartBefore(const QString& text, int pos, int num) const {
    const int length = static_cast<int>(text.size());
    if (num <= 0)
        return pos;
    if (length == 0)
        return 1;
    pos = std::clamp(pos, 1, length + 1);
    const char16_t* u = units(text);

    // Paragraph by paragraph (block by block) backward: lay each out from its
    // start, as the forward layout does, and count its line starts.
    std::vector<int> lines;
    int end = pos;
    while (end > 1) {
        int blockEnd = 0;
        const int start = anchor(text, end - 1, &blockEnd);
        lines.clear();
        for (int s = start; s < end;) {
            lines.push_back(s);
            const int e = lineEnd(text, s, blockEnd);
            advanceBlock(u, e, blockEnd);
            s = e;
        }
        if (static_cast<int>(lines.size()) >= num)
            return lines[lines.size() - static_cast<size_t>(num)];
        num -= static_cast<int>(lines.size());
        end = start;
    }
    return 1;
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
