/*
 * Two memory hints, each compiled to nothing where unsupported: malloc_trim under glibc, huge-page
 * madvise under Linux.
 */
#include "platform/MemoryTrim.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace MemoryTrim {

void trim() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void preferHugePages(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    // begin rounds up, end down, to 2 MiB: data 0x1000 and size 5 MiB give 0x200000 to 0x400000,
    // one whole page.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace MemoryTrim
