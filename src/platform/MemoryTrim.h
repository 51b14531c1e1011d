#pragma once

// Gives the memory the process freed back to the system, where the C library
// can: glibc keeps freed heap pages for reuse until asked (malloc_trim). A
// no-op elsewhere.
#include <cstddef>

namespace MemoryTrim {

void trim();

// Asks the system to back the whole 2 MiB pages within [data, data + size)
// with huge pages when they are first written: a buffer of tens of
// megabytes then costs a few dozen page faults rather than tens of
// thousands. A no-op where there are none.
void preferHugePages(void* data, size_t size);

} // namespace MemoryTrim
