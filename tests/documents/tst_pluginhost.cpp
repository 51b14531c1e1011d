// The format plug-ins: plugins.ini, discovery, the open dialog's filter, the
// head and tail matching, and a converted file read into the view and then
// deleted. The plug-ins are the real libraries of tests/plugins/.

#include "documents/OpeningMessages.h"
#include "documents/PluginHost.h"
#include "platform/CodePage.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/SessionFixture.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sys/stat.h>

namespace {

// These are the open dialog's own filters. The tests expect them after the filters the plug-ins
// add.
const QList<FileFilter> kDesignFilters = {
    {QStringLiteral("文本文件(*.txt)"), {QStringLiteral("*.txt")}},
    {QStringLiteral("所有文件(*.*)"), {QStringLiteral("*.*")}},
};

// For example, library("tp_umd") gives "libtp_umd.so".
QString library(const QString& variant) {
    return QStringLiteral("lib%1.so").arg(variant);
}

// A plugins.ini listing `names` (as written, relative or not), in UTF-8 or
// in the GB18030 code page a Windows system writes.
void writeIni(const QString& path, const QStringList& names, bool gb18030 = false) {
    // The file has a comment line, the [插件] section and a 数目 count, then entries numbered from 1,
    // all with CRLF. For example, names {a, b} give 数目=2, 1=a and 2=b.
    QString text = QStringLiteral("; 测试\r\n[插件]\r\n数目=%1\r\n").arg(names.size());
    for (int i = 0; i < names.size(); ++i)
        text += QStringLiteral("%1=%2\r\n").arg(i + 1).arg(names[i]);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // UTF-8 is the default; the flag writes the same text in GB18030 instead.
    f.write(gb18030 ? CodePage::toGb18030(text) : text.toUtf8());
}

} // namespace

class TestPluginHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void discover_listsAndFilter_data();
    void discover_listsAndFilter();
    void offer_triesMatchingPluginsInOrder_data();
    void offer_triesMatchingPluginsInOrder();

    void open_convertedFileIsShownUnderTheChosenNameAndDeleted();
    void open_pluginReturningTheChosenFileDoesNotDeleteIt();
    void open_unclaimedFileIsReadAsItIs();
    void open_fileOfAPluginFormatNotConvertedIsNotShown();
    void open_refusalIsShownWithItsLineBreaks();
    void open_pluginReturningNoRegularFileIsNamed_data();
    void open_pluginReturningNoRegularFileIsNamed();
    void discover_hugeCountAndManyKeysInOnePass();

private:
    PluginHost::Places places() const;
    void discover(const QStringList& variants);
    QStringList tried() const;

    QTemporaryDir dir_;
    QString log_;
    TempDatabase temp_;
    SessionFixture s_;
};

void TestPluginHost::initTestCase() {
    QVERIFY(SqliteLibrary::load());
    // The plug-ins under test read this environment variable and write each call they get into the
    // log. tried() reads it back.
    log_ = dir_.filePath(QStringLiteral("calls.log"));
    qputenv("QUILLORY_TEST_PLUGIN_LOG", QFile::encodeName(log_));
    // notalib.so is a file that is no library, used by the row of unusable entries.
    writeText(dir_, QStringLiteral("notalib.so"), QStringLiteral("不是库"));
}

void TestPluginHost::init() {
    // Both files are removed so that each test starts with no calls logged and no plugins.ini. The
    // "no plugins.ini" row depends on this.
    QFile::remove(log_);
    QFile::remove(dir_.filePath(QStringLiteral("plugins.ini")));
    temp_.reset();
    MessageBox::clearShown();
    s_.build(temp_.db, kDesignFilters);
}

void TestPluginHost::cleanup() {
    s_.tearDown();
}

// plugins.ini lives in the test's folder. Plug-ins are looked for in the built test plug-ins'
// folder and in the test's folder.
PluginHost::Places TestPluginHost::places() const {
    return {dir_.filePath(QStringLiteral("plugins.ini")),
            {QStringLiteral(QUILLORY_TEST_PLUGIN_DIR), dir_.path()}};
}

// Lists each variant's library name in plugins.ini, in the given order, then runs discovery.
void TestPluginHost::discover(const QStringList& variants) {
    QStringList names;
    for (const QString& v : variants)
        names << library(v);
    writeIni(places().iniFile, names);
    s_.session->discoverPlugins(places());
}

// The plug-ins that were given a file, in order.
QStringList TestPluginHost::tried() const {
    // Each log line's first tab-separated field is the plug-in's variant. With no log, the list is
    // empty.
    QFile f(log_);
    QStringList variants;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.isEmpty())
                variants << QString::fromUtf8(line.split('\t').first());
        }
    }
    return variants;
}

void TestPluginHost::discover_listsAndFilter_data() {
    // A list holding one empty string is the marker for writing no plugins.ini at all.
    QTest::addColumn<QStringList>("names"); // plugins.ini's entries; "" for no plugins.ini
    QTest::addColumn<bool>("gb18030");
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QStringList>("tail");
    QTest::addColumn<QList<FileFilter>>("filters");

    // The trailing slash lets each expected entry read "extension=folder/library".
    const QString dir = QStringLiteral(QUILLORY_TEST_PLUGIN_DIR "/");
    const auto supported = [](const QStringList& patterns) {
        return FileFilter{QStringLiteral("所有支持的格式"), patterns};
    };
    const FileFilter pdf{QStringLiteral("pdf文件(*.pdf)"), {QStringLiteral("*.pdf")}};
    const FileFilter umd{QStringLiteral("umd文件(*.umd)"), {QStringLiteral("*.umd")}};
    QTest::newRow("no plugins.ini")
        << QStringList{QString()} << false << QStringList() << QStringList()
        << QList<FileFilter>{supported({"*.txt"})} + kDesignFilters;
    // The tail extensions follow plugins.ini's order, .umd before .pdf. The per-format filters
    // come in the reverse order, pdf before umd. The head plug-in registers "/" and adds nothing
    // to the filter.
    QTest::newRow("tail plug-ins in reverse order, head ones not in the filter")
        << QStringList{library(QStringLiteral("tp_umd")), library(QStringLiteral("tp_head_none")),
                       library(QStringLiteral("tp_pdf"))}
        << false
        << QStringList{QStringLiteral("/=") + dir + library(QStringLiteral("tp_head_none"))}
        << QStringList{QStringLiteral(".umd=") + dir + library(QStringLiteral("tp_umd")),
                       QStringLiteral(".pdf=") + dir + library(QStringLiteral("tp_pdf"))}
        << QList<FileFilter>{supported({"*.txt", "*.umd", "*.pdf"}), pdf, umd} + kDesignFilters;
    // The same umd plug-in is found when plugins.ini is written in GB18030.
    QTest::newRow("plugins.ini in GB18030")
        << QStringList{library(QStringLiteral("tp_umd"))} << true << QStringList()
        << QStringList{QStringLiteral(".umd=") + dir + library(QStringLiteral("tp_umd"))}
        << QList<FileFilter>{supported({"*.txt", "*.umd"}), umd} + kDesignFilters;
    // Skipped: an absolute path and a path that climbs out of the folders
    // with "..", both naming a real plug-in; a missing file, a file that is no library, another
    // kind of plug-in, a plug-in without UrlKeyWord.
    QTest::newRow("unusable entries are skipped")
        << QStringList{dir + library(QStringLiteral("tp_umd")),
                       QDir(dir_.path()).relativeFilePath(dir + library(QStringLiteral("tp_umd"))),
                       library(QStringLiteral("tp_missing")),
                       QStringLiteral("notalib.so"),
                       library(QStringLiteral("tp_other_kind")),
                       library(QStringLiteral("tp_no_keyword")),
                       library(QStringLiteral("tp_pdf"))}
        << false << QStringList()
        << QStringList{QStringLiteral(".pdf=") + dir + library(QStringLiteral("tp_pdf"))}
        << QList<FileFilter>{supported({"*.txt", "*.pdf"}), pdf} + kDesignFilters;
}

void TestPluginHost::discover_listsAndFilter() {
    QFETCH(QStringList, names);
    QFETCH(bool, gb18030);
    // plugins.ini is written for every row except the marker row.
    if (names != QStringList{QString()})
        writeIni(places().iniFile, names, gb18030);
    QFETCH(QStringList, head);
    QFETCH(QStringList, tail);
    QFETCH(QList<FileFilter>, filters);
    s_.session->discoverPlugins(places());
    QCOMPARE(s_.session->plugins().headExtensions(), head);
    QCOMPARE(s_.session->plugins().tailExtensions(), tail);
    QCOMPARE(s_.dialog.filters, filters);
}

void TestPluginHost::offer_triesMatchingPluginsInOrder_data() {
    QTest::addColumn<QStringList>("variants");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tried");

    QTest::newRow("no plug-ins") << QStringList() << QStringLiteral("/b/a.qdm") << QStringList();
    // A keyword written with capitals is never matched, even against an upper-case name.
    QTest::newRow("a keyword with capitals never matches")
        << QStringList{QStringLiteral("tp_caps")} << QStringLiteral("/B/A.QDM") << QStringList();
    // The .pdf keyword is found inside the name, even though the name ends in .txt.
    QTest::newRow("a tail keyword matches anywhere in the name")
        << QStringList{QStringLiteral("tp_pdf")} << QStringLiteral("c:/a.pdf.txt")
        << QStringList{QStringLiteral("tp_pdf")};
    QTest::newRow("a tail keyword matches the name with A-Z lowered")
        << QStringList{QStringLiteral("tp_pdf")} << QStringLiteral("/b/A.PDF")
        << QStringList{QStringLiteral("tp_pdf")};
    // The name begins with "/b/", so the head plug-in is not tried.
    QTest::newRow("a head keyword claims only names that begin with it")
        << QStringList{QStringLiteral("tp_qdm_head")} << QStringLiteral("/b/qdm:a")
        << QStringList();
    // The head plug-in is tried first. After it returns nothing, the tail plug-ins are tried in
    // plugins.ini's order, pdf then umd.
    QTest::newRow("a head plug-in that returns nothing leaves the file to the tail ones")
        << QStringList{QStringLiteral("tp_pdf"), QStringLiteral("tp_umd"),
                       QStringLiteral("tp_head_none")}
        << QStringLiteral("/b/a.umd.pdf")
        << QStringList{QStringLiteral("tp_head_none"), QStringLiteral("tp_pdf"),
                       QStringLiteral("tp_umd")};
}

void TestPluginHost::offer_triesMatchingPluginsInOrder() {
    QFETCH(QStringList, variants);
    QFETCH(QString, name);
    QFETCH(QStringList, tried);
    discover(variants);
    // In every row, no plug-in converts the name. The test only checks which plug-ins were asked
    // and in what order.
    QVERIFY(s_.session->plugins().offer(name).isEmpty());
    QCOMPARE(this->tried(), tried);
}

void TestPluginHost::open_convertedFileIsShownUnderTheChosenNameAndDeleted() {
    // A head plug-in that declines, then the tail plug-in that converts. The
    // name on disk has capitals: matching lowers them, the plug-in gets the
    // name as it is.
    discover({QStringLiteral("tp_head_none"), QStringLiteral("tp_qdm")});
    const QString book =
        writeText(dir_, QStringLiteral("Book.QDM"), QStringLiteral("QDM1\n第一章 开始\n正文。\n"));

    QVERIFY(s_.session->openChosen(book));
    // The view shows the converted text, while the state and the file record keep the name that
    // was chosen.
    QCOMPARE(s_.view->text(), QStringLiteral("第一章 开始\r正文。\r"));
    QCOMPARE(s_.state.currentFileName, book);
    const QList<Row> rows = checked(temp_.db.select(QStringLiteral("select 文件名 from fileinfo")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("文件名")), book);

    QFile log(log_);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Two calls are expected: the head plug-in's, then the converting one. The second line's
    // fields are the variant, the name it was given and the file it produced.
    const QList<QByteArray> calls = log.readAll().trimmed().split('\n');
    QCOMPARE(calls.size(), 2);
    const QList<QByteArray> converting = calls.last().split('\t');
    QCOMPARE(QString::fromUtf8(converting.at(1)), book);
    const QString converted = QString::fromUtf8(converting.at(2));
    QVERIFY(!converted.isEmpty());
    // The converted file is deleted after reading, while the chosen book stays.
    QVERIFY2(!QFile::exists(converted), qPrintable(converted));
    QVERIFY(QFile::exists(book));
}

void TestPluginHost::open_pluginReturningTheChosenFileDoesNotDeleteIt() {
    // This plug-in returns the very path it was given. That file must not be deleted as if it were
    // a conversion.
    discover({QStringLiteral("tp_echo")});
    const QString book = writeText(dir_, QStringLiteral("a.echo"), QStringLiteral("原文\n"));
    QVERIFY(s_.session->openChosen(book));
    QCOMPARE(tried(), QStringList{QStringLiteral("tp_echo")});
    QCOMPARE(s_.view->text(), QStringLiteral("原文\r"));
    QVERIFY(QFile::exists(book));
}

void TestPluginHost::open_unclaimedFileIsReadAsItIs() {
    // Claimed by the tail plug-in, which finds no QDM header and declines.
    discover({QStringLiteral("tp_qdm")});
    const QString book =
        writeText(dir_, QStringLiteral("plain.qdm.txt"), QStringLiteral("纯文本\n"));
    QVERIFY(s_.session->openChosen(book));
    QCOMPARE(tried(), QStringList{QStringLiteral("tp_qdm")});
    QCOMPARE(s_.view->text(), QStringLiteral("纯文本\r"));
}

void TestPluginHost::open_fileOfAPluginFormatNotConvertedIsNotShown() {
    // Its raw bytes are no book: the reader says so instead of showing them.
    discover({QStringLiteral("tp_umd")});
    const QString book = writeText(dir_, QStringLiteral("damaged.UMD"), QStringLiteral("乱码"));
    // The plug-in declines a file of its own format, so the raw bytes are refused rather than
    // shown.
    QVERIFY(!s_.session->openChosen(book));
    QCOMPARE(tried(), QStringList{QStringLiteral("tp_umd")});
    QCOMPARE(MessageBox::shown().last().text, OpeningMessages::unconvertedText());
    QVERIFY(!s_.state.bookOpen());
}

void TestPluginHost::open_refusalIsShownWithItsLineBreaks() {
    discover({QStringLiteral("tp_refuses")});
    const QString book = writeText(dir_, QStringLiteral("书.lock"), QStringLiteral("乱码"));
    QVERIFY(!s_.session->openChosen(book));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().last().text,
             QStringLiteral("此书已加密，无法转换。\n请换一个文件。\n谢谢！"));
    QVERIFY(!s_.state.bookOpen());
}

void TestPluginHost::open_pluginReturningNoRegularFileIsNamed_data() {
    QTest::addColumn<QString>("returned"); // below the test's folder
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QStringLiteral("gone.txt") << false;
    QTest::newRow("folder") << QStringLiteral("folder.txt") << true;
    QTest::newRow("pipe") << QStringLiteral("pipe.txt") << true;
}

void TestPluginHost::open_pluginReturningNoRegularFileIsNamed() {
    QFETCH(QString, returned);
    QFETCH(bool, exists);
    const QString path = dir_.filePath(returned);
    // The folder and the pipe are created, so the returned name exists but is not a regular file.
    if (returned == QStringLiteral("folder.txt"))
        QVERIFY(QDir(dir_.path()).mkpath(returned));
    if (returned == QStringLiteral("pipe.txt"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Tells tp_named which path to return. It is unset once the open has been tried.
    qputenv("QUILLORY_TEST_PLUGIN_RESULT", QFile::encodeName(path));
    discover({QStringLiteral("tp_named")});
    const QString book = writeText(dir_, QStringLiteral("书.named"), QStringLiteral("原文\n"));

    QVERIFY(!s_.session->openChosen(book));
    qunsetenv("QUILLORY_TEST_PLUGIN_RESULT");
    QCOMPARE(MessageBox::shown().size(), 1);
    const QString text = MessageBox::shown().last().text;
    // The message names the plug-in and the path it returned, not the book.
    QCOMPARE(text, OpeningMessages::pluginResultText(library(QStringLiteral("tp_named")), path));
    QVERIFY(text.contains(library(QStringLiteral("tp_named"))));
    QVERIFY(!text.contains(QStringLiteral("书.named")));
    QVERIFY(!s_.state.bookOpen());
    // Neither what the plug-in named nor the book is touched.
    QCOMPARE(QFileInfo::exists(path), exists);
    QVERIFY(QFile::exists(book));
}

void TestPluginHost::discover_hugeCountAndManyKeysInOnePass() {
    // Read entry by entry over all keys, this file takes count × keys steps:
    // hours.
    QString text = QStringLiteral("[插件]\n数目=999999999\n");
    for (int i = 0; i < 300000; ++i)
        text += QStringLiteral("key%1=plugins/none%1.so\n").arg(i);
    text += QStringLiteral("999999=%1\n").arg(library(QStringLiteral("tp_qdm")));
    QFile f(places().iniFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();

    s_.session->discoverPlugins(places());
    // Discovery finishes, and finds exactly the one plug-in named by a numbered entry.
    QCOMPARE(s_.session->plugins().tailExtensions().size(), 1);
    QVERIFY(s_.session->plugins().tailExtensions().first().startsWith(QStringLiteral(".qdm=")));
}

QUILLORY_TEST_MAIN(TestPluginHost)
#include "tst_pluginhost.moc"
