#include "documents/ScriptConverter.h"

#include <algorithm>
#include <opencc.h>

namespace {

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
        opencc_close(handle_);
}

void* ScriptConverter::Direction::handle() {
    if (!tried_) {
        tried_ = true;
        void* opened = opencc_open(config_.constData());
        handle_ = opened == kNotOpened ? nullptr : opened;
    }
    return handle_;
}

QString ScriptConverter::Direction::convert(QStringView utf16) {
    const QByteArray in = utf16.toUtf8();
    char* out = opencc_convert_utf8(handle_, in.constData(), static_cast<size_t>(in.size()));
    if (!out)
        return utf16.toString();
    // A NUL in the line ends OpenCC's output there: the result is then
    // shorter and the caller goes character by character.
    QString result = QString::fromUtf8(out);
    opencc_convert_utf8_free(out);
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
