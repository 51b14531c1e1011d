// The book session driven on its own: a real view, a real data.dat in a
// temporary folder, real files; no main window.

#include "documents/BookRecords.h"
#include "documents/BookSession.h"
#include "documents/EncodingController.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "view/TReadText.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <memory>

namespace {

QString paragraphs(int count) {
    QString text;
    for (int p = 0; p < count; ++p)
        text += QStringLiteral("　　第%1段，天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。\n").arg(p);
    return text;
}

} // namespace

class TestBookSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init();
    void cleanup();

    void open_restoresThePositionAfterTheTextIsShown();
    void open_failureLeavesNoBookAndNoChosenName();
    void position_storedEveryThirtySecondsWhenItMoved();
    void encoding_chosenOneRereadsAtThePositionAndIsRememberedUntilAutomatic();
    void look_unavailablePictureStaysInTheRecord_data();
    void look_unavailablePictureStaysInTheRecord();

private:
    int storedPosition();

    TempDatabase temp_;
    QTemporaryDir files_;
    ReadingState state_;
    std::unique_ptr<QWidget> window_;
    TReadText* view_ = nullptr;
    TOpenDialog dialog_;
    BookSession::HistoryActions history_;
    std::unique_ptr<BookSession> session_;
};

void TestBookSession::init() {
    temp_.reset();
    MessageBox::clearShown();
    state_ = ReadingState();
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 400);
    view_ = new TReadText(window_.get());
    view_->resize(600, 400);
    for (QAction*& entry : history_.entries)
        entry = new QAction(window_.get());
    history_.closeBook = new QAction(window_.get());
    session_ = std::make_unique<BookSession>(state_, temp_.db, *view_, *window_, dialog_, history_);
}

void TestBookSession::cleanup() {
    session_.reset();
    window_.reset();
}

int TestBookSession::storedPosition() {
    Database other;
    other.open(temp_.path);
    const QList<Row> rows =
        other.select(QStringLiteral("select position from markinfo where number=0 and id=?"),
                     {state_.Settings.FileID});
    return rows.isEmpty() ? -2 : static_cast<int>(rows.first().integer(QStringLiteral("position")));
}

void TestBookSession::open_restoresThePositionAfterTheTextIsShown() {
    const QString book = writeText(files_, QStringLiteral("书.txt"), paragraphs(300));
    QVERIFY(session_->openChosen(book));
    view_->SetPos(4321);
    QCOMPARE(session_->CloseBook(), 1);
    QCOMPARE(view_->Length(), 1);

    QStringList order;
    connect(session_.get(), &BookSession::bookTextShown, this, [&](int length) {
        order << QStringLiteral("text %1 at %2").arg(length).arg(view_->Pos());
    });
    connect(session_.get(), &BookSession::bookOpened, this,
            [&] { order << QStringLiteral("opened at %1").arg(view_->Pos()); });
    QVERIFY(session_->openChosen(book));
    const int length = view_->Length();
    QCOMPARE(order, (QStringList{QStringLiteral("text %1 at 1").arg(length),
                                 QStringLiteral("opened at 4321")}));
    QCOMPARE(state_.CurrentFileName, book);
    QVERIFY(history_.closeBook->isEnabled());
}

void TestBookSession::open_failureLeavesNoBookAndNoChosenName() {
    const QString book = writeText(files_, QStringLiteral("在.txt"), paragraphs(20));
    QVERIFY(session_->openChosen(book));
    QSignalSpy closed(session_.get(), &BookSession::bookClosed);

    QVERIFY(!session_->openChosen(files_.filePath(QStringLiteral("不在.txt"))));
    QCOMPARE(MessageBox::shown().last().text, BookSession::readErrorText());
    QCOMPARE(closed.size(), 1); // the book open before is closed all the same
    QVERIFY(state_.ChosenFileName.isEmpty());
    QVERIFY(state_.CurrentFileName.isEmpty());
    QCOMPARE(state_.Settings.FileID, -1);
    QVERIFY(!history_.closeBook->isEnabled());
    // Closing again stores nothing under the failed name.
    QCOMPARE(session_->CloseBook(), 0);
    QCOMPARE(session_->historyNames(), QStringList{book});
}

void TestBookSession::encoding_chosenOneRereadsAtThePositionAndIsRememberedUntilAutomatic() {
    // Short Big5: too little text to tell from GB18030.
    const QString path = files_.filePath(QStringLiteral("短.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xA4\xA4\xA4\xE5\xA4\x70\xBB\xA1\n"); // 中文小說
    }
    QMenu menu;
    EncodingController encodings(*session_, menu);
    QVERIFY(!menu.isEnabled());
    connect(session_.get(), &BookSession::bookOpened, &encodings, &EncodingController::updateMenu);
    const auto item = [&](const QString& id) {
        for (QAction* a : encodings.actions())
            if (a->data().toString() == id)
                return a;
        return static_cast<QAction*>(nullptr);
    };

    QVERIFY(session_->openChosen(path));
    QCOMPARE(session_->encoding(), QStringLiteral("GB18030"));
    QVERIFY(menu.isEnabled());
    QVERIFY(item(QString())->isChecked());
    QCOMPARE(item(QString())->text(), QStringLiteral("自动检测（GB18030）"));
    view_->SetPos(3);

    item(QStringLiteral("BIG5"))->trigger();
    QCOMPARE(view_->Text(), QStringLiteral("中文小說\r"));
    QCOMPARE(view_->Pos(), 3);
    QCOMPARE(session_->encoding(), QStringLiteral("BIG5"));
    QVERIFY(item(QStringLiteral("BIG5"))->isChecked());

    // Another run, the same data.dat: the choice holds.
    session_.reset();
    session_ = std::make_unique<BookSession>(state_, temp_.db, *view_, *window_, dialog_, history_);
    QVERIFY(session_->openChosen(path));
    QCOMPARE(session_->encoding(), QStringLiteral("BIG5"));
    QCOMPARE(view_->Text(), QStringLiteral("中文小說\r"));

    // 自动检测 forgets it.
    session_->reopenInEncoding(QString());
    QCOMPARE(session_->encoding(), QStringLiteral("GB18030"));
    session_.reset();
    session_ = std::make_unique<BookSession>(state_, temp_.db, *view_, *window_, dialog_, history_);
    QVERIFY(session_->openChosen(path));
    QCOMPARE(session_->encoding(), QStringLiteral("GB18030"));
    QCOMPARE(BookRecords::ChosenEncoding(temp_.db, path), QString());
}

void TestBookSession::position_storedEveryThirtySecondsWhenItMoved() {
    const QString book = writeText(files_, QStringLiteral("书.txt"), paragraphs(300));
    QVERIFY(!session_->positionTimer().isActive());
    QVERIFY(session_->openChosen(book));
    QVERIFY(session_->positionTimer().isActive());
    QCOMPARE(session_->positionTimer().interval(), 30000);
    QCOMPARE(storedPosition(), -1);

    // Not moved since it was opened: nothing is written.
    session_->storePositionIfChanged();
    QCOMPARE(storedPosition(), -1);

    view_->nextPage();
    view_->nextPage();
    const int page = view_->Pos();
    QVERIFY(page > 1);
    session_->storePositionIfChanged();
    QCOMPARE(storedPosition(), page); // seen by another connection, as after kill -9

    // Written only when it moved again since.
    temp_.db.execute(QStringLiteral("update markinfo set position=7 where number=0"));
    session_->storePositionIfChanged();
    QCOMPARE(storedPosition(), 7);

    session_->CloseBook();
    QVERIFY(!session_->positionTimer().isActive());
}

void TestBookSession::look_unavailablePictureStaysInTheRecord_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("picture file gone") << false;
    QTest::newRow("picture file unreadable") << true;
}

void TestBookSession::look_unavailablePictureStaysInTheRecord() {
    QFETCH(bool, fileExists);
    const QString book = writeText(files_, QStringLiteral("图.txt"), paragraphs(20));
    const QString picture =
        fileExists ? writeText(files_, QStringLiteral("坏.png"), QStringLiteral("不是图片"))
                   : files_.filePath(QStringLiteral("没有.png"));
    state_.Settings.BgType = true;
    state_.Settings.BgFile = picture;

    QVERIFY(session_->openChosen(book));
    QVERIFY(!view_->BgType()); // the colour serves for this run
    QVERIFY(state_.Settings.BgType);
    QCOMPARE(state_.Settings.BgFile, picture);
    const int id = state_.Settings.FileID;
    session_->CloseBook();

    const Row record =
        temp_.db.select(QStringLiteral("select * from fileinfo where id=?"), {id}).first();
    QCOMPARE(record.integer(QStringLiteral("背景类型")), 1);
    QCOMPARE(record.text(QStringLiteral("背景图片")), picture);
}

QUILLORY_TEST_MAIN(TestBookSession)
#include "tst_booksession.moc"
