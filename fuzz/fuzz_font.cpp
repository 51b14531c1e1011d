// The font text read from data.dat: any text gives a font, the font written
// back reads as the same font, and Qt takes it.

#include "FuzzCheck.h"
#include "storage/SettingsRecord.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const FontDescription font = fontFromString(text);
    FUZZ_CHECK((font.style & ~15) == 0);
    FUZZ_CHECK(!font.name.isEmpty());

    const FontDescription again =
        fontFromString(fontToString(font), FontDescription{QStringLiteral("x"), 1, 0, 0});
    FUZZ_CHECK(again.name == font.name);
    FUZZ_CHECK(again.size == font.size);
    FUZZ_CHECK(again.style == font.style);
    FUZZ_CHECK(again.color == font.color);

    const QFont qt = font.toQFont();
    FUZZ_CHECK(qt.pointSize() > 0);
    return 0;
}
