#include "storage/SettingsStore.h"

#include "storage/Database.h"
#include "storage/Schema.h"

#include <QVariant>
#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

namespace SettingsStore {

namespace {

// The markers loadNameValues starts from: a key still holding one after the
// rows are read has no usable row.
const QString kNoDetectDir = QStringLiteral("|");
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
    {"MarginLeft", &Sets::marginLeft,
     "insert into systeminfo2(setname,value) values('MarginLeft','0');"},
    {"MarginRight", &Sets::marginRight,
     "insert into systeminfo2(setname,value) values('MarginRight','0');"},
    {"MarginTop", &Sets::marginTop,
     "insert into systeminfo2(setname,value) values('MarginTop','0');"},
    {"MarginBottom", &Sets::marginBottom,
     "insert into systeminfo2(setname,value) values('MarginBottom','0');"},
};

// The switches of systeminfo2, each a row of its own that readers which do
// not know it ignore; a missing row is added switched on.
struct SwitchKey {
    const char* name;
    bool Sets::*field;
};
const SwitchKey kSwitches[] = {
    {"PunctuationRules", &Sets::punctuationRules},
    {"Justify", &Sets::justified},
    {"CollapseBlanks", &Sets::collapseBlanks},
    {"RejoinLines", &Sets::rejoinLines},
};

// Adds a row for a key that has none. A failure here only costs the row: the
// value in use is stored by the next storeSettings wherever a row exists.
void insertGuarded(Database& db, const QString& statement) {
    static_cast<void>(db.execute(statement));
}

} // namespace

DbResult<WindowState> loadSettings(Database& db, Sets& settings) {
    WindowState window;
    const QString query = QStringLiteral("select rowid,* from systeminfo");
    DbResult<QList<Row>> rows = db.select(query);
    if (!rows.ok())
        return rows.error();
    if (rows.value().isEmpty()) {
        if (const DbResult<> inserted = Schema::insertDefaultSettings(db); !inserted.ok())
            return inserted.error();
        rows = db.select(query);
        if (!rows.ok())
            return rows.error();
        if (rows.value().isEmpty())
            return window;
    }
    const Row& r = rows.value().first();
    window.rowId = r.integer(QStringLiteral("rowid"), window.rowId);
    const Sets defaults;
    const WindowState defaultWindow;

    window.caption = readText(r, QStringLiteral("标题"), defaultWindow.caption);
    settings.font = r.isNull(QStringLiteral("字体"))
                        ? defaults.font
                        : fontFromString(r.text(QStringLiteral("字体")), defaults.font);
    settings.color = r.integer(QStringLiteral("背景颜色"), defaults.color);
    settings.lineSpacing = readInt(r, QStringLiteral("行距"), defaults.lineSpacing);
    settings.letterSpacing = readInt(r, QStringLiteral("列距"), defaults.letterSpacing);
    settings.pictureBackground = r.boolean(QStringLiteral("背景类型"), defaults.pictureBackground);
    settings.backgroundFile = readText(r, QStringLiteral("背景图片"), defaults.backgroundFile);
    settings.backgroundMode = backgroundModeFromStored(
        readInt(r, QStringLiteral("背景模式"), int(defaults.backgroundMode)));
    settings.memoryTrimming = r.boolean(QStringLiteral("自动清理内存"), defaults.memoryTrimming);
    settings.autoFullScreen = r.boolean(QStringLiteral("自动全屏"), defaults.autoFullScreen);
    settings.autoSaveMark = r.boolean(QStringLiteral("自动保存书签"), defaults.autoSaveMark);
    settings.autoTurning = r.boolean(QStringLiteral("自动翻页"), defaults.autoTurning);
    // The page-turn kind is one byte: higher bits of the stored number drop.
    settings.turningMode = turningModeFromStored(
        r.integer(QStringLiteral("翻页类型"), int(defaults.turningMode)) & 0xFF);
    settings.turningInterval = readInt(r, QStringLiteral("翻页时间"), defaults.turningInterval);
    settings.voiceIndex = readInt(r, QStringLiteral("语音引擎"), defaults.voiceIndex);
    settings.voiceRate = readInt(r, QStringLiteral("音速"), defaults.voiceRate);
    settings.voiceVolume = readInt(r, QStringLiteral("音量"), defaults.voiceVolume);
    settings.lastClosedFile = readText(r, QStringLiteral("最后打开"), defaults.lastClosedFile);
    settings.skinFile = readText(r, QStringLiteral("皮肤"), defaults.skinFile);
    settings.showScrollBar = r.boolean(QStringLiteral("滚动条"), defaults.showScrollBar);
    settings.reminderHours = readInt(r, QStringLiteral("定时提醒"), defaults.reminderHours);
    settings.useOneFont = r.boolean(QStringLiteral("统一字体"), defaults.useOneFont);
    settings.singleInstance = r.boolean(QStringLiteral("一个实例"), defaults.singleInstance);

    window.left = readInt(r, QStringLiteral("x"), defaultWindow.left);
    window.top = readInt(r, QStringLiteral("y"), defaultWindow.top);
    window.height = readInt(r, QStringLiteral("height"), defaultWindow.height);
    window.width = readInt(r, QStringLiteral("width"), defaultWindow.width);
    // The window's numbers go into sums of pixels: keep them far from the
    // ends of int. The screens bound them further when the window is placed.
    window.left = qBound(-100000, window.left, 100000);
    window.top = qBound(-100000, window.top, 100000);
    window.width = qBound(1, window.width, 100000);
    window.height = qBound(1, window.height, 100000);
    clampToRanges(settings);
    return window;
}

DbResult<> loadNameValues(Database& db, Sets& settings) {
    // Work on a copy so that a failed read leaves no markers behind.
    Sets read = settings;
    read.watchedFolder = kNoDetectDir;
    for (const MarginKey& key : kMargins)
        read.*key.field = kNoMargin;
    std::optional<bool> switches[std::size(kSwitches)];

    const QString setname = QStringLiteral("setname");
    const QString value = QStringLiteral("value");
    const DbResult<QList<Row>> rows = db.select(QStringLiteral("select * from systeminfo2"));
    if (!rows.ok())
        return rows.error();
    for (const Row& r : rows.value()) {
        const QString name = r.text(setname);
        const auto isSwitch = [&](const SwitchKey& key) { return name == QLatin1String(key.name); };
        if (const auto* key = std::find_if(std::begin(kSwitches), std::end(kSwitches), isSwitch);
            key != std::end(kSwitches)) {
            // Anything but a number keeps the switch on.
            switches[key - std::begin(kSwitches)] = readInt(r, value, 1) != 0;
            continue;
        }
        if (name == QLatin1String("DetectDir")) {
            read.watchedFolder = r.text(value);
            continue;
        }
        for (const MarginKey& key : kMargins) {
            if (name == QLatin1String(key.name)) {
                read.*key.field = readInt(r, value, kNoMargin);
                break;
            }
        }
    }

    if (read.watchedFolder == kNoDetectDir) {
        read.watchedFolder.clear();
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

    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        if (!switches[i]) {
            switches[i] = true;
            insertGuarded(db, QStringLiteral("insert into systeminfo2(setname,value) "
                                             "values('%1','1');")
                                  .arg(QLatin1String(kSwitches[i].name)));
        }
        settings.*kSwitches[i].field = *switches[i];
    }
    settings.watchedFolder = read.watchedFolder;
    for (const MarginKey& key : kMargins)
        settings.*key.field = read.*key.field;
    clampToRanges(settings);
    return {};
}

DbResult<> storeSettings(Database& db, const Sets& settings, const WindowState& window,
                         const QString& chosenFileName) {
    const DbResult<> row = db.execute(
        QStringLiteral("update systeminfo set 标题=?, 字体=?, 背景颜色=?, 背景模式=?, "
                       "行距=?, 列距=?, 背景类型=?, 背景图片=?, 自动清理内存=?, "
                       "自动全屏=?, 自动保存书签=?, 自动翻页=?, 翻页类型=?, 翻页时间=?, "
                       "x=?, y=?, height=?, width=?, 最后打开=?, 皮肤=?, 语音引擎=?, "
                       "音速=?, 音量=?, 滚动条=?, 定时提醒=?, 统一字体=?, 一个实例=? "
                       // The row the settings came from; when a rebuild
                       // has replaced the file since, its first row.
                       "where rowid=ifnull((select rowid from systeminfo where rowid=?), "
                       "(select min(rowid) from systeminfo))"),
        {
            window.caption,
            fontToString(settings.font),
            number(settings.color),
            number(int(settings.backgroundMode)),
            number(settings.lineSpacing),
            number(settings.letterSpacing),
            boolToText(settings.pictureBackground),
            settings.backgroundFile,
            boolToText(settings.memoryTrimming),
            boolToText(settings.autoFullScreen),
            boolToText(settings.autoSaveMark),
            boolToText(settings.autoTurning),
            number(int(settings.turningMode)),
            number(settings.turningInterval),
            number(window.left),
            number(window.top),
            number(window.height),
            number(window.width),
            chosenFileName + QLatin1Char(' '),
            settings.skinFile,
            number(settings.voiceIndex),
            number(settings.voiceRate),
            number(settings.voiceVolume),
            boolToText(settings.showScrollBar),
            number(settings.reminderHours),
            boolToText(settings.useOneFont),
            boolToText(settings.singleInstance),
            number(window.rowId),
        });
    if (!row.ok())
        return row;

    const QString update = QStringLiteral("update systeminfo2 set value=? where setname=?");
    if (const DbResult<> done =
            db.execute(update, {settings.watchedFolder, QStringLiteral("DetectDir")});
        !done.ok())
        return done;
    for (const MarginKey& key : kMargins) {
        const DbResult<> done = db.execute(
            update, {QString::number(settings.*key.field), QString::fromLatin1(key.name)});
        if (!done.ok())
            return done;
    }
    for (const SwitchKey& key : kSwitches) {
        const DbResult<> done =
            db.execute(update, {boolToText(settings.*key.field), QString::fromLatin1(key.name)});
        if (!done.ok())
            return done;
    }
    return {};
}

DbResult<> storePictureBackground(Database& db, qint64 rowId, bool on) {
    return db.execute(QStringLiteral("update systeminfo set 背景类型=? where rowid=?"),
                      {boolToText(on), rowId});
}

} // namespace SettingsStore
