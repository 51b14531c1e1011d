#include "documents/TextDecoder.h"

#include "platform/CodePage.h"

#include <cstdint>
#include <cstring>

namespace TextDecoder {

Encoding DetectEncoding(const char* data, qsizetype size) {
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

QString decodeUtf16(const unsigned char* b, qsizetype size, bool bigEndian) {
    const qsizetype units = size / 2;
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    if (!bigEndian) {
        std::memcpy(out, b, static_cast<size_t>(units) * 2);
    } else {
        for (qsizetype i = 0; i < units; ++i)
            out[i] = static_cast<char16_t>((b[2 * i] << 8) | b[2 * i + 1]);
    }
    return text;
}

} // namespace

bool decodeStrictUtf8(const char* data, qsizetype size, QString& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = s + size;
    // A UTF-8 text never has more UTF-16 code units than bytes.
    out.resize(size);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* d = begin;

    while (s < end) {
        // ASCII runs, eight bytes at a time.
        while (end - s >= 8) {
            uint64_t chunk;
            std::memcpy(&chunk, s, 8);
            if (chunk & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                d[k] = s[k];
            d += 8;
            s += 8;
        }
        if (s >= end)
            break;
        const unsigned c = *s;
        if (c < 0x80) {
            *d++ = static_cast<char16_t>(c);
            ++s;
            continue;
        }
        int need;
        uint32_t cp;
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
        } else {
            return false;
        }
        const unsigned char* p = s + 1;
        for (int k = 0; k < need; ++k, ++p) {
            if (p >= end) {
                // The file ends inside a sequence that was well-formed so far.
                *d++ = 0xFFFD;
                out.resize(d - begin);
                return true;
            }
            const unsigned t = *p;
            if (k == 0 ? (t < lo || t > hi) : (t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        s = p;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *d++ = static_cast<char16_t>(0xD800 | (cp >> 10));
            *d++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            *d++ = static_cast<char16_t>(cp);
        }
    }
    out.resize(d - begin);
    return true;
}

void lineFeedsToReturns(QString& text) {
    qsizetype i = text.indexOf(QLatin1Char('\n'));
    if (i < 0)
        return;
    QChar* d = text.data();
    qsizetype changed = -2; // the last line feed made a return
    for (; i >= 0; i = text.indexOf(QLatin1Char('\n'), i + 1)) {
        if (i == 0 || d[i - 1] != QLatin1Char('\r') || changed == i - 1) {
            d[i] = QLatin1Char('\r');
            changed = i;
        }
    }
}

namespace {

QString decodeBytes(const char* data, qsizetype size) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    switch (DetectEncoding(data, size)) {
    case Utf16LE:
        return decodeUtf16(b + 2, size - 2, false);
    case Utf16BE:
        return decodeUtf16(b + 2, size - 2, true);
    case Utf8Bom:
        return QString::fromUtf8(data + 3, size - 3);
    case NoMark:
        break;
    }
    QString text;
    if (decodeStrictUtf8(data, size, text))
        return text;
    text = QString();
    return CodePage::fromGb18030(data, size);
}

} // namespace

QString decode(const char* data, qsizetype size) {
    QString text = decodeBytes(data, size);
    lineFeedsToReturns(text);
    return text;
}

} // namespace TextDecoder
