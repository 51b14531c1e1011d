#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Turns the bytes of a text file into the book's one UTF-16 string.
//
// - FF FE: UTF-16LE; FE FF: UTF-16BE. The mark is skipped, an odd last byte is
//   dropped, code units are taken as they are (unpaired surrogates included).
// - EF BB BF: UTF-8; malformed sequences become U+FFFD.
// - No mark: UTF-8 when the whole file is well-formed UTF-8 (a sequence cut
//   short by the end of the file becomes U+FFFD); otherwise the encoding the
//   start of the file shows (EncodingDetector): GB18030 (a superset of GBK)
//   unless it is clearly Big5 or another legacy encoding. Malformed bytes
//   become U+FFFD.
// - A chosen encoding overrides all of that; a byte-order mark of that same
//   encoding is still skipped.
//
// Then every line feed that does not follow a carriage return becomes a
// carriage return: the view breaks lines at carriage returns, and a line feed
// alone, the line end of most files here, would otherwise read as a blank.
// Nothing changes length, so every position in the text stays the same.
//
// Large inputs are cut after line feeds (a byte 0A never occurs inside a
// UTF-8 or GB18030 sequence) and the parts are decoded on several threads,
// each reading its part in small chunks, so that the whole file is never held
// in memory beside its text.
namespace TextDecoder {

enum Encoding {
    NoMark = 0,  // no byte-order mark
    Utf8Bom = 1, // EF BB BF
    Utf16LE = 2, // FF FE (also FF FE 00 00)
    Utf16BE = 3, // FE FF
};

// Looks only at the first three bytes.
Encoding detectEncoding(const char* data, qsizetype size);

// One part of the input, read front to back.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `max` bytes; 0 at the end of the part, -1 on a read error.
    virtual qint64 read(char* into, qint64 max) = 0;
};

// Opens the bytes [begin, end) of the input.
using SourceFactory = std::function<std::unique_ptr<ByteSource>(qint64 begin, qint64 end)>;

// Decodes an input of `size` bytes; nothing when a read failed. `parts` 0
// chooses the number of parts from the size and the processor; tests force
// it to show that the cuts change nothing. `chosen` is an encoding id
// (EncodingDetector) to read the input in, empty to detect it; `used`
// receives the id of the encoding read.
std::optional<QString> decode(const SourceFactory& open, qint64 size, int parts = 0,
                              const QString& chosen = QString(), QString* used = nullptr);

// Decodes bytes in memory.
QString decode(const char* data, qsizetype size, const QString& chosen = QString(),
               QString* used = nullptr);
inline QString decode(const QByteArray& bytes, const QString& chosen = QString(),
                      QString* used = nullptr) {
    return decode(bytes.constData(), bytes.size(), chosen, used);
}

} // namespace TextDecoder
