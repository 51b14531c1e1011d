/*
 * Creates, checks, rebuilds and compacts the tables of data.dat, each through a Database's
 * execute() or select(), so every failure comes back as a DbResult. createTables() runs the CREATE
 * statements in order and then inserts the default settings row; rebuild() deletes the file and
 * lets those statements reopen it at the same path.
 */
#include "storage/Schema.h"

#include "storage/Database.h"

#include <QFile>
#include <QStringList>

namespace Schema {

namespace {

// Same order as tableNames(); a table that already exists makes its CREATE fail and stops the
// rest.
const char* const kCreate[] = {
    "CREATE TABLE systeminfo (height NUMERIC, width NUMERIC, x NUMERIC, y NUMERIC, "
    "背景类型 boolean, 背景图片 TEXT, 背景模式 NUMERIC, 背景颜色 NUMERIC, 标题 TEXT, "
    "翻页类型 NUMERIC, 翻页时间 NUMERIC, 列距 NUMERIC, 行距 TEXT, 字体 TEXT, "
    "自动保存书签 boolean, 自动翻页 boolean, 自动清理内存 boolean, 自动全屏 boolean, "
    "最后打开 TEXT, 皮肤 TEXT, 语音引擎 NUMERIC, 音速 NUMERIC, 音量 NUMERIC, "
    "滚动条 boolean, 定时提醒 NUMERIC, 统一字体 boolean, 一个实例 boolean);",
    "CREATE TABLE systeminfo2 (setname TEXT,value TEXT);",
    "CREATE TABLE markinfo (no INTEGER PRIMARY KEY, id NUMERIC, number NUMERIC, "
    "position NUMERIC);",
    "CREATE TABLE fileinfo (id INTEGER PRIMARY KEY, 文件名 TEXT, 效验码 TEXT, "
    "背景类型 boolean,背景模式 NUMERIC,背景图片 TEXT, 背景颜色 NUMERIC, 字体 TEXT, "
    "小说类型 NUMERIC, 大小 NUMERIC, 作者 TEXT);",
    "CREATE TABLE historyinfo (id INTEGER PRIMARY KEY, 文件名 TEXT);",
    "CREATE TABLE shortcutinfo (id NUMERIC PRIMARY KEY, ShortCut NUMERIC);",
};

// The default settings row. Its values are the program's own constants.
const char* const kDefaultRow =
    "insert into systeminfo "
    "(标题,字体,背景颜色,背景模式,背景图片,背景类型,自动清理内存,自动全屏,自动保存书签,"
    "自动翻页,翻页类型,翻页时间,行距,列距,x,y,height,width,最后打开,皮肤,语音引擎,音速,音量,"
    "滚动条,定时提醒,统一字体,一个实例) "
    "values (\"羽页电子书阅读器\",\"宋体|12|0|0\",\"16708839\",\"1\",\" \",\"0\",\"0\",\"0\","
    "\"0\",\"0\",\"2\",\"300\",\"0\",\"2\",\"245\",\"170\",\"452\",\"650\",\" \",\"0\",\"0\","
    "\"0\",\"100\",\"0\",\"1\",\"0\",\"1\")";

} // namespace

QString tableProblemText(const QString& table, const QString& detail) {
    QString caption = QStringLiteral("数据表");
    // A table outside the schema keeps the general caption 数据表.
    if (table == QLatin1String("systeminfo"))
        caption = QStringLiteral("设置表");
    else if (table == QLatin1String("systeminfo2"))
        caption = QStringLiteral("附加设置表");
    else if (table == QLatin1String("historyinfo"))
        caption = QStringLiteral("历史记录表");
    else if (table == QLatin1String("markinfo"))
        caption = QStringLiteral("书签表");
    else if (table == QLatin1String("fileinfo"))
        caption = QStringLiteral("书籍表");
    else if (table == QLatin1String("shortcutinfo"))
        caption = QStringLiteral("快捷键表");
    QString text = QStringLiteral("数据库中的%1（%2）丢失或已损坏，无法读取。"
                                  "可用右键菜单“其它功能”中的“重建数据库”修复。")
                       .arg(caption, table);
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

QStringList tableNames() {
    return {QStringLiteral("systeminfo"),  QStringLiteral("systeminfo2"),
            QStringLiteral("markinfo"),    QStringLiteral("fileinfo"),
            QStringLiteral("historyinfo"), QStringLiteral("shortcutinfo")};
}

DbResult<> createTables(Database& db) {
    for (const char* statement : kCreate) {
        if (const DbResult<> done = db.execute(QString::fromUtf8(statement)); !done.ok())
            return done;
    }
    return insertDefaultSettings(db);
}

DbResult<> insertDefaultSettings(Database& db) {
    // The row's values are all texts; SQLite's NUMERIC affinity, which the boolean columns get
    // too, stores the numeric ones as numbers.
    return db.execute(QString::fromUtf8(kDefaultRow));
}

DbResult<> checkSystemInfo2(Database& db) {
    const DbResult<QList<Row>> rows =
        db.select(QStringLiteral("select * from sqlite_master where tbl_name=\"systeminfo2\";"));
    if (!rows.ok())
        return rows.error();
    if (!rows.value().isEmpty())
        return {};
    return db.execute(QStringLiteral("CREATE TABLE systeminfo2 (setname TEXT,value TEXT);"));
}

DbResult<bool> rebuild(Database& db) {
    const QString path = db.path();
    // Closed first so the file is not held open while it is removed.
    db.close();
    // A missing file is no failure: the tables are simply made.
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    // path_ survives close(), so the first CREATE reopens through ensureOpen() and creates the new
    // file at the same path.
    if (const DbResult<> created = createTables(db); !created.ok())
        return created.error();
    return true;
}

DbResult<> compact(Database& db) {
    // VACUUM rewrites the file into a compacted one; SQLite refuses it inside an open transaction.
    return db.execute(QStringLiteral("VACUUM"));
}

} // namespace Schema
