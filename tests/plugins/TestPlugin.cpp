// A format plug-in for the tests, built in several variants from this one
// file (see CMakeLists.txt): its kind, position and keyword, and what
// ReadExtFile does, come from compile definitions.
//
// The made-up format it converts: a file that starts with the line "QDM1"
// followed by UTF-8 text. A head variant takes names of the form
// "qdm:<file name>". Every call of ReadExtFile is appended to the file named
// by QUILLORY_TEST_PLUGIN_LOG as "<variant>\t<name given>\t<name returned>".

#include "PluginText.h"
#include "QuilloryPlugin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#define TP_NOTHING 0
#define TP_CONVERT 1
#define TP_ECHO 2
#define TP_NAMED 3 // returns the name in QUILLORY_TEST_PLUGIN_RESULT

namespace {

// Names are ASCII in the tests' temporary folders, but the given name is not.
std::u16string fromAscii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

void log(const std::string& given, const std::string& returned) {
    if (const char* path = std::getenv("QUILLORY_TEST_PLUGIN_LOG")) {
        std::ofstream out(path, std::ios::app);
        out << TP_NAME << '\t' << given << '\t' << returned << '\n';
    }
}

std::string convert(std::string name) {
    if (name.rfind("qdm:", 0) == 0)
        name.erase(0, 4);
    std::ifstream in(name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    if (bytes.rfind("QDM1\n", 0) != 0)
        return std::string();
    const char* dir = std::getenv("TMPDIR");
    std::string temp = std::string(dir && *dir ? dir : "/tmp") + "/quillory-qdm-XXXXXX.txt";
    const int fd = mkstemps(temp.data(), 4);
    if (fd < 0)
        return std::string();
    const std::string text = "\xEF\xBB\xBF" + bytes.substr(5);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written ? temp : std::string();
}

std::u16string returned;

} // namespace

extern "C" {

QUILLORY_PLUGIN_EXPORT const char16_t* PluginType(int kind) {
    return kind == 3 ? TP_KIND : u"";
}

QUILLORY_PLUGIN_EXPORT const char16_t* UrlPosition(int kind) {
    return kind == 3 ? TP_POSITION : u"";
}

#ifndef TP_NO_KEYWORD
QUILLORY_PLUGIN_EXPORT const char16_t* UrlKeyWord(int kind) {
    return kind == 3 ? TP_KEYWORD : u"";
}
#endif

QUILLORY_PLUGIN_EXPORT const char16_t* ReadExtFile(const char16_t* fileName) {
    const std::string given = toUtf8(fileName);
    std::string result;
    if (TP_MODE == TP_CONVERT)
        result = convert(given);
    else if (TP_MODE == TP_ECHO)
        result = given;
    else if (const char* named = std::getenv("QUILLORY_TEST_PLUGIN_RESULT"); TP_MODE == TP_NAMED)
        result = named ? named : "";
    log(given, result);
    if (result.empty())
        return nullptr;
    returned = TP_MODE == TP_ECHO ? std::u16string(fileName) : fromAscii(result);
    return returned.c_str();
}

#ifdef TP_REFUSES
// Why it converts nothing, its lines broken the Windows way and with a lone
// carriage return.
QUILLORY_PLUGIN_EXPORT const char16_t* ReadExtFileError(int) {
    return u"此书已加密，无法转换。\r\n请换一个文件。\r谢谢！";
}
#endif

} // extern "C"
