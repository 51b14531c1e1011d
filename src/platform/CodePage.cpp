#include "platform/CodePage.h"

#include <QtAlgorithms>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <stdexcept>

#if __has_include(<iconv.h>)
#include "platform/CodeTables.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <strings.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CodePage {

namespace {

iconv_t openConverter(const char* to, const char* from) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    return cd;
}

// The converter's own decoding of [s, end) into [out, outEnd); nullptr when
// the text does not fit.
const char* convert(iconv_t cd, const char* s, const char* end, bool last, char16_t*& out,
                    char16_t* outEnd) {
    char* in = const_cast<char*>(s);
    size_t inLeft = static_cast<size_t>(end - s);
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(out);
        // At most one unit per input byte, within the caller's room.
        size_t outLeft = std::min<size_t>(inLeft, static_cast<size_t>(outEnd - out)) * 2;
        const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out = reinterpret_cast<char16_t*>(o);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            return nullptr;
        if (errno == EINVAL) {
            if (!last)
                return in; // finished with the next piece
            // No multi-byte sequence of these code pages holds a line feed:
            // with one among the last bytes the sequence is malformed, as it
            // would be with more input after it, not cut short. Decoding a
            // file in parts cut after line feeds then gives the same text as
            // decoding it whole.
            if (!std::memchr(in, '\n', inLeft)) {
                if (out == outEnd)
                    return nullptr;
                *out++ = 0xFFFD;
                in = const_cast<char*>(end);
                break;
            }
        } else if (errno != EILSEQ) {
            throw std::runtime_error("decoding failed");
        }
        // A byte that starts no sequence.
        if (out == outEnd)
            return nullptr;
        *out++ = 0xFFFD;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (last) {
        // A converter may hold back a character that could combine with the
        // next one. Its bytes were read without output, so the caller's room
        // holds it.
        char* o = reinterpret_cast<char*>(out);
        size_t outLeft = std::min<size_t>(4, static_cast<size_t>(outEnd - out)) * 2;
        if (iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1))
            return nullptr;
        out = reinterpret_cast<char16_t*>(o);
    }
    return in;
}

// Where decoding through a table stopped.
enum class Stop { End, Tail, Full };

// What a count and the runs of two-byte codes need to know of a table
// beyond its values. One bit for each pair of bytes lead, trail (trail from
// TrailFirst): set where they are a two-byte code of one unit; it fits the
// fastest cache where the table does not. And the last lead byte up to which
// every lead from 81 with every trail 81-FE is such a code (GB18030: FD, as
// FE 91 is a character past the Basic Multilingual Plane): eight bytes 81-FE
// whose leads are no higher are four characters of one unit each.
class PlainCodes {
public:
    explicit PlainCodes(const CodeTables::Table& t) {
        using namespace CodeTables;
        for (unsigned lead = 0x80; lead < 0x100; ++lead) {
            if (t.kinds[lead] != Lead)
                continue;
            for (unsigned trail = 0; trail < unsigned(TrailCount); ++trail) {
                const unsigned v = t.twoByte[(lead - 0x80) * TrailCount + trail];
                if (v != 0 && v - PairBase >= unsigned(PairLimit))
                    set(lead * TrailCount + trail);
            }
        }
        for (unsigned lead = 0x81; lead <= 0xFE && lastHighLead_ == lead - 1; ++lead) {
            bool plain = true;
            for (unsigned trail = 0x81; trail <= 0xFE; ++trail)
                plain = plain && has(lead * TrailCount + trail - TrailFirst);
            if (plain)
                lastHighLead_ = lead;
        }
    }
    bool has(unsigned index) const { return (bits_[index >> 6] >> (index & 63)) & 1; }
    // 80 when there is no such lead.
    unsigned lastHighLead() const { return lastHighLead_; }

private:
    void set(unsigned index) { bits_[index >> 6] |= uint64_t(1) << (index & 63); }
    std::array<uint64_t, (256 * CodeTables::TrailCount + 63) / 64> bits_{};
    unsigned lastHighLead_ = 0x80;
};

const PlainCodes& plainCodes(const CodeTables::Table& t) {
    static const PlainCodes gb18030(CodeTables::gb18030);
    static const PlainCodes big5Hkscs(CodeTables::big5Hkscs);
    return &t == &CodeTables::gb18030 ? gb18030 : big5Hkscs;
}

// In the eight bytes `x` (read little-endian), where a character starts,
// the top bit of each byte that is not one of two-byte codes of one unit
// each: bytes 81-FE in pairs whose lead is no higher than `lastLead`. Only
// the lowest such bit is exact: the bits above it may be set or not.
inline uint64_t codeStops(uint64_t x, unsigned lastLead) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    constexpr uint64_t leads = 0x00FF00FF00FF00FFULL; // the first byte of each pair
    // The low seven bits of each byte: 00 for the byte 80, 7F for FF. A
    // borrow crosses only into the bytes above such a byte.
    const uint64_t low = x & ~highs;
    const uint64_t outside = ((low - ones) | (low + ones)) & highs;
    // A lead past `lastLead` carries into the top bit of its pair, which
    // marks the pair's second byte.
    const uint64_t leadOver = (((x & leads) + (0xFF - lastLead) * 0x0001000100010001ULL) & ~leads)
                              << 7;
    return (~x & highs) | outside | leadOver;
}

// Whether the eight bytes are four such codes.
inline bool wholeCodes(uint64_t x, unsigned lastLead) {
    return codeStops(x, lastLead) == 0;
}

// The same test for sixteen bytes at once, eight codes, where the processor
// has SSE2 (every x86-64 one).
#if defined(__SSE2__)
class WholeCodes16 {
public:
    // No test passes without a lead of such codes.
    explicit WholeCodes16(unsigned lastLead)
        : usable_(lastLead >= 0x81),
          // Each byte less 81: a lead at most lastLead - 81, a second byte at
          // most 7D (81-FE).
          limit_(_mm_set1_epi16(static_cast<short>(0x7D00 | ((lastLead - 0x81) & 0xFF)))) {}
    bool operator()(const unsigned char* p) const {
        const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                       _mm_set1_epi8(static_cast<char>(0x81)));
        return usable_ && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit_), v)) == 0xFFFF;
    }

private:
    bool usable_;
    __m128i limit_;
};
#endif

// Where a character starts at `x`, the bytes of its leading two-byte codes
// as above, and the bytes < 80 after them, each a character of its own.
struct WordSteps {
    int codeBytes;
    int asciiBytes;
};

inline WordSteps wordSteps(uint64_t x, unsigned lastLead) {
    const uint64_t stops = codeStops(x, lastLead);
    const int run = stops ? int(qCountTrailingZeroBits(stops)) / 8 : 8;
    WordSteps steps{run & ~1, 0};
    if (steps.codeBytes < 8) {
        const uint64_t rest = (x & 0x8080808080808080ULL) >> (8 * steps.codeBytes);
        if (!(rest & 0x80))
            steps.asciiBytes = rest ? int(qCountTrailingZeroBits(rest)) / 8 : 8 - steps.codeBytes;
    }
    return steps;
}

// Decodes through `t` the characters that start in [s, end), until a lead
// byte with fewer bytes after it than the longest code (Tail: the converter
// or the next piece takes them). With `Write`, into [out, outEnd) (Full when
// they do not fit); without, only counting the units into `units`.
template <bool Write>
Stop decodeByTable(const CodeTables::Table& t, const unsigned char*& s, const unsigned char* end,
                   char16_t*& out, char16_t* outEnd, qint64& units) {
    using namespace CodeTables;
    const PlainCodes& plain = plainCodes(t);
    const unsigned char* p = s;
    char16_t* d = out;
    qint64 n = 0;
    Stop stop = Stop::End;
    const unsigned lastLead = plain.lastHighLead();
    const qint64 wordRoom = 6 + t.maxLength;
#if defined(__SSE2__)
    const WholeCodes16 whole16(lastLead);
#endif
    while (p < end) {
        // A word of eight bytes at a time, while it starts with two-byte
        // codes of one unit and ASCII: a Chinese text's lines, in words of
        // four codes each, and the line ends between them, with a look-up per
        // code and no test per byte.
        // A word is taken only where each of its codes has the longest
        // code's bytes after it, as the loops below take a code: what is
        // left for the next piece does not depend on the path.
        while (end - p >= wordRoom) {
            if constexpr (Write) {
                // Room for four codes and eight units of ASCII after them.
                if (outEnd - d < 12)
                    break;
#if defined(__SSE2__)
                while (end - p >= wordRoom + 8 && outEnd - d >= 8 && whole16(p)) {
                    for (int k = 0; k < 8; ++k)
                        d[k] = static_cast<char16_t>(
                            t.twoByte[(p[2 * k] - 0x80) * TrailCount + p[2 * k + 1] - TrailFirst]);
                    d += 8;
                    p += 16;
                }
#endif
                while (end - p >= wordRoom && outEnd - d >= 4 &&
                       wholeCodes(qFromLittleEndian<uint64_t>(p), lastLead)) {
                    for (int k = 0; k < 4; ++k)
                        d[k] = static_cast<char16_t>(
                            t.twoByte[(p[2 * k] - 0x80) * TrailCount + p[2 * k + 1] - TrailFirst]);
                    d += 4;
                    p += 8;
                }
                if (end - p < wordRoom || outEnd - d < 12)
                    break;
            } else {
                const unsigned char* const from = p;
#if defined(__SSE2__)
                while (end - p >= wordRoom + 8 && whole16(p))
                    p += 16;
#endif
                while (end - p >= wordRoom && wholeCodes(qFromLittleEndian<uint64_t>(p), lastLead))
                    p += 8;
                n += (p - from) / 2;
                if (end - p < wordRoom)
                    break;
            }
            const WordSteps steps = wordSteps(qFromLittleEndian<uint64_t>(p), lastLead);
            if (steps.codeBytes + steps.asciiBytes == 0)
                break;
            if constexpr (Write) {
                for (int k = 0; k < steps.codeBytes; k += 2)
                    *d++ = static_cast<char16_t>(
                        t.twoByte[(p[k] - 0x80) * TrailCount + p[k + 1] - TrailFirst]);
                // All eight units, of which those past the ASCII are
                // written again after.
                const unsigned char* const ascii = p + steps.codeBytes;
                for (int k = 0; k < 8; ++k)
                    d[k] = ascii[k < steps.asciiBytes ? k : 0];
                d += steps.asciiBytes;
            } else {
                n += steps.codeBytes / 2 + steps.asciiBytes;
            }
            p += steps.codeBytes + steps.asciiBytes;
        }
        // Runs of two-byte codes, the bulk of a Chinese text: one look-up
        // each. The longest code fits in what is left, so none is cut short.
        {
            // As many codes as both the input and the output have room for:
            // none where what is left is shorter than the longest code.
            const qint64 left = end - p - t.maxLength;
            qint64 room = left < 0 ? 0 : left / 2 + 1;
            if constexpr (Write)
                room = std::min<qint64>(room, outEnd - d);
            const unsigned char* const stop2 = p + 2 * std::max<qint64>(room, 0);
            if constexpr (Write) {
                while (p < stop2) {
                    const unsigned lead = p[0];
                    const unsigned trail = p[1] - unsigned(TrailFirst);
                    if (t.kinds[lead] != Lead || trail >= unsigned(TrailCount))
                        break;
                    const unsigned v = t.twoByte[(lead - 0x80) * TrailCount + trail];
                    if (v == 0 || v - PairBase < unsigned(PairLimit))
                        break;
                    *d++ = static_cast<char16_t>(v);
                    p += 2;
                }
            } else {
                const unsigned char* const from = p;
                while (p < stop2) {
                    const unsigned trail = p[1] - unsigned(TrailFirst);
                    if (trail >= unsigned(TrailCount) || !plain.has(p[0] * TrailCount + trail))
                        break;
                    p += 2;
                }
                n += (p - from) / 2;
            }
        }
        if (p >= end)
            break;
        // ASCII runs, eight bytes at a time.
        if (*p < 0x80 && end - p >= 8) {
            uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if (!(chunk & 0x8080808080808080ULL)) {
                if constexpr (Write) {
                    if (outEnd - d < 8) {
                        stop = Stop::Full;
                        break;
                    }
                    for (int k = 0; k < 8; ++k)
                        d[k] = p[k];
                    d += 8;
                } else {
                    n += 8;
                }
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        unsigned value;
        int length = 1;
        if (c < 0x80) {
            value = c;
        } else if (t.kinds[c] == Single) {
            value = t.singles[c];
        } else if (t.kinds[c] == Invalid) {
            value = 0xFFFD;
        } else {
            if (end - p < t.maxLength) {
                stop = Stop::Tail;
                break;
            }
            const unsigned c2 = p[1];
            value = 0;
            if (c2 - TrailFirst < unsigned(TrailCount)) {
                value = t.twoByte[(c - 0x80) * TrailCount + c2 - TrailFirst];
                length = 2;
            } else if (t.maxLength == 4 && c2 - 0x30 < 10u && p[2] - 0x81u < 0x7Eu &&
                       p[3] - 0x30u < 10u) {
                const uint32_t index =
                    ((c - 0x81) * 10 + c2 - 0x30) * 1260 + (p[2] - 0x81) * 10 + p[3] - 0x30;
                length = 4;
                if (index < t.fourByteCount) {
                    value = t.fourByte[index];
                } else {
                    for (int r = 0; r < t.runCount; ++r) {
                        const FourByteRun& run = t.runs[r];
                        if (index - run.first < run.count) {
                            // Past 0xFFFF it is no table value: the pair
                            // of surrogates is made below.
                            value = run.codePoint + (index - run.first);
                            break;
                        }
                    }
                }
            }
            if (value == 0) {
                // A lead byte that starts no code here.
                value = 0xFFFD;
                length = 1;
            }
        }
        if (value < PairBase || value >= PairBase + unsigned(PairLimit)) {
            if (value < 0x10000) {
                if constexpr (Write) {
                    if (d == outEnd) {
                        stop = Stop::Full;
                        break;
                    }
                    *d++ = static_cast<char16_t>(value);
                } else {
                    ++n;
                }
            } else {
                // A code point past the Basic Multilingual Plane, from a run.
                if constexpr (Write) {
                    if (outEnd - d < 2) {
                        stop = Stop::Full;
                        break;
                    }
                    const unsigned v = value - 0x10000;
                    *d++ = static_cast<char16_t>(0xD800 | (v >> 10));
                    *d++ = static_cast<char16_t>(0xDC00 | (v & 0x3FF));
                } else {
                    n += 2;
                }
            }
        } else {
            if constexpr (Write) {
                if (outEnd - d < 2) {
                    stop = Stop::Full;
                    break;
                }
                const char16_t* pair = t.pairs[value - PairBase];
                *d++ = pair[0];
                *d++ = pair[1];
            } else {
                n += 2;
            }
        }
        p += length;
    }
    s = p;
    out = d;
    units += n;
    return stop;
}

const CodeTables::Table* tableFor(const char* charset) {
    for (const CodeTables::Table* t : {&CodeTables::gb18030, &CodeTables::big5Hkscs}) {
        if (strcasecmp(charset, t->charset) == 0)
            return t;
    }
    return nullptr;
}

} // namespace

struct Decoder::State {
    State(const char* charset, Method method)
        : cd(openConverter("UTF-16LE", charset)),
          table(method == Method::Tables ? tableFor(charset) : nullptr) {}
    ~State() { iconv_close(cd); }
    iconv_t cd;
    const CodeTables::Table* table;
    // Where count lets the converter write.
    std::vector<char16_t> scratch;
};

Decoder::Decoder(const char* charset, Method method)
    : state_(std::make_unique<State>(charset, method)) {}
Decoder::~Decoder() = default;

bool canDecode(const char* charset) {
    const iconv_t cd = iconv_open("UTF-16LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

const char* Decoder::decode(const char* s, const char* end, bool last, char16_t*& out) {
    const char* rest = decode(s, end, last, out, out + (end - s));
    if (!rest)
        throw std::runtime_error("decoding ran out of room");
    return rest;
}

const char* Decoder::decode(const char* s, const char* end, bool last, char16_t*& out,
                            char16_t* outEnd) {
    if (!state_->table)
        return convert(state_->cd, s, end, last, out, outEnd);
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    qint64 unused = 0;
    const Stop stop = decodeByTable<true>(
        *state_->table, p, reinterpret_cast<const unsigned char*>(end), out, outEnd, unused);
    if (stop == Stop::Full)
        return nullptr;
    const char* rest = reinterpret_cast<const char*>(p);
    if (stop == Stop::Tail && last) {
        // The last few bytes, cut short or not, as the converter reads them.
        iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);
        return convert(state_->cd, rest, end, true, out, outEnd);
    }
    return rest;
}

const char* Decoder::count(const char* s, const char* end, bool last, qint64& units) {
    std::vector<char16_t>& scratch = state_->scratch;
    if (!state_->table) {
        scratch.resize(std::max(scratch.size(), static_cast<size_t>(end - s) + 4));
        char16_t* out = scratch.data();
        const char* rest = convert(state_->cd, s, end, last, out, out + scratch.size());
        if (!rest)
            throw std::runtime_error("decoding ran out of room");
        units += out - scratch.data();
        return rest;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    char16_t* none = nullptr;
    const Stop stop = decodeByTable<false>(
        *state_->table, p, reinterpret_cast<const unsigned char*>(end), none, nullptr, units);
    const char* rest = reinterpret_cast<const char*>(p);
    if (stop == Stop::Tail && last) {
        char16_t tail[16];
        char16_t* out = tail;
        iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);
        rest = convert(state_->cd, rest, end, true, out, tail + 16);
        if (!rest)
            throw std::runtime_error("decoding ran out of room");
        units += out - tail;
    }
    return rest;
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
    explicit State(const char* charset) : decoder(charset), counter(charset) {}
    QStringDecoder decoder;
    QStringDecoder counter; // count's own state, apart from decode's
};

Decoder::Decoder(const char* charset, Method) : state_(std::make_unique<State>(charset)) {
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

const char* Decoder::decode(const char* s, const char* end, bool, char16_t*& out,
                            char16_t* outEnd) {
    const QString text = state_->decoder.decode(QByteArrayView(s, end - s));
    if (text.size() > outEnd - out)
        return nullptr;
    std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), text.size(), out);
    out += text.size();
    return end;
}

const char* Decoder::count(const char* s, const char* end, bool, qint64& units) {
    units += state_->counter.decode(QByteArrayView(s, end - s)).size();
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
