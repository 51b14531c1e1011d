// The EPUB plug-in as the reader uses it: listed in plugins.ini, offered a
// file, its text read into the view. The books are made here with libzip.

#include "documents/OpeningMessages.h"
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
#include <memory>
#include <zip.h>

namespace {

using Entries = QList<std::pair<QString, QByteArray>>;

// Writes a zip archive of `entries`; the bytes must outlive zip_close.
void writeZip(const QString& path, const Entries& entries) {
    // Only a failure to create the archive is reported through error; the code is not turned into
    // a message, and qFatal ends the test run.
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        qFatal("cannot create %s", qPrintable(path));
    // Entries are added in list order, so smallBook's list is also the order of the archive's
    // directory, with mimetype first.
    for (const auto& [name, bytes] : entries) {
        // The source only points at the QByteArray's data and does not take it over, and the bytes
        // are read when zip_close writes the archive; entries is a const reference that stays
        // alive until then.
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), bytes.size(), 0);
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0)
            qFatal("cannot add %s", qPrintable(name));
    }
    // A nonzero result means the archive was not written, so every later step would be testing a
    // missing or stale file.
    if (zip_close(z) != 0)
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray container(const QString& opf) {
    // The path is placed unescaped, so a caller can pass an entity reference such as "&opf;" and
    // declare the entity in a DOCTYPE afterwards.
    return QStringLiteral(R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="%1" media-type="application/oebps-package+xml"/></rootfiles>
</container>)")
        .arg(opf)
        .toUtf8();
}

// A package document whose manifest lists `items` (id, href, media type)
// and whose spine reads `spine` (ids).
QByteArray package(const QList<QStringList>& items, const QStringList& spine) {
    // The title in the metadata is never expected in the book's text, so a row may replace it with
    // an entity without changing the expected result.
    QString text = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>测试之书</dc:title></metadata>
<manifest>
)");
    for (const QStringList& item : items) {
        // Each item needs at least three strings. Values go in unescaped, so a quote in one ends
        // the attribute early.
        text += QStringLiteral("<item id=\"%1\" href=\"%2\" media-type=\"%3\"/>\n")
                    .arg(item[0], item[1], item[2]);
    }
    text += QStringLiteral("</manifest>\n<spine>\n");
    // An id holding a quote adds attributes: the id `note" linear="no` becomes idref="note"
    // linear="no" on the itemref.
    for (const QString& id : spine)
        text += QStringLiteral("<itemref idref=\"%1\"/>\n").arg(id);
    text += QStringLiteral("</spine>\n</package>\n");
    return text.toUtf8();
}

QByteArray xhtml(const QString& body) {
    // The head's title and style are never expected in the text, and the body is inserted raw, so
    // rows can pass broken or entity-laden markup.
    return (QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>不显示的标题</title><style>p { text-indent: 2em; }</style></head>
<body>
)") + body + QStringLiteral("\n</body>\n</html>\n"))
        .toUtf8();
}

const QString kChapter = QStringLiteral("application/xhtml+xml");

// A two-chapter book whose package document sits in OEBPS/; the spine
// order is not the manifest's, and it holds a picture and a document out of
// the reading order.
Entries smallBook() {
    // The manifest href "chapter%202.xhtml" is percent-encoded while the archive entry has a real
    // space, and c1's href carries a "#top" fragment. The spine reads cover, c1, note, c2, but
    // kSmallBookText holds only c1 then c2. So the image in the spine, and the non-linear note
    // that shares c1's file, add no text.
    return {
        {QStringLiteral("mimetype"), QByteArray("application/epub+zip")},
        {QStringLiteral("META-INF/container.xml"), container(QStringLiteral("OEBPS/content.opf"))},
        {QStringLiteral("OEBPS/content.opf"),
         package({{QStringLiteral("c2"), QStringLiteral("Text/chapter%202.xhtml"), kChapter},
                  {QStringLiteral("c1"), QStringLiteral("Text/c1.xhtml#top"), kChapter},
                  {QStringLiteral("cover"), QStringLiteral("Images/cover.jpg"),
                   QStringLiteral("image/jpeg")},
                  {QStringLiteral("note"), QStringLiteral("Text/c1.xhtml"), kChapter}},
                 {QStringLiteral("cover"), QStringLiteral("c1"),
                  QStringLiteral("note\" linear=\"no"), QStringLiteral("c2")})},
        {QStringLiteral("OEBPS/Text/c1.xhtml"),
         xhtml(QStringLiteral("<h2 class=\"title\">第一章 初见</h2>\n"
                              "<p>　　天色将晚，\n    山路<b>难行</b>。</p>\n"
                              "<p>他停下脚步。</p>\n<p>  </p>\n"
                              "<script>var x = 1;</script>"))},
        {QStringLiteral("OEBPS/Text/chapter 2.xhtml"),
         xhtml(QStringLiteral("<div><h1>第二章 <span>夜宿</span></h1></div>"
                              "<p>一行<br/>两行</p>"))},
        {QStringLiteral("OEBPS/Images/cover.jpg"), QByteArray("\xFF\xD8\xFF", 3)},
    };
}

// Paragraphs are shown indented by two ideographic spaces; the first one already starts with them
// and is not indented twice. The source's line break and following spaces become one space. The
// blank paragraph and the script add nothing. A heading gets no indent, <br/> starts a new line
// without one, and an empty line separates the chapters. The view's lines end in \r, where the
// converted files in convert_damagedBooks end theirs in \n.
const QString kSmallBookText = QStringLiteral("第一章 初见\r　　天色将晚， 山路难行。\r"
                                              "　　他停下脚步。\r\r第二章 夜宿\r　　一行\r两行\r");

} // namespace

// dir_ holds plugins.ini and the books each test writes; tmp_ must be empty after every test;
// temp_ gives each test a fresh database; s_ holds the session, view, dialog and reading state
// under test.
class TestEpub : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void open_bookShowsItsChaptersUnderItsOwnName();
    void convert_damagedBooks_data();
    void convert_damagedBooks();
    void convert_chapterWithDamagedHeaderCostsOnlyItself();
    void open_encryptedChaptersAreRefusedAsProtected_data();
    void open_encryptedChaptersAreRefusedAsProtected();
    void open_corruptBookGivesTheReadError();

private:
    QStringList temporaryFiles() const;

    QTemporaryDir dir_;
    QTemporaryDir tmp_; // the plug-in's temporary folder (TMPDIR)
    TempDatabase temp_;
    SessionFixture s_;
};

void TestEpub::initTestCase() {
    QVERIFY(SqliteLibrary::load());
    // Set once, before any plug-in is offered a file, so that temporaryFiles() looks in the folder
    // the plug-in is told to write into.
    qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
    // One plug-in, listed by a path relative to the program's folder; init resolves it against the
    // build directory.
    writeText(dir_, QStringLiteral("plugins.ini"),
              QStringLiteral("[插件]\n数目=1\n1=plugins/libquillory-epub.so\n"));
}

void TestEpub::init() {
    // MessageBox::clearShown runs for every test so that the counts in the encryption test see
    // only that test's boxes.
    temp_.reset();
    MessageBox::clearShown();
    s_.build(temp_.db, {{QStringLiteral("文本文件(*.txt)"), {QStringLiteral("*.txt")}},
                        {QStringLiteral("所有文件(*.*)"), {QStringLiteral("*")}}});
    // The build's own layout: the plug-in in plugins/ below the program's
    // folder.
    s_.session->discoverPlugins(
        {dir_.filePath(QStringLiteral("plugins.ini")), {QStringLiteral(QUILLORY_BUILD_DIR)}});
}

void TestEpub::cleanup() {
    s_.tearDown();
    // Any file left in the plug-in's temporary folder fails the test, so a test that reads a
    // converted file must delete it, and opening through the session must leave none behind.
    QVERIFY2(temporaryFiles().isEmpty(), qPrintable(temporaryFiles().join(u' ')));
}

QStringList TestEpub::temporaryFiles() const {
    return QDir(tmp_.path()).entryList(QDir::Files);
}

void TestEpub::open_bookShowsItsChaptersUnderItsOwnName() {
    // Exactly one plug-in is found, of the kind that handles a file's extension.
    QCOMPARE(s_.session->plugins().tailExtensions().size(), 1);
    const QList<FileFilter> offered = {
        {QStringLiteral("所有支持的格式"), {QStringLiteral("*.txt"), QStringLiteral("*.epub")}},
        {QStringLiteral("epub文件(*.epub)"), {QStringLiteral("*.epub")}},
    };
    // The plug-in's extension joins the combined filter, and gets a filter of its own, ahead of
    // the two filters given to build.
    QCOMPARE(s_.dialog.filters.mid(0, 2), offered);
    // The upper-case extension checks that "*.epub" matches regardless of case.
    const QString book = dir_.filePath(QStringLiteral("山路.EPUB"));
    writeZip(book, smallBook());

    QVERIFY(s_.session->openChosen(book));
    QCOMPARE(s_.view->text(), kSmallBookText);
    // The reading state and the library record keep the book's own path, not that of the temporary
    // text file the plug-in made.
    QCOMPARE(s_.state.currentFileName, book);
    QCOMPARE(checked(temp_.db.select(QStringLiteral("select 文件名 from fileinfo")))
                 .first()
                 .text(QStringLiteral("文件名")),
             book);
}

void TestEpub::convert_damagedBooks_data() {
    QTest::addColumn<Entries>("entries"); // empty: a file that is no zip
    QTest::addColumn<QString>("text");    // empty: nothing converted

    const Entries book = smallBook();
    // Each helper copies the whole book, so every row starts from the same complete archive.
    auto without = [&book](const QString& name) {
        Entries e = book;
        e.removeIf([&](const auto& entry) { return entry.first == name; });
        return e;
    };
    auto replaced = [&book](const QString& name, const QByteArray& bytes) {
        Entries e = book;
        for (auto& entry : e) {
            if (entry.first == name)
                entry.second = bytes;
        }
        return e;
    };
    // Converted files end each line with \n, unlike the view's \r.
    const QString firstChapter = QStringLiteral("第一章 初见\n　　天色将晚， 山路难行。\n"
                                                "　　他停下脚步。\n");

    QTest::newRow("no zip") << Entries() << QString();
    QTest::newRow("no container") << without(QStringLiteral("META-INF/container.xml")) << QString();
    QTest::newRow("container names a missing package document")
        << without(QStringLiteral("OEBPS/content.opf")) << QString();
    QTest::newRow("package document that is no XML")
        << replaced(QStringLiteral("OEBPS/content.opf"), QByteArray("\x00\x01<<<&&", 7))
        << QString();
    // Only the first chapter survives, with no blank separator line after it.
    QTest::newRow("a chapter missing from the archive")
        << without(QStringLiteral("OEBPS/Text/chapter 2.xhtml")) << firstChapter;
    // The unclosed p is ended by the div, stray closing tags are ignored, and text that is no
    // markup stays literally.
    QTest::newRow("broken markup keeps what can be read")
        << replaced(QStringLiteral("OEBPS/Text/chapter 2.xhtml"),
                    QByteArray("<html><body><h1>第二章</h1><p>未完<div><p>的段落</i></b>"
                               "<<<>&bogus;"))
        << firstChapter + QStringLiteral("\n第二章\n　　未完\n　　的段落<<<>&bogus;\n");
    QByteArray invalid = xhtml(QString());
    invalid.replace("<body>", "<body><p>前</p><p>\xFF\xFE后</p><p>再后</p>");
    // Each of the two invalid bytes becomes its own U+FFFD, and the paragraphs around them are
    // kept.
    QTest::newRow("bytes that are no UTF-8 become replacement characters")
        << replaced(QStringLiteral("OEBPS/Text/chapter 2.xhtml"), invalid)
        << firstChapter + QStringLiteral("\n　　前\n　　\uFFFD\uFFFD后\n　　再后\n");
    // Entities declared in a DOCTYPE: expanded, or dropped when they are
    // external or grow without bound; never shown as declarations.
    const QString secondChapter = QStringLiteral("\n第二章 夜宿\n　　一行\n两行\n");
    const QByteArray entity = "<!DOCTYPE package [<!ENTITY t \"书名\">]>";
    // Index 2 is the content.opf entry in smallBook's order; the DOCTYPE goes right after the XML
    // declaration.
    QByteArray opf = book.at(2).second;
    opf.replace("?>\n", "?>\n" + entity).replace("测试之书", "&t;");
    QTest::newRow("entity in the package document")
        << replaced(QStringLiteral("OEBPS/content.opf"), opf) << firstChapter + secondChapter;
    QByteArray containerXml = container(QStringLiteral("&opf;"));
    // The book converts only if the entity naming the package document is expanded.
    containerXml.replace("?>", "?><!DOCTYPE container [<!ENTITY opf \"OEBPS/content.opf\">]>");
    QTest::newRow("entity in container.xml")
        << replaced(QStringLiteral("META-INF/container.xml"), containerXml)
        << firstChapter + secondChapter;
    // Replaces the plain html DOCTYPE with one carrying an internal subset.
    const auto chapterWith = [](const QByteArray& doctype, const QString& body) {
        QByteArray bytes = xhtml(body);
        return bytes.replace("<!DOCTYPE html>", doctype);
    };
    // Entity b expands to markup, and its tags are read as tags, so only the bold text shows.
    QTest::newRow("entity in a chapter")
        << replaced(QStringLiteral("OEBPS/Text/chapter 2.xhtml"),
                    chapterWith("<!DOCTYPE html [<!ENTITY t \"书名\"><!ENTITY b '<b>粗</b>'>]>",
                                QStringLiteral("<p>《&t;》&b;</p>")))
        << firstChapter + QStringLiteral("\n　　《书名》粗\n");
    // Not well-formed XML (&nbsp; is no XML entity): read as HTML.
    QTest::newRow("entities in a chapter that is no XML")
        << replaced(QStringLiteral("OEBPS/Text/chapter 2.xhtml"),
                    chapterWith("<!DOCTYPE html [<!ENTITY t \"书名\">"
                                "<!ENTITY x SYSTEM \"/etc/hostname\">]>",
                                QStringLiteral("<p>《&t;》&x;&nbsp;完</p>")))
        << firstChapter + QStringLiteral("\n　　《书名》\u00A0完\n");
    // Ten levels: a holds ten characters, and each later entity holds ten references to the one
    // before, so j would expand to 10^9 copies of a, or 10^10 characters; the expected text drops
    // it entirely.
    QByteArray laughs = "<!DOCTYPE html [<!ENTITY a \"哈哈哈哈哈哈哈哈哈哈\">";
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += "<!ENTITY " + QByteArray(1, c) + " \"" +
                  QByteArray("&" + QByteArray(1, char(c - 1)) + ";").repeated(10) + "\">";
    QTest::newRow("entities that grow without bound")
        << replaced(QStringLiteral("OEBPS/Text/chapter 2.xhtml"),
                    chapterWith(laughs + "]>", QStringLiteral("<p>前&j;后</p>")))
        << firstChapter + QStringLiteral("\n　　前后\n");
    // Declared GBK; 镕 is outside GB2312, which is declared as often.
    for (const char* declared : {"GBK", "gb2312"}) {
        // The chapter is written in GB18030, and only its declared encoding is changed. The gb2312
        // row expects 镕 to decode anyway, so the declared name must be read as a wider code page.
        QByteArray gbk = CodePage::toGb18030(
            QString::fromUtf8(xhtml(QStringLiteral("<p>中文章节，朱镕基。</p>"))));
        // "utf-8" appears only in the XML declaration of xhtml(), so only the declaration changes.
        gbk.replace("utf-8", declared);
        QTest::newRow(qPrintable(QStringLiteral("chapter in %1").arg(declared)))
            << replaced(QStringLiteral("OEBPS/Text/chapter 2.xhtml"), gbk)
            << firstChapter + QStringLiteral("\n　　中文章节，朱镕基。\n");
    }
    // 160 MiB of zeros: more than the plug-in decompresses for one book.
    QTest::newRow("zip bomb stops at the limit")
        << replaced(QStringLiteral("OEBPS/Text/chapter 2.xhtml"), QByteArray(160 << 20, '\0'))
        << firstChapter;
}

void TestEpub::convert_damagedBooks() {
    QFETCH(Entries, entries);
    QFETCH(QString, text);
    const QString book = dir_.filePath(QStringLiteral("damaged.epub"));
    // An empty entry list stands for a file that is not a zip archive at all.
    if (entries.isEmpty())
        writeText(dir_, QStringLiteral("damaged.epub"), QStringLiteral("这不是压缩文件"));
    else
        writeZip(book, entries);

    // offer returns the converted file's path, or an empty string when nothing was converted.
    const QString converted = s_.session->plugins().offer(book);
    if (text.isEmpty()) {
        QVERIFY2(converted.isEmpty(), qPrintable(converted));
        return;
    }
    QFile f(converted);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Deleted before the comparisons, so that a failed comparison still leaves cleanup's folder
    // check clean.
    f.remove();
    // The converted text starts with a UTF-8 byte order mark, skipped before comparing.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(bytes.mid(3)), text);
}

void TestEpub::convert_chapterWithDamagedHeaderCostsOnlyItself() {
    // The archive's directory says the first chapter holds 4 conversionMode: it is
    // skipped, the second is read.
    const QString book = dir_.filePath(QStringLiteral("damaged.epub"));
    writeZip(book, smallBook());
    QFile f(book);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const QByteArray name = "OEBPS/Text/c1.xhtml";
    qsizetype entry = -1;
    // "PK\x01\x02" starts each central directory record of the zip format; the file name follows
    // the 46-byte fixed part of the record.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0;
         at = bytes.indexOf("PK\x01\x02", at + 4)) {
        if (bytes.mid(at + 46, name.size()) == name)
            entry = at;
    }
    QVERIFY(entry >= 0);
    // Offset 24 of the record is its uncompressed size; writing the same four bytes' length back
    // keeps every other offset in the file valid.
    bytes.replace(entry + 24, 4, QByteArray("\xF0\xFF\xFF\xFF", 4));
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();

    const QString converted = s_.session->plugins().offer(book);
    QFile text(converted);
    QVERIFY(text.open(QIODevice::ReadOnly));
    // No blank separator line leads, since the skipped chapter gave no text before it.
    QCOMPARE(QString::fromUtf8(text.readAll().mid(3)),
             QStringLiteral("第二章 夜宿\n　　一行\n两行\n"));
    text.remove();
}

void TestEpub::open_encryptedChaptersAreRefusedAsProtected_data() {
    // Percent-encoded as the manifest's href for chapter 2 is; the font named in the other row is
    // not in the archive at all.
    QTest::addColumn<QString>("listed"); // the entry encryption.xml names
    QTest::addColumn<bool>("opens");
    QTest::newRow("a chapter") << QStringLiteral("OEBPS/Text/chapter%202.xhtml") << false;
    // Fonts obfuscated against copying cost no text.
    QTest::newRow("a font only") << QStringLiteral("OEBPS/Fonts/kai.ttf") << true;
}

void TestEpub::open_encryptedChaptersAreRefusedAsProtected() {
    QFETCH(QString, listed);
    QFETCH(bool, opens);
    Entries entries = smallBook();
    entries.append(
        {QStringLiteral("META-INF/encryption.xml"), QStringLiteral(R"(<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container"
            xmlns:enc="http://www.w3.org/2001/04/xmlenc#">
  <enc:EncryptedData>
    <enc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#aes128-cbc"/>
    <enc:CipherData><enc:CipherReference URI="%1"/></enc:CipherData>
  </enc:EncryptedData>
</encryption>)")
                                                        .arg(listed)
                                                        .toUtf8()});
    const QString book = dir_.filePath(QStringLiteral("加密.epub"));
    writeZip(book, entries);

    // openChosen returns whether the book opened.
    QCOMPARE(s_.session->openChosen(book), opens);
    if (opens) {
        QCOMPARE(s_.view->text(), kSmallBookText);
        return;
    }
    // Exactly one message, the protection one, and not a second, general conversion error.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().last().text,
             QStringLiteral("此书受数字版权保护（章节已加密），无法打开！"));
    QVERIFY(!s_.state.bookOpen());
}

void TestEpub::open_corruptBookGivesTheReadError() {
    const QString book = dir_.filePath(QStringLiteral("坏.epub"));
    Entries entries = smallBook();
    // The first two entries are mimetype and container.xml.
    entries.removeFirst();
    entries.removeFirst(); // no container
    writeZip(book, entries);

    QVERIFY(!s_.session->openChosen(book));
    QCOMPARE(MessageBox::shown().last().text, OpeningMessages::unconvertedText());
    QVERIFY(!s_.state.bookOpen());
    // After a failed open nothing stays chosen.
    QVERIFY(s_.state.chosenFileName.isEmpty());
}

QUILLORY_TEST_MAIN(TestEpub)
#include "tst_epub.moc"
