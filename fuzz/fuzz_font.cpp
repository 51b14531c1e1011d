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
    const TFont font = StringtoFont(text);
    FUZZ_CHECK((font.Style & ~15) == 0);
    FUZZ_CHECK(!font.Name.isEmpty());

    const TFont again = StringtoFont(FonttoString(font), TFont{QStringLiteral("x"), 1, 0, 0});
    FUZZ_CHECK(again.Name == font.Name);
    FUZZ_CHECK(again.Size == font.Size);
    FUZZ_CHECK(again.Style == font.Style);
    FUZZ_CHECK(again.Color == font.Color);

    const QFont qt = font.toQFont();
    FUZZ_CHECK(qt.pointSize() > 0);
    return 0;
}
