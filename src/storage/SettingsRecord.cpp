#include "storage/SettingsRecord.h"

QFont TFont::toQFont() const {
    QFont f(Name);
    f.setPointSize(Size > 0 ? Size : 12);
    f.setBold(Style & 1);
    f.setItalic(Style & 2);
    f.setUnderline(Style & 4);
    f.setStrikeOut(Style & 8);
    return f;
}

void ClampToRanges(Sets& s) {
    s.Font.Size = qBound(1, s.Font.Size, 500);
    s.BgMode = qBound(0, s.BgMode, 2);
    s.CrossType = qBound<quint8>(0, s.CrossType, 2);
    s.CrossTime = qBound(0, s.CrossTime, 1000);
    s.RowSpacing = qBound(0, s.RowSpacing, 255);
    s.ListSpacing = qBound(0, s.ListSpacing, 255);
    s.VoiceRate = qBound(-10, s.VoiceRate, 10);
    s.VoiceVol = qBound(0, s.VoiceVol, 100);
    s.AwokeHour = qBound(1, s.AwokeHour, 12);
    for (int* margin : {&s.MarginLeft, &s.MarginRight, &s.MarginTop, &s.MarginBottom})
        *margin = qBound(0, *margin, 1000);
}

QString BoolToText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Only bold, italic, underline and strike-out (bits 1, 2, 4, 8) travel in the
// font text; higher style bits are dropped.
QString FonttoString(const TFont& font) {
    constexpr int kStyleBits = 1 | 2 | 4 | 8;
    return font.Name + QLatin1Char('|') + QString::number(font.Size) + QLatin1Char('|') +
           QString::number(font.Style & kStyleBits) + QLatin1Char('|') +
           QString::number(font.Color);
}

TFont StringtoFont(const QString& text, const TFont& base) {
    constexpr int kStyleBits = 1 | 2 | 4 | 8;
    TFont font = base;
    // "|" is the only separator: a name keeps its blanks. Fields past the
    // fourth are ignored; an empty name, like a missing field, keeps `base`.
    const qsizetype count = text.count(QLatin1Char('|')) + 1;
    auto field = [&text](int i) { return text.section(QLatin1Char('|'), i, i); };
    const QString name = field(0);
    if (!name.isEmpty())
        font.Name = name;
    bool ok = false;
    if (count > 1) {
        const int size = field(1).trimmed().toInt(&ok);
        if (ok)
            font.Size = qBound(1, size, 500);
    }
    if (count > 2) {
        const int style = field(2).trimmed().toInt(&ok);
        if (ok)
            font.Style = style & kStyleBits;
    }
    if (count > 3) {
        const qint64 color = field(3).trimmed().toLongLong(&ok);
        if (ok)
            font.Color = color;
    }
    return font;
}
