#include "platform/CodePage.h"

#include <stdexcept>

#if __has_include(<iconv.h>)
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace CodePage {

namespace {

iconv_t openConverter(const char* to, const char* from) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    return cd;
}

} // namespace

struct Decoder::State {
    explicit State(const char* charset) : cd(openConverter("UTF-16LE", charset)) {}
    ~State() { iconv_close(cd); }
    iconv_t cd;
};

Decoder::Decoder(const char* charset) : state_(std::make_unique<State>(charset)) {}
Decoder::~Decoder() = default;

bool canDecode(const char* charset) {
    const iconv_t cd = iconv_open("UTF-16LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

const char* Decoder::decode(const char* s, const char* end, bool last, char16_t*& out) {
    char* in = const_cast<char*>(s);
    size_t inLeft = static_cast<size_t>(end - s);
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(out);
        // At most one unit per input byte: the room the caller gives.
        size_t outLeft = inLeft * 2;
        const size_t r = iconv(state_->cd, &in, &inLeft, &o, &outLeft);
        out = reinterpret_cast<char16_t*>(o);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == EINVAL) {
            if (!last)
                return in; // finished with the next piece
            // No multi-byte sequence of these code pages holds a line feed:
            // with one among the last bytes the sequence is malformed, as it
            // would be with more input after it, not cut short. Decoding a
            // file in parts cut after line feeds then gives the same text as
            // decoding it whole.
            if (!std::memchr(in, '\n', inLeft)) {
                *out++ = 0xFFFD;
                in = const_cast<char*>(end);
                break;
            }
        } else if (errno != EILSEQ) {
            throw std::runtime_error("decoding ran out of room");
        }
        // A byte that starts no sequence.
        *out++ = 0xFFFD;
        ++in;
        --inLeft;
        iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (last) {
        // A converter may hold back a character that could combine with the
        // next one (Big5-HKSCS does). Its bytes were read without output, so
        // the caller's room holds it.
        char* o = reinterpret_cast<char*>(out);
        size_t outLeft = 8;
        iconv(state_->cd, nullptr, nullptr, &o, &outLeft);
        out = reinterpret_cast<char16_t*>(o);
    }
    return in;
}

QByteArray toGb18030(QStringView text) {
    QByteArray result;
    if (text.isEmpty())
        return result;
    result.resize(text.size() * 4);
    // One converter per thread, opened once (values are bound one at a
    // time, thousands per batch), back in its initial state for every text.
    struct Converter {
        iconv_t cd;
        ~Converter() { iconv_close(cd); }
    };
    thread_local const Converter encoder{openConverter("GB18030", "UTF-16LE")};
    const iconv_t cd = encoder.cd;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.data()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char* outStart = result.data();
    char* out = outStart;
    size_t outLeft = static_cast<size_t>(result.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL) {
            throw std::runtime_error("GB18030 encoding ran out of room");
        }
        // A lone surrogate: GB18030 has no code for it.
        *out++ = '?';
        --outLeft;
        in += 2;
        inLeft = inLeft >= 2 ? inLeft - 2 : 0;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    result.resize(out - outStart);
    return result;
}

} // namespace CodePage

#else // no iconv (Windows): Qt's converter, slower but the same mapping

#include <QStringDecoder>
#include <QStringEncoder>

namespace CodePage {

struct Decoder::State {
    explicit State(const char* charset) : decoder(charset) {}
    QStringDecoder decoder;
};

Decoder::Decoder(const char* charset) : state_(std::make_unique<State>(charset)) {
    if (!state_->decoder.isValid())
        throw std::runtime_error(std::string("no converter for ") + charset);
}
Decoder::~Decoder() = default;

bool canDecode(const char* charset) {
    return QStringDecoder(charset).isValid();
}

const char* Decoder::decode(const char* s, const char* end, bool, char16_t*& out) {
    // The decoder keeps a cut sequence for the next piece itself.
    QChar* o =
        state_->decoder.appendToBuffer(reinterpret_cast<QChar*>(out), QByteArrayView(s, end - s));
    out = reinterpret_cast<char16_t*>(o);
    return end;
}

QByteArray toGb18030(QStringView text) {
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        throw std::runtime_error("no GB18030 converter");
    return encoder.encode(text);
}

} // namespace CodePage

#endif

namespace CodePage {

QString fromGb18030(const char* data, qsizetype size) {
    if (size <= 0)
        return QString();
    // One code unit per input byte is always enough; pages of the buffer
    // that are never written are never touched either.
    QString result(size, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = begin;
#if __has_include(<iconv.h>)
    // One converter per thread, opened once: stored texts are decoded one
    // short value at a time, thousands per query. A whole decode (`last`)
    // leaves it in its initial state.
    thread_local Decoder decoder("GB18030");
#else
    Decoder decoder("GB18030");
#endif
    decoder.decode(data, data + size, true, out);
    result.resize(out - begin);
    return result;
}

} // namespace CodePage
