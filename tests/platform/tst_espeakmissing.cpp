// The voice when eSpeak NG cannot be loaded: the first use says so once, and
// every call after it does nothing rather than call into a library that is
// not there. A process of its own, as the engine is loaded once per run.

#include "platform/EspeakVoice.h"
#include "support/TestMain.h"

#include <QSignalSpy>

class TestEspeakMissing : public QObject {
    Q_OBJECT
private slots:
    void missingLibrary_saysSoAndDoesNothing();
};

void TestEspeakMissing::missingLibrary_saysSoAndDoesNothing() {
    qputenv("QUILLORY_ESPEAK_LIBRARY", QFile::encodeName(testDataPath("no-such-library.so")));
    auto* voice = new EspeakVoice(EspeakVoice::Output::Automatic, this);
    QSignalSpy notices(voice, &Voice::notice);
    QSignalSpy ends(voice, &Voice::endStream);

    voice->setRate(3);
    voice->setVolume(50);
    voice->connectEngine();
    QCOMPARE(notices.count(), 1);
    QVERIFY2(notices.at(0).at(0).toString().contains(QStringLiteral("程序库")),
             qPrintable(notices.at(0).at(0).toString()));
    QVERIFY(!voice->available());
    QVERIFY(voice->voices().isEmpty());
    VoiceToken mandarin;
    mandarin.id = QStringLiteral("cmn");
    voice->setVoice(mandarin);
    voice->speak(QStringLiteral("今天天气很好。"));
    voice->disconnectEngine();
    // Said once, not at every call.
    QCOMPARE(notices.count(), 1);
    QCOMPARE(ends.count(), 0);
    // A second voice of the same run is told too.
    EspeakVoice other(EspeakVoice::Output::Silent);
    QSignalSpy otherNotices(&other, &Voice::notice);
    QVERIFY(!other.available());
    QCOMPARE(otherNotices.count(), 1);
    delete voice;
}

QUILLORY_TEST_MAIN(TestEspeakMissing)
#include "tst_espeakmissing.moc"
