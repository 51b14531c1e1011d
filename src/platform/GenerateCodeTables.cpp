// Writes the decoding tables of CodeTables.h, for GB18030 and Big5-HKSCS, by
// asking iconv for every code: a C++ source file, named by the only argument.
//
// The decoder that reads the tables takes it for granted that the bytes 00-7F
// are ASCII, that a lead byte and a second byte in [TrailFirst, TrailLast]
// make a whole two-byte code or none, that a lead byte followed by any other
// byte starts no code (except for GB18030's four-byte codes, lead 30-39 lead
// 30-39), and that no code gives more than two UTF-16 units. All of it is
// checked here: where iconv says otherwise the build stops.

#include "platform/CodeTables.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

using CodeTables::TrailCount;
using CodeTables::TrailFirst;
using CodeTables::TrailLast;

enum class Outcome { Complete, Incomplete, Illegal };

struct Probe {
    Outcome outcome;
    std::vector<char16_t> units;
};

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "GenerateCodeTables: %s\n", why.c_str());
    std::exit(1);
}

class Converter {
public:
    explicit Converter(const char* charset) : cd_(iconv_open("UTF-16LE", charset)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            fail(std::string("iconv cannot decode ") + charset);
    }
    ~Converter() { iconv_close(cd_); }

    // Decodes `bytes` alone, from the initial state.
    Probe decode(std::initializer_list<unsigned char> bytes) {
        unsigned char in[8];
        size_t n = 0;
        for (unsigned char b : bytes)
            in[n++] = b;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* s = reinterpret_cast<char*>(in);
        size_t left = n;
        char16_t out[16];
        char* o = reinterpret_cast<char*>(out);
        size_t room = sizeof out;
        Probe p{Outcome::Complete, {}};
        if (iconv(cd_, &s, &left, &o, &room) == static_cast<size_t>(-1)) {
            if (errno == EINVAL)
                p.outcome = Outcome::Incomplete;
            else if (errno == EILSEQ)
                p.outcome = Outcome::Illegal;
            else
                fail("unexpected iconv error");
        } else {
            iconv(cd_, nullptr, nullptr, &o, &room);
        }
        p.units.assign(out, reinterpret_cast<char16_t*>(o));
        return p;
    }

private:
    iconv_t cd_;
};

std::string hex(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

class Writer {
public:
    explicit Writer(FILE* f) : f_(f) {}
    template <typename T>
    void array(const char* type, const std::string& name, const std::vector<T>& v) {
        std::fprintf(f_, "const %s %s[%zu] = {", type, name.c_str(),
                     v.empty() ? size_t(1) : v.size());
        for (size_t i = 0; i < v.size(); ++i)
            std::fprintf(f_, "%s%u,", i % 16 == 0 ? "\n" : "", static_cast<unsigned>(v[i]));
        if (v.empty())
            std::fprintf(f_, "0");
        std::fprintf(f_, "\n};\n");
    }
    FILE* f_;
};

struct Built {
    std::vector<uint8_t> kinds = std::vector<uint8_t>(256);
    std::vector<uint16_t> singles = std::vector<uint16_t>(256);
    std::vector<uint16_t> twoByte = std::vector<uint16_t>(128 * TrailCount);
    std::vector<uint16_t> fourByte;
    std::vector<CodeTables::FourByteRun> runs;
    std::vector<char16_t> pairs; // two units each
};

// The table value of a code that decoded to `units`.
uint16_t valueOf(const std::vector<char16_t>& units, Built& b, const std::string& code) {
    if (units.size() == 1) {
        if (units[0] == 0 || (units[0] >= 0xD800 && units[0] <= 0xDFFF))
            fail(code + " decodes to a unit a table cannot hold");
        return units[0];
    }
    if (units.size() != 2)
        fail(code + " decodes to more than two units");
    const size_t index = b.pairs.size() / 2;
    if (index >= size_t(CodeTables::PairLimit))
        fail("too many codes of two units");
    b.pairs.push_back(units[0]);
    b.pairs.push_back(units[1]);
    return static_cast<uint16_t>(CodeTables::PairBase + index);
}

uint32_t codePointOf(const std::vector<char16_t>& u) {
    if (u.size() == 1)
        return u[0];
    if (u.size() == 2 && u[0] >= 0xD800 && u[0] < 0xDC00 && u[1] >= 0xDC00 && u[1] < 0xE000)
        return 0x10000 + ((uint32_t(u[0]) - 0xD800) << 10) + (u[1] - 0xDC00);
    return 0;
}

Built build(const char* charset, int maxLength) {
    Converter cv(charset);
    Built b;
    for (int c = 0; c < 256; ++c) {
        const Probe p = cv.decode({static_cast<unsigned char>(c)});
        const std::string code = std::string(charset) + " " + hex(unsigned(c));
        if (p.outcome == Outcome::Complete) {
            if (p.units.size() != 1)
                fail(code + " is not one unit");
            b.kinds[c] = CodeTables::Single;
            b.singles[c] = p.units[0];
        } else {
            b.kinds[c] = p.outcome == Outcome::Incomplete ? CodeTables::Lead : CodeTables::Invalid;
        }
        if (c < 0x80 && (b.kinds[c] != CodeTables::Single || b.singles[c] != c))
            fail(code + " is not ASCII");
    }
    std::vector<std::pair<int, int>> fourByteStarts;
    for (int c = 0x80; c < 256; ++c) {
        if (b.kinds[c] != CodeTables::Lead)
            continue;
        for (int t = 0; t < 256; ++t) {
            const Probe p =
                cv.decode({static_cast<unsigned char>(c), static_cast<unsigned char>(t)});
            const std::string code = std::string(charset) + " " + hex(unsigned(c << 8 | t));
            const bool trail = t >= TrailFirst && t <= TrailLast;
            if (p.outcome == Outcome::Complete) {
                if (!trail)
                    fail(code + " has a second byte out of range");
                b.twoByte[size_t((c - 0x80) * TrailCount + t - TrailFirst)] =
                    valueOf(p.units, b, code);
            } else if (p.outcome == Outcome::Incomplete) {
                if (maxLength != 4 || t < 0x30 || t > 0x39)
                    fail(code + " starts a code longer than two bytes");
                fourByteStarts.emplace_back(c, t);
            } else if (maxLength == 4 && t >= 0x30 && t <= 0x39) {
                fail(code + " should start a four-byte code");
            }
        }
    }
    if (maxLength != 4)
        return b;
    if (fourByteStarts.size() != 126 * 10)
        fail("GB18030's four-byte codes are not lead 30-39 for every lead");
    // Every four-byte code, by linear index.
    std::vector<std::vector<char16_t>> codes(size_t(126) * 10 * 126 * 10);
    for (const auto& [c1, c2] : fourByteStarts) {
        const auto u1 = static_cast<unsigned char>(c1);
        const auto u2 = static_cast<unsigned char>(c2);
        // Checked at one place each: a third byte that is no lead, a fourth
        // outside 30-39, make the code illegal, never incomplete.
        for (int x = 0; x < 256; ++x) {
            const auto ux = static_cast<unsigned char>(x);
            if ((x < 0x81 || x > 0xFE) && cv.decode({u1, u2, ux, 0x30}).outcome != Outcome::Illegal)
                fail("a four-byte code with third byte " + hex(unsigned(x)));
            if ((x < 0x30 || x > 0x39) && cv.decode({u1, u2, 0x81, ux}).outcome != Outcome::Illegal)
                fail("a four-byte code with fourth byte " + hex(unsigned(x)));
        }
        for (int c3 = 0x81; c3 <= 0xFE; ++c3) {
            for (int c4 = 0x30; c4 <= 0x39; ++c4) {
                const size_t index =
                    size_t(((c1 - 0x81) * 10 + c2 - 0x30) * 1260 + (c3 - 0x81) * 10 + c4 - 0x30);
                const Probe p = cv.decode(
                    {u1, u2, static_cast<unsigned char>(c3), static_cast<unsigned char>(c4)});
                if (p.outcome == Outcome::Incomplete)
                    fail("an incomplete four-byte code");
                if (p.outcome == Outcome::Complete)
                    codes[index] = p.units;
            }
        }
    }
    // The table holds the codes up to the last one of the Basic Multilingual
    // Plane; past it, runs of consecutive code points.
    size_t tableEnd = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i].size() == 1)
            tableEnd = i + 1;
    }
    for (size_t i = 0; i < tableEnd; ++i)
        b.fourByte.push_back(codes[i].empty() ? 0 : valueOf(codes[i], b, "a four-byte code"));
    for (size_t i = tableEnd; i < codes.size(); ++i) {
        if (codes[i].empty())
            continue;
        const uint32_t cp = codePointOf(codes[i]);
        if (cp == 0)
            fail("a four-byte code past the table that is no one character");
        CodeTables::FourByteRun* last = b.runs.empty() ? nullptr : &b.runs.back();
        if (last && last->first + last->count == i && last->codePoint + last->count == cp)
            ++last->count;
        else
            b.runs.push_back({uint32_t(i), 1, cp});
    }
    if (b.runs.size() > 64)
        fail("too many runs of four-byte codes");
    return b;
}

void write(Writer& w, const char* name, const char* charset, int maxLength, const Built& b) {
    const std::string n(name);
    w.array("uint8_t", n + "Kinds", b.kinds);
    w.array("uint16_t", n + "Singles", b.singles);
    w.array("uint16_t", n + "TwoByte", b.twoByte);
    w.array("uint16_t", n + "FourByte", b.fourByte);
    std::fprintf(w.f_, "const FourByteRun %sRuns[%zu] = {\n", name,
                 std::max<size_t>(1, b.runs.size()));
    for (const CodeTables::FourByteRun& r : b.runs)
        std::fprintf(w.f_, "{%u, %u, %u},\n", r.first, r.count, r.codePoint);
    if (b.runs.empty())
        std::fprintf(w.f_, "{0, 0, 0},\n");
    std::fprintf(w.f_, "};\n");
    std::fprintf(w.f_, "const char16_t %sPairs[%zu][2] = {\n", name,
                 std::max<size_t>(1, b.pairs.size() / 2));
    for (size_t i = 0; i < b.pairs.size(); i += 2)
        std::fprintf(w.f_, "{%u, %u},\n", unsigned(b.pairs[i]), unsigned(b.pairs[i + 1]));
    if (b.pairs.empty())
        std::fprintf(w.f_, "{0, 0},\n");
    std::fprintf(w.f_, "};\n");
    std::fprintf(w.f_,
                 "} // namespace\nconst Table %s{\"%s\", %d, %sKinds, %sSingles, %sTwoByte, "
                 "%sFourByte, %zu, %sRuns, %zu, %sPairs, %zu};\nnamespace {\n",
                 name, charset, maxLength, name, name, name, name, b.fourByte.size(), name,
                 b.runs.size(), name, b.pairs.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        fail("usage: GenerateCodeTables OUTPUT.cpp");
    const Built gb = build("GB18030", 4);
    const Built big5 = build("BIG5-HKSCS", 2);
    const std::string temporary = std::string(argv[1]) + ".part";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f)
        fail("cannot write " + temporary);
    std::fprintf(f, "// Made by GenerateCodeTables from this system's iconv: do not edit.\n"
                    "#include \"platform/CodeTables.h\"\n\nnamespace CodeTables {\nnamespace {\n");
    Writer w(f);
    write(w, "gb18030", "GB18030", 4, gb);
    write(w, "big5Hkscs", "BIG5-HKSCS", 2, big5);
    std::fprintf(f, "} // namespace\n} // namespace CodeTables\n");
    if (std::fclose(f) != 0 || std::rename(temporary.c_str(), argv[1]) != 0)
        fail("cannot write " + std::string(argv[1]));
    return 0;
}
