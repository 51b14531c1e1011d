#include "platform/CodePage.h"

#include <stdexcept>

#if __has_include(<iconv.h>)
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// One iconv descriptor per call: conversions are rare and large, so opening
// costs nothing next to the work, and no state is shared between callers.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Returns (size_t)-1 with errno set, as iconv does.
    size_t convert(char** in, size_t* inLeft, char** out, size_t* outLeft) {
        return iconv(cd_, in, inLeft, out, outLeft);
    }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

} // namespace

namespace CodePage {

QString fromGb18030(const char* data, qsizetype size) {
    QString result;
    if (size <= 0)
        return result;
    // Every GB18030 sequence of n bytes yields at most n UTF-16 code units
    // (four-byte sequences give at most a surrogate pair), and so does every
    // replaced byte: one code unit per input byte is always enough. Pages of
    // the buffer that are never written are never touched either.
    result.resize(size);
    Converter conv("UTF-16LE", "GB18030");
    char* in = const_cast<char*>(data);
    size_t inLeft = static_cast<size_t>(size);
    char* outStart = reinterpret_cast<char*>(result.data());
    char* out = outStart;
    size_t outLeft = static_cast<size_t>(size) * 2;
    auto putReplacement = [&]() {
        const char16_t r = 0xFFFD;
        std::memcpy(out, &r, 2);
        out += 2;
        outLeft -= 2;
    };
    while (inLeft > 0) {
        if (conv.convert(&in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == EILSEQ) {
            putReplacement();
            ++in;
            --inLeft;
            conv.reset();
        } else if (errno == EINVAL) {
            putReplacement();
            break;
        } else {
            throw std::runtime_error("GB18030 decoding ran out of room");
        }
    }
    result.resize((out - outStart) / 2);
    return result;
}

QByteArray toGb18030(QStringView text) {
    QByteArray result;
    if (text.isEmpty())
        return result;
    result.resize(text.size() * 4);
    Converter conv("GB18030", "UTF-16LE");
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.data()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char* outStart = result.data();
    char* out = outStart;
    size_t outLeft = static_cast<size_t>(result.size());
    while (inLeft > 0) {
        if (conv.convert(&in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // A lone surrogate: GB18030 has no code for it.
            *out++ = '?';
            --outLeft;
            in += 2;
            inLeft = inLeft >= 2 ? inLeft - 2 : 0;
            conv.reset();
        } else {
            throw std::runtime_error("GB18030 encoding ran out of room");
        }
    }
    result.resize(out - outStart);
    return result;
}

} // namespace CodePage

#else // no iconv (Windows): Qt's converter, slower but the same mapping

#include <QStringDecoder>
#include <QStringEncoder>

namespace CodePage {

QString fromGb18030(const char* data, qsizetype size) {
    QStringDecoder decoder("GB18030");
    if (!decoder.isValid())
        throw std::runtime_error("no GB18030 converter");
    return decoder.decode(QByteArrayView(data, size));
}

QByteArray toGb18030(QStringView text) {
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        throw std::runtime_error("no GB18030 converter");
    return encoder.encode(text);
}

} // namespace CodePage

#endif
