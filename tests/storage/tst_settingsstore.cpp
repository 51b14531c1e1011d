// The settings in data.dat: the font text, the systeminfo row and the
// name/value rows of systeminfo2, on a real file.

#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SettingsStore.h"
#include "storage/SqliteLibrary.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

// Every field of Sets and WindowState as text, named after the column that
// holds it (or the systeminfo2 key, or the field itself for fileId).
struct Field {
    // The key that fieldText matches on. For systeminfo fields it is also spliced into an UPDATE
    // in load_wrongKindKeepsTheDefault, so it must be a real column name there.
    QString column;
    // Renders one field from either struct as text. Booleans go through flag and enums through
    // their int value, so two descriptions compare as plain strings.
    std::function<QString(const Sets&, const WindowState&)> get;
};

// Spelled-out words keep a boolean line from reading like a numeric field in a QCOMPARE diff.
QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Built once on first call and shared by describe and fieldText, so its order is the line order of
// every description. The first five entries read WindowState and the rest read Sets.
// WindowState::rowId and the four switch fields of Sets (punctuationRules, justified,
// collapseBlanks, rejoinLines) have no entry, so describe never compares them.
const QList<Field>& fields() {
    using S = const Sets&;
    using W = const WindowState&;
    static const QList<Field> list = {
        {"标题", [](S, W w) { return w.caption; }},
        {"x", [](S, W w) { return QString::number(w.left); }},
        {"y", [](S, W w) { return QString::number(w.top); }},
        {"height", [](S, W w) { return QString::number(w.height); }},
        {"width", [](S, W w) { return QString::number(w.width); }},
        {"字体", [](S s, W) { return fontToString(s.font); }},
        {"背景颜色", [](S s, W) { return QString::number(s.color); }},
        {"行距", [](S s, W) { return QString::number(s.lineSpacing); }},
        {"列距", [](S s, W) { return QString::number(s.letterSpacing); }},
        {"背景类型", [](S s, W) { return flag(s.pictureBackground); }},
        {"背景图片", [](S s, W) { return s.backgroundFile; }},
        {"背景模式", [](S s, W) { return QString::number(int(s.backgroundMode)); }},
        {"自动清理内存", [](S s, W) { return flag(s.memoryTrimming); }},
        {"自动全屏", [](S s, W) { return flag(s.autoFullScreen); }},
        {"自动保存书签", [](S s, W) { return flag(s.autoSaveMark); }},
        {"自动翻页", [](S s, W) { return flag(s.autoTurning); }},
        {"翻页类型", [](S s, W) { return QString::number(int(s.turningMode)); }},
        {"翻页时间", [](S s, W) { return QString::number(s.turningInterval); }},
        {"语音引擎", [](S s, W) { return QString::number(s.voiceIndex); }},
        {"音速", [](S s, W) { return QString::number(s.voiceRate); }},
        {"音量", [](S s, W) { return QString::number(s.voiceVolume); }},
        {"最后打开", [](S s, W) { return s.lastClosedFile; }},
        {"皮肤", [](S s, W) { return s.skinFile; }},
        {"滚动条", [](S s, W) { return flag(s.showScrollBar); }},
        {"定时提醒", [](S s, W) { return QString::number(s.reminderHours); }},
        {"统一字体", [](S s, W) { return flag(s.useOneFont); }},
        {"一个实例", [](S s, W) { return flag(s.singleInstance); }},
        {"FileID", [](S s, W) { return QString::number(s.fileId); }},
        {"DetectDir", [](S s, W) { return s.watchedFolder; }},
        {"MarginLeft", [](S s, W) { return QString::number(s.marginLeft); }},
        {"MarginRight", [](S s, W) { return QString::number(s.marginRight); }},
        {"MarginTop", [](S s, W) { return QString::number(s.marginTop); }},
        {"MarginBottom", [](S s, W) { return QString::number(s.marginBottom); }},
    };
    return list;
}

// Linear search over fields(). An unknown column aborts through qFatal instead of returning an
// empty text, so a mistyped column in a _data table cannot pass by comparing empty against empty.
QString fieldText(const Sets& s, const WindowState& w, const QString& column) {
    for (const Field& f : fields())
        if (f.column == column)
            return f.get(s, w);
    // qFatal does not return, which is why no return statement follows the loop.
    qFatal("no field for column %s", qPrintable(column));
}

// One line per field, so that QCOMPARE shows which ones differ.
QString describe(const Sets& s, const WindowState& w = WindowState()) {
    // Builds one "column=value" line per entry of fields(), in list order.
    QStringList lines;
    for (const Field& f : fields())
        lines << f.column + QLatin1Char('=') + f.get(s, w);
    return lines.join(QLatin1Char('\n'));
}

// Settings with every field away from its default.
Sets changedSettings() {
    // Starts from the defaults and moves every field that has an entry in fields(). A field left
    // at its default could not show whether a load overwrote it.
    Sets s;
    // Style 2|8 is 10, which lies inside the four style bits that fontToString keeps, so it comes
    // back as "10" (see the raw file check). The negative colour exercises signed colour values.
    s.font = {QStringLiteral("楷体"), 16, 2 | 8, -16777201};
    s.pictureBackground = true;
    s.backgroundFile = QStringLiteral("/图片/竹林.jpg");
    s.backgroundMode = BackgroundMode::Tile;
    s.color = 255;
    s.memoryTrimming = true;
    s.autoFullScreen = true;
    s.autoSaveMark = true;
    s.autoTurning = true;
    s.turningMode = TurningMode::ByPage;
    s.turningInterval = 800;
    s.lineSpacing = 6;
    s.letterSpacing = 1;
    s.fileId = 42;
    // The trailing blank matches the form storeSettings writes for the last file, so the value
    // survives a store and reload unchanged.
    s.lastClosedFile = QStringLiteral("/小说/旧.txt ");
    s.skinFile = QStringLiteral("青色");
    s.showScrollBar = true;
    s.voiceIndex = 2;
    s.voiceRate = -4;
    s.voiceVolume = 55;
    s.reminderHours = 3;
    s.useOneFont = true;
    // Set to false because the loaded default is true (see the "one instance NULL" row), so this
    // too moves away from the default.
    s.singleInstance = false;
    s.watchedFolder = QStringLiteral("/下载");
    s.marginLeft = 11;
    s.marginRight = 12;
    s.marginTop = 13;
    s.marginBottom = 14;
    return s;
}

// systeminfo2 as "setname=value" lines in row order, starting after `afterRowid`.
QStringList nameValueRows(Database& db, qint64 afterRowid = 0) {
    // Collects each row as "setname=value", in insertion order.
    QStringList out;
    // "rowid>?" with the default 0 lists every row, because SQLite rowids start at 1. Passing a
    // last-insert id lists only the rows added after it.
    const QList<Row> rows = checked(db.select(
        QStringLiteral("select setname, value from systeminfo2 where rowid>? order by rowid"),
        {QVariant(qlonglong(afterRowid))}));
    for (const Row& r : rows)
        out << r.text(QStringLiteral("setname")) + QLatin1Char('=') +
                   r.text(QStringLiteral("value"));
    return out;
}

} // namespace

// Each test function, and each data row, runs against a fresh TempDatabase. The three reference
// members alias parts of temp_, so temp_ must stay declared before them.
class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. If the SQLite library cannot be loaded, no database test can
    // run.
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    // Qt Test calls init before every test function and every data row, so rows written by one
    // case never reach the next.
    void init() { temp_.reset(); }
    // Closes the handle so that temp_.reset() in the next init can replace the file.
    void cleanup() { db_.close(); }

    void fontText_readsFieldByField_data();
    void fontText_readsFieldByField();
    void fontText_writesFourStyleBitsAndFallsBackToTheGivenBase();
    void load_newDatabaseGivesTheDefaults();
    void load_wrongKindKeepsTheDefault_data();
    void load_wrongKindKeepsTheDefault();
    void gbkFile_writtenByTheWindowsReader_loadsAndStores();
    void nameValues_missingKeysGetRowsHoldingZero();
    void nameValues_aRefusedInsertCostsOnlyItsRow();
    void nameValues_storedRows_data();
    void nameValues_storedRows();
    void nameValues_switchesReadAndStored_data();
    void nameValues_switchesReadAndStored();
    void store_stopsAtTheFirstFailure_data();
    void store_stopsAtTheFirstFailure();
    void store_textsAreBoundAndRoundTripExactly_data();
    void store_textsAreBoundAndRoundTripExactly();

private:
    // Declared first because the references below bind to its members during construction.
    TempDatabase temp_;
    QTemporaryDir& dir_ = temp_.dir;
    QString& path_ = temp_.path;
    Database& db_ = temp_.db;
};

// Font text is "name|size|style|colour". Each field is read on its own, and a field that is
// missing or not a number takes the default (宋体, 12, 0, 0). Only the low four style bits are kept:
// 21 = 16+4+1 gives 5, and 16 gives 0. Colour is 64-bit, so 4294967295 survives. A size beyond int
// falls back to 12.
void TestSettingsStore::fontText_readsFieldByField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("style");
    QTest::addColumn<qint64>("color");

    QTest::newRow("blanks in the name") << "Times New Roman|10|3|16711680"
                                        << "Times New Roman" << 10 << 3 << qint64(16711680);
    QTest::newRow("chinese name") << "微软雅黑|14|1|255"
                                  << "微软雅黑" << 14 << 1 << qint64(255);
    QTest::newRow("all four style bits") << "Arial|9|15|0"
                                         << "Arial" << 9 << 15 << qint64(0);
    QTest::newRow("style 16 is no style") << "Arial|9|16|0"
                                          << "Arial" << 9 << 0 << qint64(0);
    QTest::newRow("other style bits dropped") << "Arial|9|21|0"
                                              << "Arial" << 9 << 5 << qint64(0);
    QTest::newRow("negative colour") << "宋体|12|0|-16777201"
                                     << "宋体" << 12 << 0 << qint64(-16777201);
    QTest::newRow("colour beyond int") << "宋体|12|0|4294967295"
                                       << "宋体" << 12 << 0 << qint64(4294967295LL);
    QTest::newRow("fifth field ignored") << "Arial|20|2|7|99"
                                         << "Arial" << 20 << 2 << qint64(7);
    QTest::newRow("two fields") << "Arial|20"
                                << "Arial" << 20 << 0 << qint64(0);
    QTest::newRow("name only") << "Arial"
                               << "Arial" << 12 << 0 << qint64(0);
    QTest::newRow("empty text") << ""
                                << "宋体" << 12 << 0 << qint64(0);
    QTest::newRow("empty name") << "|14|1|5"
                                << "宋体" << 14 << 1 << qint64(5);
    QTest::newRow("no numbers") << "Arial|big|bold|red"
                                << "Arial" << 12 << 0 << qint64(0);
    // "10.5" is not an integer, so size falls back to 12. "x" gives colour 0, while the valid
    // style 2 is still kept.
    QTest::newRow("one bad number") << "Arial|10.5|2|x"
                                    << "Arial" << 12 << 2 << qint64(0);
    QTest::newRow("empty fields") << "Arial|||"
                                  << "Arial" << 12 << 0 << qint64(0);
    QTest::newRow("size beyond int") << "Arial|99999999999|1|3"
                                     << "Arial" << 12 << 1 << qint64(3);
}

void TestSettingsStore::fontText_readsFieldByField() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, style);
    QFETCH(qint64, color);

    // With no base argument, fontFromString falls back to 宋体|12|0|0, as the "empty text" row
    // shows.
    const FontDescription font = fontFromString(text);
    QCOMPARE(font.name, name);
    QCOMPARE(font.size, size);
    QCOMPARE(font.style, style);
    QCOMPARE(font.color, color);
    // What was read is written back the same way.
    QCOMPARE(fontFromString(fontToString(font)).name, name);
    // fontToString must give the canonical four-field text for every row, including rows whose
    // input had extra, missing or bad fields.
    QCOMPARE(fontToString(font),
             QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(style).arg(color));
}

// fontToString masks the style to four bits. For example, 16|4|1 = 21 is written as 5.
void TestSettingsStore::fontText_writesFourStyleBitsAndFallsBackToTheGivenBase() {
    QCOMPARE(fontToString({QStringLiteral("Times New Roman"), 10, 3, 16711680}),
             QStringLiteral("Times New Roman|10|3|16711680"));
    QCOMPARE(fontToString({QStringLiteral("Arial"), 9, 16 | 4 | 1, -1}),
             QStringLiteral("Arial|9|5|-1"));

    const FontDescription base{QStringLiteral("楷体"), 20, 2, 255};
    // With an explicit base, missing or bad fields take the base's values, not 12/0/0. Here size
    // "x" takes 20, the missing style takes 2 and the missing colour takes 255.
    const FontDescription font = fontFromString(QStringLiteral("Arial|x"), base);
    QCOMPARE(fontToString(font), QStringLiteral("Arial|20|2|255"));
}

void TestSettingsStore::load_newDatabaseGivesTheDefaults() {
    // Fields loadSettings does not own keep what they held.
    Sets loaded = changedSettings();
    // loaded starts fully changed, so the comparison below proves that loadSettings overwrote
    // every systeminfo field. The fields that systeminfo2 owns must keep their changed values.
    const WindowState window = checked(SettingsStore::loadSettings(db_, loaded));

    // expected holds the defaults, with the six fields that loadSettings leaves alone copied back
    // from loaded.
    Sets expected;
    expected.fileId = loaded.fileId;
    expected.watchedFolder = loaded.watchedFolder;
    expected.marginLeft = loaded.marginLeft;
    expected.marginRight = loaded.marginRight;
    expected.marginTop = loaded.marginTop;
    expected.marginBottom = loaded.marginBottom;
    // describe(expected) uses a default WindowState, so the loaded caption and geometry must equal
    // the WindowState defaults.
    QCOMPARE(describe(loaded, window), describe(expected));

    // The defaults themselves, as the default row holds them.
    QCOMPARE(loaded.lineSpacing, 0); // from the text "0"
    // Skin defaults to the text "0", and the last file defaults to a single blank. These are the
    // texts the default row holds.
    QCOMPARE(loaded.skinFile, QStringLiteral("0"));
    QCOMPARE(loaded.lastClosedFile, QStringLiteral(" "));
    QCOMPARE(fontToString(loaded.font), QStringLiteral("宋体|12|0|0"));
    QCOMPARE(window.caption, QStringLiteral("羽页电子书阅读器"));
    QCOMPARE(QList<int>({window.left, window.top, window.height, window.width}),
             QList<int>({245, 170, 452, 650}));

    // A table without a row gets the default row back, so that the exit has
    // a row to store into, and the settings take its values.
    QVERIFY(db_.execute(QStringLiteral("delete from systeminfo")).ok());
    Sets refilled = changedSettings();
    const WindowState noRow = checked(SettingsStore::loadSettings(db_, refilled));
    // A reload from the re-inserted row gives the same values as the first load.
    QCOMPARE(describe(refilled, noRow), describe(loaded, window));
    const QList<Row> rows = checked(db_.select(QStringLiteral("select rowid from systeminfo")));
    QCOMPARE(rows.size(), 1);
    // rowId names the one row that storeSettings will later update.
    QCOMPARE(noRow.rowId, rows.first().integer(QStringLiteral("rowid")));
}

// Each row writes one value into one systeminfo column and checks the loaded field as text. Values
// that are NULL, not a number or out of int range keep the default. For the turning kind only the
// low byte counts: 258 is 0x102, which gives 2. Any nonzero boolean, including -1 and 2, is true.
void TestSettingsStore::load_wrongKindKeepsTheDefault_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");

    const QVariant null;
    // n stores an integer and t stores a text, so the same column is tested with both SQLite
    // storage kinds.
    auto n = [](qint64 v) { return QVariant(qlonglong(v)); };
    auto t = [](const char* v) { return QVariant(QString::fromUtf8(v)); };

    QTest::newRow("page turn kind keeps its low byte") << "翻页类型" << n(258) << "2";
    // The low byte 3 is no kind of turning: the last kind there is.
    QTest::newRow("page turn kind from text") << "翻页类型" << t("259") << "2";
    QTest::newRow("page turn kind NULL") << "翻页类型" << null << "2";
    QTest::newRow("colour NULL") << "背景颜色" << null << "16708839";
    QTest::newRow("colour no number") << "背景颜色" << t("blue") << "16708839";
    QTest::newRow("colour negative") << "背景颜色" << n(-16777201) << "-16777201";
    QTest::newRow("row spacing from text") << "行距" << t(" 5 ") << "5";
    QTest::newRow("column spacing no number") << "列距" << t("two") << "2";
    QTest::newRow("column spacing beyond int") << "列距" << n(99999999999LL) << "2";
    QTest::newRow("mode NULL") << "背景模式" << null << "1";
    QTest::newRow("turn time empty text") << "翻页时间" << t("") << "300";
    QTest::newRow("volume no number") << "音量" << t("loud") << "100";
    QTest::newRow("reminder NULL") << "定时提醒" << null << "1";
    QTest::newRow("left NULL") << "x" << null << "245";
    QTest::newRow("top no number") << "y" << t("top") << "170";
    QTest::newRow("height NULL") << "height" << null << "452";
    QTest::newRow("width no number") << "width" << t("wide") << "650";
    QTest::newRow("one instance NULL") << "一个实例" << null << "true";
    QTest::newRow("one instance no number") << "一个实例" << t("yes") << "true";
    QTest::newRow("one instance 0") << "一个实例" << n(0) << "false";
    QTest::newRow("background kind 2 is true") << "背景类型" << n(2) << "true";
    QTest::newRow("background kind -1 is true") << "背景类型" << n(-1) << "true";
    QTest::newRow("caption NULL") << "标题" << null << "羽页电子书阅读器";
    QTest::newRow("font NULL") << "字体" << null << "宋体|12|0|0";
    QTest::newRow("font short and bad") << "字体" << t("Arial|x|2") << "Arial|12|2|0";
    QTest::newRow("skin NULL") << "皮肤" << null << "0";
    // NULL and empty text differ for text columns: NULL gives the default "0", while "" is kept as
    // it is.
    QTest::newRow("skin empty text stays empty") << "皮肤" << t("") << "";
    QTest::newRow("last file NULL") << "最后打开" << null << " ";
    QTest::newRow("picture NULL") << "背景图片" << null << " ";
}

void TestSettingsStore::load_wrongKindKeepsTheDefault() {
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);

    // The column names are this test's own constants.
    QVERIFY(db_.execute(QStringLiteral("update systeminfo set %1=?").arg(column), {stored}).ok());
    // A default Sets, so the expected text is either the parsed value or the Sets default.
    Sets loaded;
    const WindowState window = checked(SettingsStore::loadSettings(db_, loaded));
    // Comparing as text lets one data column cover int, bool, enum, font and string fields.
    QCOMPARE(fieldText(loaded, window, column), expected);
}

void TestSettingsStore::gbkFile_writtenByTheWindowsReader_loadsAndStores() {
    // The row and name/value rows as the Windows reader leaves them: numbers
    // partly as texts, the last file with its trailing blank, all text GBK.
    const QString caption = QStringLiteral("羽页 'q' \"阅读\"");
    // Numbers are stored partly as texts ('4') and partly as integers, and the texts are bound as
    // parameters.
    QVERIFY(
        db_.execute(QStringLiteral(
                        "update systeminfo set 标题=?, 字体=?, 背景颜色=12345, 行距='4', 列距=5, "
                        "背景类型=1, 背景图片=?, 背景模式=2, 自动清理内存=1, 自动全屏=0, "
                        "自动保存书签=1, 自动翻页=1, 翻页类型=1, 翻页时间=500, x=10, y=20, "
                        "height=600, width=800, 最后打开=?, 皮肤=?, 语音引擎=1, 音速=-3, 音量=80, "
                        "滚动条=1, 定时提醒=2, 统一字体=1, 一个实例=0"),
                    {caption, QStringLiteral("微软雅黑|14|1|255"), QStringLiteral("/图片/背景.jpg"),
                     QStringLiteral("/小说/三国演义.txt "), QStringLiteral("蓝色")})
            .ok());
    // Flat name/value pairs, read two at a time by the loop below.
    const QStringList stored = {"DetectDir", "/小说", "MarginLeft",   "5", "MarginRight", "6",
                                "MarginTop", "7",     "MarginBottom", "8"};
    for (int i = 0; i < stored.size(); i += 2)
        QVERIFY(db_.execute(QStringLiteral("insert into systeminfo2(setname,value) values(?,?)"),
                            {stored.at(i), stored.at(i + 1)})
                    .ok());
    // A stray second settings row is neither read nor written.
    QVERIFY(db_.execute(QStringLiteral("insert into systeminfo (标题, x) values (?, 999)"),
                        {QStringLiteral("第二行")})
                .ok());

    Sets loaded;
    // Neither load sets fileId, so it is set here to match expected.fileId.
    loaded.fileId = 7;
    WindowState window = checked(SettingsStore::loadSettings(db_, loaded));
    // Runs after loadSettings. It reads the five stored keys and adds the four missing switch
    // rows.
    QVERIFY(SettingsStore::loadNameValues(db_, loaded).ok());

    // Fields not set below keep their defaults. For example, autoFullScreen was stored as 0, which
    // matches the default false.
    Sets expected;
    expected.font = {QStringLiteral("微软雅黑"), 14, 1, 255};
    expected.color = 12345;
    expected.lineSpacing = 4;
    expected.letterSpacing = 5;
    expected.pictureBackground = true;
    expected.backgroundFile = QStringLiteral("/图片/背景.jpg");
    expected.backgroundMode = BackgroundMode::Tile;
    expected.memoryTrimming = true;
    expected.autoSaveMark = true;
    expected.autoTurning = true;
    expected.turningMode = TurningMode::ByPage;
    expected.turningInterval = 500;
    expected.lastClosedFile = QStringLiteral("/小说/三国演义.txt ");
    expected.skinFile = QStringLiteral("蓝色");
    expected.voiceIndex = 1;
    expected.voiceRate = -3;
    expected.voiceVolume = 80;
    expected.showScrollBar = true;
    expected.reminderHours = 2;
    expected.useOneFont = true;
    expected.singleInstance = false;
    expected.fileId = 7;
    expected.watchedFolder = QStringLiteral("/小说");
    expected.marginLeft = 5;
    expected.marginRight = 6;
    expected.marginTop = 7;
    expected.marginBottom = 8;
    const WindowState expectedWindow{caption, 10, 20, 600, 800};
    QCOMPARE(describe(loaded, window), describe(expected, expectedWindow));
    // Only the keys the Windows reader does not know were added.
    QCOMPARE(nameValueRows(db_).size(), 9);
    QCOMPARE(nameValueRows(db_).mid(5),
             QStringList({"PunctuationRules=1", "Justify=1", "CollapseBlanks=1", "RejoinLines=1"}));

    // Store other values and read the file afresh.
    const Sets changed = changedSettings();
    // A new caption and geometry are written along with changedSettings.
    window = {QStringLiteral("红楼梦 - 羽页"), 1, 2, 300, 400};
    // The last-file argument comes without a trailing blank; the stored value gains one.
    QVERIFY(SettingsStore::storeSettings(db_, changed, window, QStringLiteral("/小说/红楼梦.txt"))
                .ok());
    // Closed so the raw file can be read directly, then reopened below.
    db_.close();

    QFile file(path_);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The stored path carries its added trailing blank. The font text shows style 2|8 written as
    // 10.
    QVERIFY(bytes.contains("/\xD0\xA1\xCB\xB5/\xBA\xEC\xC2\xA5\xC3\xCE.txt ")); // /小说/红楼梦.txt
    QVERIFY(bytes.contains("\xBF\xAC\xCC\xE5|16|10|-16777201"));                // 楷体|16|10|...
    QVERIFY(!bytes.contains("\xE7\xBA\xA2\xE6\xA5\xBC"));                       // no UTF-8 红楼

    QVERIFY(db_.open(path_).ok());
    const Row row = checked(db_.select(QStringLiteral("select * from systeminfo"))).first();
    QCOMPARE(row.text(QStringLiteral("最后打开")), QStringLiteral("/小说/红楼梦.txt "));
    // Booleans are written back as the integers 1 and 0.
    QCOMPARE(row.value(QStringLiteral("行距")), QVariant(QStringLiteral("6"))); // a TEXT column
    QCOMPARE(row.value(QStringLiteral("背景类型")), QVariant(qlonglong(1)));
    QCOMPARE(row.value(QStringLiteral("一个实例")), QVariant(qlonglong(0)));
    // The second row still holds what was inserted earlier, so storeSettings updated only the
    // first row.
    const Row second =
        checked(db_.select(QStringLiteral("select * from systeminfo where rowid=2"))).first();
    QCOMPARE(second.text(QStringLiteral("标题")), QStringLiteral("第二行"));
    QCOMPARE(second.integer(QStringLiteral("x")), 999);

    Sets reloaded;
    // Copied because neither load touches fileId.
    reloaded.fileId = changed.fileId;
    const WindowState reloadedWindow = checked(SettingsStore::loadSettings(db_, reloaded));
    QVERIFY(SettingsStore::loadNameValues(db_, reloaded).ok());
    Sets expectedBack = changed;
    // The only field that differs is the last file: storeSettings stored the path it was given,
    // plus a blank, instead of Sets::lastClosedFile.
    expectedBack.lastClosedFile = QStringLiteral("/小说/红楼梦.txt ");
    QCOMPARE(describe(reloaded, reloadedWindow), describe(expectedBack, window));
    // Still nine rows: the second loadNameValues found every key and added none.
    QCOMPARE(nameValueRows(db_).size(), 9);
}

// On an empty systeminfo2, each missing key gets a row holding 0 (empty for DetectDir), while Sets
// receives an empty folder and margins of 3. Until storeSettings runs, those 0 rows would load as
// real margins of 0, since only -1, NULL and non-numbers count as missing.
void TestSettingsStore::nameValues_missingKeysGetRowsHoldingZero() {
    Sets s = changedSettings();
    QVERIFY(SettingsStore::loadNameValues(db_, s).ok());
    QCOMPARE(s.watchedFolder, QString());
    QCOMPARE(QList<int>({s.marginLeft, s.marginRight, s.marginTop, s.marginBottom}),
             QList<int>({3, 3, 3, 3}));
    QCOMPARE(nameValueRows(db_), QStringList({"DetectDir=", "MarginLeft=0", "MarginRight=0",
                                              "MarginTop=0", "MarginBottom=0", "PunctuationRules=1",
                                              "Justify=1", "CollapseBlanks=1", "RejoinLines=1"}));

    // The exit stores the margins in use; the next start adds nothing.
    QVERIFY(SettingsStore::storeSettings(db_, s, WindowState(), QString()).ok());
    const QStringList stored = {"DetectDir=",  "MarginLeft=3",     "MarginRight=3",
                                "MarginTop=3", "MarginBottom=3",   "PunctuationRules=1",
                                "Justify=1",   "CollapseBlanks=1", "RejoinLines=1"};
    QCOMPARE(nameValueRows(db_), stored);
    Sets next;
    QVERIFY(SettingsStore::loadNameValues(db_, next).ok());
    QCOMPARE(nameValueRows(db_), stored);
    // The stored margins of 3 equal the Sets defaults, so a fresh load matches Sets().
    QCOMPARE(describe(next), describe(Sets()));
}

// The trigger aborts only the MarginRight insert. loadNameValues still reports success and inserts
// every other missing row, in the same order as usual.
void TestSettingsStore::nameValues_aRefusedInsertCostsOnlyItsRow() {
    QVERIFY(db_.execute(QStringLiteral("create trigger stop before insert on systeminfo2 "
                                       "when new.setname='MarginRight' "
                                       "begin select raise(abort, 'refused'); end"))
                .ok());
    Sets s;
    QVERIFY(SettingsStore::loadNameValues(db_, s).ok());
    QCOMPARE(describe(s), describe(Sets()));
    QCOMPARE(nameValueRows(db_),
             QStringList({"DetectDir=", "MarginLeft=0", "MarginTop=0", "MarginBottom=0",
                          "PunctuationRules=1", "Justify=1", "CollapseBlanks=1", "RejoinLines=1"}));
}

// Each row inserts names[i]=values[i], then checks the loaded folder and margins as
// "folder|left|right|top|bottom", and which rows loadNameValues added. A margin of -1, NULL or not
// a number counts as missing: it loads as 3 and gets an extra "=0" row. A DetectDir of "|" also
// counts as missing.
void TestSettingsStore::nameValues_storedRows_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected"); // watchedFolder|left|right|top|bottom
    QTest::addColumn<QStringList>("inserted");

    const QStringList all = {"DetectDir", "MarginLeft", "MarginRight", "MarginTop", "MarginBottom"};
    const QVariant null;
    QTest::newRow("all present, 0 is a margin")
        << all << QVariantList{"/书", "1", "2", "0", "4"} << "/书|1|2|0|4" << QStringList();
    QTest::newRow("margin -1 is missing") << all << QVariantList{"", "-1", "2", "2", "2"}
                                          << "|3|2|2|2" << QStringList{"MarginLeft=0"};
    QTest::newRow("margin no number is missing") << all << QVariantList{"", "2", "2", "abc", "2"}
                                                 << "|2|2|3|2" << QStringList{"MarginTop=0"};
    QTest::newRow("margin NULL is missing") << all << QVariantList{"", "2", "2", "2", null}
                                            << "|2|2|2|3" << QStringList{"MarginBottom=0"};
    QTest::newRow("DetectDir | is missing")
        << all << QVariantList{"|", "2", "2", "2", "2"} << "|2|2|2|2" << QStringList{"DetectDir="};
    // Rows are read in rowid order and a later row for the same name wins. The values 4 then 9
    // give a left margin of 9.
    QTest::newRow("later rows override")
        << QStringList{"MarginLeft",  "DetectDir", "MarginLeft",  "DetectDir",
                       "MarginRight", "MarginTop", "MarginBottom"}
        << QVariantList{"4", "/a", "9", "/b", "1", "1", "1"} << "/b|9|1|1|1" << QStringList();
    // A key counts as missing by its last value. An earlier 5 followed by -1 loads as 3 and still
    // gains a new "MarginRight=0" row beside the two existing ones.
    QTest::newRow("a later -1 overrides a margin")
        << QStringList{"MarginRight", "MarginRight", "DetectDir",
                       "MarginLeft",  "MarginTop",   "MarginBottom"}
        << QVariantList{"5", "-1", "", "1", "1", "1"} << "|1|3|1|1" << QStringList{"MarginRight=0"};
    // Names must match exactly, including case and trailing blanks, so none of these rows counts.
    // All five keys load as missing.
    QTest::newRow("names are case-sensitive, others ignored")
        << QStringList{"detectdir", "marginleft",    "MARGINRIGHT",
                       "Margintop", "MarginBottom ", "Other"}
        << QVariantList{"/x", "8", "8", "8", "8", "8"} << "|3|3|3|3"
        << QStringList{"DetectDir=", "MarginLeft=0", "MarginRight=0", "MarginTop=0",
                       "MarginBottom=0"};
}

void TestSettingsStore::nameValues_storedRows() {
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    QFETCH(QStringList, inserted);

    for (int i = 0; i < names.size(); ++i)
        QVERIFY(db_.execute(QStringLiteral("insert into systeminfo2(setname,value) values(?,?)"),
                            {names.at(i), values.at(i)})
                    .ok());
    // rowid of the last row inserted here, so nameValueRows(db_, last) lists only the rows
    // loadNameValues added.
    const qint64 last = db_.lastInsertId();

    Sets s;
    QVERIFY(SettingsStore::loadNameValues(db_, s).ok());
    QCOMPARE(
        QStringList({s.watchedFolder, QString::number(s.marginLeft), QString::number(s.marginRight),
                     QString::number(s.marginTop), QString::number(s.marginBottom)})
            .join(QLatin1Char('|')),
        expected);
    // The tables above hold no switch rows: they are always added.
    QCOMPARE(nameValueRows(db_, last),
             inserted + QStringList({"PunctuationRules=1", "Justify=1", "CollapseBlanks=1",
                                     "RejoinLines=1"}));
}

// Four cases per switch key. An invalid QVariant means no row is inserted. A missing row, or a
// value that is not a number, leaves the switch on, while "0" and "1" are read as they are.
void TestSettingsStore::nameValues_switchesReadAndStored_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored"); // invalid: no row
    QTest::addColumn<bool>("on");
    const QStringList keys = {QStringLiteral("PunctuationRules"), QStringLiteral("Justify"),
                              QStringLiteral("CollapseBlanks"), QStringLiteral("RejoinLines")};
    for (const QString& key : keys) {
        const QByteArray k = key.toLatin1();
        QTest::addRow("%s: no row: on, and a row is added", k.data()) << key << QVariant() << true;
        QTest::addRow("%s: 0 is off", k.data()) << key << QVariant(QStringLiteral("0")) << false;
        QTest::addRow("%s: 1 is on", k.data()) << key << QVariant(QStringLiteral("1")) << true;
        QTest::addRow("%s: no number keeps it on", k.data())
            << key << QVariant(QStringLiteral("x")) << true;
    }
}

void TestSettingsStore::nameValues_switchesReadAndStored() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(bool, on);
    // Picks the Sets member that belongs to the key. Any key other than these three maps to
    // punctuationRules.
    bool Sets::*field = key == QLatin1String("Justify")          ? &Sets::justified
                        : key == QLatin1String("CollapseBlanks") ? &Sets::collapseBlanks
                        : key == QLatin1String("RejoinLines")    ? &Sets::rejoinLines
                                                                 : &Sets::punctuationRules;
    if (stored.isValid())
        QVERIFY(db_.execute(QStringLiteral("insert into systeminfo2(setname,value) values(?,?)"),
                            {key, stored})
                    .ok());
    Sets s;
    // Starting from the opposite value proves that loadNameValues actually wrote the field.
    s.*field = !on;
    QVERIFY(SettingsStore::loadNameValues(db_, s).ok());
    QCOMPARE(s.*field, on);
    const auto rows = [&] {
        return checked(
            db_.select(QStringLiteral("select value from systeminfo2 where setname=?"), {key}));
    };
    // Exactly one row exists in each case: either the one inserted above or the one that
    // loadNameValues added.
    QCOMPARE(rows().size(), 1);

    // Flipping the field again and storing must rewrite that same row with "1" for on or "0" for
    // off.
    s.*field = !on;
    QVERIFY(SettingsStore::storeSettings(db_, s, WindowState(), QString()).ok());
    QCOMPARE(rows().first().text(QStringLiteral("value")),
             on ? QStringLiteral("0") : QStringLiteral("1"));
}

// breakIt breaks one table after seeding. rowWritten says whether the systeminfo row should carry
// the new values. keysWritten lists the systeminfo2 keys updated before the failure. The expected
// order is the systeminfo row first, then DetectDir, MarginLeft, MarginRight and so on. A refused
// MarginRight therefore leaves DetectDir and MarginLeft written and the later keys untouched.
void TestSettingsStore::store_stopsAtTheFirstFailure_data() {
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<bool>("rowWritten");
    QTest::addColumn<QStringList>("keysWritten");

    QTest::newRow("settings row refused") << "create trigger stop before update on systeminfo "
                                             "begin select raise(abort, 'refused'); end"
                                          << false << QStringList();
    QTest::newRow("systeminfo dropped") << "drop table systeminfo" << false << QStringList();
    QTest::newRow("MarginRight refused")
        << "create trigger stop before update on systeminfo2 when old.setname='MarginRight' "
           "begin select raise(abort, 'refused'); end"
        << true << QStringList{"DetectDir", "MarginLeft"};
    QTest::newRow("systeminfo2 dropped") << "drop table systeminfo2" << true << QStringList();
}

void TestSettingsStore::store_stopsAtTheFirstFailure() {
    QFETCH(QString, breakIt);
    QFETCH(bool, rowWritten);
    QFETCH(QStringList, keysWritten);

    Sets s;
    QVERIFY(SettingsStore::loadNameValues(db_, s)
                .ok()); // the six rows, watchedFolder '', margins '0', rules '1'
    // Applied only after seeding, so it affects storeSettings alone.
    QVERIFY(db_.execute(breakIt).ok());

    const Sets changed = changedSettings();
    const WindowState window{QStringLiteral("新标题"), 1, 2, 3, 4};
    const DbResult<> failed =
        SettingsStore::storeSettings(db_, changed, window, QStringLiteral("/书.txt"));
    // The failure must come back as an error with a message, rather than being ignored.
    QVERIFY(!failed.ok());
    QVERIFY(!failed.error().message().isEmpty());

    // Checks whether a table still exists. A dropped table has nothing left to inspect, so its
    // checks are skipped.
    auto tableExists = [this](const char* name) {
        return !checked(db_.select(QStringLiteral("select name from sqlite_master where name=?"),
                                   {QString::fromLatin1(name)}))
                    .isEmpty();
    };
    if (tableExists("systeminfo")) {
        const Row row = checked(db_.select(QStringLiteral("select * from systeminfo"))).first();
        // Comparing the equality with rowWritten checks both ways: written when expected,
        // unchanged otherwise.
        QCOMPARE(row.text(QStringLiteral("标题")) == window.caption, rowWritten);
        QCOMPARE(row.text(QStringLiteral("最后打开")) == QStringLiteral("/书.txt "), rowWritten);
    }
    if (tableExists("systeminfo2")) {
        const QStringList rows = nameValueRows(db_);
        const QStringList written = {"DetectDir=/下载", "MarginLeft=11",    "MarginRight=12",
                                     "MarginTop=13",    "MarginBottom=14",  "PunctuationRules=1",
                                     "Justify=1",       "CollapseBlanks=1", "RejoinLines=1"};
        const QStringList untouched = {"DetectDir=",  "MarginLeft=0",     "MarginRight=0",
                                       "MarginTop=0", "MarginBottom=0",   "PunctuationRules=1",
                                       "Justify=1",   "CollapseBlanks=1", "RejoinLines=1"};
        QCOMPARE(rows.size(), 9);
        // Matches by index, relying on both lists following the rowid order in which
        // loadNameValues inserted the rows. The switch rows read 1 either way, because
        // changedSettings leaves the switches on.
        for (int i = 0; i < rows.size(); ++i) {
            const QString key = rows.at(i).section(QLatin1Char('='), 0, 0);
            QCOMPARE(rows.at(i), keysWritten.contains(key) ? written.at(i) : untouched.at(i));
        }
    }
}

// Texts full of quotes, semicolons and comment markers. If storeSettings spliced them into SQL, a
// table could vanish or rows be deleted, which the counts below would catch.
void TestSettingsStore::store_textsAreBoundAndRoundTripExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << "它's \"好\"";
    QTest::newRow("semicolon and comment") << "a; b -- c";
    QTest::newRow("closing statement") << "x'); drop table systeminfo2; --";
    QTest::newRow("double-quoted statement") << "x\"); delete from systeminfo; --";
    QTest::newRow("path") << "/小说/它's \"好\";--.txt";
}

void TestSettingsStore::store_textsAreBoundAndRoundTripExactly() {
    QFETCH(QString, text);

    Sets s;
    QVERIFY(SettingsStore::loadNameValues(db_, s).ok());
    s.font.name = text;
    s.backgroundFile = text;
    s.skinFile = text;
    s.watchedFolder = text;
    WindowState window;
    window.caption = text;
    QVERIFY(SettingsStore::storeSettings(db_, s, window, text).ok());

    // The table count still equals Schema::tableNames, so no statement dropped a table.
    QCOMPARE(
        checked(db_.select(QStringLiteral("select name from sqlite_master where type='table'")))
            .size(),
        Schema::tableNames().size());
    QCOMPARE(checked(db_.select(QStringLiteral("select * from systeminfo"))).size(), 1);
    Sets loaded;
    const WindowState loadedWindow = checked(SettingsStore::loadSettings(db_, loaded));
    QVERIFY(SettingsStore::loadNameValues(db_, loaded).ok());
    QCOMPARE(loadedWindow.caption, text);
    // The last file comes back with the blank that storeSettings appends.
    QCOMPARE(loaded.lastClosedFile, text + QLatin1Char(' '));
    QCOMPARE(loaded.font.name, text);
    QCOMPARE(loaded.backgroundFile, text);
    QCOMPARE(loaded.skinFile, text);
    QCOMPARE(loaded.watchedFolder, text);
    // Still nine rows: storing the bound texts neither added nor removed any.
    QCOMPARE(nameValueRows(db_).size(), 9);
}

// Expands to the test program's main, which runs TestSettingsStore.
QUILLORY_TEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
