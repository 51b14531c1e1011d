// The layout engine on arbitrary text and measures within what the settings
// allow: line starts increase and stay inside the text, a page's lines fit
// it, paging backward meets the line starts paging forward found, and the
// page before a position shows every line above it.

#include "FuzzCheck.h"
#include "view/PageLayout.h"

#include <vector>

namespace {

// Reads the measures off the front of the input.
struct Reader {
    const uint8_t* data;
    size_t size;
    int next(int limit) {
        int v = 0;
        if (size >= 2) {
            v = data[0] | data[1] << 8;
            data += 2;
            size -= 2;
        }
        return v % (limit + 1);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    PageMetrics m;
    m.lineHeight = 1 + in.next(700);
    m.fullWidth = 1 + in.next(700);
    m.halfWidth = 1 + in.next(700);
    PageGeometry g;
    g.width = in.next(8000);
    g.height = in.next(8000);
    g.margins = QMargins(in.next(1000), in.next(1000), in.next(1000), in.next(1000));
    g.rows = in.next(1000);
    const int flags = in.next(65535);
    g.punctuationRules = flags & 1;
    g.collapseBlanks = flags & 4;
    g.wrapColumns = ((flags >> 3) & 31) * 4;
    g.paragraphGap = flags >> 8;
    const int pick = in.next(65535);

    // The rest is the text, as UTF-16 code units (CR, LF and surrogates
    // included).
    QString text;
    for (size_t i = 0; i + 1 < in.size; i += 2)
        text += QChar(char16_t(in.data[i] | in.data[i + 1] << 8));
    const int length = int(text.size());

    ParagraphCache cache;
    const PageLayout layout(m, g, (flags & 2) ? &cache : nullptr);
    const int lines = layout.fullLines();
    FUZZ_CHECK(lines >= 0);
    if (lines > 200)
        return 0; // a page this tall says nothing more, only slower

    // Forward from a position anywhere: K lines fit wholly, no more than L
    // and exactly L without paragraph gaps; the line after them does not.
    std::vector<int> starts;
    std::vector<int> tops;
    const int pos = 1 + pick % (length + 1);
    layout.countLines(text, pos, starts, &tops);
    const int whole = int(starts.size()) - 2;
    FUZZ_CHECK(whole >= 0 && whole <= lines);
    FUZZ_CHECK(g.paragraphGap > 0 || whole == lines);
    FUZZ_CHECK(tops.size() == starts.size() && tops[0] == 0);
    const int room = g.height - g.margins.top() - g.margins.bottom();
    FUZZ_CHECK(whole == 0 || tops[size_t(whole) - 1] + layout.pitch() <= room);
    FUZZ_CHECK(tops[size_t(whole)] + layout.pitch() > room);
    for (size_t i = 0; i < starts.size(); ++i) {
        FUZZ_CHECK(starts[i] >= 1 && starts[i] <= length + 1);
        if (i > 0) {
            FUZZ_CHECK(starts[i] > starts[i - 1] || starts[i] == length + 1);
            FUZZ_CHECK(tops[i] >= tops[i - 1] + layout.pitch());
        }
    }
    if (length > 0 && pos <= length)
        FUZZ_CHECK(starts[0] == pos);

    // Forward from the start, then back from every line found: each step
    // back lands on the line start before it.
    layout.countLines(text, 1, starts);
    const int firstWhole = int(starts.size()) - 2;
    for (int i = 1; i < int(starts.size()); ++i) {
        if (starts[size_t(i)] > length)
            break;
        FUZZ_CHECK(layout.lineStartBefore(text, starts[size_t(i)], 1) == starts[size_t(i) - 1]);
        FUZZ_CHECK(layout.lineStartBefore(text, starts[size_t(i)], i) == 1);
    }
    if (lines > 0 && starts[size_t(firstWhole)] <= length)
        FUZZ_CHECK(layout.previousPage(text, starts[size_t(firstWhole)]) == 1);

    // Any position: one line back stays inside the text and before it.
    const int before = layout.lineStartBefore(text, pos, 1);
    FUZZ_CHECK(before >= 1 && (before < pos || pos == 1));

    // The page before it shows every line above it, and the page one line
    // higher would not.
    if (lines > 0 && length > 0) {
        const auto nextPage = [&](int from) {
            layout.countLines(text, from, starts);
            return starts[starts.size() - 2];
        };
        const int back = layout.previousPage(text, pos);
        FUZZ_CHECK(back >= 1 && back <= pos);
        FUZZ_CHECK(nextPage(back) >= pos);
        if (back > 1)
            FUZZ_CHECK(nextPage(layout.lineStartBefore(text, back, 1)) < pos);
    }
    return 0;
}
