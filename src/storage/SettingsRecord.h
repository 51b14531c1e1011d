#pragma once

#include <QFont>
#include <QString>

// How a background picture covers the page (居中, 拉伸, 平铺). The numbers
// are those data.dat stores in 背景模式.
enum class BackgroundMode : int { Centre = 0, Stretch = 1, Tile = 2 };
// How automatic turning moves on (按行, 按页, 按像素翻页): a line or a page
// every so many seconds, or a pixel every so many milliseconds. The numbers
// are those data.dat stores in 翻页类型.
enum class TurningMode : int { ByLine = 0, ByPage = 1, ByPixel = 2 };

// A stored number as its mode; one out of range becomes the nearest mode.
BackgroundMode backgroundModeFromStored(qint64 stored);
TurningMode turningModeFromStored(qint64 stored);

// A font as the reader stores it: name, size in points, style bits
// (1 bold, 2 italic, 4 underline, 8 strike-out) and a Windows colour value.
struct FontDescription {
    QString name = QStringLiteral("宋体");
    int size = 12;
    int style = 0;
    qint64 color = 0;

    QFont toQFont() const;
};

// The user's settings during a run: read from the settings row of data.dat
// at start-up, changed by the dialogs and by the open book's own look, and
// written back at exit.
struct Sets {
    FontDescription font;
    bool pictureBackground = false;
    QString backgroundFile = QStringLiteral(" ");
    BackgroundMode backgroundMode = BackgroundMode::Stretch;
    qint64 color = 16708839;
    bool memoryTrimming = false;
    bool autoFullScreen = false;
    bool autoSaveMark = false;
    bool autoTurning = false;
    TurningMode turningMode = TurningMode::ByPixel;
    int turningInterval = 300;
    int lineSpacing = 0;
    int letterSpacing = 2;
    int fileId = -1;
    QString lastClosedFile = QStringLiteral(" ");
    QString skinFile = QStringLiteral("0");
    bool showScrollBar = false;
    int voiceIndex = 0;
    int voiceRate = 0;
    int voiceVolume = 100;
    int reminderHours = 1;
    bool useOneFont = false;
    bool singleInstance = true;
    QString watchedFolder;
    int marginLeft = 3;
    int marginRight = 3;
    int marginTop = 3;
    int marginBottom = 3;
    // Chinese line breaking ("标点避头尾"): closing punctuation never starts a
    // line, opening punctuation never ends one. A name/value row of its own,
    // which readers that do not know it ignore.
    bool punctuationRules = true;
    // Typesetting (rows of their own too; display rules only): justified
    // lines ("两端对齐"), blank runs and indents made uniform ("空行与缩进"),
    // the lines of a hard-wrapped book joined ("重新分段").
    bool justified = true;
    bool collapseBlanks = true;
    bool rejoinLines = true;
};

// Keeps every number of `settings` inside the range the settings dialog
// allows (margins 0..1000, spacings 0..255, turning interval 0..1000, font
// size 1..500...). Values come from data.dat, which anyone can edit: a huge
// spacing or margin would overflow the page's arithmetic.
void clampToRanges(Sets& settings);

QString boolToText(bool value);

// The font text: name, size, style and colour joined by "|".
QString fontToString(const FontDescription& font);
// Reads a font text; fields that are missing or no number keep the values of
// `base` (the default font unless given).
FontDescription fontFromString(const QString& text,
                               const FontDescription& base = FontDescription());
