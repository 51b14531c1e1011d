#include "platform/Fonts.h"

#include <QFont>
#include <QString>

#ifdef QUILLORY_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

// The FreeType library QtGui draws with in the calling thread. QtGui exports
// it without a public header; weak, so that a Qt built without FreeType
// leaves it null.
FT_Library qt_getFreetype() __attribute__((weak));
#endif

namespace Fonts {

namespace {

void installSubstitutions() {
    const QString serif = QStringLiteral("Noto Serif CJK SC");
    const QString sans = QStringLiteral("Noto Sans CJK SC");
    QFont::insertSubstitution(QStringLiteral("宋体"), serif);
    QFont::insertSubstitution(QStringLiteral("新宋体"), serif);
    QFont::insertSubstitution(QStringLiteral("SimSun"), serif);
    QFont::insertSubstitution(QStringLiteral("NSimSun"), serif);
    QFont::insertSubstitution(QStringLiteral("黑体"), sans);
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), sans);
    QFont::insertSubstitution(QStringLiteral("SimHei"), sans);
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), sans);
}

// Qt turns on FreeType's stem darkening for CFF fonts (the Noto CJK fonts
// are CFF), and blends the glyphs of such a font with gamma correction, one
// pixel at a time through lookup tables. At reading sizes darkening changes
// the strokes hardly at all, but that blend is more than half of drawing a
// page: without it a page of 300 characters draws in 0.8 ms instead of 2 ms.
// Qt reads the setting when it first loads a font, so this runs before
// anything is drawn.
void blendWithoutGamma() {
#ifdef QUILLORY_HAVE_FREETYPE
    if (!qt_getFreetype)
        return;
    if (FT_Library library = qt_getFreetype()) {
        const FT_Bool noStemDarkening = 1;
        FT_Property_Set(library, "cff", "no-stem-darkening", &noStemDarkening);
    }
#endif
}

} // namespace

void install() {
    installSubstitutions();
    blendWithoutGamma();
}

} // namespace Fonts
