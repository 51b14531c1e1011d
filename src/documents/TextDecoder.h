#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of a text file into the book's one UTF-16 string.
namespace TextDecoder {

// What the first bytes of a file say about its encoding.
enum Encoding {
    NoMark = 0,   // no byte-order mark
    Utf8Bom = 1,  // EF BB BF
    Utf16LE = 2,  // FF FE (also FF FE 00 00)
    Utf16BE = 3,  // FE FF
};

// Looks only at the first three bytes.
Encoding DetectEncoding(const char* data, qsizetype size);

// Decodes a whole file, then makes every line feed that does not follow a
// carriage return a carriage return (see lineFeedsToReturns):
// - UTF-16LE / UTF-16BE: the mark is skipped, an odd last byte is dropped and
//   code units are taken as they are, unpaired surrogates included;
// - UTF-8 with a mark: malformed sequences become U+FFFD;
// - no mark: UTF-8 when the whole file is valid UTF-8 (a sequence cut short
//   by the end of the file is replaced by U+FFFD), GB18030 otherwise.
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }

// The view breaks lines at carriage returns; a line feed alone, the line end
// of most files here, would otherwise read as a blank. Changing it in place
// keeps every position of the text.
void lineFeedsToReturns(QString& text);

// Strict UTF-8 to UTF-16, one pass. Returns false, leaving `out` unspecified,
// at the first byte that is not well-formed UTF-8 (overlong forms, surrogates
// and values above U+10FFFF included). An incomplete sequence at the very end
// is accepted and becomes U+FFFD.
bool decodeStrictUtf8(const char* data, qsizetype size, QString& out);

} // namespace TextDecoder
