#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
// Large inputs are cut into parts just after line feeds (a byte 0A never
// occurs inside a UTF-8 or legacy multi-byte sequence; in UTF-16 the cut
// follows a line-feed unit), so that every part starts a line and decodes on
// its own. A part's UTF-16 units can be counted without decoding it, and each
// part is decoded straight into the one result at the place the counts of the
// parts before it give: the parts can be decoded on several threads and in
// any order, each read in small chunks, so that the whole file is never held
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
    // The bytes of the part not read yet, where they already lie in memory:
    // read there rather than copied. nullptr when they must be read.
    virtual const char* data() const { return nullptr; }
};

// Opens the bytes [begin, end) of the input; may be called on any thread.
using SourceFactory = std::function<std::unique_ptr<ByteSource>(qint64 begin, qint64 end)>;

// How the bytes of an input become its text.
struct Format {
    enum class Kind {
        Utf8,       // malformed sequences become U+FFFD
        StrictUtf8, // UTF-8 only if every part is well-formed (see notUtf8Format)
        Legacy,     // a multi-byte code page, through CodePage::Decoder
        Utf16LE,
        Utf16BE,
    };
    Kind kind = Kind::Utf8;
    QByteArray charset; // the iconv name of a legacy encoding
    qint64 skip = 0;    // bytes of a byte-order mark before the text
    QString id;         // the encoding's id (EncodingDetector)
};

// The format of an input of `size` bytes that starts with `head`: all of its
// bytes, or at least its first EncodingDetector::SampleSize. `chosen` is an
// encoding id to read the input in, empty to detect it.
Format formatOf(const QByteArray& head, qint64 size, const QString& chosen = QString());
// What an input read as StrictUtf8 is read as once a part proved it is not
// UTF-8; `head` as for formatOf.
Format notUtf8Format(const QByteArray& head);
// The most UTF-16 units the text of an input of `size` bytes can have: a
// legacy or UTF-8 byte never gives more than one.
qint64 maxUnits(const Format& format, qint64 size);

// Cuts the text bytes of an input of `size` bytes into parts of about
// `partBytes`, each after a line feed; an input without line feeds near a cut
// makes a longer part. Returns the boundaries, the first and the end of the
// text included.
std::vector<qint64> cutPoints(const SourceFactory& open, const Format& format, qint64 size,
                              qint64 partBytes);

// The boundaries of cutPoints, found as far as they are needed: each takes a
// read near the place it falls, so the parts before a reading position are
// known without a read at every part of a large file.
class CutFinder {
public:
    CutFinder(SourceFactory open, const Format& format, qint64 size, qint64 partBytes);
    // Finds boundaries until at least `parts` parts are known or the text
    // ends; returns the parts known.
    size_t reach(size_t parts);
    // Whether the last boundary, the end of the text, is found.
    bool complete() const { return complete_; }
    // The boundaries found: parts() + 1 of them, from the start of the text.
    const std::vector<qint64>& points() const { return points_; }
    size_t parts() const { return points_.size() - 1; }

private:
    // Finds the next boundary; false when the end is found already.
    bool step();
    qint64 lineEndAfter(qint64 at, qint64 length);

    SourceFactory open_;
    Format format_;
    qint64 end_;
    qint64 partBytes_;
    qint64 nominal_;
    bool complete_ = false;
    std::vector<qint64> points_;
    std::vector<char> window_;
};

enum class PartStatus { Ok, NotUtf8, ReadError, Abandoned };

// Decodes the part [begin, end) (two of cutPoints' boundaries) into `out`,
// which holds exactly the `units` its count gave; with `out` null, counts the
// part's units into `units` instead. A StrictUtf8 part that is not UTF-8
// gives NotUtf8; a part that no longer decodes to its count (the file changed
// since) gives ReadError. Stops with Abandoned once `abandon` is set.
PartStatus decodePart(const SourceFactory& open, const Format& format, qint64 begin, qint64 end,
                      char16_t* out, qint64& units, const std::atomic<bool>& abandon);

// Runs `work` for the parts 0..count-1 on up to `threads` threads, this one
// among them, each taking the next part not yet taken; after a part fails no
// further part starts. An exception from `work` counts as ReadError. Returns
// ReadError when any part gave it, else NotUtf8, Abandoned or Ok in that
// order.
PartStatus forEachPart(size_t count, int threads, const std::function<PartStatus(size_t)>& work);

// The threads decoding uses: those of the processor, at most four.
int decodingThreads();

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

// Reads up to `max` bytes from the start of the input; nothing on a read
// error.
std::optional<QByteArray> head(const SourceFactory& open, qint64 size, qint64 max);

} // namespace TextDecoder
