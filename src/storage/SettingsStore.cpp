#include "storage/SettingsStore.h"

#include "storage/Database.h"
#include "storage/Schema.h"

#include <QVariant>
#include <limits>
#include <optional>

namespace SettingsStore {

namespace {

// The markers LoadNameValues starts from: a key still holding one after the
// rows are read has no usable row.
const QString kNoDetectDir = QStringLiteral("|");
const QString kPunctuationKey = QStringLiteral("PunctuationRules");
constexpr int kNoMargin = -1;
constexpr int kDefaultMargin = 3;

// A text column; NULL keeps `fallback`.
QString readText(const Row& row, const QString& column, const QString& fallback) {
    return row.isNull(column) ? fallback : row.text(column);
}

// An integer column; NULL, a text that is no number or a value outside the
// range of int keeps `fallback`.
int readInt(const Row& row, const QString& column, int fallback) {
    const qint64 value = row.integer(column, fallback);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(value);
}

// A value as the statements bind it: numbers as integers, so that they land
// in the file as decimals.
QVariant number(qint64 value) {
    return QVariant(static_cast<qlonglong>(value));
}

// The margin keys of systeminfo2 in the order they are checked and stored.
struct MarginKey {
    const char* name;
    int Sets::*field;
    const char* insert; // the row a missing key gets
};
const MarginKey kMargins[] = {
    {"MarginLeft", &Sets::MarginLeft,
     "insert into systeminfo2(setname,value) values('MarginLeft','0');"},
    {"MarginRight", &Sets::MarginRight,
     "insert into systeminfo2(setname,value) values('MarginRight','0');"},
    {"MarginTop", &Sets::MarginTop,
     "insert into systeminfo2(setname,value) values('MarginTop','0');"},
    {"MarginBottom", &Sets::MarginBottom,
     "insert into systeminfo2(setname,value) values('MarginBottom','0');"},
};

// Adds a row for a key that has none. A failure here only costs the row: the
// value in use is stored by the next StoreSettings wherever a row exists.
void insertGuarded(Database& db, const QString& statement) {
    try {
        db.execute(statement);
    } catch (const DatabaseError&) {
    }
}

} // namespace

WindowState LoadSettings(Database& db, Sets& settings) {
    WindowState window;
    QList<Row> rows = db.select(QStringLiteral("select rowid,* from systeminfo"));
    if (rows.isEmpty()) {
        Schema::InsertDefaultSettings(db);
        rows = db.select(QStringLiteral("select rowid,* from systeminfo"));
        if (rows.isEmpty())
            return window;
    }
    const Row& r = rows.first();
    window.RowId = r.integer(QStringLiteral("rowid"), window.RowId);
    const Sets defaults;
    const WindowState defaultWindow;

    window.Caption = readText(r, QStringLiteral("标题"), defaultWindow.Caption);
    settings.Font = r.isNull(QStringLiteral("字体"))
                        ? defaults.Font
                        : StringtoFont(r.text(QStringLiteral("字体")), defaults.Font);
    settings.Color = r.integer(QStringLiteral("背景颜色"), defaults.Color);
    settings.RowSpacing = readInt(r, QStringLiteral("行距"), defaults.RowSpacing);
    settings.ListSpacing = readInt(r, QStringLiteral("列距"), defaults.ListSpacing);
    settings.BgType = r.boolean(QStringLiteral("背景类型"), defaults.BgType);
    settings.BgFile = readText(r, QStringLiteral("背景图片"), defaults.BgFile);
    settings.BgMode = readInt(r, QStringLiteral("背景模式"), defaults.BgMode);
    settings.Memory = r.boolean(QStringLiteral("自动清理内存"), defaults.Memory);
    settings.AutoFullScreen = r.boolean(QStringLiteral("自动全屏"), defaults.AutoFullScreen);
    settings.AutoSaveMark = r.boolean(QStringLiteral("自动保存书签"), defaults.AutoSaveMark);
    settings.AutoCrossPage = r.boolean(QStringLiteral("自动翻页"), defaults.AutoCrossPage);
    // The page-turn kind is one byte: higher bits of the stored number drop.
    settings.CrossType =
        static_cast<quint8>(r.integer(QStringLiteral("翻页类型"), defaults.CrossType) & 0xFF);
    settings.CrossTime = readInt(r, QStringLiteral("翻页时间"), defaults.CrossTime);
    settings.VoiceIndex = readInt(r, QStringLiteral("语音引擎"), defaults.VoiceIndex);
    settings.VoiceRate = readInt(r, QStringLiteral("音速"), defaults.VoiceRate);
    settings.VoiceVol = readInt(r, QStringLiteral("音量"), defaults.VoiceVol);
    settings.LastCloseFile = readText(r, QStringLiteral("最后打开"), defaults.LastCloseFile);
    settings.SkinFile = readText(r, QStringLiteral("皮肤"), defaults.SkinFile);
    settings.ScrollBar = r.boolean(QStringLiteral("滚动条"), defaults.ScrollBar);
    settings.AwokeHour = readInt(r, QStringLiteral("定时提醒"), defaults.AwokeHour);
    settings.UseOneFont = r.boolean(QStringLiteral("统一字体"), defaults.UseOneFont);
    settings.OnyOne = r.boolean(QStringLiteral("一个实例"), defaults.OnyOne);

    window.Left = readInt(r, QStringLiteral("x"), defaultWindow.Left);
    window.Top = readInt(r, QStringLiteral("y"), defaultWindow.Top);
    window.Height = readInt(r, QStringLiteral("height"), defaultWindow.Height);
    window.Width = readInt(r, QStringLiteral("width"), defaultWindow.Width);
    // The window's numbers go into sums of pixels: keep them far from the
    // ends of int. The screens bound them further when the window is placed.
    window.Left = qBound(-100000, window.Left, 100000);
    window.Top = qBound(-100000, window.Top, 100000);
    window.Width = qBound(1, window.Width, 100000);
    window.Height = qBound(1, window.Height, 100000);
    ClampToRanges(settings);
    return window;
}

void LoadNameValues(Database& db, Sets& settings) {
    // Work on a copy so that a failed read leaves no markers behind.
    Sets read = settings;
    read.DetectDir = kNoDetectDir;
    for (const MarginKey& key : kMargins)
        read.*key.field = kNoMargin;
    std::optional<bool> punctuation;

    const QString setname = QStringLiteral("setname");
    const QString value = QStringLiteral("value");
    for (const Row& r : db.select(QStringLiteral("select * from systeminfo2"))) {
        const QString name = r.text(setname);
        if (name == kPunctuationKey) {
            // Anything but a number keeps the rules on.
            punctuation = readInt(r, value, 1) != 0;
            continue;
        }
        if (name == QLatin1String("DetectDir")) {
            read.DetectDir = r.text(value);
            continue;
        }
        for (const MarginKey& key : kMargins) {
            if (name == QLatin1String(key.name)) {
                read.*key.field = readInt(r, value, kNoMargin);
                break;
            }
        }
    }

    if (read.DetectDir == kNoDetectDir) {
        read.DetectDir.clear();
        insertGuarded(
            db, QStringLiteral("insert into systeminfo2(setname,value) values('DetectDir','');"));
    }
    for (const MarginKey& key : kMargins) {
        if (read.*key.field != kNoMargin)
            continue;
        read.*key.field = kDefaultMargin;
        // The new row holds 0 until the exit stores the margin in use.
        insertGuarded(db, QString::fromLatin1(key.insert));
    }

    if (!punctuation) {
        punctuation = true;
        insertGuarded(db, QStringLiteral("insert into systeminfo2(setname,value) "
                                         "values('PunctuationRules','1');"));
    }

    settings.PunctuationRules = *punctuation;
    settings.DetectDir = read.DetectDir;
    for (const MarginKey& key : kMargins)
        settings.*key.field = read.*key.field;
    ClampToRanges(settings);
}

void StoreSettings(Database& db, const Sets& settings, const WindowState& window,
                   const QString& chosenFileName) {
    db.execute(QStringLiteral("update systeminfo set 标题=?, 字体=?, 背景颜色=?, 背景模式=?, "
                              "行距=?, 列距=?, 背景类型=?, 背景图片=?, 自动清理内存=?, "
                              "自动全屏=?, 自动保存书签=?, 自动翻页=?, 翻页类型=?, 翻页时间=?, "
                              "x=?, y=?, height=?, width=?, 最后打开=?, 皮肤=?, 语音引擎=?, "
                              "音速=?, 音量=?, 滚动条=?, 定时提醒=?, 统一字体=?, 一个实例=? "
                              // The row the settings came from; when a rebuild
                              // has replaced the file since, its first row.
                              "where rowid=ifnull((select rowid from systeminfo where rowid=?), "
                              "(select min(rowid) from systeminfo))"),
               {
                   window.Caption,
                   FonttoString(settings.Font),
                   number(settings.Color),
                   number(settings.BgMode),
                   number(settings.RowSpacing),
                   number(settings.ListSpacing),
                   BoolToText(settings.BgType),
                   settings.BgFile,
                   BoolToText(settings.Memory),
                   BoolToText(settings.AutoFullScreen),
                   BoolToText(settings.AutoSaveMark),
                   BoolToText(settings.AutoCrossPage),
                   number(settings.CrossType),
                   number(settings.CrossTime),
                   number(window.Left),
                   number(window.Top),
                   number(window.Height),
                   number(window.Width),
                   chosenFileName + QLatin1Char(' '),
                   settings.SkinFile,
                   number(settings.VoiceIndex),
                   number(settings.VoiceRate),
                   number(settings.VoiceVol),
                   BoolToText(settings.ScrollBar),
                   number(settings.AwokeHour),
                   BoolToText(settings.UseOneFont),
                   BoolToText(settings.OnyOne),
                   number(window.RowId),
               });

    const QString update = QStringLiteral("update systeminfo2 set value=? where setname=?");
    db.execute(update, {settings.DetectDir, QStringLiteral("DetectDir")});
    for (const MarginKey& key : kMargins)
        db.execute(update, {QString::number(settings.*key.field), QString::fromLatin1(key.name)});
    db.execute(update, {BoolToText(settings.PunctuationRules), kPunctuationKey});
}

} // namespace SettingsStore
