// The book session driven on its own: a real view, a real data.dat in a
// temporary folder, real files; no main window.

#include "documents/BookRecords.h"
#include "documents/BookSession.h"
#include "documents/EncodingController.h"
#include "documents/OpeningMessages.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/SessionFixture.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <memory>

namespace {

// Builds count lines, numbered from 0, each ending in "\n". paragraphs(300) gives 300 lines of 26
// characters plus the number's digits (10×1 + 90×2 + 200×3 = 790), so 8590 characters in all. That
// is why the tests can ask for position 9000 and still expect a place past 8000.
QString paragraphs(int count) {
    QString text;
    for (int p = 0; p < count; ++p)
        text += QStringLiteral("　　第%1段，天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。\n").arg(p);
    return text;
}

} // namespace

// Each test starts from an empty temporary data.dat and a freshly built fixture. files_ holds
// every book written during the run.
class TestBookSession : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test. Every test needs the SQLite library, so a failure here stops the
    // whole run.
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init();
    void cleanup();

    void open_restoresThePositionAfterTheTextIsShown();
    void open_failureLeavesNoBookAndNoChosenName();
    void position_storedEveryThirtySecondsWhenItMoved();
    void encoding_chosenOneRereadsAtThePositionAndIsRememberedUntilAutomatic();
    void look_goneOrUnreadablePicture_data();
    void look_goneOrUnreadablePicture();
    void open_fileShorterThanTheStoredPlaceKeepsEveryMark();

private:
    // Reads mark number 0 of the current file through a second Database connection. It therefore
    // sees only what has been written to data.dat, not what the session holds in memory. It
    // returns -2 when no row exists, which keeps "no record" apart from the -1 a fresh record
    // holds.
    int storedPosition();

    TempDatabase temp_;
    SessionFixture s_;
    QTemporaryDir files_;
};

void TestBookSession::init() {
    // The database is reset before the fixture is built on it, and the shown messages are cleared.
    // This way each test's checks on MessageBox::shown() see only its own messages.
    temp_.reset();
    MessageBox::clearShown();
    s_.build(temp_.db);
}

void TestBookSession::cleanup() {
    s_.tearDown();
}

int TestBookSession::storedPosition() {
    Database other;
    checked(other.open(temp_.path));
    const QList<Row> rows = checked(
        other.select(QStringLiteral("select position from markinfo where number=0 and id=?"),
                     {s_.state.settings.fileId}));
    return rows.isEmpty() ? -2 : static_cast<int>(rows.first().integer(QStringLiteral("position")));
}

void TestBookSession::open_restoresThePositionAfterTheTextIsShown() {
    // The first open and close store 4321 as the place. After closing, the view reports length 1
    // while no book is open.
    const QString book = writeText(files_, QStringLiteral("书.txt"), paragraphs(300));
    QVERIFY(s_.session->openChosen(book));
    s_.view->setPosition(4321);
    QCOMPARE(s_.session->closeBook(), BookSession::CloseResult::Closed);
    QCOMPARE(s_.view->length(), 1);

    // The connections are made only after the first open, so the list records the signals of the
    // second open alone.
    QStringList order;
    connect(s_.session.get(), &BookSession::bookTextShown, this, [&](int length) {
        order << QStringLiteral("text %1 at %2").arg(length).arg(s_.view->position());
    });
    connect(s_.session.get(), &BookSession::bookOpened, this,
            [&] { order << QStringLiteral("opened at %1").arg(s_.view->position()); });
    QVERIFY(s_.session->openChosen(book));
    const int length = s_.view->length();
    // The text must be announced while the view still stands at 1, and bookOpened must come only
    // after the stored 4321 has been restored. If the session restored the place earlier, the
    // first entry would read "at 4321".
    QCOMPARE(order, (QStringList{QStringLiteral("text %1 at 1").arg(length),
                                 QStringLiteral("opened at 4321")}));
    QCOMPARE(s_.state.currentFileName, book);
    QVERIFY(s_.history.closeBook->isEnabled());
}

void TestBookSession::open_failureLeavesNoBookAndNoChosenName() {
    const QString book = writeText(files_, QStringLiteral("在.txt"), paragraphs(20));
    QVERIFY(s_.session->openChosen(book));
    // The spy starts after the good book is open, so it counts only the close caused by the failed
    // open.
    QSignalSpy closed(s_.session.get(), &BookSession::bookClosed);

    QVERIFY(!s_.session->openChosen(files_.filePath(QStringLiteral("不在.txt"))));
    QCOMPARE(MessageBox::shown().last().text, OpeningMessages::readErrorText());
    QCOMPARE(closed.size(), 1); // the book open before is closed all the same
    QVERIFY(s_.state.chosenFileName.isEmpty());
    QVERIFY(s_.state.currentFileName.isEmpty());
    // Besides both names being cleared, -1 here means no file record is current.
    QCOMPARE(s_.state.settings.fileId, -1);
    QVERIFY(!s_.history.closeBook->isEnabled());
    // Closing again stores nothing under the failed name.
    QCOMPARE(s_.session->closeBook(), BookSession::CloseResult::NothingOpen);
    // The history lists only the book that did open, so the failed path was never recorded.
    QCOMPARE(s_.session->historyMenu().names(), QStringList{book});
}

void TestBookSession::encoding_chosenOneRereadsAtThePositionAndIsRememberedUntilAutomatic() {
    // Short Big5: too little text to tell from GB18030.
    const QString path = files_.filePath(QStringLiteral("短.txt"));
    {
        // The block closes the file, so the bytes are on disk before the session reads them.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xA4\xA4\xA4\xE5\xA4\x70\xBB\xA1\n"); // 中文小說
    }
    QMenu menu;
    EncodingController encodings(*s_.session, menu);
    // Before any book is open, the encoding menu stays disabled.
    QVERIFY(!menu.isEnabled());
    connect(s_.session.get(), &BookSession::bookOpened, &encodings,
            &EncodingController::updateMenu);
    // Finds the menu action whose data equals id. The empty id is the automatic-detection item.
    // Returns null when no action carries that id.
    const auto item = [&](const QString& id) {
        for (QAction* a : encodings.actions())
            if (a->data().toString() == id)
                return a;
        return static_cast<QAction*>(nullptr);
    };

    QVERIFY(s_.session->openChosen(path));
    QCOMPARE(s_.session->encoding(), QStringLiteral("GB18030"));
    QVERIFY(menu.isEnabled());
    QVERIFY(item(QString())->isChecked());
    // The automatic item's label names the encoding that detection picked.
    QCOMPARE(item(QString())->text(), QStringLiteral("自动检测（GB18030）"));
    // The position is set before switching, so the reread can be checked for keeping it.
    s_.view->setPosition(3);

    item(QStringLiteral("BIG5"))->trigger();
    // The newline in the file shows as \r in the view, as with every file read here.
    QCOMPARE(s_.view->text(), QStringLiteral("中文小說\r"));
    QCOMPARE(s_.view->position(), 3);
    QCOMPARE(s_.session->encoding(), QStringLiteral("BIG5"));
    QVERIFY(item(QStringLiteral("BIG5"))->isChecked());

    // Another run, the same data.dat: the choice holds.
    s_.session.reset();
    s_.session = std::make_unique<BookSession>(s_.state, temp_.db, *s_.view, *s_.window, s_.dialog,
                                               s_.history);
    QVERIFY(s_.session->openChosen(path));
    QCOMPARE(s_.session->encoding(), QStringLiteral("BIG5"));
    QCOMPARE(s_.view->text(), QStringLiteral("中文小說\r"));

    // 自动检测 forgets it.
    s_.session->reopenInEncoding(QString());
    QCOMPARE(s_.session->encoding(), QStringLiteral("GB18030"));
    s_.session.reset();
    s_.session = std::make_unique<BookSession>(s_.state, temp_.db, *s_.view, *s_.window, s_.dialog,
                                               s_.history);
    QVERIFY(s_.session->openChosen(path));
    QCOMPARE(s_.session->encoding(), QStringLiteral("GB18030"));
    // No choice remains stored for this path.
    QCOMPARE(BookRecords::chosenEncoding(temp_.db, path), QString());
}

void TestBookSession::position_storedEveryThirtySecondsWhenItMoved() {
    const QString book = writeText(files_, QStringLiteral("书.txt"), paragraphs(300));
    PositionStore& store = s_.session->positionStore();
    QVERIFY(!store.timer().isActive());
    QVERIFY(s_.session->openChosen(book));
    QVERIFY(store.timer().isActive());
    QCOMPARE(store.timer().interval(), 30000);
    // Opening creates the record, which holds -1 until a position is stored.
    QCOMPARE(storedPosition(), -1);

    // Not moved since it was opened: nothing is written.
    store.storePositionIfChanged();
    QCOMPARE(storedPosition(), -1);

    // Two pages forward move the view past 1, so the next call has a change to store.
    s_.view->nextPage();
    s_.view->nextPage();
    const int page = s_.view->position();
    QVERIFY(page > 1);
    store.storePositionIfChanged();
    QCOMPARE(storedPosition(), page); // seen by another connection, as after kill -9

    // Written only when it moved again since.
    QVERIFY(temp_.db.execute(QStringLiteral("update markinfo set position=7 where number=0")).ok());
    store.storePositionIfChanged();
    QCOMPARE(storedPosition(), 7);

    s_.session->closeBook();
    // Closing the book stops the timer.
    QVERIFY(!store.timer().isActive());
}

void TestBookSession::look_goneOrUnreadablePicture_data() {
    QTest::addColumn<bool>("fileExists");
    // A picture that is gone may come back: the record keeps it, silently.
    QTest::newRow("picture file gone") << false;
    // One that is there but unreadable is said once and switched off for good.
    QTest::newRow("picture file unreadable") << true;
}

void TestBookSession::look_goneOrUnreadablePicture() {
    QFETCH(bool, fileExists);
    const QString book = writeText(files_, QStringLiteral("图.txt"), paragraphs(20));
    const QString other = writeText(files_, QStringLiteral("另.txt"), paragraphs(20));
    const QString picture =
        fileExists ? writeText(files_, QStringLiteral("坏.png"), QStringLiteral("不是图片"))
                   : files_.filePath(QStringLiteral("没有.png"));
    // A settings row with 背景类型 '1' is inserted, and its rowid is given to the state so the session
    // has a row to update.
    QVERIFY(
        temp_.db.execute(QStringLiteral("insert into systeminfo (背景类型) values ('1')")).ok());
    s_.state.settingsRowId = temp_.db.lastInsertId();
    s_.state.settings.pictureBackground = true;
    s_.state.settings.backgroundFile = picture;

    QVERIFY(s_.session->openChosen(book));
    // In both rows the view falls back to the colour.
    QVERIFY(!s_.view->pictureBackground()); // the colour serves for this run
    // The id is taken now, before opening the other book replaces fileId.
    const int id = s_.state.settings.fileId;
    // Opening another book and this one again checks that the message is shown at most once over
    // several opens.
    QVERIFY(s_.session->openChosen(other));
    QVERIFY(s_.session->openChosen(book));
    s_.session->closeBook();

    const bool keptOn = !fileExists;
    QCOMPARE(MessageBox::shown().size(), keptOn ? 0 : 1);
    QCOMPARE(s_.state.settings.pictureBackground, keptOn);
    QCOMPARE(s_.state.settings.backgroundFile, picture);
    const Row record =
        checked(temp_.db.select(QStringLiteral("select * from fileinfo where id=?"), {id})).first();
    // The file's record switches the picture off only when the file was there but unreadable. It
    // keeps the picture's path either way.
    QCOMPARE(record.integer(QStringLiteral("背景类型")), keptOn ? 1 : 0);
    QCOMPARE(record.text(QStringLiteral("背景图片")), picture);
    const Row settings =
        checked(temp_.db.select(QStringLiteral("select 背景类型 from systeminfo where rowid=?"),
                                {s_.state.settingsRowId}))
            .first();
    // The settings row holds the type as text, '1' or '0'.
    QCOMPARE(settings.text(QStringLiteral("背景类型")),
             keptOn ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestBookSession::open_fileShorterThanTheStoredPlaceKeepsEveryMark() {
    const QString book = writeText(files_, QStringLiteral("下载中.txt"), paragraphs(300));
    QVERIFY(s_.session->openChosen(book));
    const int id = s_.state.settings.fileId;
    // 9000 lies beyond the 8590 characters, so the test reads back the place the view actually
    // took.
    s_.view->setPosition(9000);
    const int place = s_.view->position();
    QVERIFY(place > 8000);
    // Bookmark number 1 is set directly to 8000, a place the shortened file will not reach.
    QVERIFY(
        temp_.db
            .execute(QStringLiteral("update markinfo set position=8000 where id=? and number=1"),
                     {id})
            .ok());
    s_.session->closeBook();

    // The download starts again: the file is a tenth of what it was.
    writeText(files_, QStringLiteral("下载中.txt"), paragraphs(30));
    // The spy starts only now, so its last entry comes from the open of the short file.
    QSignalSpy status(s_.session.get(), &BookSession::statusChanged);
    QVERIFY(s_.session->openChosen(book));
    // The view opens at the start, since the stored place lies past the end.
    QCOMPARE(s_.view->position(), 1);
    QVERIFY(MessageBox::shown().isEmpty()); // not taken for finished
    QCOMPARE(status.last().first().toString(), OpeningMessages::changedFileText());
    s_.session->closeBook();
    // Reads the position of the mark with this number for this book's record.
    const auto placeOf = [&](int number) {
        return checked(temp_.db.select(
                           QStringLiteral("select position from markinfo where id=? and number=?"),
                           {id, number}))
            .first()
            .integer(QStringLiteral("position"));
    };
    // Closing the short file did not overwrite mark 0 with its start, so the old place is still
    // stored.
    QCOMPARE(placeOf(0), place);

    // Whole again: the place and the bookmark are where they were.
    writeText(files_, QStringLiteral("下载中.txt"), paragraphs(300));
    QVERIFY(s_.session->openChosen(book));
    QCOMPARE(s_.view->position(), place);
    QCOMPARE(placeOf(1), 8000);
}

QUILLORY_TEST_MAIN(TestBookSession)
#include "tst_booksession.moc"
