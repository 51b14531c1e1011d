/*
 * Defines the shared Settings and CurrentFileName, and converts a TFont into a QFont.
 */
#include "app/publicvar.h"

Sets Settings;
QString CurrentFileName;

QFont TFont::toQFont() const {
    QFont f(Name);
    f.setPointSize(Size > 0 ? Size : 12);
    // Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out.
    f.setBold(Style & 1);
    f.setItalic(Style & 2);
    f.setUnderline(Style & 4);
    f.setStrikeOut(Style & 8);
    return f;
}

QString BoolToText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
