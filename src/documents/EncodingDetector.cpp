#include "documents/EncodingDetector.h"

#include "platform/CodePage.h"
#include "platform/LibraryFunction.h"

#include <QLibrary>
#include <memory>
#include <stdexcept>
#include <uchardet/uchardet.h>

namespace EncodingDetector {

namespace {

// Fewer non-ASCII bytes than this and the detector guesses: a few Chinese
// words decode as plausible text in more than one encoding.
constexpr int MinNonAscii = 64;

// Every encoding the reader knows, in the order of the 编码 menu.
struct Known {
    const char* id;
    const char* iconv;
    const char* shown;
    const char* menuCaption; // nothing: found by detection only
    // A byte 0A is always a line feed, never part of a character, so the
    // bytes can be cut after one and the parts decoded apart.
    bool splitsAtLineFeed;
};
constexpr Known known[] = {
    {"GB18030", "GB18030", "GB18030", "GB18030/GBK", true},
    {"BIG5", "BIG5-HKSCS", "Big5", "Big5", true},
    {"UTF-8", "UTF-8", "UTF-8", "UTF-8", true},
    {"UTF-16LE", "UTF-16LE", "UTF-16LE", "UTF-16LE", false},
    {"UTF-16BE", "UTF-16BE", "UTF-16BE", "UTF-16BE", false},
    {"EUC-TW", "EUC-TW", "EUC-TW", nullptr, true},
    {"SHIFT_JIS", "CP932", "Shift_JIS", nullptr, true},
    {"EUC-JP", "EUC-JP", "EUC-JP", nullptr, true},
    {"EUC-KR", "CP949", "EUC-KR", nullptr, true},
};

const Known* find(const QString& id) {
    for (const Known& k : known) {
        if (id.compare(QLatin1String(k.id), Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

// Decoding the sample in `charset` gives U+FFFD for at most one in a hundred
// of its non-ASCII bytes (a sample cut inside a character costs nothing).
bool decodesCleanly(const QByteArray& sample, const char* charset, int nonAscii) {
    try {
        CodePage::Decoder decoder(charset);
        QString text(sample.size() + 8, Qt::Uninitialized);
        char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
        char16_t* out = begin;
        decoder.decode(sample.constData(), sample.constData() + sample.size(), false, out);
        const qsizetype bad = QStringView(begin, out - begin).count(QChar::ReplacementCharacter);
        return bad * 100 <= nonAscii;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// uchardet, loaded by the first book that is not Unicode rather than
// linked: a run that opens only UTF-8 books never carries it. The header
// still gives the types.
struct UchardetApi {
    decltype(&uchardet_new) create = nullptr;
    decltype(&uchardet_delete) destroy = nullptr;
    decltype(&uchardet_handle_data) handleData = nullptr;
    decltype(&uchardet_data_end) dataEnd = nullptr;
    decltype(&uchardet_get_charset) charset = nullptr;
};

// The library's functions; null when it cannot be loaded (tried once).
const UchardetApi* uchardet() {
    static UchardetApi api;
    static const bool loaded = [] {
        // Never unloaded: the QLibrary going leaves the library loaded.
        QLibrary lib(QStringLiteral(QUILLORY_UCHARDET_LIBRARY));
        return lib.load() && resolveFunction(lib, "uchardet_new", api.create) &&
               resolveFunction(lib, "uchardet_delete", api.destroy) &&
               resolveFunction(lib, "uchardet_handle_data", api.handleData) &&
               resolveFunction(lib, "uchardet_data_end", api.dataEnd) &&
               resolveFunction(lib, "uchardet_get_charset", api.charset);
    }();
    return loaded ? &api : nullptr;
}

// uchardet's name for the sample's encoding; nothing when it has none, or
// cannot be loaded.
QString detectorVerdict(const QByteArray& sample) {
    const UchardetApi* api = uchardet();
    if (!api)
        return QString();
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(api->create(),
                                                                                      api->destroy);
    if (!detector || api->handleData(detector.get(), sample.constData(),
                                     static_cast<size_t>(sample.size())) != 0)
        return QString();
    api->dataEnd(detector.get());
    return QString::fromLatin1(api->charset(detector.get()));
}

} // namespace

QString detectLegacy(const QByteArray& sample) {
    const QString gb = QStringLiteral("GB18030");
    const QString verdict = detectorVerdict(sample).toUpper();
    const Known* k = find(verdict);
    if (!k || verdict == gb || verdict == QLatin1String("UTF-8") || !CodePage::canDecode(k->iconv))
        return gb;
    if (verdict.startsWith(QLatin1String("UTF-16")))
        return sample.size() >= 2 * MinNonAscii ? QString::fromLatin1(k->id) : gb;
    int nonAscii = 0;
    for (const char c : sample)
        nonAscii += (static_cast<unsigned char>(c) & 0x80) != 0;
    if (nonAscii < MinNonAscii || !decodesCleanly(sample, k->iconv, nonAscii))
        return gb;
    return QString::fromLatin1(k->id);
}

namespace {

// A code unit a text is made of: controls that end lines, ASCII and Latin,
// general punctuation, CJK punctuation, kana and ideographs, Hangul and the
// full-width forms.
bool plausibleTextUnit(char16_t u) {
    if (u == 0x09 || u == 0x0A || u == 0x0D)
        return true;
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x2000) || (u >= 0x2000 && u < 0x2070) ||
           (u >= 0x3000 && u < 0xA000) || (u >= 0xAC00 && u < 0xD7A4) ||
           (u >= 0xFF00 && u < 0xFFF0);
}

} // namespace

QString utf16WithoutMark(const QByteArray& sample) {
    const auto* b = reinterpret_cast<const unsigned char*>(sample.constData());
    const qsizetype units = sample.size() / 2;
    qsizetype evenZeros = 0; // zero bytes where UTF-16BE has an ASCII unit's
    qsizetype oddZeros = 0;  // and where UTF-16LE has it
    for (qsizetype i = 0; i < units; ++i) {
        evenZeros += b[2 * i] == 0;
        oddZeros += b[2 * i + 1] == 0;
    }
    const bool littleEndian = oddZeros > evenZeros;
    const qsizetype zeros = littleEndian ? oddZeros : evenZeros;
    const qsizetype wrongSide = littleEndian ? evenZeros : oddZeros;
    // A few line ends at least, and nearly all on one side.
    if (zeros < 2 || wrongSide * 20 > zeros)
        return QString();
    qsizetype plausible = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = littleEndian ? char16_t(b[2 * i] | (b[2 * i + 1] << 8))
                                        : char16_t((b[2 * i] << 8) | b[2 * i + 1]);
        plausible += plausibleTextUnit(u);
    }
    if (plausible * 10 < units * 9)
        return QString();
    return littleEndian ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
}

const char* iconvName(const QString& id) {
    const Known* k = find(id);
    return k ? k->iconv : "GB18030";
}

QString canonicalId(const QString& id) {
    const Known* k = find(id);
    return k ? QString::fromLatin1(k->id) : QString();
}

bool isKnown(const QString& id) {
    const Known* k = find(id);
    return k && CodePage::canDecode(k->iconv);
}

QString displayName(const QString& id) {
    const Known* k = find(id);
    return k ? QString::fromLatin1(k->shown) : id;
}

bool splitsAtLineFeed(const QString& id) {
    const Known* k = find(id);
    return k ? k->splitsAtLineFeed : true; // an unknown id is read as GB18030
}

QList<Choice> choices() {
    QList<Choice> list{{QString(), QStringLiteral("自动检测")}};
    for (const Known& k : known) {
        if (k.menuCaption)
            list.append({QString::fromLatin1(k.id), QString::fromUtf8(k.menuCaption)});
    }
    return list;
}

} // namespace EncodingDetector
