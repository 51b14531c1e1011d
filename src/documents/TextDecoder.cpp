#include "documents/TextDecoder.h"

#include "documents/EncodingDetector.h"
#include "platform/CodePage.h"
#include "platform/MemoryTrim.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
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
constexpr qint64 kMinPart = qint64(4) << 20;

enum class Mode { StrictUtf8, LenientUtf8, Legacy };
enum class Status { Ok, NotUtf8, ReadError, Abandoned };

// Line feeds that do not follow a carriage return become carriage returns.
// `prev` is the unit before `begin` as it was before any change.
void lineFeedsToReturns(char16_t* begin, char16_t* end, char16_t& prev) {
    for (char16_t* p = begin; p < end; ++p) {
        const char16_t c = *p;
        if (c == u'\n' && prev != u'\r')
            *p = u'\r';
        prev = c;
    }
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
Status readPart(ByteSource& src, qint64 size, const std::atomic<bool>& abandon, Status failure,
                Step&& step) {
    std::vector<char> buffer(static_cast<size_t>(std::min(kChunk, size) + 8));
    qint64 have = 0; // bytes carried over from the last chunk
    qint64 total = 0;
    for (;;) {
        if (abandon.load(std::memory_order_relaxed))
            return Status::Abandoned;
        const qint64 room = static_cast<qint64>(buffer.size()) - have;
        const qint64 n =
            total < size ? src.read(buffer.data() + have, std::min(room, size - total)) : 0;
        if (n < 0)
            return Status::ReadError;
        total += n;
        const bool last = n == 0 || total >= size;
        const char* begin = buffer.data();
        const char* end = begin + have + n;
        const char* rest = step(begin, end, last);
        if (!rest)
            return failure;
        if (last)
            return Status::Ok;
        have = end - rest;
        std::memmove(buffer.data(), rest, static_cast<size_t>(have));
        if (have == static_cast<qint64>(buffer.size()))
            return Status::ReadError; // cannot happen: a sequence is at most 4 bytes
    }
}

// Counts the UTF-16 units of one part of `size` bytes into `units`. A strict
// count fails with NotUtf8 on bytes that are not UTF-8.
Status countPart(ByteSource& src, qint64 size, Mode mode, const char* charset, qint64& units,
                 const std::atomic<bool>& abandon) {
    units = 0;
    if (mode == Mode::Legacy) {
        CodePage::Decoder legacy(charset);
        return readPart(src, size, abandon, Status::ReadError,
                        [&](const char* begin, const char* end, bool last) {
                            return legacy.count(begin, end, last, units);
                        });
    }
    return readPart(src, size, abandon, Status::NotUtf8,
                    [&](const char* begin, const char* end, bool last) {
                        char16_t* none = nullptr;
                        return reinterpret_cast<const char*>(
                            decodeUtf8<false>(reinterpret_cast<const unsigned char*>(begin),
                                              reinterpret_cast<const unsigned char*>(end), last,
                                              mode == Mode::StrictUtf8, none, nullptr, units));
                    });
}

// Decodes one part of `size` bytes into [out, outEnd), the room its count
// found. `prev` is the unit before the part. A part that no longer decodes to
// that many units (the file changed since it was counted) is a read error.
Status decodePart(ByteSource& src, qint64 size, Mode mode, const char* charset, char16_t* out,
                  char16_t* outEnd, char16_t prev, const std::atomic<bool>& abandon) {
    std::optional<CodePage::Decoder> legacy;
    if (mode == Mode::Legacy)
        legacy.emplace(charset);
    char16_t* d = out;
    qint64 unused = 0;
    const Status status = readPart(
        src, size, abandon, Status::ReadError, [&](const char* begin, const char* end, bool last) {
            char16_t* const before = d;
            const char* rest;
            if (legacy) {
                rest = legacy->decode(begin, end, last, d, outEnd);
            } else {
                rest = reinterpret_cast<const char*>(
                    decodeUtf8<true>(reinterpret_cast<const unsigned char*>(begin),
                                     reinterpret_cast<const unsigned char*>(end), last,
                                     mode == Mode::StrictUtf8, d, outEnd, unused));
            }
            if (rest)
                lineFeedsToReturns(before, d, prev);
            return rest;
        });
    if (status == Status::Ok && d != outEnd)
        return Status::ReadError;
    return status;
}

// Where to cut [begin, end) into parts: just after a line feed near each
// equal share. Returns the part boundaries, begin and end included.
std::vector<qint64> cutPoints(const SourceFactory& open, qint64 begin, qint64 end, int wanted) {
    std::vector<qint64> cuts{begin};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const qint64 parts =
        wanted > 0 ? wanted : std::min<qint64>(std::min(cores, 4u), (end - begin) / kMinPart);
    for (qint64 k = 1; k < parts; ++k) {
        const qint64 nominal = begin + (end - begin) * k / parts;
        if (nominal <= cuts.back())
            continue;
        std::unique_ptr<ByteSource> src = open(nominal, std::min(end, nominal + kChunk));
        std::vector<char> window(static_cast<size_t>(kChunk));
        const qint64 n = src ? src->read(window.data(), kChunk) : -1;
        if (n <= 0)
            continue;
        const char* lf = static_cast<const char*>(std::memchr(window.data(), '\n', size_t(n)));
        if (lf && nominal + (lf - window.data()) + 1 < end)
            cuts.push_back(nominal + (lf - window.data()) + 1);
    }
    cuts.push_back(end);
    return cuts;
}

// Decodes [begin, end) in parts on as many threads: each thread first counts
// the UTF-16 units of its part, then decodes it straight into the result at
// the place the counts of the parts before it give. Nothing is joined or
// copied after.
std::optional<QString> decodeParts(const SourceFactory& open, const std::vector<qint64>& cuts,
                                   Mode mode, bool& notUtf8, const char* charset = "GB18030") {
    notUtf8 = false;
    const size_t parts = cuts.size() - 1;
    std::vector<qint64> units(parts, 0);
    std::vector<Status> status(parts, Status::Ok);
    std::atomic<bool> abandon{false};

    // Runs `work(k, source)` for every part, part 0 on this thread.
    auto eachPart = [&](auto&& work) {
        auto run = [&](size_t k) {
            std::unique_ptr<ByteSource> src = open(cuts[k], cuts[k + 1]);
            // Nothing may escape a worker thread: a failure counts as a
            // failed read.
            try {
                status[k] = src ? work(k, *src) : Status::ReadError;
            } catch (const std::exception&) {
                status[k] = Status::ReadError;
            }
            if (status[k] != Status::Ok)
                abandon = true;
        };
        std::vector<std::thread> threads;
        for (size_t k = 1; k < parts; ++k)
            threads.emplace_back(run, k);
        run(0);
        for (std::thread& t : threads)
            t.join();
    };
    // What the statuses say: true to go on.
    auto allOk = [&] {
        for (Status s : status) {
            if (s == Status::ReadError)
                return false;
            if (s == Status::NotUtf8)
                notUtf8 = true;
        }
        return !notUtf8;
    };

    eachPart([&](size_t k, ByteSource& src) {
        return countPart(src, cuts[k + 1] - cuts[k], mode, charset, units[k], abandon);
    });
    if (!allOk())
        return notUtf8 ? std::optional<QString>(QString()) : std::nullopt;

    std::vector<qint64> offsets(parts + 1, 0);
    for (size_t k = 0; k < parts; ++k)
        offsets[k + 1] = offsets[k] + units[k];
    QString result(static_cast<qsizetype>(offsets[parts]), Qt::Uninitialized);
    char16_t* const text = reinterpret_cast<char16_t*>(result.data());
    MemoryTrim::preferHugePages(text, static_cast<size_t>(result.size()) * 2);
    eachPart([&](size_t k, ByteSource& src) {
        // Parts after the first start just after a line feed.
        return decodePart(src, cuts[k + 1] - cuts[k], mode, charset, text + offsets[k],
                          text + offsets[k + 1], k == 0 ? u'\0' : u'\n', abandon);
    });
    if (!allOk())
        return notUtf8 ? std::optional<QString>(QString()) : std::nullopt;
    return result;
}

// `skip` bytes of a byte-order mark come first.
std::optional<QString> decodeUtf16(const SourceFactory& open, qint64 size, bool bigEndian,
                                   qint64 skip = 2) {
    const qint64 units = (size - skip) / 2;
    QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
    MemoryTrim::preferHugePages(text.data(), static_cast<size_t>(units) * 2);
    std::unique_ptr<ByteSource> src = open(skip, skip + units * 2);
    if (!src)
        return std::nullopt;
    char* out = reinterpret_cast<char*>(text.data());
    qint64 got = 0;
    while (got < units * 2) {
        const qint64 n = src->read(out + got, units * 2 - got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    text.resize(static_cast<qsizetype>(got / 2));
    char16_t* u = reinterpret_cast<char16_t*>(text.data());
    if (bigEndian) {
        for (qsizetype i = 0; i < text.size(); ++i)
            u[i] = qFromBigEndian(u[i]);
    }
    char16_t prev = 0;
    lineFeedsToReturns(u, u + text.size(), prev);
    return text;
}

// Bytes in memory, as a source.
class MemorySource : public ByteSource {
public:
    MemorySource(const char* begin, const char* end) : p_(begin), end_(end) {}
    qint64 read(char* into, qint64 max) override {
        const qint64 n = std::min<qint64>(max, end_ - p_);
        std::memcpy(into, p_, static_cast<size_t>(n));
        p_ += n;
        return n;
    }

private:
    const char* p_;
    const char* end_;
};

// Reads up to `max` bytes from the start of the input.
std::optional<QByteArray> head(const SourceFactory& open, qint64 size, qint64 max) {
    QByteArray bytes(static_cast<qsizetype>(std::min(size, max)), Qt::Uninitialized);
    std::unique_ptr<ByteSource> src = open(0, bytes.size());
    if (!src)
        return std::nullopt;
    qint64 got = 0;
    while (got < bytes.size()) {
        const qint64 n = src->read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(static_cast<qsizetype>(got));
    return bytes;
}

std::optional<QString> decodeAs(const SourceFactory& open, qint64 size, int parts,
                                const QString& encoding, Encoding mark) {
    const char* charset = EncodingDetector::iconvName(encoding);
    // UTF-16 is cut between code units instead.
    if (!EncodingDetector::splitsAtLineFeed(encoding))
        return decodeUtf16(
            open, size, encoding.endsWith(QLatin1String("BE")),
            mark == (encoding.endsWith(QLatin1String("BE")) ? Utf16BE : Utf16LE) ? 2 : 0);
    bool notUtf8 = false;
    if (encoding == QLatin1String("UTF-8")) {
        const qint64 skip = mark == Utf8Bom ? 3 : 0;
        return decodeParts(open, cutPoints(open, skip, size, parts), Mode::LenientUtf8, notUtf8);
    }
    return decodeParts(open, cutPoints(open, 0, size, parts), Mode::Legacy, notUtf8, charset);
}

} // namespace

std::optional<QString> decode(const SourceFactory& open, qint64 size, int parts,
                              const QString& chosen, QString* used) {
    QString dummy;
    QString& encoding = used ? *used : dummy;
    encoding = QStringLiteral("UTF-8");
    if (size <= 0)
        return QString();
    const std::optional<QByteArray> markBytes = head(open, size, 3);
    if (!markBytes)
        return std::nullopt;
    const Encoding mark = detectEncoding(markBytes->constData(), markBytes->size());
    if (!chosen.isEmpty() && EncodingDetector::isKnown(chosen)) {
        // Compared below by its exact spelling.
        encoding = EncodingDetector::canonicalId(chosen);
        return decodeAs(open, size, parts, encoding, mark);
    }
    switch (mark) {
    case Utf16LE:
        encoding = QStringLiteral("UTF-16LE");
        return decodeUtf16(open, size, false);
    case Utf16BE:
        encoding = QStringLiteral("UTF-16BE");
        return decodeUtf16(open, size, true);
    case Utf8Bom: {
        bool notUtf8 = false;
        return decodeParts(open, cutPoints(open, 3, size, parts), Mode::LenientUtf8, notUtf8);
    }
    case NoMark:
        break;
    }
    // The start of a file without a mark, read once: UTF-16 is told by its
    // zero bytes before anything else (mostly-ASCII UTF-16 is valid UTF-8),
    // and a file that is not UTF-8 by the legacy detector.
    const std::optional<QByteArray> sample = head(open, size, EncodingDetector::SampleSize);
    if (!sample)
        return std::nullopt;
    const QString utf16 = EncodingDetector::utf16WithoutMark(*sample);
    if (!utf16.isEmpty()) {
        encoding = utf16;
        return decodeAs(open, size, parts, encoding, mark);
    }
    const std::vector<qint64> cuts = cutPoints(open, 0, size, parts);
    bool notUtf8 = false;
    std::optional<QString> text = decodeParts(open, cuts, Mode::StrictUtf8, notUtf8);
    if (!notUtf8)
        return text;
    encoding = EncodingDetector::detectLegacy(*sample);
    if (encoding.startsWith(QLatin1String("UTF-16")))
        return decodeAs(open, size, parts, encoding, mark);
    return decodeParts(open, cuts, Mode::Legacy, notUtf8, EncodingDetector::iconvName(encoding));
}

QString decode(const char* data, qsizetype size, const QString& chosen, QString* used) {
    const SourceFactory open = [data](qint64 begin, qint64 end) {
        return std::make_unique<MemorySource>(data + begin, data + end);
    };
    return decode(open, size, 0, chosen, used).value_or(QString());
}

} // namespace TextDecoder
