#include "documents/ScriptConverter.h"

#include "platform/LibraryFunction.h"

#include <QLibrary>
#include <algorithm>
#include <opencc.h>

namespace {

// OpenCC, loaded by the first line that needs converting rather than
// linked: a reader who never turns conversion on never carries it (nor its
// dictionary library). The header still gives the types.
struct OpenccApi {
    decltype(&opencc_open) open = nullptr;
    decltype(&opencc_close) close = nullptr;
    decltype(&opencc_convert_utf8) convert = nullptr;
    decltype(&opencc_convert_utf8_free) free = nullptr;
};

// The library's functions; null when it cannot be loaded (tried once).
const OpenccApi* openccApi() {
    static OpenccApi api;
    static const bool loaded = [] {
        // Never unloaded (the QLibrary going leaves the library loaded):
        // converters opened in it live as long as their reader.
        QLibrary lib(QStringLiteral(QUILLORY_OPENCC_LIBRARY));
        return lib.load() && resolveFunction(lib, "opencc_open", api.open) &&
               resolveFunction(lib, "opencc_close", api.close) &&
               resolveFunction(lib, "opencc_convert_utf8", api.convert) &&
               resolveFunction(lib, "opencc_convert_utf8_free", api.free);
    }();
    return loaded ? &api : nullptr;
}

// What opencc_open returns when it fails.
void* const kNotOpened = reinterpret_cast<void*>(-1);

// About ten pages of lines.
constexpr qsizetype RecentLines = 256;

} // namespace

ScriptConverter::ScriptConverter(QByteArray toTraditionalConfig, QByteArray toSimplifiedConfig)
    : toTraditional_(std::move(toTraditionalConfig)), toSimplified_(std::move(toSimplifiedConfig)) {
}

ScriptConverter::~ScriptConverter() = default;

QString ScriptConverter::toTraditional(const QString& line) {
    return toTraditional_.convertLine(line);
}

QString ScriptConverter::toSimplified(const QString& line) {
    return toSimplified_.convertLine(line);
}

ScriptConverter::Direction::~Direction() {
    if (handle_)
        openccApi()->close(handle_);
}

void* ScriptConverter::Direction::handle() {
    if (!tried_) {
        tried_ = true;
        if (const OpenccApi* api = openccApi()) {
            void* opened = api->open(config_.constData());
            handle_ = opened == kNotOpened ? nullptr : opened;
        }
    }
    return handle_;
}

QString ScriptConverter::Direction::convert(QStringView utf16) {
    const QByteArray in = utf16.toUtf8();
    char* out = openccApi()->convert(handle_, in.constData(), static_cast<size_t>(in.size()));
    if (!out)
        return utf16.toString();
    // A NUL in the line ends OpenCC's output there: the result is then
    // shorter and the caller goes character by character.
    QString result = QString::fromUtf8(out);
    openccApi()->free(out);
    return result;
}

QString ScriptConverter::Direction::convertLine(const QString& line) {
    // ASCII is the same in both scripts: a blank line or a line of Latin
    // text needs no conversion.
    if (std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return line;
    if (!handle())
        return line;
    if (const auto found = recent_.constFind(line); found != recent_.cend())
        return *found;
    if (recent_.size() >= RecentLines)
        recent_.clear();
    return *recent_.insert(line, convertUnremembered(line));
}

QString ScriptConverter::Direction::convertUnremembered(const QString& line) {
    if (line.isValidUtf16()) {
        QString whole = convert(line);
        if (whole.size() == line.size())
            return whole;
    }
    QString shown = line;
    QChar* out = shown.data();
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = line.at(i);
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < size && line.at(i + 1).isLowSurrogate()) {
            units = 2;
        } else if (c.isSurrogate() || c.unicode() < 0x80) {
            ++i;
            continue;
        }
        const QString one = convert(QStringView(line).mid(i, units));
        if (one.size() == units)
            std::copy(one.cbegin(), one.cend(), out + i);
        i += units;
    }
    return shown;
}
