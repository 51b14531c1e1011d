// Reading aloud in the main window, with a voice whose utterances end when the
// test says so: reading to the end of a book and the two questions
// there (the records kept or forgotten), closing a book mid-sentence, the
// voice menu's enabling and captions, and the stored voice given at start.

#include "app/MainWindow.h"
#include "platform/MessageBox.h"
#include "support/AppFixtures.h"
#include "support/FakeVoice.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "view/ReadAloud.h"
#include "view/SpeechController.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

class TestSpeech : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void endOfBook_questionsAfterReadingToTheEnd_data();
    void endOfBook_questionsAfterReadingToTheEnd();
    void endOfBook_bookLeftAtItsEndAsksNothingAtStart();
    void closeBook_stopsReading();
    void commands_captionsAndEnablingByTheChosenFile();
    void startUp_storedVoiceReachesTheReading();

private:
    std::optional<QTemporaryDir> tmp_;
};

void TestSpeech::init() {
    tmp_.emplace();
    QVERIFY(tmp_->isValid());
    QFile::remove(dataFile());
    MessageBox::clearShown();
}

void TestSpeech::cleanup() {
    MessageBox::clearShown();
    tmp_.reset();
}

void TestSpeech::endOfBook_questionsAfterReadingToTheEnd_data() {
    QTest::addColumn<bool>("forget");
    QTest::newRow("No: every record kept") << false;
    QTest::newRow("Yes: the book's records go") << true;
}

void TestSpeech::endOfBook_questionsAfterReadingToTheEnd() {
    QFETCH(bool, forget);
    FakeVoice voice;
    MainWindow reader({QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    reader.readAloud->setVoice(&voice);

    // Another book in the history beside the finished one.
    const QString other =
        writeText(*tmp_, QStringLiteral("另一本.txt"), QStringLiteral("别的书。\r"));
    const QString book = writeText(*tmp_, QStringLiteral("短篇.txt"), QStringLiteral("甲。\r乙。"));
    QVERIFY(openBook(reader, book));
    QVERIFY(openBook(reader, other));
    QVERIFY(openBook(reader, book));
    const int id = reader.state().settings.fileId;
    const QVariantList bookId{id};
    QCOMPARE(query(QStringLiteral("select 文件名 from historyinfo")).size(), 2);

    MessageBox::setNextAnswer(forget);
    MessageBox::setNextAnswer(false);
    reader.speakAction->trigger();
    QCOMPARE(voice.finishAll(), 2);
    QVERIFY(!reader.readAloud->reading());

    QCOMPARE(voice.spoken, QStringList({QStringLiteral("甲。"), QStringLiteral("乙。")}));
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).kind, MessageBox::Kind::Question);
    QCOMPARE(shown.at(0).text, QStringLiteral("本书已阅读完毕，是否删除本书记录和书签？"));
    QVERIFY(!shown.at(0).defaultYes); // Enter keeps the records
    QCOMPARE(shown.at(1).text, QStringLiteral("打开一部新书？"));

    const int fileRows = query(QStringLiteral("select id from fileinfo where id=?"), bookId).size();
    const int markRows = query(QStringLiteral("select id from markinfo where id=?"), bookId).size();
    QStringList history;
    for (const Row& row : query(QStringLiteral("select 文件名 from historyinfo")))
        history << row.text(QStringLiteral("文件名"));
    if (forget) {
        QCOMPARE(fileRows, 0);
        QCOMPARE(markRows, 0);
        QCOMPARE(history, QStringList{other});
        QVERIFY(!reader.state().bookOpen());
        QCOMPARE(reader.state().settings.fileId, -1);
        QVERIFY(!reader.view->isActive());
        QVERIFY(!reader.closeBookAction->isEnabled());
        QVERIFY(!reader.contentsButton->isEnabled());
        // The other book is untouched.
        QCOMPARE(query(QStringLiteral("select id from fileinfo")).size(), 1);
    } else {
        QCOMPARE(fileRows, 1);
        QCOMPARE(markRows, 6);
        QCOMPARE(history.size(), 2);
        QVERIFY(reader.state().bookOpen());
        QCOMPARE(reader.view->position(), reader.view->length());
    }
}

void TestSpeech::endOfBook_bookLeftAtItsEndAsksNothingAtStart() {
    const QString book = writeText(*tmp_, QStringLiteral("读完.txt"), QStringLiteral("甲。\r乙。"));
    {
        MainWindow reader(argsFor(book));
        QVERIFY(startShown(reader));
        MessageBox::setNextAnswer(false);
        MessageBox::setNextAnswer(false);
        reader.view->setPosition(reader.view->length());
        QTRY_COMPARE(MessageBox::shown().size(), 2); // asked once, when it was read
        reader.close();
    }
    MessageBox::clearShown();
    MainWindow reader(argsFor(book));
    QCOMPARE(reader.initialize(), std::nullopt);
    QCOMPARE(reader.view->position(), reader.view->length());
    reader.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reader));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSpeech::closeBook_stopsReading() {
    FakeVoice voice;
    MainWindow reader({QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    reader.readAloud->setVoice(&voice);
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("第%1段。\r").arg(i);
    QVERIFY(openBook(reader, writeText(*tmp_, QStringLiteral("书.txt"), text)));

    reader.speakAction->trigger();
    QVERIFY(reader.readAloud->reading());
    reader.closeBookAction->trigger();
    QVERIFY(!reader.readAloud->reading());
    QVERIFY(!voice.finishUtterance());
    QCOMPARE(voice.spoken.size(), 1);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSpeech::commands_captionsAndEnablingByTheChosenFile() {
    MainWindow reader({QStringLiteral("quillory")});
    QCOMPARE(reader.speakAction->text(), QStringLiteral("开始(&B)"));
    QCOMPARE(reader.stopSpeakingAction->text(), QStringLiteral("结束(&O)"));
    QCOMPARE(reader.voiceMenu->title(), QStringLiteral("语音(&V)"));
    QVERIFY(startShown(reader));
    // Ctrl+P and Ctrl+S, as the stored bindings give them.
    QCOMPARE(reader.speakAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(reader.stopSpeakingAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    emit reader.contextMenu->aboutToShow();
    QVERIFY(!reader.speakAction->isEnabled());
    QVERIFY(!reader.stopSpeakingAction->isEnabled());
    QVERIFY(!reader.voiceMenu->menuAction()->isEnabled());
    emit reader.contextMenu->aboutToHide();

    QVERIFY(openBook(reader, writeText(*tmp_, QStringLiteral("书.txt"), QStringLiteral("一。\r"))));
    emit reader.contextMenu->aboutToShow();
    QVERIFY(reader.speakAction->isEnabled());
    QVERIFY(reader.stopSpeakingAction->isEnabled());
    QVERIFY(reader.voiceMenu->menuAction()->isEnabled());
    emit reader.contextMenu->aboutToHide();
}

void TestSpeech::startUp_storedVoiceReachesTheReading() {
    {
        MainWindow first({QStringLiteral("quillory")});
        QCOMPARE(first.initialize(), std::nullopt);
        first.state().settings.voiceIndex = 2;
        first.state().settings.voiceRate = -4;
        first.state().settings.voiceVolume = 35;
        first.close();
    }
    FakeVoice voice;
    MainWindow reader({QStringLiteral("quillory")});
    reader.readAloud->setVoice(&voice);
    QCOMPARE(reader.initialize(), std::nullopt);
    QCOMPARE(reader.readAloud->voiceRate(), -4);
    QCOMPARE(reader.readAloud->voiceVolume(), 35);
    // The voice list is read when it is first needed, not at start.
    QCOMPARE(voice.listings, 0);
    QCOMPARE(voice.connects, 0);
    QCOMPARE(reader.readAloud->voiceIndex(), 2);
    QCOMPARE(voice.selected.id, QStringLiteral("id2"));
}

QUILLORY_TEST_MAIN(TestSpeech)
#include "tst_speech.moc"
