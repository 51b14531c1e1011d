#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>

// The code page of stored text and of text files without a byte-order mark.
// GB18030 is a strict superset of GBK: every GBK byte sequence decodes the
// same, and GBK's user-defined codes become private-use characters.
//
// GB18030 and Big5-HKSCS are decoded straight to UTF-16 by tables that the
// build made from the system's converter (CodeTables.h); other encodings, and
// the last few bytes of an input, go through the converter itself. Both give
// the same text.
namespace CodePage {

// Decodes a legacy multi-byte encoding a piece at a time, for input read in
// chunks. `charset` is an iconv name ("GB18030", "BIG5-HKSCS", "EUC-TW",
// "SHIFT_JIS"...) of an encoding that never needs more than one UTF-16 unit
// per input byte; the constructor throws std::runtime_error when the system
// has no such converter.
class Decoder {
public:
    // Through the build's tables where the encoding has them, or always
    // through the system's converter, which the tables must match.
    enum class Method { Tables, Converter };

    explicit Decoder(const char* charset, Method method = Method::Tables);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Decodes the sequences that start in [s, end) into `out`, which must
    // have room for one unit per byte; `out` is moved past what was written.
    // A sequence cut short by `end` is left for the next piece unless `last`,
    // when it becomes one U+FFFD. Malformed bytes become U+FFFD, one per byte.
    // Returns the first byte not consumed.
    const char* decode(const char* s, const char* end, bool last, char16_t*& out);
    // The same, writing nothing at or past `outEnd`: nullptr when the text
    // does not fit there (what was written then is of no use).
    const char* decode(const char* s, const char* end, bool last, char16_t*& out, char16_t* outEnd);
    // Adds to `units` the number of UTF-16 units decode writes for the same
    // bytes, and returns what decode returns.
    const char* count(const char* s, const char* end, bool last, qint64& units);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether the system can decode `charset`.
bool canDecode(const char* charset);

// Decodes GB18030 bytes. Malformed bytes become U+FFFD, one per byte, and
// decoding goes on; a truncated sequence at the end becomes one U+FFFD.
QString fromGb18030(const char* data, qsizetype size);
inline QString fromGb18030(const QByteArray& bytes) {
    return fromGb18030(bytes.constData(), bytes.size());
}

// Encodes text as GB18030. Unpaired surrogates, which have no encoding,
// become "?".
QByteArray toGb18030(QStringView text);

} // namespace CodePage
