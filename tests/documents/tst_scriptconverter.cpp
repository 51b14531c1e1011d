// Simplified and Traditional conversion of single lines through the real
// OpenCC configurations: phrases, the length a converted line keeps, what
// passes through unchanged.

#include "documents/DocumentReader.h"
#include "documents/ScriptConverter.h"
#include "support/TestMain.h"

class ScriptConverterTest : public QObject {
    Q_OBJECT
private slots:
    void convert_data();
    void convert();
    void convert_keepsTheLengthOfEveryParagraphOfARealNovel_data();
    void convert_keepsTheLengthOfEveryParagraphOfARealNovel();
    void missingConfiguration_linesComeBackUnchanged();

private:
    // One for every row: each direction keeps its own remembered lines.
    ScriptConverter converter_;
};

void ScriptConverterTest::convert_data() {
    QTest::addColumn<bool>("toTraditional");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");

    const QChar nul(0);
    const QChar loneHigh(0xD800);
    QTest::newRow("phrases to Traditional") << true << QStringLiteral("他的头发后来白了，皇后说。")
                                            << QStringLiteral("他的頭髮後來白了，皇后說。");
    QTest::newRow("phrases to Simplified") << false << QStringLiteral("他的頭髮後來白了，皇后說。")
                                           << QStringLiteral("他的头发后来白了，皇后说。");
    QTest::newRow("Simplified stays Simplified")
        << false << QStringLiteral("他的头发后来白了，皇后说。")
        << QStringLiteral("他的头发后来白了，皇后说。");
    QTest::newRow("line end kept")
        << true << QStringLiteral("头发\r\n") << QStringLiteral("頭髮\r\n");
    QTest::newRow("ASCII to Traditional") << true << QStringLiteral("Chapter 1: hair, later.\r\n")
                                          << QStringLiteral("Chapter 1: hair, later.\r\n");
    QTest::newRow("ASCII to Simplified")
        << false << QStringLiteral("  Chapter 1\r") << QStringLiteral("  Chapter 1\r");
    QTest::newRow("outside GBK survives")
        << true << QStringLiteral("𠀀头发😀\uE000") << QStringLiteral("𠀀頭髮😀\uE000");
    // 㓆 alone becomes a character beyond the BMP (two code units): the line
    // goes character by character, so 发 loses its phrase.
    QTest::newRow("character growing to two units stays")
        << true << QStringLiteral("㓆头发后") << QStringLiteral("㓆頭發後");
    QTest::newRow("Traditional character growing to two units stays")
        << false << QStringLiteral("㑮頭") << QStringLiteral("㑮头");
    QTest::newRow("unpaired surrogate stays")
        << true << QStringLiteral("头") + loneHigh + QStringLiteral("发")
        << QStringLiteral("頭") + loneHigh + QStringLiteral("發");
    // OpenCC stops at a NUL.
    QTest::newRow("NUL inside the line")
        << true << QStringLiteral("头") + nul + QStringLiteral("发")
        << QStringLiteral("頭") + nul + QStringLiteral("發");
    QTest::newRow("empty") << true << QString() << QString();
}

void ScriptConverterTest::convert() {
    QFETCH(bool, toTraditional);
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QCOMPARE(toTraditional ? converter_.toTraditional(line) : converter_.toSimplified(line), shown);
}

void ScriptConverterTest::convert_keepsTheLengthOfEveryParagraphOfARealNovel_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("toTraditional");
    // GBK with user-defined codes (private-use characters once decoded).
    QTest::newRow("Simplified novel to Traditional")
        << QStringLiteral("gbk-simplified/红楼梦.txt") << true;
    QTest::newRow("Traditional novel to Simplified")
        << QStringLiteral("utf8-traditional-gutenberg/24264-0.txt") << false;
}

void ScriptConverterTest::convert_keepsTheLengthOfEveryParagraphOfARealNovel() {
    QFETCH(QString, file);
    QFETCH(bool, toTraditional);
    const DocumentReader::Result doc = DocumentReader::read(testDataPath(file));
    QCOMPARE(doc.status, DocumentReader::Status::Ok);

    // Paragraphs with their line ends: longer than the lines of a page, so
    // more of them meet a phrase or character that changes length.
    const QStringList paragraphs = doc.text.split(QLatin1Char('\r'));
    const int checked = static_cast<int>(std::min<qsizetype>(paragraphs.size(), 3000));
    ScriptConverter converter;
    int changed = 0;
    for (int i = 0; i < checked; ++i) {
        const QString line = paragraphs.at(i) + QLatin1Char('\r');
        const QString shown =
            toTraditional ? converter.toTraditional(line) : converter.toSimplified(line);
        if (shown.size() != line.size())
            QFAIL(qPrintable(QStringLiteral("paragraph %1 changed length").arg(i + 1)));
        if (shown != line)
            ++changed;
    }
    // The novel is in the other script: most of its paragraphs change.
    QVERIFY2(changed > checked / 2, qPrintable(QString::number(changed)));
}

void ScriptConverterTest::missingConfiguration_linesComeBackUnchanged() {
    ScriptConverter converter("no-such-configuration.json", "no-such-configuration.json");
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(converter.toTraditional(QStringLiteral("头发")), QStringLiteral("头发"));
        QCOMPARE(converter.toSimplified(QStringLiteral("頭髮")), QStringLiteral("頭髮"));
    }
}

QUILLORY_TEST_MAIN(ScriptConverterTest)
#include "tst_scriptconverter.moc"
