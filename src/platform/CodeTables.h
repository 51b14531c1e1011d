#pragma once

#include <cstdint>

// Tables that decode a legacy multi-byte encoding straight to UTF-16. They are
// made while the program is built, by asking the system's converter for every
// code of the encoding (GenerateCodeTables.cpp), so that they decode each code
// as that converter does; none is written by hand.
namespace CodeTables {

// What a byte is when a character starts at it.
enum ByteKind : uint8_t {
    Single = 0,  // a character by itself
    Lead = 1,    // the first byte of a longer code
    Invalid = 2, // no character starts with it
};

// The second byte of a two-byte code lies in [TrailFirst, TrailLast].
constexpr int TrailFirst = 0x40;
constexpr int TrailLast = 0xFE;
constexpr int TrailCount = TrailLast - TrailFirst + 1;

// A code whose text takes two UTF-16 units (a character beyond the Basic
// Multilingual Plane, or a letter with a combining mark) has the table value
// PairBase + its index in `pairs`: a value no single decoded unit has, being a
// surrogate.
constexpr uint16_t PairBase = 0xD800;
constexpr int PairLimit = 0x800;

// A run of four-byte codes, by linear index (GB18030's numbering of the codes
// b1 b2 b3 b4 as ((b1-0x81)*10 + b2-0x30)*1260 + (b3-0x81)*10 + b4-0x30), whose
// code points follow each other.
struct FourByteRun {
    uint32_t first;
    uint32_t count;
    uint32_t codePoint;
};

struct Table {
    const char* charset;      // the converter's name of the encoding
    int maxLength;            // bytes of the longest code: 2, or 4 for GB18030
    const uint8_t* kinds;     // [byte] a ByteKind
    const uint16_t* singles;  // [byte] the unit of a Single byte
    const uint16_t* twoByte;  // [(lead - 0x80) * TrailCount + trail - TrailFirst]; 0: no code
    const uint16_t* fourByte; // [linear index] below fourByteCount; 0: no code
    uint32_t fourByteCount;   // the four-byte codes past it are in `runs`
    const FourByteRun* runs;
    int runCount;
    const char16_t (*pairs)[2];
    int pairCount;
};

extern const Table gb18030;
extern const Table big5Hkscs;

} // namespace CodeTables
