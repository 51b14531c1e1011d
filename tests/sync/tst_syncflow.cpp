// Sync in the real main window: two data folders stand for two machines,
// with the same novel at different paths, and Debian's Apache httpd with
// mod_dav on 127.0.0.1 as their server.

#include "app/InstanceChannel.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "dialogs/SettingsController.h"
#include "documents/BookSession.h"
#include "platform/Paths.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/CannedHttpServer.h"
#include "support/Checked.h"
#include "support/DavServer.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "sync/LocalRecord.h"
#include "sync/SyncController.h"
#include "view/ReadingView.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString kNovel = QStringLiteral("gbk-simplified/红楼梦.txt");

// One machine: a data folder of its own, and the novel somewhere in it.
struct Machine {
    QTemporaryDir home;
    QString book;

    explicit Machine(const QString& bookPath) {
        book = home.filePath(bookPath);
        QDir().mkpath(QFileInfo(book).path());
        if (!QFile::copy(testDataPath(kNovel), book))
            qFatal("cannot copy the novel");
    }
    // The programs started from now on use this machine's data folder.
    void enter() const { qputenv("XDG_DATA_HOME", home.path().toLocal8Bit()); }
};

SyncSettings settingsFor(const QUrl& url) {
    SyncSettings s;
    s.url = url.toString();
    s.user = QString::fromUtf8(DavServer::kUser);
    s.enabled = true;
    return s;
}

QString statusText(const MainWindow& reader) {
    return named<QLabel>(reader, QStringLiteral("status"))->text();
}

} // namespace

class TestSyncFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { server_.reset(); }

    void closedOnOneMachineOpensAtTheSameCharacterOnTheOther();
    void openingAndClosingNeverWaitForTheServer_data();
    void openingAndClosingNeverWaitForTheServer();
    void settingsDialogSyncsNowAndKeepsThePasswordOut();

private:
    std::unique_ptr<DavServer> server_;
};

void TestSyncFlow::initTestCase() {
    QVERIFY(SqliteLibrary::load());
    QVERIFY2(DavServer::available(), "apache2 is missing: run scripts/install-deps.sh");
    // No keyring in the tests: the password comes from the environment.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("QUILLORY_SYNC_PASSWORD", QByteArray(DavServer::kPassword));
}

void TestSyncFlow::init() {
    server_ = std::make_unique<DavServer>();
    QVERIFY2(server_->start(), qPrintable(server_->error()));
}

void TestSyncFlow::closedOnOneMachineOpensAtTheSameCharacterOnTheOther() {
    Machine home(QStringLiteral("小说/红楼梦.txt"));
    Machine office(QStringLiteral("下载/红楼梦（副本）.txt"));
    QString readTo;
    int place = 0;
    {
        home.enter();
        ReaderData data;
        MainWindow reader(data, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize());
        auto* sync = part<SyncController>(reader);
        QVERIFY(sync->applySettings(settingsFor(server_->url()), QString()).isEmpty());
        QVERIFY(part<BookSession>(reader)->openChosen(home.book));
        ReadingView* view = part<ReadingView>(reader);
        place = view->length() * 2 / 3;
        view->setPosition(place);
        place = view->position();
        readTo = view->text().mid(place - 1, 12);
        action(reader, QStringLiteral("closeBookAction"))->trigger(); // 关闭文件
        QTRY_VERIFY_WITH_TIMEOUT(!sync->engine().busy(), 60000);
        QVERIFY(!statusText(reader).startsWith(QStringLiteral("同步失败")));
        reader.close();
    }
    {
        office.enter();
        ReaderData data;
        MainWindow reader(data, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize());
        QVERIFY(part<SyncController>(reader)
                    ->applySettings(settingsFor(server_->url()), QString())
                    .isEmpty());
        QVERIFY(part<BookSession>(reader)->openChosen(office.book));
        ReadingView* view = part<ReadingView>(reader);
        QTRY_COMPARE_WITH_TIMEOUT(view->position(), place, 60000);
        QCOMPARE(view->text().mid(place - 1, 12), readTo);
        QCOMPARE(statusText(reader), SyncController::movedText());
        reader.close();
    }
}

void TestSyncFlow::openingAndClosingNeverWaitForTheServer_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("closed by the reader") << false;
    QTest::newRow("termination signal") << true;
}

void TestSyncFlow::openingAndClosingNeverWaitForTheServer() {
    QFETCH(bool, bySignal);
    // A server that takes every request and never answers.
    CannedHttpServer silent(CannedHttpServer::kNever);
    Machine machine(QStringLiteral("红楼梦.txt"));
    machine.enter();
    ReaderData data;
    MainWindow reader(data, {QStringLiteral("quillory")});
    QVERIFY(!reader.initialize());
    reader.show();
    auto* sync = part<SyncController>(reader);
    QVERIFY(sync->applySettings(settingsFor(silent.url()), QString()).isEmpty());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(part<BookSession>(reader)->openChosen(machine.book));
    const qint64 openMs = clock.elapsed();
    // The page is there while the server has yet to answer.
    QVERIFY(part<ReadingView>(reader)->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(silent.requests() >= 1, 60000);
    QVERIFY(sync->engine().busy());

    part<ReadingView>(reader)->setPosition(5000);
    QSignalSpy closed(&reader, &MainWindow::closed);
    QSignalSpy readyToQuit(&reader, &MainWindow::readyToQuit);
    clock.restart();
    if (bySignal)
        reader.closeBySignal();
    else
        reader.close();
    qInfo("open %lld ms, close with the server silent %lld ms", openMs, clock.elapsed());
    // The window has gone, everything stored, while the server still holds
    // the request: the close waited for nothing. Nor does anything bring
    // the window back while sync has its last moments, and a later start
    // meets no one to hand its book to.
    QCOMPARE(closed.count(), 1);
    QVERIFY(sync->engine().busy());
    QVERIFY(readyToQuit.isEmpty());
    QVERIFY(reader.isHidden());
    reader.show();
    QVERIFY(reader.isHidden());
    QLocalSocket later;
    later.connectToServer(InstanceChannel::serverName(Paths::dataFolder()));
    QVERIFY(!later.waitForConnected(5000));
    const QList<Row> marks = query(QStringLiteral("select position from markinfo where number=0"));
    QCOMPARE(marks.first().integer(QStringLiteral("position")), 5000);

    // The program may end once sync's time is up, and nothing is lost: the
    // book's document is marked to go up at the next run.
    QTRY_COMPARE_WITH_TIMEOUT(readyToQuit.count(), 1, 60000);
    QVERIFY(!sync->engine().busy());
    Database db;
    checked(db.open(dataFile()));
    QCOMPARE(checked(LocalRecord::pendingBooks(db)).size(), 1);
}

void TestSyncFlow::settingsDialogSyncsNowAndKeepsThePasswordOut() {
    Machine machine(QStringLiteral("红楼梦.txt"));
    machine.enter();
    const QByteArray typed = "键入的密码-不进data.dat";
    ReaderData data;
    MainWindow reader(data, {QStringLiteral("quillory")});
    QVERIFY(!reader.initialize());
    reader.show();
    QVERIFY(part<BookSession>(reader)->openChosen(machine.book));
    part<SettingsController>(reader)->showDialog();
    auto* address = named<QLineEdit>(reader, QStringLiteral("SyncUrl"));
    auto* result = named<QLabel>(reader, QStringLiteral("SyncResult"));
    named<QCheckBox>(reader, QStringLiteral("SyncOn"))->setChecked(true);
    QTest::keyClicks(address, server_->url().toString());
    // An http address is said to carry the password in the clear.
    QCOMPARE(result->text(), SyncController::plainHttpText());
    named<QLineEdit>(reader, QStringLiteral("SyncUser"))
        ->setText(QString::fromUtf8(DavServer::kUser));

    // A wrong password typed in is refused by the server ...
    named<QLineEdit>(reader, QStringLiteral("SyncPassword"))->setText(QString::fromUtf8(typed));
    named<QPushButton>(reader, QStringLiteral("SyncNow"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(result->text(), SyncErrors::readerText(SyncError::WrongPassword),
                              60000);
    // ... and the right one, with the book open, syncs it.
    named<QLineEdit>(reader, QStringLiteral("SyncPassword"))
        ->setText(QString::fromUtf8(DavServer::kPassword));
    named<QPushButton>(reader, QStringLiteral("SyncNow"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(result->text(), SyncController::doneText(), 60000);
    QVERIFY(!QDir(server_->folder() + QStringLiteral("/Quillory")).entryList({"*.json"}).isEmpty());

    const QList<Row> rows =
        query(QStringLiteral("select setname, value from systeminfo2 where setname like 'Sync%'"));
    QStringList stored;
    for (const Row& row : rows)
        stored << row.text(QStringLiteral("setname")) + QLatin1Char('=') +
                      row.text(QStringLiteral("value"));
    stored.sort();
    QCOMPARE(stored,
             QStringList({QStringLiteral("SyncOn=1"),
                          QStringLiteral("SyncUrl=") + server_->url().toString(),
                          QStringLiteral("SyncUser=") + QString::fromUtf8(DavServer::kUser)}));
    reader.close();
    QFile file(dataFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QByteArray& secret : {typed, QByteArray(DavServer::kPassword)}) {
        QVERIFY(!bytes.contains(secret));
        QVERIFY(!bytes.contains(QString::fromUtf8(secret).toLocal8Bit()));
    }
}

QUILLORY_TEST_MAIN(TestSyncFlow)
#include "tst_syncflow.moc"
