// The voice settings dialog over a voice that ends each utterance through
// the event loop: opening it stops reading, the chosen voice is live while
// it is open, "确定" stores and "取消" restores, the trial uses the dialog's
// rate and volume, and an engine without voices.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "dialogs/VoiceDialog.h"
#include "dialogs/VoiceSetsController.h"
#include "support/AppFixtures.h"
#include "support/FakeVoice.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadAloud.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

// Members are constructed in declaration order, so readerData exists before reader is built from
// it and is destroyed after it.
class TestVoiceSets : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void open_stopsReadingAndShowsTheStoredChoice();
    void choice_liveWhileOpen_okStoresCancelRestores_data();
    void choice_liveWhileOpen_okStoresCancelRestores();
    void play_triesTheTextWithTheDialogsRateAndVolume();
    void noVoices_emptyListAndOkStoresNoSelection();

private:
    // A shown reader with `voice` and a book open, and the dialog opened from
    // the voice menu.
    struct Opened {
        ReaderData readerData;
        MainWindow reader{readerData, {QStringLiteral("quillory")}};
        // A QPointer clears itself when the dialog is destroyed, which the tests poll for after
        // clicking a button.
        QPointer<VoiceDialog> dialog;
    };
    bool open(Opened& o, FakeVoice& voice);

    // Kept optional so that init can create a new temporary directory for every test and cleanup
    // can delete it through reset().
    std::optional<QTemporaryDir> tmp_;
};

// Each test starts with a fresh directory, and the file at dataFile() is removed so nothing stored
// by an earlier test carries over.
void TestVoiceSets::init() {
    tmp_.emplace();
    QVERIFY(tmp_->isValid());
    QFile::remove(dataFile());
}

void TestVoiceSets::cleanup() {
    // The record of shown message boxes is cleared so one test cannot see the boxes of another.
    MessageBox::clearShown();
    tmp_.reset();
}

// Returns false instead of using QVERIFY, because QVERIFY would only return from this helper;
// callers wrap the call in QVERIFY. The voice is set before the book opens, and the result is true
// only when the dialog exists and is visible.
bool TestVoiceSets::open(Opened& o, FakeVoice& voice) {
    if (!startShown(o.reader))
        return false;
    part<ReadAloud>(o.reader)->setVoice(&voice);
    QString text;
    // Thirty short paragraphs separated by \r; for example, i = 0 adds "第0段。\r".
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("第%1段。\r").arg(i);
    if (!openBook(o.reader, writeText(*tmp_, QStringLiteral("书.txt"), text)))
        return false;
    action(o.reader, "voiceSettingsAction")->trigger();
    o.dialog = part<VoiceSetsController>(o.reader)->dialog();
    return o.dialog && o.dialog->isVisible();
}

void TestVoiceSets::open_stopsReadingAndShowsTheStoredChoice() {
    FakeVoice voice;
    Opened o;
    QVERIFY(startShown(o.reader));
    part<ReadAloud>(o.reader)->setVoice(&voice);
    // The stored choice is set before the dialog opens, and the dialog shows it: index 1, rate 4
    // and volume 60 are checked below.
    o.readerData.state.settings.voiceIndex = 1;
    o.readerData.state.settings.voiceRate = 4;
    o.readerData.state.settings.voiceVolume = 60;
    QVERIFY(openBook(o.reader, writeText(*tmp_, QStringLiteral("书.txt"),
                                         QStringLiteral("一。\r二。\r三。\r"))));
    // Starts reading, which gives the fake voice its single utterance; the count is checked at the
    // end.
    action(o.reader, "VoiceSpeak1")->trigger();
    QVERIFY(part<ReadAloud>(o.reader)->reading());

    action(o.reader, "voiceSettingsAction")->trigger();
    QPointer<VoiceDialog> dialog = part<VoiceSetsController>(o.reader)->dialog();
    QVERIFY(dialog);
    // Opening the dialog has already stopped reading before any button is pressed.
    QVERIFY(!part<ReadAloud>(o.reader)->reading());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("语音设置"));
    QCOMPARE(dialog->size(), QSize(327, 262));
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->voiceList->count(), 3);
    QCOMPARE(dialog->voiceList->currentIndex(), 1);
    // The stored index 1 is applied to the voice as soon as the dialog opens.
    QCOMPARE(voice.selected.id, QStringLiteral("id1"));
    QCOMPARE(dialog->voiceInfo->toPlainText(),
             QStringLiteral("名称: voice 1\n厂商: eSpeak NG\n性别: 女\n语言: 中文"));
    // Its lines stand clear of each other, all within the panel.
    const QTextDocument* info = dialog->voiceInfo->document();
    const QAbstractTextDocumentLayout* layout = info->documentLayout();
    const int glyphHeight = dialog->voiceInfo->fontMetrics().height();
    // Starts at the second block so that every line checked has a previous one; the distance
    // between the tops of two neighbouring lines must be at least one font line height.
    for (QTextBlock line = info->begin().next(); line.isValid(); line = line.next())
        QVERIFY(layout->blockBoundingRect(line).top() -
                    layout->blockBoundingRect(line.previous()).top() >=
                glyphHeight);
    // The bottom of the last line fits inside the viewport, so the panel shows all four lines
    // without scrolling.
    QVERIFY(layout->blockBoundingRect(info->lastBlock()).bottom() <=
            dialog->voiceInfo->viewport()->height());
    // The engine installed is named; nothing recommends another.
    QCOMPARE(dialog->engineBox->title(), QStringLiteral("语音引擎：eSpeak NG"));
    QCOMPARE(dialog->rateBox->value(), 4);
    QCOMPARE(dialog->volumeBox->value(), 60);
    QCOMPARE(dialog->rateBox->minimum(), -10);
    QCOMPARE(dialog->volumeBox->maximum(), 100);
    dialog->cancelButton->click();
    // Clicking may leave the dialog alive until events are processed, so QTRY_VERIFY keeps
    // processing events until the pointer clears.
    QTRY_VERIFY(!dialog);
    // Reading does not resume.
    QVERIFY(!voice.finishUtterance());
    QVERIFY(!part<ReadAloud>(o.reader)->reading());
    QCOMPARE(voice.spoken.size(), 1);
}

void TestVoiceSets::choice_liveWhileOpen_okStoresCancelRestores_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("确定") << true;
    QTest::newRow("取消") << false;
}

void TestVoiceSets::choice_liveWhileOpen_okStoresCancelRestores() {
    // The "确定" row presses OK and the "取消" row presses cancel; everything else is the same in both
    // rows.
    QFETCH(bool, ok);
    FakeVoice voice;
    Opened o;
    QVERIFY(open(o, voice));
    Sets& settings = o.readerData.state.settings;

    // Choosing index 2 switches the voice at once, while the dialog is still open.
    o.dialog->voiceList->setCurrentIndex(2);
    // Live at once, before any button.
    QCOMPARE(voice.selected.id, QStringLiteral("id2"));
    QVERIFY(o.dialog->voiceInfo->toPlainText().startsWith(QStringLiteral("名称: voice 2\n")));
    o.dialog->rateBox->setValue(-6);
    o.dialog->volumeBox->setValue(30);
    // Rate and volume wait for "播放" or "确定".
    QCOMPARE(voice.rate(), 0);
    QCOMPARE(voice.volume(), 100);

    (ok ? o.dialog->okButton : o.dialog->cancelButton)->click();
    QTRY_VERIFY(!o.dialog);
    if (ok) {
        QCOMPARE(settings.voiceIndex, 2);
        QCOMPARE(settings.voiceRate, -6);
        QCOMPARE(settings.voiceVolume, 30);
        QCOMPARE(voice.selected.id, QStringLiteral("id2"));
    } else {
        // Cancel returns the settings to the values held before the dialog opened, which here are
        // the defaults.
        QCOMPARE(settings.voiceIndex, 0);
        QCOMPARE(settings.voiceRate, 0);
        QCOMPARE(settings.voiceVolume, 100);
        QCOMPARE(voice.selected.id, QStringLiteral("id0"));
    }
    // In both rows the reading part ends up with the same index, rate and volume as the stored
    // settings.
    QCOMPARE(part<ReadAloud>(o.reader)->voiceIndex(), settings.voiceIndex);
    QCOMPARE(part<ReadAloud>(o.reader)->voiceRate(), settings.voiceRate);
    QCOMPARE(part<ReadAloud>(o.reader)->voiceVolume(), settings.voiceVolume);
}

void TestVoiceSets::play_triesTheTextWithTheDialogsRateAndVolume() {
    FakeVoice voice;
    Opened o;
    QVERIFY(open(o, voice));
    QCOMPARE(o.dialog->testText->text(), QStringLiteral("请在这里输入测试文本，点击播放试听效果"));
    o.dialog->testText->setText(QStringLiteral("试听一下。"));
    o.dialog->rateBox->setValue(7);
    o.dialog->volumeBox->setValue(20);
    // The page position is recorded before the trial, so the trial's end can be shown not to move
    // it.
    const int pos = part<ReadingView>(o.reader)->position();
    o.dialog->playButton->click();
    QCOMPARE(voice.spoken, QStringList{QStringLiteral("试听一下。")});
    QCOMPARE(voice.rate(), 7);
    QCOMPARE(voice.volume(), 20);
    // The trial's end reaches the reading, which is off: the page stays.
    QVERIFY(voice.finishUtterance());
    QCOMPARE(part<ReadingView>(o.reader)->position(), pos);
    o.dialog->cancelButton->click();
    QTRY_VERIFY(!o.dialog);
}

void TestVoiceSets::noVoices_emptyListAndOkStoresNoSelection() {
    // A voice engine with no voices, so the list has nothing to select.
    FakeVoice voice(0);
    Opened o;
    QVERIFY(open(o, voice));
    QCOMPARE(o.dialog->voiceList->count(), 0);
    QVERIFY(o.dialog->voiceInfo->toPlainText().isEmpty());
    // The trial still speaks once even with no voice selected, and the selection stays empty.
    o.dialog->playButton->click();
    QCOMPARE(voice.spoken.size(), 1);
    QVERIFY(voice.selected.id.isEmpty());
    o.dialog->okButton->click();
    QTRY_VERIFY(!o.dialog);
    // With nothing selected, OK stores -1 as the voice index.
    QCOMPARE(o.readerData.state.settings.voiceIndex, -1);
}

QUILLORY_TEST_MAIN(TestVoiceSets)
#include "tst_voicesets.moc"
