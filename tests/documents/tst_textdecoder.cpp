// Decoding the bytes of a text file into the book's text.

#include "documents/EncodingDetector.h"
#include "documents/TextDecoder.h"
#include "platform/CodePage.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>

namespace {

// Counts one UTF-16 code unit, so it can count U+FFFD replacements, but a character beyond the
// BMP, which takes two units, could not be counted this way.
int countOf(const QString& text, char16_t unit) {
    return static_cast<int>(std::count(text.begin(), text.end(), QChar(unit)));
}

// Counts units in U+E000..U+F8FF, the BMP private-use block, where GBK user-defined codes land
// once decoded (see the row that turns AA A1 into U+E000); the supplementary private-use planes
// are not counted.
int privateUseCount(const QString& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
    }));
}

} // namespace

// Each slot ending in _data builds a table with QTest::addColumn and newRow; QtTest then runs the
// slot of the same name without the suffix once per row, and QFETCH reads that row's columns.
class TestTextDecoder : public QObject {
    Q_OBJECT
private slots:
    void decode_bytes_data();
    void decode_bytes();
    void decode_realTexts_data();
    void decode_realTexts();
    void decode_utf16WithoutMarkIsToldByItsZeroBytes_data();
    void decode_utf16WithoutMarkIsToldByItsZeroBytes();
    void decode_chosenEncodingOverridesDetection_data();
    void decode_chosenEncodingOverridesDetection();
    void detect_gbkTextIsNeverTakenForBig5();
    void decode_sameTextWhateverTheCutsAndReads_data();
    void decode_sameTextWhateverTheCutsAndReads();
    void decode_readErrorGivesNothing();
    void cuts_thoseBeforeAPlaceAreFoundWithoutReadingPastIt_data();
    void cuts_thoseBeforeAPlaceAreFoundWithoutReadingPastIt();
    void decode_randomBytesNeverFail();
    void codePage_roundTripsGbkText();
    void codePage_tablesDecodeAsTheConverter_data();
    void codePage_tablesDecodeAsTheConverter();
};

// Rows cover each byte-order mark, detection when there is none, malformed and cut-short input,
// and the turning of lone line feeds into returns.
void TestTextDecoder::decode_bytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE\x41\x00\x42\x00", 6) << "AB";
    // After the mark, 41 00 gives A; the final 42 has no second byte, so it is dropped rather than
    // replaced.
    QTest::newRow("UTF-16LE odd byte dropped") << QByteArray("\xFF\xFE\x41\x00\x42", 5) << "A";
    QTest::newRow("UTF-16LE mark alone") << QByteArray("\xFF\xFE", 2) << "";
    // FF FE 00 00 is taken as a UTF-16LE mark followed by one NUL unit.
    QTest::newRow("UTF-16LE mark FF FE 00 00")
        << QByteArray("\xFF\xFE\x00\x00", 4) << QString(QChar(0));
    // The lone high surrogate D800 stays in the text as it is instead of becoming U+FFFD.
    QTest::newRow("UTF-16LE unpaired surrogate kept")
        << QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6) << (QString(QChar(0xD800)) + QLatin1Char('A'));
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\x4E\x2D\x65\x87", 6) << "中文";
    QTest::newRow("UTF-8 mark skipped") << QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD", 6) << "中";
    // C3 opens a two-byte sequence that 28 cannot continue: C3 alone becomes one U+FFFD, and '('
    // is kept.
    QTest::newRow("UTF-8 mark, malformed replaced")
        << QByteArray("\xEF\xBB\xBF\x61\xC3\x28", 6) << QString::fromUtf8("a\xEF\xBF\xBD(");
    QTest::newRow("no mark, valid UTF-8") << QByteArray("\xE4\xB8\xAD\xE6\x96\x87") << "中文";
    QTest::newRow("no mark, four-byte UTF-8")
        << QByteArray("\xF0\xA0\x80\x80") << QString::fromUtf8("\xF0\xA0\x80\x80");
    // The second sequence lacks its third byte; it becomes one U+FFFD, and the text is still read
    // as UTF-8 rather than falling to GBK.
    QTest::newRow("no mark, UTF-8 cut at the end")
        << QByteArray("\xE4\xB8\xAD\xE6\x96") << QString::fromUtf8("中\xEF\xBF\xBD");
    QTest::newRow("no mark, GBK") << QByteArray("\xD6\xD0\xCE\xC4") << "中文";
    QTest::newRow("no mark, GBK user-defined code is private use")
        << QByteArray("\xAA\xA1") << QString(QChar(0xE000));
    // ED A0 80 has UTF-8's shape but stands for a surrogate, which UTF-8 may not encode, so the
    // expected text is whatever GB18030 makes of the same bytes.
    QTest::newRow("no mark, encoded surrogate is not UTF-8")
        << QByteArray("\xED\xA0\x80") << CodePage::fromGb18030(QByteArray("\xED\xA0\x80"));
    // 80 and FF each start nothing: each becomes its own U+FFFD while 'a' and 'b' stay.
    QTest::newRow("no mark, stray bytes replaced one each") << QByteArray("a\x80"
                                                                          "b\xFF")
                                                            << QString::fromUtf8("a\xEF\xBF\xBD"
                                                                                 "b\xEF\xBF\xBD");
    // D6 D0 gives 中; CE has no trail byte left and becomes U+FFFD.
    QTest::newRow("no mark, GBK cut at the end")
        << QByteArray("\xD6\xD0\xCE") << QString::fromUtf8("中\xEF\xBF\xBD");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("one byte") << QByteArray("A") << "A";
    // Each lone LF becomes CR while CR LF stays a pair: "c\n\n" ends as "c\r\r".
    QTest::newRow("lone line feeds become returns")
        << QByteArray("a\nb\r\nc\n\n") << "a\rb\r\nc\r\r";
}

// With only the bytes, no encoding is chosen and detection decides.
void TestTextDecoder::decode_bytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(TextDecoder::decode(bytes), text);
}

// For real files, each row gives the encoding detection must pick, a phrase the text must hold,
// and exact counts of private-use and U+FFFD units.
void TestTextDecoder::decode_realTexts_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("contains");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("privateUse");
    QTest::addColumn<int>("replaced"); // U+FFFD for bytes no character has

    QTest::newRow("GBK 红楼梦") << "gbk-simplified/红楼梦.txt"
                                << "第一回  甄士隐梦幻识通灵"
                                << "GB18030" << 1 << 0;
    QTest::newRow("GBK 西游记") << "gbk-simplified/西游记.txt"
                                << "第001回　灵根育孕源流出　　　心性修持大道生"
                                << "GB18030" << 2 << 0;
    // Four pairs are Big5-HKSCS characters beyond the base set (鮎, 陻, 軃,
    // 𩥈); one pair (90 7A) is none at all.
    QTest::newRow("Big5 西遊記") << "big5-traditional/西遊記.txt"
                                 << "\u3000\u3000第一回\u3000靈根育孕源流出\u3000心性修持大道生"
                                 << "BIG5" << 0 << 1;
    // The same novel in UTF-8 with CR LF ends; its one private-use character matches the one
    // counted in the GBK 西游记 row below it? No: each row counts its own file, here one.
    QTest::newRow("UTF-8 CRLF") << "utf8-crlf-simplified/西游记.txt"
                                << "第一回 灵根育孕源流出 心性修持大道生"
                                << "UTF-8" << 1 << 0;
    QTest::newRow("UTF-8 Traditional") << "utf8-traditional-gutenberg/24264-0.txt"
                                       << "第一回　甄士隱夢幻識通靈"
                                       << "UTF-8" << 0 << 0;
    QTest::newRow("UTF-8 with mark") << "fragment-utf8-bom/水滸傳.txt"
                                     << "第一回.　王教頭私走延安府"
                                     << "UTF-8" << 0 << 0;
    QTest::newRow("UTF-16LE with mark") << "encdet-unicode-lipsum/wikipedia_mars/chinese.utf16.txt"
                                        << "火星"
                                        << "UTF-16LE" << 0 << 0;
    QTest::newRow("tiny GB18030") << "encdet-uchardet/zh/gb18030.txt"
                                  << "简体中文"
                                  << "GB18030" << 0 << 0;
    QTest::newRow("tiny Big5") << "encdet-uchardet/zh/big5.txt"
                               << "繁體中文繁體中文"
                               << "BIG5" << 0 << 0;
    QTest::newRow("tiny EUC-TW") << "encdet-uchardet/zh/euc-tw.txt"
                                 << "為台灣使用的漢字編碼方法之一"
                                 << "EUC-TW" << 0 << 0;
    QTest::newRow("tiny UTF-8") << "encdet-uchardet/zh/utf-8.txt"
                                << "汉字漢字統一編碼萬國碼"
                                << "UTF-8" << 0 << 0;
}

// Reads the whole file and decodes it with no encoding chosen; used receives the id detection
// picked.
void TestTextDecoder::decode_realTexts() {
    QFETCH(QString, file);
    QFETCH(QString, contains);
    QFETCH(QString, encoding);
    QFETCH(int, privateUse);
    QFETCH(int, replaced);

    QFile f(testDataPath(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QString used;
    // An empty QString as the chosen encoding means none is chosen.
    const QString text = TextDecoder::decode(bytes, QString(), &used);
    QCOMPARE(used, encoding);
    QVERIFY2(text.contains(contains), qPrintable(text.left(200)));
    QCOMPARE(countOf(text, 0xFFFD), replaced);
    QCOMPARE(privateUseCount(text), privateUse);
    // A byte-order mark is consumed, never kept as a leading U+FEFF.
    QVERIFY(!text.startsWith(QChar(0xFEFF)));
    // Every line feed that stood alone now ends its line as a return.
    QCOMPARE(text.count(QLatin1Char('\n')), text.count(QLatin1String("\r\n")));
}

// Without a mark, UTF-16 can be told apart only by the zero bytes its units leave in every other
// place, LE or BE.
void TestTextDecoder::decode_utf16WithoutMarkIsToldByItsZeroBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("contains");
    QFile f(testDataPath(QStringLiteral("encdet-unicode-lipsum/wikipedia_mars/chinese.utf16.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray le = f.readAll().mid(2); // without its mark
    QByteArray be = le;
    // Swapping each byte pair turns the LE text into the same text in BE; an odd last byte would
    // stay where it is.
    for (qsizetype i = 0; i + 1 < be.size(); i += 2)
        std::swap(be[i], be[i + 1]);
    QStringEncoder toLe(QStringEncoder::Utf16LE);
    const QString latin = QStringLiteral("Chapter one\r\nIt was a dark night.\r\n");
    QTest::newRow("Chinese UTF-16LE") << le << "UTF-16LE"
                                      << "火星";
    QTest::newRow("Chinese UTF-16BE") << be << "UTF-16BE"
                                      << "火星";
    // English in UTF-16LE is also valid UTF-8, since a zero byte is valid UTF-8; only the pattern
    // of zeros shows it is UTF-16.
    QTest::newRow("English UTF-16LE, valid UTF-8 too")
        << QByteArray(toLe.encode(latin)) << "UTF-16LE"
        << "dark night";
    // No zero byte in any of these: never taken for UTF-16.
    QFile gbk(testDataPath(QStringLiteral("gbk-simplified/西游记.txt")));
    QVERIFY(gbk.open(QIODevice::ReadOnly));
    // The first 20000 bytes of a GBK novel, with no zero bytes.
    QTest::newRow("GBK") << gbk.read(20000) << "GB18030"
                         << "灵根育孕源流出";
    QTest::newRow("UTF-8") << QStringLiteral("火星是太阳系的第四颗行星。\n").toUtf8().repeated(50)
                           << "UTF-8"
                           << "火星";
    // Zeros, but binary rather than text.
    QByteArray binary;
    // Bytes at i = 0, 7, 14 … are zero and the rest are (i * 37) % 256, e.g. 37 at i = 1 and 74 at
    // i = 2, so zeros fall without UTF-16's even or odd pattern; the empty expected phrase is held
    // by any text.
    for (int i = 0; i < 4000; ++i)
        binary += char(i % 7 == 0 ? 0 : (i * 37) % 256);
    QTest::newRow("binary with zeros") << binary << "GB18030"
                                       << "";
}

void TestTextDecoder::decode_utf16WithoutMarkIsToldByItsZeroBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, contains);
    QString used;
    const QString text = TextDecoder::decode(bytes, QString(), &used);
    QCOMPARE(used, encoding);
    QVERIFY(text.contains(contains));
}

// Rows pair the bytes with a chosen encoding id and the text that id must yield, even when
// detection would pick another.
void TestTextDecoder::decode_chosenEncodingOverridesDetection_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("text");

    const QByteArray big5 = "\xA4\xA4\xA4\xE5\n"; // 中文 in Big5
    // Five bytes are too few to pick Big5, so they read as GB18030 and give other characters; the
    // LF still becomes CR.
    QTest::newRow("too short to tell: GB18030") << big5 << QString() << "いゅ\r";
    QTest::newRow("chosen Big5") << big5 << "BIG5"
                                 << "中文\r";
    // Big5 is taken at its word: GBK bytes decode without error into other characters.
    QTest::newRow("GBK chosen as Big5") << QByteArray("\xD6\xD0\xCE\xC4") << "BIG5"
                                        << "笢恅";
    // Under UTF-8, D6 and D0 start no valid sequence, so each becomes one U+FFFD after the 'a'.
    QTest::newRow("GBK chosen as UTF-8")
        << QByteArray("a\xD6\xD0") << "UTF-8" << QStringLiteral("a\uFFFD\uFFFD");
    QTest::newRow("UTF-8 mark skipped") << QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD") << "UTF-8"
                                        << "中";
    // Without a mark the chosen byte order alone decides: bytes 2D 4E and 87 65 give the units
    // 4E2D and 6587.
    QTest::newRow("UTF-16LE without mark") << QByteArray("-N\x87"
                                                         "e",
                                                         4)
                                           << "UTF-16LE"
                                           << "中文";
    QTest::newRow("UTF-16BE without mark") << QByteArray("N-e\x87", 4) << "UTF-16BE"
                                           << "中文";
    QTest::newRow("UTF-16LE mark skipped") << QByteArray("\xFF\xFE-N", 4) << "UTF-16LE"
                                           << "中";
    // An id stored in another case is the same encoding.
    QTest::newRow("utf-16le in small letters") << QByteArray("-N\x87"
                                                             "e",
                                                             4)
                                               << "utf-16le"
                                               << "中文";
    // KOI8-R is not an id the detector knows, so detection runs and the result matches the first
    // row.
    QTest::newRow("unknown id: detected") << big5 << "KOI8-R"
                                          << "いゅ\r";
}

// The used id must be the chosen one in capitals when it is known; otherwise GB18030, which is
// what detection picks for the only row with an unknown id.
void TestTextDecoder::decode_chosenEncodingOverridesDetection() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, chosen);
    QFETCH(QString, text);
    QString used;
    QCOMPARE(TextDecoder::decode(bytes, chosen, &used), text);
    QCOMPARE(used,
             EncodingDetector::isKnown(chosen) ? chosen.toUpper() : QStringLiteral("GB18030"));
}

// detectLegacy must answer GB18030 for every piece taken from the GBK novels.
void TestTextDecoder::detect_gbkTextIsNeverTakenForBig5() {
    // Pieces of every size, from anywhere in the GBK novels, whole lines.
    for (const char* name : {"gbk-simplified/红楼梦.txt", "gbk-simplified/西游记.txt"}) {
        QFile f(testDataPath(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray book = f.readAll();
        for (qsizetype size : {300, 2000, 20000, 50000}) {
            // Starts step by one seventh of the book while a whole piece still fits before its
            // end.
            for (qsizetype at = 0; at + size < book.size(); at += book.size() / 7) {
                // Pieces after the first begin just past a line feed, so none begins in the second
                // byte of a two-byte code.
                const qsizetype from = at == 0 ? 0 : book.indexOf('\n', at) + 1;
                const QByteArray piece = book.mid(from, size);
                QVERIFY2(EncodingDetector::detectLegacy(piece) == QLatin1String("GB18030"),
                         qPrintable(QStringLiteral("%1 at %2, %3 bytes")
                                        .arg(QString::fromUtf8(name))
                                        .arg(from)
                                        .arg(size)));
            }
        }
    }
}

namespace {

// Hands out the bytes a few at a time, as a slow file might, so that
// sequences are cut at every possible place between reads.
class TrickleSource : public TextDecoder::ByteSource {
public:
    // Reads only [begin, end); the seed makes each run cut the bytes in the same places.
    TrickleSource(const char* begin, const char* end, quint32 seed)
        : p_(begin), end_(end), gen_(seed) {}
    qint64 read(char* into, qint64 max) override {
        // Gives the smallest of the room offered, the bytes left and a random count from 1 to 7,
        // as bounded(1, 8) excludes 8; once nothing is left it returns 0.
        const qint64 n = std::min<qint64>({max, end_ - p_, qint64(gen_.bounded(1, 8))});
        // n is never more than end_ - p_, so the copy never reads past the part.
        std::memcpy(into, p_, size_t(n));
        p_ += n;
        return n;
    }

private:
    const char* p_;
    const char* end_;
    QRandomGenerator gen_;
};

} // namespace

// Each row holds bytes that the part-by-part decode must turn into exactly the text of a single
// whole-input decode.
void TestTextDecoder::decode_sameTextWhateverTheCutsAndReads_data() {
    QTest::addColumn<QByteArray>("bytes");
    auto file = [](const char* name) {
        QFile f(testDataPath(QString::fromUtf8(name)));
        // A file that fails to open gives an empty row, which the test rejects with its first
        // check.
        return f.open(QIODevice::ReadOnly) ? f.read(300000) : QByteArray();
    };
    QTest::newRow("GBK") << file("gbk-simplified/西游记.txt");
    QTest::newRow("UTF-8 CRLF") << file("utf8-crlf-simplified/西游记.txt");
    QTest::newRow("UTF-8 with mark") << file("fragment-utf8-bom/水滸傳.txt");
    QTest::newRow("UTF-16LE") << file("encdet-unicode-lipsum/wikipedia_mars/chinese.utf16.txt");
    // Five thousand UTF-8 lines and one GBK line at the very end, so only a choice made over the
    // whole input, not its first part, can come out the same.
    QTest::newRow("UTF-8 until a GBK line at the end")
        << QByteArray("\xE4\xB8\xAD\n").repeated(5000) + QByteArray("\xD6\xD0\n");
    // The six bytes LF LF CR LF D6 D0, repeated, put line feeds, CR LF pairs and a GBK code at or
    // near wherever a cut lands.
    QTest::newRow("line feeds at the cuts") << QByteArray("\n\n\r\n\xD6\xD0").repeated(3000);
    // A part that ends in a lead byte, a digit and the line feed: with more
    // bytes after them they are malformed, not cut short, and the digit and
    // the line feed stay.
    const QByteArray line = QStringEncoder("GB18030").encode(
        QStringLiteral("　　") + QString(40, QChar(0x7684)) + QStringLiteral("\n"));
    const QByteArray lines = line.repeated(2000);
    QTest::newRow("lead byte, digit, line feed at a cut") << lines + "\xEF\x33\n" + lines;
    // Surrogate pairs next to every line feed, so that some fall just before
    // and just after each cut.
    const QString pairs = QString::fromUtf8("\xF0\xA0\x80\x80\n\xF0\xA0\x80\x81\xE4\xB8\xAD\n");
    // The text holds U+20000, LF, U+20001, 中 and LF, so each surrogate pair lies right before or
    // after a line feed.
    QTest::newRow("UTF-8 surrogate pairs at the cuts") << pairs.toUtf8().repeated(4000);
    QTest::newRow("GB18030 surrogate pairs at the cuts")
        << (QStringEncoder("GB18030").encode(pairs) + "\xD6\xD0").repeated(4000);
}

// Decodes the whole input once, then again in 2, 3 and 7 parts read a few bytes at a time, and
// requires the same text each time.
void TestTextDecoder::decode_sameTextWhateverTheCutsAndReads() {
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    const QString whole = TextDecoder::decode(bytes);
    const char* data = bytes.constData();
    // The factory opens a source over the part's byte range, seeded by where that part begins.
    const TextDecoder::SourceFactory trickle = [data](qint64 begin, qint64 end) {
        return std::make_unique<TrickleSource>(data + begin, data + end, quint32(begin));
    };
    for (int parts : {2, 3, 7}) {
        const std::optional<QString> cut = TextDecoder::decode(trickle, bytes.size(), parts);
        // An empty optional means a read failed; TrickleSource never fails, so every split must
        // give a value.
        QVERIFY(cut.has_value());
        // The size check comes first so that a length mismatch shows up before the full-text
        // comparison.
        QCOMPARE(cut->size(), whole.size());
        QVERIFY2(*cut == whole, qPrintable(QStringLiteral("%1 parts").arg(parts)));
    }
}

// Each file is repeated to just over a megabyte: 1 + 2^20 / size copies, so a 300,000-byte file
// gives 4 copies, 1.2 MB.
void TestTextDecoder::cuts_thoseBeforeAPlaceAreFoundWithoutReadingPastIt_data() {
    QTest::addColumn<QByteArray>("bytes");
    auto file = [](const char* name) {
        QFile f(testDataPath(QString::fromUtf8(name)));
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return text.repeated(text.isEmpty() ? 0 : 1 + (1 << 20) / text.size()); // a megabyte
    };
    QTest::newRow("GBK") << file("gbk-simplified/西游记.txt");
    QTest::newRow("UTF-16LE") << file("encdet-unicode-lipsum/wikipedia_mars/chinese.utf16.txt");
    // Parts that grow past stretches without a line feed.
    QTest::newRow("long lines") << (QByteArray(300000, 'a') + "\n").repeated(10);
}

// furthest records the largest end any source was opened with, showing how far the finder has
// read.
void TestTextDecoder::cuts_thoseBeforeAPlaceAreFoundWithoutReadingPastIt() {
    QFETCH(QByteArray, bytes);
    constexpr qint64 PartBytes = 64 * 1024;
    const TextDecoder::Format format = TextDecoder::formatOf(bytes, bytes.size());
    qint64 furthest = 0;
    const TextDecoder::SourceFactory open = [&](qint64 begin, qint64 end) {
        furthest = std::max(furthest, end);
        return std::make_unique<TrickleSource>(bytes.constData() + begin, bytes.constData() + end,
                                               quint32(begin));
    };
    // All cut points in one call; a list with more than five entries has at least five parts.
    const std::vector<qint64> all = TextDecoder::cutPoints(open, format, bytes.size(), PartBytes);
    QVERIFY(all.size() > 5);
    furthest = 0;
    TextDecoder::CutFinder finder(open, format, bytes.size(), PartBytes);
    // reach(3) gives three parts, and points() then holds four entries: the start of part 0
    // through the start of part 3.
    QCOMPARE(finder.reach(3), size_t(3));
    QVERIFY(!finder.complete());
    QCOMPARE(finder.points(), std::vector<qint64>(all.begin(), all.begin() + 4));
    // The reads end in the window after the third part's nominal end.
    QVERIFY2(furthest <= finder.points()[3] + 64 * 1024, qPrintable(QString::number(furthest)));
    // Reaching without a limit gives every part, one fewer than the points, and the points then
    // equal the one-call list.
    QCOMPARE(finder.reach(SIZE_MAX), all.size() - 1);
    QVERIFY(finder.complete());
    QCOMPARE(finder.points(), all);
}

// A source whose read returns -1 makes decode return no value at all rather than partial text.
void TestTextDecoder::decode_readErrorGivesNothing() {
    class FailingSource : public TextDecoder::ByteSource {
        qint64 read(char*, qint64) override { return -1; }
    };
    const TextDecoder::SourceFactory failing = [](qint64, qint64) {
        return std::make_unique<FailingSource>();
    };
    QVERIFY(!TextDecoder::decode(failing, 1000).has_value());
}

// Fifty rounds of 1 to 4095 random bytes; a fixed seed makes every run draw the same bytes.
void TestTextDecoder::decode_randomBytesNeverFail() {
    QRandomGenerator gen(20261216);
    for (int round = 0; round < 50; ++round) {
        QByteArray bytes(static_cast<int>(gen.bounded(1, 4096)), Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(gen.bounded(256));
        // Rounds 0, 6, 12 … get a UTF-8 mark and rounds 3, 9, 15 … a UTF-16LE mark, so the marked
        // paths also meet random bytes.
        if (round % 3 == 0)
            bytes.prepend(round % 2 ? "\xFF\xFE" : "\xEF\xBB\xBF");
        const QString text = TextDecoder::decode(bytes);
        // Empty when the count of a part and its decode disagree.
        QVERIFY(!text.isEmpty() || bytes.size() < 4);
        // No decode gives more code units than there were bytes.
        QVERIFY(text.size() <= bytes.size());
    }
}

// Encoding to GB18030 and back must give the same text, a private-use character and a character
// beyond the BMP included.
void TestTextDecoder::codePage_roundTripsGbkText() {
    const QString text = QStringLiteral("文件名 宋体|12|0|0 ") + QChar(0xE000) +
                         QString::fromUtf8("\xF0\xA0\x80\x80");
    const QByteArray bytes = CodePage::toGb18030(text);
    // 文件名 must come out as three two-byte codes, six bytes, at the start.
    QVERIFY(bytes.startsWith("\xCE\xC4\xBC\xFE\xC3\xFB"));
    QCOMPARE(CodePage::fromGb18030(bytes), text);
    // Unpaired surrogates have no encoding.
    QCOMPARE(CodePage::toGb18030(QString(QChar(0xD800)) + QLatin1Char('a')), QByteArray("?a"));
}

namespace {

// Decodes `bytes` in pieces of `piece` bytes (0: whole), each piece after
// what the last one left, as a file is read in chunks.
QString decodeInPieces(const QByteArray& bytes, const char* charset,
                       CodePage::Decoder::Method method, qsizetype piece) {
    CodePage::Decoder decoder(charset, method);
    // Room for bytes.size() + 8 units; the text is cut to what was written once decoding ends.
    QString text(bytes.size() + 8, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const char* s = bytes.constData();
    const char* const end = s + bytes.size();
    // A piece size of 0 means one piece holding every byte.
    if (piece == 0)
        piece = bytes.size();
    QByteArray chunk;
    // A do-while runs decode at least once, with last true, even for empty input.
    do {
        const qsizetype n = std::min<qsizetype>(piece, end - s);
        chunk += QByteArray(s, n);
        s += n;
        const bool last = s == end;
        // decode returns where it stopped; bytes from there on, such as a code cut by the piece's
        // end, go in front of the next piece.
        const char* rest =
            decoder.decode(chunk.constData(), chunk.constData() + chunk.size(), last, out);
        // After the last piece nothing is carried; whatever the decoder left there is dropped.
        chunk = last ? QByteArray() : chunk.mid(rest - chunk.constData());
    } while (s < end);
    text.resize(out - begin);
    return text;
}

} // namespace

// Rows feed both decoding methods with text files, every two-byte code, many four-byte codes,
// codes cut short and random bytes.
void TestTextDecoder::codePage_tablesDecodeAsTheConverter_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Every text the tests read, whatever its encoding: in the wrong one,
    // most of it is malformed.
    QDirIterator files(testDataPath(QString()), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each file's row is named after the file and holds its first 400,000 bytes.
        QTest::newRow(qPrintable(files.fileInfo().fileName())) << f.read(400000);
    }
    // Every two-byte code, back to back and alone between line feeds.
    QByteArray pairs;
    QByteArray lonePairs;
    // Leads 0x80 to 0xFF with trails 0x00 to 0xFF: 128 × 256 = 32,768 codes, 65,536 bytes back to
    // back and 98,304 with a line feed after each.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const char code[] = {char(lead), char(trail)};
            pairs += QByteArray(code, 2);
            lonePairs += QByteArray(code, 2) + '\n';
        }
    }
    QTest::newRow("two-byte codes back to back") << pairs;
    QTest::newRow("two-byte codes between line feeds") << lonePairs;
    // GB18030's four-byte codes: the Basic Multilingual Plane, the planes
    // past it, the ranges between that hold nothing, with bad third and
    // fourth bytes.
    QByteArray fours;
    // b1 takes 126 values, b2 takes 0x30, 0x33, 0x36 and 0x39, b3 six values and b4 five: 126 × 4
    // × 6 × 5 = 15,120 codes, 60,480 bytes.
    for (int b1 = 0x81; b1 <= 0xFE; b1 += 1) {
        for (int b2 = 0x30; b2 <= 0x39; b2 += 3) {
            for (int b3 : {0x81, 0x82, 0xA4, 0xFE, 0xFF, 0x30}) {
                for (int b4 : {0x30, 0x35, 0x39, 0x3A, 0x81}) {
                    const char code[] = {char(b1), char(b2), char(b3), char(b4)};
                    fours += QByteArray(code, 4);
                }
            }
        }
    }
    QTest::newRow("four-byte codes") << fours;
    // Codes cut short by the end of the input, with and without a line feed
    // among their bytes.
    for (const char* tail :
         {"\x81", "\x81\x30", "\x81\x30\x81", "\x81\x30\x20", "\x81\x30\n", "\xB0", "\xB0\xA1\x81",
          "\x81\n\x30", "\x84\x31\xA4", "\xE3\x32\x9A"}) {
        // Each row is named after its tail in hex, e.g. "ends in 81 30", and starts with the GBK
        // bytes for 中文.
        QTest::newRow(qPrintable(
            QStringLiteral("ends in %1").arg(QString::fromLatin1(QByteArray(tail).toHex(' ')))))
            << QByteArray("\xD6\xD0\xCE\xC4") + tail;
    }
    // Odd rounds draw only bytes 0x81 to 0xFF so that nearly every byte opens a code; even rounds
    // draw any byte.
    QRandomGenerator gen(26);
    for (int round = 0; round < 4; ++round) {
        QByteArray bytes(60000, Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(round % 2 ? gen.bounded(0x81, 0x100) : gen.bounded(256));
        QTest::newRow(qPrintable(QStringLiteral("random bytes %1").arg(round))) << bytes;
    }
}

// For each charset the converter, fed the whole input at once, gives the expected text; the table
// method must match it in pieces of every size, and count must predict its length.
void TestTextDecoder::codePage_tablesDecodeAsTheConverter() {
    QFETCH(QByteArray, bytes);
    using Method = CodePage::Decoder::Method;
    for (const char* charset : {"GB18030", "BIG5-HKSCS"}) {
        const QString expected = decodeInPieces(bytes, charset, Method::Converter, 0);
        for (qsizetype piece : {0, 1, 3, 4096}) {
            const QString text = decodeInPieces(bytes, charset, Method::Tables, piece);
            QVERIFY2(text == expected, qPrintable(QStringLiteral("%1 in pieces of %2")
                                                      .arg(QString::fromLatin1(charset))
                                                      .arg(piece)));
        }
        qint64 units = 0;
        CodePage::Decoder counter(charset);
        // count walks the bytes without making text and adds into units the length the decode
        // would give.
        counter.count(bytes.constData(), bytes.constData() + bytes.size(), true, units);
        QCOMPARE(units, qint64(expected.size()));
    }
}

QUILLORY_TEST_MAIN(TestTextDecoder)
#include "tst_textdecoder.moc"
