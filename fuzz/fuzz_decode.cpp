// Text decoding: detection and decoding of arbitrary bytes, read in parts and
// in short reads, must give the text the one-piece decode gives, and a read
// error must end in no text rather than a crash. The build's GB18030 and
// Big5-HKSCS tables must decode and count as the system's converter does.

#include "FuzzCheck.h"
#include "documents/EncodingDetector.h"
#include "documents/TextDecoder.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Decodes `bytes` in pieces of `step` bytes, each after what the last one
// left; counts the units alike into `units`.
QString decodeInPieces(const QByteArray& bytes, const char* charset,
                       CodePage::Decoder::Method method, int step, qint64& units) {
    CodePage::Decoder decoder(charset, method);
    CodePage::Decoder counter(charset, method);
    QString text(bytes.size() + 8, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    QByteArray chunk;
    qsizetype pos = 0;
    units = 0;
    do {
        const qsizetype n = std::min<qsizetype>(step, bytes.size() - pos);
        chunk += bytes.mid(pos, n);
        pos += n;
        const bool last = pos == bytes.size();
        const char* end = chunk.constData() + chunk.size();
        const char* rest = decoder.decode(chunk.constData(), end, last, out);
        const char* counted = counter.count(chunk.constData(), end, last, units);
        FUZZ_CHECK(rest == counted);
        chunk = last ? QByteArray() : chunk.mid(rest - chunk.constData());
    } while (pos < bytes.size());
    text.resize(out - begin);
    return text;
}

// Hands out the bytes [begin, end) at most `step` bytes a read; with
// `failAt` >= 0, the read of that number fails.
class ShortReads : public TextDecoder::ByteSource {
public:
    ShortReads(const QByteArray& bytes, qint64 begin, qint64 end, int step, int failAt = -1,
               std::atomic<bool>* failed = nullptr)
        : bytes_(bytes), pos_(begin), end_(end), step_(step), failAt_(failAt), failed_(failed) {}
    qint64 read(char* into, qint64 max) override {
        if (failAt_ >= 0 && reads_++ == failAt_) {
            *failed_ = true;
            return -1;
        }
        const qint64 n = std::min({max, qint64(step_), end_ - pos_});
        if (n <= 0)
            return 0;
        std::memcpy(into, bytes_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }

private:
    const QByteArray& bytes_;
    qint64 pos_;
    qint64 end_;
    int step_;
    int failAt_;
    std::atomic<bool>* failed_;
    int reads_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const int parts = 1 + data[0] % 4;
    const int step = 1 + data[1] % 97;
    const QList<EncodingDetector::Choice> choices = EncodingDetector::choices();
    const QString chosen =
        data[2] % 4 == 0 ? choices.at(data[2] / 4 % choices.size()).id : QString();
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));

    QString usedWhole;
    const QString whole = TextDecoder::decode(bytes, chosen, &usedWhole);

    auto open = [&](qint64 begin, qint64 end) {
        return std::make_unique<ShortReads>(bytes, begin, end, step);
    };
    QString usedCut;
    const std::optional<QString> cut =
        TextDecoder::decode(open, bytes.size(), parts, chosen, &usedCut);
    FUZZ_CHECK(cut.has_value());
    FUZZ_CHECK(usedCut == usedWhole);
    FUZZ_CHECK(*cut == whole);

    // A read that fails somewhere gives no text at all.
    std::atomic<bool> failed{false};
    auto failing = [&](qint64 begin, qint64 end) {
        return std::make_unique<ShortReads>(bytes, begin, end, step, data[1] % 5, &failed);
    };
    const std::optional<QString> broken = TextDecoder::decode(failing, bytes.size(), parts, chosen);
    FUZZ_CHECK(!failed || !broken.has_value());

    using Method = CodePage::Decoder::Method;
    for (const char* charset : {"GB18030", "BIG5-HKSCS"}) {
        qint64 expectedUnits = 0;
        qint64 units = 0;
        const QString expected =
            decodeInPieces(bytes, charset, Method::Converter, int(bytes.size()) + 1, expectedUnits);
        FUZZ_CHECK(decodeInPieces(bytes, charset, Method::Tables, step, units) == expected);
        FUZZ_CHECK(units == expected.size());
    }

    const QString legacy = EncodingDetector::detectLegacy(bytes);
    FUZZ_CHECK(EncodingDetector::isKnown(legacy));
    return 0;
}
