// The regular expressions of find and of the table of contents: any pattern
// compiles or is refused with a message, and the matches of one that
// compiles lie inside the text, in order, without overlap.

#include "FuzzCheck.h"
#include "navigation/TRegExp.h"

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
    const QString engine = TRegExp::EnginePattern(pattern, &origins);
    FUZZ_CHECK(origins.size() == engine.size());
    for (int o : origins)
        FUZZ_CHECK(o >= 0 && o <= pattern.size());

    TRegExp re;
    if (!re.SetPattern(pattern)) {
        FUZZ_CHECK(!re.ErrorText().isEmpty());
        return 0;
    }
    FUZZ_CHECK(re.ErrorText().isEmpty());

    MatchScan scan(re, text);
    for (int slices = 0; !scan.Run(50) && slices < 20; ++slices) {
    }
    const TMatchCollection& found = scan.Matches();
    int end = 0;
    for (int i = 0; i < found.Count(); ++i) {
        FUZZ_CHECK(found.Length(i) > 0);
        FUZZ_CHECK(found.FirstIndex(i) >= end);
        end = found.FirstIndex(i) + found.Length(i);
        FUZZ_CHECK(end <= text.size());
    }
    return 0;
}
