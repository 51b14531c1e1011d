/*
 * Converts settings between their stored forms and their working ones: stored mode numbers to
 * enums, the "name|size|style|colour" font text to a FontDescription and back, and a
 * FontDescription to a QFont; clampToRanges() bounds the numbers read from data.dat.
 */
#include "storage/SettingsRecord.h"

#include <algorithm>

QFont FontDescription::toQFont() const {
    QFont f(name);
    // A size of 0 or below shows at 12 points.
    f.setPointSize(size > 0 ? size : 12);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    return f;
}

BackgroundMode backgroundModeFromStored(qint64 stored) {
    // Out-of-range numbers take the nearest end: -5 gives Centre, 7 gives Tile.
    return static_cast<BackgroundMode>(std::clamp<qint64>(stored, 0, 2));
}

TurningMode turningModeFromStored(qint64 stored) {
    return static_cast<TurningMode>(std::clamp<qint64>(stored, 0, 2));
}

void clampToRanges(Sets& s) {
    s.font.size = qBound(1, s.font.size, 500);
    s.turningInterval = qBound(0, s.turningInterval, 1000);
    s.lineSpacing = qBound(0, s.lineSpacing, 255);
    s.letterSpacing = qBound(0, s.letterSpacing, 255);
    s.voiceRate = qBound(-10, s.voiceRate, 10);
    s.voiceVolume = qBound(0, s.voiceVolume, 100);
    s.reminderHours = qBound(1, s.reminderHours, 12);
    // Each of the four margins is bounded the same way, through its address.
    for (int* margin : {&s.marginLeft, &s.marginRight, &s.marginTop, &s.marginBottom})
        *margin = qBound(0, *margin, 1000);
}

QString boolToText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Only bold, italic, underline and strike-out (bits 1, 2, 4, 8) travel in the
// font text; higher style bits are dropped.
QString fontToString(const FontDescription& font) {
    constexpr int kStyleBits = 1 | 2 | 4 | 8;
    // For example 黑体, size 14, style 19 and colour 255 give "黑体|14|3|255".
    return font.name + QLatin1Char('|') + QString::number(font.size) + QLatin1Char('|') +
           QString::number(font.style & kStyleBits) + QLatin1Char('|') +
           QString::number(font.color);
}

FontDescription fontFromString(const QString& text, const FontDescription& base) {
    constexpr int kStyleBits = 1 | 2 | 4 | 8;
    FontDescription font = base;
    // "|" is the only separator: a name keeps its blanks. Fields past the
    // fourth are ignored; an empty name, like a missing field, keeps `base`.
    const qsizetype count = text.count(QLatin1Char('|')) + 1;
    auto field = [&text](int i) { return text.section(QLatin1Char('|'), i, i); };
    const QString name = field(0);
    if (!name.isEmpty())
        font.name = name;
    bool ok = false;
    if (count > 1) {
        // "楷体|600|abc" gives name 楷体, size 500 (bounded), and keeps base's style and colour.
        const int size = field(1).trimmed().toInt(&ok);
        if (ok)
            font.size = qBound(1, size, 500);
    }
    if (count > 2) {
        // Bits above 8 are dropped here too: 19 reads as 3.
        const int style = field(2).trimmed().toInt(&ok);
        if (ok)
            font.style = style & kStyleBits;
    }
    if (count > 3) {
        // The colour is taken as given, with no range check.
        const qint64 color = field(3).trimmed().toLongLong(&ok);
        if (ok)
            font.color = color;
    }
    return font;
}
