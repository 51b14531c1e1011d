// The bytes of a saved file: CR LF after every line whatever ended it in the
// text, GB18030 for every character, and a long line cut into slices
// without splitting a surrogate pair.

#include "documents/SavedText.h"
#include "platform/CodePage.h"
#include "support/TestMain.h"

class SavedTextTest : public QObject {
    Q_OBJECT
private slots:
    void encode_everyLineEndsInCrLf_data();
    void encode_everyLineEndsInCrLf();
    void encode_lineLongerThanASliceKeepsEveryCharacter();
};

void SavedTextTest::encode_everyLineEndsInCrLf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty text, empty file") << QString() << QByteArray();
    QTest::newRow("last line without a line end") << QStringLiteral("a") << QByteArray("a\r\n");
    QTest::newRow("CR LF stays one line end")
        << QStringLiteral("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR alone") << QStringLiteral("a\rb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF alone") << QStringLiteral("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF then CR are two line ends")
        << QStringLiteral("a\n\rb") << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("empty lines kept") << QStringLiteral("\r\n\r\r\n") << QByteArray("\r\n\r\n\r\n");
    // 汉字 as in GBK; € and U+20000 have no GBK code, GB18030 has one.
    QTest::newRow("characters outside GBK are not lost")
        << QStringLiteral("汉字€\U00020000")
        << QByteArray("\xBA\xBA\xD7\xD6\xA2\xE3\x95\x32\x82\x36\r\n");
}

void SavedTextTest::encode_everyLineEndsInCrLf() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(SavedText::encode(text), bytes);
}

void SavedTextTest::encode_lineLongerThanASliceKeepsEveryCharacter() {
    // A file without line ends: one line of 600,001 code units, every pair
    // starting at an odd offset, so an even slice limit falls between the
    // halves of one.
    QString text = QStringLiteral("甲");
    while (text.size() < 600'000)
        text += QStringLiteral("\U00020000");
    const QByteArray bytes = SavedText::encode(text);
    QVERIFY(!bytes.contains('?'));
    QCOMPARE(CodePage::fromGb18030(bytes), text + QStringLiteral("\r\n"));
}

QUILLORY_TEST_MAIN(SavedTextTest)
#include "tst_savedtext.moc"
