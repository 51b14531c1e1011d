// Reading aloud with a voice whose utterances end when the test says so: what each utterance says,
// where the page goes after it, a page turn in the middle, the end of the book, the voice list read
// only when needed, and the rate and volume steps of the commands.

#include "storage/ReadingState.h"
#include "support/FakeVoice.h"
#include "support/TestMain.h"
#include "view/ReadAloud.h"
#include "view/ReadingView.h"
#include "view/SpeechController.h"
#include "view/TurningController.h"

#include <QAction>
#include <QSignalSpy>

namespace {

struct Reading {
    ReadingView view;
    FakeVoice voice;
    ReadAloud reading{view};
    explicit Reading(const QString& text, int voices = 3) : voice(voices) {
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(16);
        view.setFont(f);
        view.resize(400, 300);
        view.show();
        view.setText(text);
        view.setActive(true);
        reading.setVoice(&voice);
    }
    // Ends utterance after utterance until reading stops.
    bool readToTheEnd() {
        voice.finishAll();
        return !reading.reading();
    }
};

// A chapter long enough for several pages.
QString longText() {
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("　　第%1段，天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。\r").arg(i);
    return text;
}

} // namespace

class TestReadAloud : public QObject {
    Q_OBJECT
private slots:
    void speak_atTheLastCharacterSaysNothingAndStops();
    void speak_paragraphByParagraph_data();
    void speak_paragraphByParagraph();
    void speak_pageTurnedDuringAnUtteranceStartsTheNextOneThere();
    void speak_againWhileReadingStartsAfreshAtThePage();
    void stop_endsReadingAndNoLaterEndMovesThePage();
    void voiceList_readOnlyWhenNeededAndIndexKept();
    void voiceIndex_selectsWithinTheList_data();
    void voiceIndex_selectsWithinTheList();
    void voiceVol_clamped_data();
    void voiceVol_clamped();
    void steps_stopAtTheirLimitsAndFollowTheSettings();
    void steps_commandsEnabledWhileAFileIsChosen();
};

void TestReadAloud::speak_atTheLastCharacterSaysNothingAndStops() {
    Reading r(QStringLiteral("一段。\r二段。"));
    r.view.setPosition(r.view.length());
    r.reading.speak();
    QVERIFY(!r.reading.reading());
    QVERIFY(!r.voice.speaking());
    QVERIFY(r.voice.spoken.isEmpty());
}

void TestReadAloud::speak_paragraphByParagraph_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("utterances");
    QTest::addColumn<QList<int>>("positions"); // where the page is after each end

    QTest::newRow("carriage returns, last paragraph without one")
        << QStringLiteral("甲段。\r乙段。\r丙丁")
        << QStringList{QStringLiteral("甲段。"), QStringLiteral("乙段。"), QStringLiteral("丙丁")}
        << QList<int>{5, 9, 10};
    // The page moves past the whole line end: no blank line at its top.
    QTest::newRow("CR LF: the page moves past the line feed")
        << QStringLiteral("甲段。\r\n乙段。\r\n丙丁")
        << QStringList{QStringLiteral("甲段。"), QStringLiteral("乙段。"), QStringLiteral("丙丁")}
        << QList<int>{6, 11, 12};
    QTest::newRow("text ending with a carriage return")
        << QStringLiteral("甲段。\r乙。\r")
        << QStringList{QStringLiteral("甲段。"), QStringLiteral("乙。")} << QList<int>{5, 7};

    // Long paragraphs go at sentence ends, a closing quote kept with its
    // sentence; the rest of the paragraph, short enough, goes whole.
    const QString first = QStringLiteral("甲").repeated(150) + QStringLiteral("。");
    const QString second = QStringLiteral("乙").repeated(100) + QStringLiteral("！”");
    const QString tail = QStringLiteral("丙").repeated(30);
    QTest::newRow("no line ends at all")
        << first + second + tail << QStringList{first, second + tail} << QList<int>{152, 283};
    QTest::newRow("a long paragraph, then a short one")
        << first + second + QStringLiteral("\r丁。")
        << QStringList{first, second, QStringLiteral("丁。")} << QList<int>{152, 255, 256};
    // No sentence end at all: at most a thousand characters at once.
    QTest::newRow("one endless sentence")
        << QStringLiteral("戊").repeated(1500)
        << QStringList{QStringLiteral("戊").repeated(1000), QStringLiteral("戊").repeated(500)}
        << QList<int>{1001, 1500};
}

void TestReadAloud::speak_paragraphByParagraph() {
    QFETCH(QString, text);
    QFETCH(QStringList, utterances);
    QFETCH(QList<int>, positions);

    Reading r(text);
    QList<int> moves;
    connect(&r.view, &ReadingView::changed, &r.view, [&] { moves << r.view.position(); });
    QSignalSpy complete(&r.view, &ReadingView::readComplete);

    r.reading.speak();
    QVERIFY(r.readToTheEnd());

    QCOMPARE(r.voice.spoken, utterances);
    QCOMPARE(moves, positions);
    // The last move lands on the end of the book: its page was shown once,
    // and reading stopped there.
    QCOMPARE(r.view.position(), r.view.length());
    QCOMPARE(complete.count(), 1);
}

void TestReadAloud::speak_pageTurnedDuringAnUtteranceStartsTheNextOneThere() {
    Reading r(longText());
    r.reading.speak();
    QCOMPARE(r.voice.spoken.size(), 1);
    // The reader turns the page while the first paragraph is spoken.
    r.view.nextPage();
    const int turnedTo = r.view.position();
    QVERIFY(turnedTo > 40);
    QVERIFY(r.voice.finishUtterance());
    QCOMPARE(r.voice.spoken.size(), 2);
    // The utterance finished without moving the page; the next one starts
    // at the page the reader chose.
    QVERIFY(r.voice.spoken.at(1).startsWith(r.view.text().mid(turnedTo - 1, 5)));
    QCOMPARE(r.view.position(), turnedTo);
    r.reading.stop();
}

void TestReadAloud::speak_againWhileReadingStartsAfreshAtThePage() {
    Reading r(longText());
    r.reading.speak();
    r.reading.speak();
    // The first utterance was cut off: its end never comes, and the one
    // end that does moves the page one paragraph, not two.
    QVERIFY(r.voice.finishUtterance());
    QCOMPARE(r.voice.spoken.size(), 3);
    QCOMPARE(r.voice.spoken.at(0), r.voice.spoken.at(1));
    QVERIFY(r.voice.spoken.at(2).startsWith(QStringLiteral("　　第1段")));
    r.reading.stop();
}

void TestReadAloud::stop_endsReadingAndNoLaterEndMovesThePage() {
    Reading r(longText());
    r.reading.speak();
    r.reading.stop();
    QVERIFY(!r.reading.reading());
    // An utterance spoken for someone else (the dialog's trial) ends as well.
    r.voice.speak(QStringLiteral("试听"));
    QVERIFY(r.voice.finishUtterance());
    QCOMPARE(r.view.position(), 1);
    QCOMPARE(r.voice.spoken.size(), 2);
}

void TestReadAloud::voiceList_readOnlyWhenNeededAndIndexKept() {
    Reading r(longText());
    // As at start-up: the stored voice is given before anything is read.
    r.reading.setVoiceRate(3);
    r.reading.setVoiceVolume(40);
    r.reading.setVoiceIndex(2);
    QCOMPARE(r.voice.listings, 0);
    QCOMPARE(r.voice.connects, 0);

    r.reading.speak();
    QCOMPARE(r.voice.selected.id, QStringLiteral("id2"));
    QCOMPARE(r.voice.rate(), 3);
    QCOMPARE(r.voice.volume(), 40);
    QCOMPARE(r.reading.voiceNames(), QStringList({QStringLiteral("中文：voice 0 (cmn)"),
                                                  QStringLiteral("中文：voice 1 (cmn)"),
                                                  QStringLiteral("中文：voice 2 (cmn)")}));
    r.reading.stop();
}

void TestReadAloud::voiceIndex_selectsWithinTheList_data() {
    QTest::addColumn<int>("voices");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<QString>("selectedId"); // empty: the voice's default
    QTest::newRow("within") << 3 << 1 << 1 << QStringLiteral("id1");
    QTest::newRow("beyond the list: the last") << 3 << 7 << 2 << QStringLiteral("id2");
    QTest::newRow("negative: none, the default") << 3 << -1 << -1 << QString();
    QTest::newRow("no voices: nothing happens") << 0 << 2 << 0 << QString();
}

void TestReadAloud::voiceIndex_selectsWithinTheList() {
    QFETCH(int, voices);
    QFETCH(int, index);
    QFETCH(int, expectedIndex);
    QFETCH(QString, selectedId);

    Reading r(longText(), voices);
    r.reading.voiceNames();
    r.reading.setVoiceIndex(index);
    QCOMPARE(r.reading.voiceIndex(), expectedIndex);
    QCOMPARE(r.voice.selected.id, selectedId);
    if (selectedId.isEmpty()) {
        QVERIFY(r.reading.voiceInformation().isEmpty());
    } else {
        const QString n = selectedId.mid(2);
        QCOMPARE(r.reading.voiceInformation(),
                 QStringLiteral("名称: voice %1\n厂商: eSpeak NG\n性别: 女\n语言: 中文").arg(n));
    }
}

void TestReadAloud::voiceVol_clamped_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("150") << 150 << 100;
    QTest::newRow("-5") << -5 << 0;
    QTest::newRow("55") << 55 << 55;
}

void TestReadAloud::voiceVol_clamped() {
    QFETCH(int, value);
    QFETCH(int, stored);
    Reading r(longText());
    r.reading.setVoiceVolume(value);
    QCOMPARE(r.reading.voiceVolume(), stored);
    QCOMPARE(r.voice.volume(), stored);
}

void TestReadAloud::steps_stopAtTheirLimitsAndFollowTheSettings() {
    Reading r(longText());
    ReadingState state;
    QWidget window;
    TurningController turning(r.view);
    SpeechController speech(state, r.reading, r.view, window, turning, {});

    state.settings.voiceRate = 9;
    r.voice.setRate(9);
    speech.fasterVoice();
    speech.fasterVoice();
    QCOMPARE(r.voice.rate(), 10);
    QCOMPARE(state.settings.voiceRate, 10);
    speech.slowerVoice();
    QCOMPARE(r.voice.rate(), 9);
    QCOMPARE(state.settings.voiceRate, 9);

    state.settings.voiceVolume = 1;
    r.voice.setVolume(1);
    speech.quieterVoice();
    speech.quieterVoice();
    QCOMPARE(r.voice.volume(), 0);
    QCOMPARE(state.settings.voiceVolume, 0);
    speech.louderVoice();
    QCOMPARE(r.voice.volume(), 1);

    // The steps act on the voice only: the next start of reading gives it
    // the reading's own rate and volume again.
    r.reading.setVoiceRate(-2);
    r.reading.setVoiceVolume(70);
    speech.fasterVoice();
    speech.speak();
    QCOMPARE(r.voice.rate(), -2);
    QCOMPARE(r.voice.volume(), 70);
    speech.stop();
}

void TestReadAloud::steps_commandsEnabledWhileAFileIsChosen() {
    Reading r(longText());
    ReadingState state;
    QWidget window;
    TurningController turning(r.view);
    QAction speak, stop, menu;
    SpeechController speech(state, r.reading, r.view, window, turning, {&speak, &stop, &menu});
    speech.updateCommands();
    QVERIFY(!speak.isEnabled() && !stop.isEnabled() && !menu.isEnabled());
    state.chosenFileName = QStringLiteral("/tmp/书.txt");
    speech.updateCommands();
    QVERIFY(speak.isEnabled() && stop.isEnabled() && menu.isEnabled());
}

QUILLORY_TEST_MAIN(TestReadAloud)
#include "tst_readaloud.moc"
