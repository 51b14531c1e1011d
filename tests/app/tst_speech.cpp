// Reading aloud in the main window, with a voice whose utterances end when the
// test says so: reading to the end of a book and the two questions
// there (the records kept or forgotten), closing a book mid-sentence, the
// voice menu's enabling and captions, and the stored voice given at start.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "navigation/ReadingClock.h"
#include "navigation/StatusMessages.h"
#include "platform/MessageBox.h"
#include "support/AppFixtures.h"
#include "support/FakeVoice.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadAloud.h"
#include "view/SpeechController.h"

#include <QAction>
#include <QLabel>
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
    void notice_staysUntilTheNextCommandsStatus();

private:
    std::optional<QTemporaryDir> tmp_;
};

// Emplacing gives each test a new, empty folder for its books, and any folder left by an earlier
// test is dropped first.
void TestSpeech::init() {
    tmp_.emplace();
    QVERIFY(tmp_->isValid());
    // Removing the data file makes every test start as a first run, with no settings, history or
    // book records from an earlier test.
    QFile::remove(dataFile());
    // Empties the record of shown message boxes, so the counts compared in a test include only the
    // boxes that test caused.
    MessageBox::clearShown();
}

void TestSpeech::cleanup() {
    MessageBox::clearShown();
    tmp_.reset();
}

// Each row runs the end-of-book test once, with the given answer to the first question.
void TestSpeech::endOfBook_questionsAfterReadingToTheEnd_data() {
    QTest::addColumn<bool>("forget");
    QTest::newRow("No: every record kept") << false;
    QTest::newRow("Yes: the book's records go") << true;
}

void TestSpeech::endOfBook_questionsAfterReadingToTheEnd() {
    QFETCH(bool, forget);
    FakeVoice voice;
    ReaderData readerData;
    // No book is named on the command line, so the window starts without an open book and the test
    // opens books itself.
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // The voice is set after start-up and before any reading, so every utterance goes to the
    // FakeVoice, whose utterances end only when the test finishes them.
    part<ReadAloud>(reader)->setVoice(&voice);

    // Another book in the history beside the finished one.
    const QString other =
        writeText(*tmp_, QStringLiteral("另一本.txt"), QStringLiteral("别的书。\r"));
    // The "\r" splits the text into two sentences, which the test later expects to be spoken as
    // two separate utterances.
    const QString book = writeText(*tmp_, QStringLiteral("短篇.txt"), QStringLiteral("甲。\r乙。"));
    // Opening book, then other, then book again leaves two books in the history with book current,
    // so the fileId read next is the finished book's.
    QVERIFY(openBook(reader, book));
    QVERIFY(openBook(reader, other));
    QVERIFY(openBook(reader, book));
    const int id = readerData.state.settings.fileId;
    const QVariantList bookId{id};
    // Two distinct files give two history rows, although the finished book was opened twice.
    QCOMPARE(query(QStringLiteral("select 文件名 from historyinfo")).size(), 2);

    // Answers are taken in the order the questions come: the first goes to the delete-records
    // question, the second (No) to the open-a-new-book question.
    MessageBox::setNextAnswer(forget);
    MessageBox::setNextAnswer(false);
    action(reader, "VoiceSpeak1")->trigger();
    // Two finished utterances, one per sentence, after which reading has stopped by itself at the
    // book's end.
    QCOMPARE(voice.finishAll(), 2);
    QVERIFY(!part<ReadAloud>(reader)->reading());

    QCOMPARE(voice.spoken, QStringList({QStringLiteral("甲。"), QStringLiteral("乙。")}));
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).kind, MessageBox::Kind::Question);
    QCOMPARE(shown.at(0).text, QStringLiteral("本书已阅读完毕，是否删除本书记录和书签？"));
    QVERIFY(!shown.at(0).defaultYes); // Enter keeps the records
    QCOMPARE(shown.at(1).text, QStringLiteral("打开一部新书？"));

    // Both counts are filtered by the finished book's id, so the other book's rows never enter
    // them.
    const int fileRows = query(QStringLiteral("select id from fileinfo where id=?"), bookId).size();
    const int markRows = query(QStringLiteral("select id from markinfo where id=?"), bookId).size();
    QStringList history;
    for (const Row& row : query(QStringLiteral("select 文件名 from historyinfo")))
        history << row.text(QStringLiteral("文件名"));
    // With Yes, the book's file and mark rows and its history entry go, the book is closed, and
    // the commands that need a book are disabled.
    if (forget) {
        QCOMPARE(fileRows, 0);
        QCOMPARE(markRows, 0);
        QCOMPARE(history, QStringList{other});
        QVERIFY(!readerData.state.bookOpen());
        QCOMPARE(readerData.state.settings.fileId, -1);
        QVERIFY(!part<ReadingView>(reader)->isActive());
        QVERIFY(!action(reader, "closeBookAction")->isEnabled());
        QVERIFY(!named<QToolButton>(reader, "MenuButton")->isEnabled());
        // The other book is untouched.
        QCOMPARE(query(QStringLiteral("select id from fileinfo")).size(), 1);
    } else {
        QCOMPARE(fileRows, 1);
        // Kept records mean the book's six mark rows are still all there.
        QCOMPARE(markRows, 6);
        QCOMPARE(history.size(), 2);
        QVERIFY(readerData.state.bookOpen());
        // With No, the book stays open at its end: position equals length.
        QCOMPARE(part<ReadingView>(reader)->position(), part<ReadingView>(reader)->length());
    }
}

// The first run reaches the end by setting the position, not by reading aloud; the second run
// starts on the same book at its end and must ask nothing.
void TestSpeech::endOfBook_bookLeftAtItsEndAsksNothingAtStart() {
    const QString book = writeText(*tmp_, QStringLiteral("读完.txt"), QStringLiteral("甲。\r乙。"));
    {
        ReaderData readerData;
        MainWindow reader(readerData, argsFor(book));
        QVERIFY(startShown(reader));
        // Both questions are answered No, so the records stay and the book remains open at its end
        // when the window closes.
        MessageBox::setNextAnswer(false);
        MessageBox::setNextAnswer(false);
        part<ReadingView>(reader)->setPosition(part<ReadingView>(reader)->length());
        // QTRY waits for the two questions instead of expecting them at once after the position
        // changes.
        QTRY_COMPARE(MessageBox::shown().size(), 2); // asked once, when it was read
        reader.close();
    }
    // From here on, only boxes shown by the second run count.
    MessageBox::clearShown();
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(book));
    // nullopt means start-up goes on with the window; the stored end position is already restored
    // before the window is shown.
    QCOMPARE(reader.initialize(), std::nullopt);
    QCOMPARE(part<ReadingView>(reader)->position(), part<ReadingView>(reader)->length());
    reader.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reader));
    // Being shown at the end position does not raise the end-of-book questions again.
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSpeech::closeBook_stopsReading() {
    FakeVoice voice;
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    part<ReadAloud>(reader)->setVoice(&voice);
    QString text;
    // Fifty paragraphs make sure reading is still under way after the first utterance.
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("第%1段。\r").arg(i);
    QVERIFY(openBook(reader, writeText(*tmp_, QStringLiteral("书.txt"), text)));

    action(reader, "VoiceSpeak1")->trigger();
    QVERIFY(part<ReadAloud>(reader)->reading());
    action(reader, "closeBookAction")->trigger();
    QVERIFY(!part<ReadAloud>(reader)->reading());
    // After the close, finishing the outstanding utterance speaks nothing further: still one
    // utterance in all, and no end-of-book question.
    QVERIFY(!voice.finishUtterance());
    QCOMPARE(voice.spoken.size(), 1);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSpeech::commands_captionsAndEnablingByTheChosenFile() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // Captions are checked before start-up, since they do not depend on the stored data.
    QCOMPARE(action(reader, "VoiceSpeak1")->text(), QStringLiteral("开始(&B)"));
    QCOMPARE(action(reader, "VoiceStop1")->text(), QStringLiteral("结束(&O)"));
    QCOMPARE(named<QMenu>(reader, "voiceMenu")->title(), QStringLiteral("语音(&V)"));
    QVERIFY(startShown(reader));
    // Ctrl+P and Ctrl+S, as the stored bindings give them.
    QCOMPARE(action(reader, "VoiceSpeak1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(action(reader, "VoiceStop1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    // Emitting aboutToShow runs the menu's enabling code without really opening it; aboutToHide
    // closes the pair.
    emit named<QMenu>(reader, "MainPop")->aboutToShow();
    // With no book open, both commands and the whole voice submenu are disabled.
    QVERIFY(!action(reader, "VoiceSpeak1")->isEnabled());
    QVERIFY(!action(reader, "VoiceStop1")->isEnabled());
    QVERIFY(!named<QMenu>(reader, "voiceMenu")->menuAction()->isEnabled());
    emit named<QMenu>(reader, "MainPop")->aboutToHide();

    // After a book opens, the same signal enables all three.
    QVERIFY(openBook(reader, writeText(*tmp_, QStringLiteral("书.txt"), QStringLiteral("一。\r"))));
    emit named<QMenu>(reader, "MainPop")->aboutToShow();
    QVERIFY(action(reader, "VoiceSpeak1")->isEnabled());
    QVERIFY(action(reader, "VoiceStop1")->isEnabled());
    QVERIFY(named<QMenu>(reader, "voiceMenu")->menuAction()->isEnabled());
    emit named<QMenu>(reader, "MainPop")->aboutToHide();
}

void TestSpeech::startUp_storedVoiceReachesTheReading() {
    {
        ReaderData firstData;
        MainWindow first(firstData, {QStringLiteral("quillory")});
        QCOMPARE(first.initialize(), std::nullopt);
        // These are set after initialize, so the close below writes them into the data file for
        // the second run.
        firstData.state.settings.voiceIndex = 2;
        firstData.state.settings.voiceRate = -4;
        firstData.state.settings.voiceVolume = 35;
        first.close();
    }
    FakeVoice voice;
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // The voice is attached before initialize, so the stored values reach it during start-up.
    part<ReadAloud>(reader)->setVoice(&voice);
    QCOMPARE(reader.initialize(), std::nullopt);
    QCOMPARE(part<ReadAloud>(reader)->voiceRate(), -4);
    QCOMPARE(part<ReadAloud>(reader)->voiceVolume(), 35);
    // The voice list is read when it is first needed, not at start.
    QCOMPARE(voice.listings, 0);
    QCOMPARE(voice.connects, 0);
    // Index 2 still reaches the voice with no listing or connection counted: its selected entry
    // carries id "id2".
    QCOMPARE(part<ReadAloud>(reader)->voiceIndex(), 2);
    QCOMPARE(voice.selected.id, QStringLiteral("id2"));
}

void TestSpeech::notice_staysUntilTheNextCommandsStatus() {
    const QString path = writeText(*tmp_, QStringLiteral("书.txt"), QStringLiteral("正文。\n"));
    ReaderData readerData;
    MainWindow reader(readerData, argsFor(path));
    QVERIFY(startShown(reader));
    auto* status = named<QLabel>(reader, "status");
    const QString notice = QStringLiteral("没有可用的声音设备，无法朗读。");
    // The notice is raised through the controller's signal, the same way the reader raises it when
    // no sound device can read.
    emit part<SpeechController>(reader)->noticeRaised(notice);
    QCOMPARE(status->text(), notice);

    // The rotating messages and the reading clock leave it alone.
    StatusMessages* statusLine = part<StatusMessages>(reader);
    // Six rounds of the rotating messages and of the reading clock, none of which may replace the
    // notice.
    for (int tick = 0; tick < 6; ++tick) {
        statusLine->showNextStatusMessage();
        part<ReadingClock>(reader)->tick();
    }
    QCOMPARE(status->text(), notice);

    // The next command says its own.
    saveBookmarkAction(reader, 0)->trigger();
    // A command's message replaces the notice at once.
    QCOMPARE(status->text(), QStringLiteral("保存书签1成功！"));
    statusLine->showNextStatusMessage();
    // Unlike the notice, a command's message gives way to the next rotating message.
    QVERIFY(status->text() != QStringLiteral("保存书签1成功！"));
}

QUILLORY_TEST_MAIN(TestSpeech)
#include "tst_speech.moc"
