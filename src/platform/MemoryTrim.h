#pragma once

// Gives the memory the process freed back to the system, where the C library
// can: glibc keeps freed heap pages for reuse until asked (malloc_trim). A
// no-op elsewhere.
namespace MemoryTrim {

void trim();

} // namespace MemoryTrim
