#pragma once

#include <QFont>
#include <QString>

// A font as the reader stores it: name, size in points, style bits
// (1 bold, 2 italic, 4 underline, 8 strike-out) and a Windows colour value.
struct TFont {
    QString Name = QStringLiteral("宋体");
    int Size = 12;
    int Style = 0;
    qint64 Color = 0;

    QFont toQFont() const;
};

// The user's settings during a run: read from the settings row of data.dat
// at start-up, changed by the dialogs and by the open book's own look, and
// written back at exit.
struct Sets {
    TFont Font;
    bool BgType = false;
    QString BgFile = QStringLiteral(" ");
    int BgMode = 1;
    qint64 Color = 16708839;
    bool Memory = false;
    bool AutoFullScreen = false;
    bool AutoSaveMark = false;
    bool AutoCrossPage = false;
    quint8 CrossType = 2;
    int CrossTime = 300;
    int RowSpacing = 0;
    int ListSpacing = 2;
    int FileID = -1;
    QString LastCloseFile = QStringLiteral(" ");
    QString SkinFile = QStringLiteral("0");
    bool ScrollBar = false;
    int VoiceIndex = 0;
    int VoiceRate = 0;
    int VoiceVol = 100;
    int AwokeHour = 1;
    bool UseOneFont = false;
    bool OnyOne = true;
    QString DetectDir;
    int MarginLeft = 3;
    int MarginRight = 3;
    int MarginTop = 3;
    int MarginBottom = 3;
    // Chinese line breaking ("标点避头尾"): closing punctuation never starts a
    // line, opening punctuation never ends one. A name/value row of its own,
    // which readers that do not know it ignore.
    bool PunctuationRules = true;
};

// Keeps every number of `settings` inside the range the settings dialog
// allows (margins 0..1000, spacings 0..255, turning interval 0..1000, font
// size 1..500...). Values come from data.dat, which anyone can edit: a huge
// spacing or margin would overflow the page's arithmetic.
void ClampToRanges(Sets& settings);

QString BoolToText(bool value);

// The font text: name, size, style and colour joined by "|".
QString FonttoString(const TFont& font);
// Reads a font text; fields that are missing or no number keep the values of
// `base` (the default font unless given).
TFont StringtoFont(const QString& text, const TFont& base = TFont());
