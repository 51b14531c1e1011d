#pragma once

#include <cstdint>
#include <string>

namespace EpubText {

// All the bytes one book may make the plug-in decompress, over every entry
// it reads (container, package document, chapters). A novel of ten million
// characters is about 60 MB of XHTML; a file that asks for more (a zip bomb)
// gives the text read before the limit.
constexpr std::uint64_t MaxUncompressedBytes = 128ull << 20;

// The plain text of an EPUB file (`path` in the file system's encoding):
// the documents of the package's spine in order, each paragraph, heading or
// other block on a line of its own, paragraphs indented with two ideographic
// spaces, an empty line between documents. UTF-8, lines ending in "\n".
// Empty when the file is no EPUB or holds no text; what could be read when
// it is damaged part of the way. A book whose chapters are encrypted
// (listed in META-INF/encryption.xml) gives nothing, and `protectedBook`,
// when given, says so.
std::string extract(const std::string& path, bool* protectedBook = nullptr);

} // namespace EpubText
