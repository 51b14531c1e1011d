// The work of the EPUB format plug-in, in a library of its own that the
// plug-in loads when a book is offered to it (EpubPlugin.cpp): the book's
// text goes to a private temporary file (UTF-8 with a byte-order mark)
// whose name is returned; the reader reads that file and deletes it.

#include "EpubText.h"
#include "PluginText.h"
#include "QuilloryPlugin.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <cstdio>
#include <filesystem>
#include <random>
#else
#include <unistd.h>
#endif

namespace {

// A file name back to UTF-16; bytes that are no UTF-8 are taken as Latin-1.
std::u16string fromUtf8(const std::string& s) {
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b < 0x80                ? 0
                          : b >= 0xC2 && b < 0xE0 ? 1
                          : b >= 0xE0 && b < 0xF0 ? 2
                          : b >= 0xF0 && b < 0xF5 ? 3
                                                  : -1;
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        char32_t c = b;
        if (ok && extra > 0) {
            c = b & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
                ok = ok && (t & 0xC0) == 0x80;
                c = (c << 6) | (t & 0x3F);
            }
        }
        if (!ok) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Writes `text` with a UTF-8 byte-order mark to a new file that only this
// user can read; returns its name, or an empty string.
std::string writeTemporary(const std::string& text) {
    const std::string bom = "\xEF\xBB\xBF";
#ifdef _WIN32
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("quillory-epub-" + std::to_string(random()) + ".txt");
        if (std::FILE* f = std::fopen(path.string().c_str(), "wbx")) {
            const bool ok = std::fwrite(bom.data(), 1, bom.size(), f) == bom.size() &&
                            std::fwrite(text.data(), 1, text.size(), f) == text.size();
            std::fclose(f);
            if (ok)
                return path.u8string();
            std::filesystem::remove(path);
            return std::string();
        }
    }
    return std::string();
#else
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/quillory-epub-XXXXXX.txt";
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        return std::string();
    auto writeAll = [fd](const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    const bool written = writeAll(bom) && writeAll(text);
    const bool ok = close(fd) == 0 && written;
    if (!ok) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
#endif
}

// The returned name and why the last file gave none; calls come one at a
// time from the reader's UI thread.
std::u16string convertedName;
const char16_t* refusal = nullptr;

} // namespace

extern "C" {

// ReadExtFile and ReadExtFileError of the plug-in.

QUILLORY_PLUGIN_EXPORT const char16_t* EpubReadFile(const char16_t* fileName) {
    // Nothing may leave this function as an exception: it would cross into
    // the reader and end it.
    refusal = nullptr;
    try {
        if (!fileName)
            return nullptr;
        bool protectedBook = false;
        const std::string text = EpubText::extract(toUtf8(fileName), &protectedBook);
        if (protectedBook)
            refusal = u"此书受数字版权保护（章节已加密），无法打开！";
        if (text.empty())
            return nullptr;
        const std::string path = writeTemporary(text);
        if (path.empty())
            return nullptr;
        convertedName = fromUtf8(path);
        return convertedName.c_str();
    } catch (...) {
        return nullptr;
    }
}

QUILLORY_PLUGIN_EXPORT const char16_t* EpubReadError() {
    return refusal;
}

} // extern "C"
