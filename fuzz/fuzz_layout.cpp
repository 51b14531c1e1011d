// The layout engine on arbitrary text and measures within what the settings
// allow: line starts increase and stay inside the text, and paging backward
// meets the line starts paging forward found.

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
    const int flags = in.next(255);
    g.punctuationRules = flags & 1;
    g.collapseBlanks = flags & 4;
    g.wrapColumns = (flags >> 3) * 4;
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

    // Forward from a position anywhere.
    std::vector<int> starts;
    const int pos = 1 + pick % (length + 1);
    layout.countLines(text, pos, starts);
    FUZZ_CHECK(int(starts.size()) == lines + 2);
    for (size_t i = 0; i < starts.size(); ++i) {
        FUZZ_CHECK(starts[i] >= 1 && starts[i] <= length + 1);
        if (i > 0)
            FUZZ_CHECK(starts[i] > starts[i - 1] || starts[i] == length + 1);
    }
    if (length > 0 && pos <= length)
        FUZZ_CHECK(starts[0] == pos);

    // Forward from the start, then back from every line found: each step
    // back lands on the line start before it.
    layout.countLines(text, 1, starts);
    for (int i = 1; i < int(starts.size()); ++i) {
        if (starts[size_t(i)] > length)
            break;
        FUZZ_CHECK(layout.lineStartBefore(text, starts[size_t(i)], 1) == starts[size_t(i) - 1]);
        FUZZ_CHECK(layout.lineStartBefore(text, starts[size_t(i)], i) == 1);
    }
    if (lines > 0 && starts[size_t(lines)] <= length)
        FUZZ_CHECK(layout.previousPage(text, starts[size_t(lines)]) == 1);

    // Any position: one line back stays inside the text and before it.
    const int before = layout.lineStartBefore(text, pos, 1);
    FUZZ_CHECK(before >= 1 && (before < pos || pos == 1));
    return 0;
}
