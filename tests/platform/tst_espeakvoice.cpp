// The voice over the real eSpeak NG library, synthesising to memory (no sound
// device needed): the library loaded by the first use, its voice list, the end of a Chinese
// sentence after its natural duration, a disconnect that drops the end, and the rate mapping.

#include "platform/EspeakVoice.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

class TestEspeakVoice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void voices_chineseFirstWithTheirAttributes();
    void speak_reportsTheEndOfAChineseSentenceAfterItsDuration();
    void disconnect_dropsTheEndOfWhatWasSpoken();
    void engineRate_linearOnEachSideOfNormal_data();
    void engineRate_linearOnEachSideOfNormal();
    void languageId_hexadecimalIdentifiers_data();
    void languageId_hexadecimalIdentifiers();
    void languageNames_inChinese_data();
    void languageNames_inChinese();

private:
    EspeakVoice* voice_ = nullptr;
};

// Whether a library whose file name holds `name` is loaded in this process
// (Linux; elsewhere always true).
bool libraryLoaded(const char* name) {
#ifdef Q_OS_LINUX
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
#else
    Q_UNUSED(name);
    return true;
#endif
}

void TestEspeakVoice::initTestCase() {
    voice_ = new EspeakVoice(EspeakVoice::Output::Silent, this);
    QSignalSpy notices(voice_, &Voice::notice);
#ifdef Q_OS_LINUX
    // The library and the sound libraries it brings come with the first use,
    // not with the program.
    QVERIFY(!libraryLoaded("libespeak-ng"));
#endif
    if (!voice_->available())
        QSKIP("eSpeak NG's data (espeak-ng-data) is not installed");
    QVERIFY(libraryLoaded("libespeak-ng"));
    // Asked for silent output, there is nothing to tell the reader.
    QCOMPARE(notices.count(), 0);
    QVERIFY(voice_->soundless());
}

void TestEspeakVoice::voices_chineseFirstWithTheirAttributes() {
    const QList<VoiceToken> voices = voice_->voices();
    QVERIFY(voices.size() > 10);
    // One entry per voice, not one per variant.
    QVERIFY(voices.size() < 300);

    int mandarin = -1;
    int firstOther = -1;
    int lastChinese = -1;
    for (int i = 0; i < voices.size(); ++i) {
        const VoiceToken& v = voices.at(i);
        QCOMPARE(v.attribute(QStringLiteral("Vendor")), QStringLiteral("eSpeak NG"));
        QVERIFY(v.description.contains(v.name));
        if (v.language == QLatin1String("804")) {
            lastChinese = i;
            if (v.description.endsWith(QLatin1String("(cmn)")))
                mandarin = i;
        } else if (firstOther < 0) {
            firstOther = i;
        }
    }
    QVERIFY2(mandarin >= 0, "no Mandarin voice");
    // Shown by the names a Chinese reader knows them by.
    QCOMPARE(voices.at(mandarin).name, QStringLiteral("普通话（拉丁字母按英语读）"));
    QVERIFY(lastChinese < firstOther);
    QCOMPARE(voices.at(mandarin).attribute(QStringLiteral("Gender")), QStringLiteral("男"));
    const auto english = std::find_if(voices.begin(), voices.end(), [](const VoiceToken& v) {
        return v.description.endsWith(QLatin1String("(en-us)"));
    });
    QVERIFY(english != voices.end());
    QCOMPARE(english->name, QStringLiteral("英语（美国）"));
    QCOMPARE(english->attribute(QStringLiteral("Language")), QStringLiteral("409"));
}

void TestEspeakVoice::speak_reportsTheEndOfAChineseSentenceAfterItsDuration() {
    const QList<VoiceToken> voices = voice_->voices();
    voice_->setVoice(voices.first());
    voice_->setRate(0);
    voice_->connectEngine();
    QSignalSpy ends(voice_, &Voice::endStream);
    QElapsedTimer clock;
    clock.start();
    voice_->speak(QStringLiteral("今天天气很好，我们去公园散步吧。"));
    QVERIFY(ends.wait(15000));
    // Sixteen syllables at the normal rate take well over a second to say;
    // the end comes then, not when synthesis is done.
    QVERIFY2(clock.elapsed() > 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ends.count(), 1);

    // Faster speech ends sooner.
    voice_->setRate(10);
    clock.restart();
    voice_->speak(QStringLiteral("今天天气很好，我们去公园散步吧。"));
    QVERIFY(ends.wait(15000));
    QVERIFY(clock.elapsed() > 300);
    voice_->setRate(0);
}

void TestEspeakVoice::disconnect_dropsTheEndOfWhatWasSpoken() {
    voice_->connectEngine();
    QSignalSpy ends(voice_, &Voice::endStream);
    voice_->speak(QStringLiteral("这一句话不会说完。"));
    voice_->disconnectEngine();
    QVERIFY(!ends.wait(2500));
    // And the next utterance is heard to its end.
    voice_->speak(QStringLiteral("好。"));
    QVERIFY(ends.wait(5000));
    QCOMPARE(ends.count(), 1);
}

void TestEspeakVoice::engineRate_linearOnEachSideOfNormal_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("wordsPerMinute");
    QTest::newRow("-10: slowest") << -10 << 80;
    QTest::newRow("-5") << -5 << 127;
    QTest::newRow("0: normal") << 0 << 175;
    QTest::newRow("5") << 5 << 313;
    QTest::newRow("10: fastest") << 10 << 450;
    QTest::newRow("beyond: fastest") << 14 << 450;
}

void TestEspeakVoice::engineRate_linearOnEachSideOfNormal() {
    QFETCH(int, rate);
    QFETCH(int, wordsPerMinute);
    QCOMPARE(EspeakVoice::engineRate(rate), wordsPerMinute);
}

void TestEspeakVoice::languageId_hexadecimalIdentifiers_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("id");
    QTest::newRow("Mandarin") << "cmn"
                              << "804";
    QTest::newRow("Mandarin, pinyin") << "cmn-latn-pinyin"
                                      << "804";
    QTest::newRow("Cantonese") << "yue"
                               << "804";
    QTest::newRow("American English") << "en-us"
                                      << "409";
    QTest::newRow("British English") << "en-gb"
                                     << "809";
    QTest::newRow("German") << "de"
                            << "407";
    QTest::newRow("none known: the code") << "qya"
                                          << "qya";
}

void TestEspeakVoice::languageId_hexadecimalIdentifiers() {
    QFETCH(QString, code);
    QFETCH(QString, id);
    QCOMPARE(EspeakVoice::languageId(code), id);
}

void TestEspeakVoice::languageNames_inChinese_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("names");
    QTest::newRow("Chinese") << "804"
                             << "中文";
    QTest::newRow("Chinese of Taiwan") << "404"
                                       << "中文";
    QTest::newRow("English") << "409"
                             << "英语";
    QTest::newRow("English of Britain") << "809"
                                        << "英语";
    QTest::newRow("two") << "804;409"
                         << "中文、英语";
    QTest::newRow("no name: as it is") << "436"
                                       << "436";
    QTest::newRow("none") << ""
                          << "";
}

void TestEspeakVoice::languageNames_inChinese() {
    QFETCH(QString, language);
    QFETCH(QString, names);
    VoiceToken token;
    token.language = language;
    QCOMPARE(token.languageNames(), names);
}

QUILLORY_TEST_MAIN(TestEspeakVoice)
#include "tst_espeakvoice.moc"
