// EPUB files as they come: any bytes give a text or nothing, never a crash
// or a read outside what was allocated (the build adds AddressSanitizer).

#include "EpubText.h"
#include "FuzzCheck.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/quillory-fuzz-epub-" + std::to_string(getpid()) + ".epub";
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
    const std::string text = EpubText::extract(path);
    std::remove(path.c_str());
    // Nothing from nothing.
    if (size == 0)
        FUZZ_CHECK(text.empty());
    return 0;
}
