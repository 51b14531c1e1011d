#include "documents/TextDecoder.h"

#include "documents/EncodingDetector.h"
#include "platform/CodePage.h"
#include "platform/MemoryTrim.h"

#include <QStringView>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace TextDecoder {

Encoding detectEncoding(const char* data, qsizetype size) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return Utf16LE;
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return Utf8Bom;
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return Utf16BE;
    return NoMark;
}

namespace {

constexpr qint64 kChunk = qint64(1) << 20;
// What a part read from a file takes at a time.
constexpr qint64 kReadChunk = qint64(64) << 10;
constexpr qint64 kMinPart = qint64(4) << 20;

// Line feeds that do not follow a carriage return become carriage returns.
// `prev` is the unit before `begin` as it was before any change. Lines are
// long next to the search for their ends, which runs many units at a time.
void lineFeedsToReturns(char16_t* begin, char16_t* end, char16_t& prev) {
    if (begin == end)
        return;
    const char16_t last = end[-1];
    char16_t* changed = nullptr; // the last line feed made a return
    for (char16_t* p = begin;;) {
        const qsizetype i = QStringView(p, end - p).indexOf(u'\n');
        if (i < 0)
            break;
        char16_t* const lf = p + i;
        const char16_t before = lf == begin ? prev : lf - 1 == changed ? u'\n' : lf[-1];
        if (before != u'\r') {
            *lf = u'\r';
            changed = lf;
        }
        p = lf + 1;
    }
    prev = last;
}

// Decodes the UTF-8 sequences that start in [s, end) into [d, dEnd), or with
// `Write` false only adds the units it would write to `units`. An incomplete
// sequence at the end is left for the next chunk unless `last`. Returns the
// first byte not consumed, or nullptr when strict and the bytes are not UTF-8,
// or when the text does not fit.
template <bool Write>
const unsigned char* decodeUtf8(const unsigned char* s, const unsigned char* end, bool last,
                                bool strict, char16_t*& d, char16_t* dEnd, qint64& units) {
    qint64 n = 0;
    const unsigned char* result = nullptr;
    while (s < end) {
        // ASCII runs, eight bytes at a time.
        while (end - s >= 8) {
            uint64_t chunk;
            std::memcpy(&chunk, s, 8);
            if (chunk & 0x8080808080808080ULL)
                break;
            if constexpr (Write) {
                if (dEnd - d < 8)
                    goto done;
                for (int k = 0; k < 8; ++k)
                    d[k] = s[k];
                d += 8;
            } else {
                n += 8;
            }
            s += 8;
        }
        if (s >= end)
            break;
        const unsigned c = *s;
        if (c < 0x80) {
            if constexpr (Write) {
                if (d == dEnd)
                    goto done;
                *d++ = static_cast<char16_t>(c);
            } else {
                ++n;
            }
            ++s;
            continue;
        }
        int need = 0;
        uint32_t cp = 0;
        unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            else if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        }
        bool bad = need == 0;
        const unsigned char* p = s + 1;
        for (int k = 0; k < need && !bad; ++k, ++p) {
            if (p >= end) {
                if (!last) {
                    result = s; // finish it with the next chunk
                    goto done;
                }
                // The input ends inside a sequence that was well-formed so far.
                if constexpr (Write) {
                    if (d == dEnd)
                        goto done;
                    *d++ = 0xFFFD;
                } else {
                    ++n;
                }
                result = end;
                goto done;
            }
            const unsigned t = *p;
            if (k == 0 ? (t < lo || t > hi) : (t & 0xC0) != 0x80)
                bad = true;
            else
                cp = (cp << 6) | (t & 0x3F);
        }
        if (bad) {
            if (strict)
                goto done;
            if constexpr (Write) {
                if (d == dEnd)
                    goto done;
                *d++ = 0xFFFD;
            } else {
                ++n;
            }
            ++s;
            continue;
        }
        s = p;
        if (cp >= 0x10000) {
            if constexpr (Write) {
                if (dEnd - d < 2)
                    goto done;
                cp -= 0x10000;
                *d++ = static_cast<char16_t>(0xD800 | (cp >> 10));
                *d++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
            } else {
                n += 2;
            }
        } else {
            if constexpr (Write) {
                if (d == dEnd)
                    goto done;
                *d++ = static_cast<char16_t>(cp);
            } else {
                ++n;
            }
        }
    }
    result = s;
done:
    units += n;
    return result;
}

// Reads one part of `size` bytes in chunks and hands each to `step(begin,
// end, last)`, which returns the first byte it did not consume, or nullptr to
// stop with `failure`. What it left is read again at the front of the next
// chunk.
template <typename Step>
PartStatus readChunks(ByteSource& src, qint64 size, const std::atomic<bool>& abandon,
                      PartStatus failure, Step&& step) {
    if (const char* data = src.data()) {
        // In memory already: the same steps over it where it lies.
        const char* p = data;
        const char* const end = data + size;
        for (;;) {
            if (abandon.load(std::memory_order_relaxed))
                return PartStatus::Abandoned;
            const char* const stepEnd = end - p > kChunk ? p + kChunk : end;
            const bool last = stepEnd == end;
            const char* rest = step(p, stepEnd, last);
            if (!rest)
                return failure;
            if (last)
                return PartStatus::Ok;
            p = rest;
        }
    }
    // On the stack: a buffer from the heap would stay behind in the arena
    // of each decoding thread once the thread is gone.
    std::array<char, kReadChunk + 8> buffer;
    qint64 have = 0; // bytes carried over from the last chunk
    qint64 total = 0;
    for (;;) {
        if (abandon.load(std::memory_order_relaxed))
            return PartStatus::Abandoned;
        const qint64 room = static_cast<qint64>(buffer.size()) - have;
        const qint64 n =
            total < size ? src.read(buffer.data() + have, std::min(room, size - total)) : 0;
        if (n < 0)
            return PartStatus::ReadError;
        total += n;
        const bool last = n == 0 || total >= size;
        const char* begin = buffer.data();
        const char* end = begin + have + n;
        const char* rest = step(begin, end, last);
        if (!rest)
            return failure;
        if (last)
            return PartStatus::Ok;
        have = end - rest;
        std::memmove(buffer.data(), rest, static_cast<size_t>(have));
        if (have == static_cast<qint64>(buffer.size()))
            return PartStatus::ReadError; // cannot happen: a sequence is at most 4 bytes
    }
}

// Reads [begin, end) whole into `into`; the bytes read, or -1 on an error.
qint64 readInto(const SourceFactory& open, qint64 begin, qint64 end, char* into) {
    std::unique_ptr<ByteSource> src = open(begin, end);
    if (!src)
        return -1;
    qint64 got = 0;
    while (got < end - begin) {
        const qint64 n = src->read(into + got, end - begin - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

bool isUtf16(const Format& format) {
    return format.kind == Format::Kind::Utf16LE || format.kind == Format::Kind::Utf16BE;
}

// The end of the input's text: UTF-16 drops an odd last byte.
qint64 textEnd(const Format& format, qint64 size) {
    return isUtf16(format) ? format.skip + (size - format.skip) / 2 * 2 : size;
}

// A UTF-16 part: its bytes are its units.
PartStatus utf16Part(const SourceFactory& open, const Format& format, qint64 begin, qint64 end,
                     char16_t* out, qint64& units, char16_t prev) {
    const qint64 n = (end - begin) / 2;
    if (!out) {
        units = n;
        return PartStatus::Ok;
    }
    if (units != n || readInto(open, begin, end, reinterpret_cast<char*>(out)) != end - begin)
        return PartStatus::ReadError;
    if (format.kind == Format::Kind::Utf16BE) {
        for (qint64 i = 0; i < n; ++i)
            out[i] = qFromBigEndian(out[i]);
    }
    lineFeedsToReturns(out, out + n, prev);
    return PartStatus::Ok;
}

// One part of a byte encoding, counted or (with `Write`) decoded into [out,
// out + units): the same pass over the same chunks either way.
template <bool Write>
PartStatus bytePart(ByteSource& src, const Format& format, qint64 size, char16_t* out,
                    qint64& units, char16_t prev, const std::atomic<bool>& abandon) {
    std::optional<CodePage::Decoder> legacy;
    if (format.kind == Format::Kind::Legacy)
        legacy.emplace(format.charset.constData());
    const bool strict = format.kind == Format::Kind::StrictUtf8;
    char16_t* d = out;
    char16_t* const outEnd = Write ? out + units : nullptr;
    qint64 counted = 0;
    const PartStatus status = readChunks(
        src, size, abandon, strict ? PartStatus::NotUtf8 : PartStatus::ReadError,
        [&](const char* begin, const char* end, bool last) -> const char* {
            char16_t* const before = d;
            const char* rest;
            if (legacy) {
                rest = Write ? legacy->decode(begin, end, last, d, outEnd)
                             : legacy->count(begin, end, last, counted);
            } else {
                rest = reinterpret_cast<const char*>(decodeUtf8<Write>(
                    reinterpret_cast<const unsigned char*>(begin),
                    reinterpret_cast<const unsigned char*>(end), last, strict, d, outEnd, counted));
            }
            if (Write && rest)
                lineFeedsToReturns(before, d, prev);
            return rest;
        });
    if constexpr (Write) {
        // A part that no longer decodes to its count: the file changed.
        if (status == PartStatus::Ok && d != outEnd)
            return PartStatus::ReadError;
    } else {
        units = counted;
    }
    return status;
}

} // namespace

Format formatOf(const QByteArray& head, qint64 size, const QString& chosen) {
    Format format;
    format.id = QStringLiteral("UTF-8");
    if (size <= 0)
        return format;
    const Encoding mark = detectEncoding(head.constData(), head.size());
    // Reads the input in the encoding `id`: a mark of that same encoding is
    // skipped.
    auto as = [&](const QString& id) {
        format.id = id;
        if (id == QLatin1String("UTF-16LE") || id == QLatin1String("UTF-16BE")) {
            const bool big = id.endsWith(QLatin1String("BE"));
            format.kind = big ? Format::Kind::Utf16BE : Format::Kind::Utf16LE;
            format.skip = mark == (big ? Utf16BE : Utf16LE) ? 2 : 0;
        } else if (id == QLatin1String("UTF-8")) {
            format.kind = Format::Kind::Utf8;
            format.skip = mark == Utf8Bom ? 3 : 0;
        } else {
            format.kind = Format::Kind::Legacy;
            format.charset = EncodingDetector::iconvName(id);
        }
        return format;
    };
    if (!chosen.isEmpty() && EncodingDetector::isKnown(chosen))
        return as(EncodingDetector::canonicalId(chosen)); // compared by its exact spelling
    switch (mark) {
    case Utf16LE:
        return as(QStringLiteral("UTF-16LE"));
    case Utf16BE:
        return as(QStringLiteral("UTF-16BE"));
    case Utf8Bom:
        return as(QStringLiteral("UTF-8"));
    case NoMark:
        break;
    }
    // UTF-16 is told by its zero bytes before anything else (mostly-ASCII
    // UTF-16 is valid UTF-8). A start that is not UTF-8 rules UTF-8 out at
    // once; one that is leaves it to the parts to prove.
    const QByteArray sample = head.left(EncodingDetector::SampleSize);
    const QString utf16 = EncodingDetector::utf16WithoutMark(sample);
    if (!utf16.isEmpty())
        return as(utf16);
    const auto* b = reinterpret_cast<const unsigned char*>(sample.constData());
    char16_t* none = nullptr;
    qint64 units = 0;
    if (!decodeUtf8<false>(b, b + sample.size(), sample.size() >= size, true, none, nullptr, units))
        return notUtf8Format(head);
    format.kind = Format::Kind::StrictUtf8;
    return format;
}

Format notUtf8Format(const QByteArray& head) {
    const QByteArray sample = head.left(EncodingDetector::SampleSize);
    const QString id = EncodingDetector::detectLegacy(sample);
    Format format;
    format.id = id;
    if (id.startsWith(QLatin1String("UTF-16"))) {
        // Only a file without a mark is read strictly.
        format.kind =
            id.endsWith(QLatin1String("BE")) ? Format::Kind::Utf16BE : Format::Kind::Utf16LE;
    } else {
        format.kind = Format::Kind::Legacy;
        format.charset = EncodingDetector::iconvName(id);
    }
    return format;
}

qint64 maxUnits(const Format& format, qint64 size) {
    const qint64 bytes = std::max<qint64>(0, size - format.skip);
    return isUtf16(format) ? bytes / 2 : bytes;
}

std::vector<qint64> cutPoints(const SourceFactory& open, const Format& format, qint64 size,
                              qint64 partBytes) {
    CutFinder finder(open, format, size, partBytes);
    finder.reach(SIZE_MAX);
    return finder.points();
}

CutFinder::CutFinder(SourceFactory open, const Format& format, qint64 size, qint64 partBytes)
    : open_(std::move(open)), format_(format), partBytes_(std::max<qint64>(partBytes, 2)) {
    const qint64 begin = std::min(format.skip, std::max<qint64>(size, 0));
    end_ = std::max(begin, textEnd(format, size));
    nominal_ = begin + partBytes_;
    points_.push_back(begin);
}

size_t CutFinder::reach(size_t parts) {
    while (this->parts() < parts && step()) {
    }
    return this->parts();
}

// The first line end in the `length` bytes from `at`, or -1.
qint64 CutFinder::lineEndAfter(qint64 at, qint64 length) {
    window_.resize(static_cast<size_t>(std::min(length, end_ - at)));
    const qint64 n = readInto(open_, at, at + qint64(window_.size()), window_.data());
    if (isUtf16(format_)) {
        const char lo = format_.kind == Format::Kind::Utf16LE ? '\n' : '\0';
        const char hi = format_.kind == Format::Kind::Utf16LE ? '\0' : '\n';
        for (qint64 i = 0; i + 1 < n; i += 2) {
            if (window_[size_t(i)] == lo && window_[size_t(i + 1)] == hi)
                return at + i + 2;
        }
    } else if (n > 0) {
        const char* lf = static_cast<const char*>(std::memchr(window_.data(), '\n', size_t(n)));
        if (lf)
            return at + (lf - window_.data()) + 1;
    }
    return -1;
}

bool CutFinder::step() {
    // Line feeds are looked for a short way past each nominal cut, then
    // this far.
    constexpr qint64 Near = 4 * 1024;
    constexpr qint64 Window = 64 * 1024;
    while (!complete_) {
        if (nominal_ >= end_) {
            points_.push_back(end_);
            complete_ = true;
            return true;
        }
        if (isUtf16(format_))
            nominal_ -= (nominal_ - points_.front()) % 2; // on a unit
        qint64 cut = lineEndAfter(nominal_, Near);
        if (cut < 0)
            cut = lineEndAfter(nominal_, Window);
        if (cut < 0) {
            // No line feed near here: the part grows to the next place.
            nominal_ += std::max(partBytes_, Window);
            continue;
        }
        if (cut >= end_) {
            nominal_ = end_;
            continue;
        }
        points_.push_back(cut);
        nominal_ = cut + partBytes_;
        return true;
    }
    return false;
}

PartStatus decodePart(const SourceFactory& open, const Format& format, qint64 begin, qint64 end,
                      char16_t* out, qint64& units, const std::atomic<bool>& abandon) {
    // Every part but the first starts just after a line feed.
    const char16_t prev = begin == format.skip ? u'\0' : u'\n';
    if (abandon.load(std::memory_order_relaxed))
        return PartStatus::Abandoned;
    // Nothing may escape a worker thread: a failure counts as a failed read.
    try {
        if (isUtf16(format))
            return utf16Part(open, format, begin, end, out, units, prev);
        std::unique_ptr<ByteSource> src = open(begin, end);
        if (!src)
            return PartStatus::ReadError;
        return out ? bytePart<true>(*src, format, end - begin, out, units, prev, abandon)
                   : bytePart<false>(*src, format, end - begin, out, units, prev, abandon);
    } catch (const std::exception&) {
        return PartStatus::ReadError;
    }
}

PartStatus forEachPart(size_t count, int threads, const std::function<PartStatus(size_t)>& work) {
    std::atomic<size_t> next{0};
    std::atomic<bool> readError{false}, notUtf8{false}, abandoned{false};
    auto run = [&] {
        while (!readError && !notUtf8 && !abandoned) {
            const size_t k = next.fetch_add(1);
            if (k >= count)
                return;
            PartStatus status;
            try {
                status = work(k);
            } catch (...) {
                status = PartStatus::ReadError;
            }
            if (status == PartStatus::ReadError)
                readError = true;
            else if (status == PartStatus::NotUtf8)
                notUtf8 = true;
            else if (status == PartStatus::Abandoned)
                abandoned = true;
        }
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min<size_t>(count, static_cast<size_t>(std::max(threads, 1)));
    for (size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break; // fewer threads do the same work
        }
    }
    run();
    for (std::thread& t : helpers)
        t.join();
    return readError   ? PartStatus::ReadError
           : notUtf8   ? PartStatus::NotUtf8
           : abandoned ? PartStatus::Abandoned
                       : PartStatus::Ok;
}

int decodingThreads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

std::optional<QByteArray> head(const SourceFactory& open, qint64 size, qint64 max) {
    QByteArray bytes(static_cast<qsizetype>(std::min(size, max)), Qt::Uninitialized);
    const qint64 got = readInto(open, 0, bytes.size(), bytes.data());
    if (got < 0)
        return std::nullopt;
    bytes.resize(static_cast<qsizetype>(got));
    return bytes;
}

std::optional<QString> decode(const SourceFactory& open, qint64 size, int parts,
                              const QString& chosen, QString* used) {
    QString dummy;
    QString& encoding = used ? *used : dummy;
    encoding = QStringLiteral("UTF-8");
    if (size <= 0)
        return QString();
    const std::optional<QByteArray> start = head(open, size, EncodingDetector::SampleSize);
    if (!start)
        return std::nullopt;
    Format format = formatOf(*start, size, chosen);
    const int threads = decodingThreads();
    const std::atomic<bool> abandon{false};
    for (;;) {
        encoding = format.id;
        const qint64 bytes = textEnd(format, size) - format.skip;
        const qint64 partBytes = parts > 0 ? (bytes + parts - 1) / parts
                                           : std::max(kMinPart, (bytes + threads - 1) / threads);
        const std::vector<qint64> cuts = cutPoints(open, format, size, partBytes);
        const size_t count = cuts.size() - 1;
        // Each part's units are counted, then it is decoded straight into the
        // result at the place the counts of the parts before it give.
        std::vector<qint64> units(count, 0);
        PartStatus status = forEachPart(count, threads, [&](size_t k) {
            return decodePart(open, format, cuts[k], cuts[k + 1], nullptr, units[k], abandon);
        });
        if (status == PartStatus::NotUtf8) {
            format = notUtf8Format(*start);
            continue;
        }
        if (status != PartStatus::Ok)
            return std::nullopt;
        std::vector<qint64> offsets(count + 1, 0);
        for (size_t k = 0; k < count; ++k)
            offsets[k + 1] = offsets[k] + units[k];
        QString result(static_cast<qsizetype>(offsets[count]), Qt::Uninitialized);
        char16_t* const text = reinterpret_cast<char16_t*>(result.data());
        MemoryTrim::preferHugePages(text, static_cast<size_t>(result.size()) * 2);
        status = forEachPart(count, threads, [&](size_t k) {
            return decodePart(open, format, cuts[k], cuts[k + 1], text + offsets[k], units[k],
                              abandon);
        });
        if (status != PartStatus::Ok)
            return std::nullopt;
        return result;
    }
}

// Bytes in memory, as a source.
namespace {
class MemorySource : public ByteSource {
public:
    MemorySource(const char* begin, const char* end) : p_(begin), end_(end) {}
    qint64 read(char* into, qint64 max) override {
        const qint64 n = std::min<qint64>(max, end_ - p_);
        std::memcpy(into, p_, static_cast<size_t>(n));
        p_ += n;
        return n;
    }
    const char* data() const override { return p_; }

private:
    const char* p_;
    const char* end_;
};
} // namespace

QString decode(const char* data, qsizetype size, const QString& chosen, QString* used) {
    const SourceFactory open = [data](qint64 begin, qint64 end) {
        return std::make_unique<MemorySource>(data + begin, data + end);
    };
    return decode(open, size, 0, chosen, used).value_or(QString());
}

} // namespace TextDecoder
