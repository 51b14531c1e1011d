// The regular expressions of find and of the table of contents: any pattern
// compiles or is refused with a message, and the matches of one that
// compiles lie inside the text, in order, without overlap.

#include "FuzzCheck.h"
#include "navigation/RegularExpression.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The pattern, a NUL, then the text.
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const size_t patternSize = nul ? size_t(static_cast<const char*>(nul) - bytes) : size;
    const QString pattern = QString::fromUtf8(bytes, qsizetype(patternSize));
    const QString text =
        patternSize < size
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes + patternSize + 1),
                                 qsizetype((size - patternSize - 1) / 2))
            : QString();

    QList<int> origins;
    const QString engine = RegularExpression::enginePattern(pattern, &origins);
    FUZZ_CHECK(origins.size() == engine.size());
    for (int o : origins)
        FUZZ_CHECK(o >= 0 && o <= pattern.size());

    RegularExpression re;
    if (!re.setPattern(pattern)) {
        FUZZ_CHECK(!re.errorText().isEmpty());
        return 0;
    }
    FUZZ_CHECK(re.errorText().isEmpty());

    MatchScan scan(re, text);
    for (int slices = 0; !scan.run(50) && slices < 20; ++slices) {
    }
    const MatchList& found = scan.matches();
    int end = 0;
    for (int i = 0; i < found.count(); ++i) {
        FUZZ_CHECK(found.length(i) > 0);
        FUZZ_CHECK(found.firstIndex(i) >= end);
        end = found.firstIndex(i) + found.length(i);
        FUZZ_CHECK(end <= text.size());
    }
    return 0;
}
