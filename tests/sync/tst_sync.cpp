// Two machines syncing one novel through a real WebDAV server: Debian's
// Apache httpd with mod_dav on 127.0.0.1. Each machine is a data.dat of its
// own with the book at a path of its own.

#include "documents/BookRecords.h"
#include "navigation/MarkStore.h"
#include "storage/SqliteLibrary.h"
#include "support/CannedHttpServer.h"
#include "support/Checked.h"
#include "support/DavServer.h"
#include "support/DelayingProxy.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "sync/BookFingerprint.h"
#include "sync/SyncEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString kNovel = QStringLiteral("gbk-simplified/西游记.txt");

// One machine: its data.dat, its copy of the novel, its sync engine.
struct Machine {
    TempDatabase data;
    QTemporaryDir books;
    LocalRecord::Book book;
    SyncEngine engine{data.db};
    QList<SyncEngine::Outcome> outcomes;

    Machine(const QString& fileName, const QUrl& server, const QString& password) {
        data.reset();
        const QString path = books.filePath(fileName);
        QDir().mkpath(QFileInfo(path).path());
        if (!QFile::copy(testDataPath(kNovel), path))
            qFatal("cannot copy the novel");
        BookLook look;
        book.fileName = path;
        book.fileId = checked(BookRecords::findOrCreate(data.db, path, look, false, 1000));
        book.fingerprint = *BookFingerprint::of(path);
        engine.client().setBase(server);
        engine.client().setCredentials(QString::fromUtf8(DavServer::kUser), password);
        QObject::connect(
            &engine, &SyncEngine::finished, &engine,
            [this](const SyncEngine::Job&, const SyncEngine::Outcome& o) { outcomes << o; });
    }

    // What the reader did here goes up and what others did comes down; the
    // outcome of that one sync.
    SyncEngine::Outcome sync() {
        const int before = outcomes.size();
        checked(engine.note(book, {}));
        SyncEngine::Job job;
        job.book = book;
        engine.enqueue(job);
        if (!QTest::qWaitFor([&] { return outcomes.size() > before; }, 60000))
            qFatal("no sync outcome");
        return outcomes.last();
    }

    MarkStore::BookMarks marks() { return checked(MarkStore::loadMarks(data.db, book.fileId)); }
    bool waiting() {
        const auto s = checked(LocalRecord::loadSnapshot(data.db, book.fingerprint));
        return s && s->pending;
    }
};

// The clock moves on by a millisecond at least: the next change is later.
void nextMoment() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > now);
}

} // namespace

class TestSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { server_.reset(); }

    void positionReadOnOneMachineAppearsOnTheOther();
    void simultaneousChangesMergeByTheRules();
    void staleEntityTagIsRefusedAndMerged();
    void failuresLeaveRecordsAndWaitForTheNextSync_data();
    void failuresLeaveRecordsAndWaitForTheNextSync();
    void serverGoneMidPushThenBack();
    void damagedDocumentIsSetAsideNeverMerged();

private:
    QString password() const { return QString::fromUtf8(DavServer::kPassword); }
    std::unique_ptr<DavServer> server_;
};

void TestSync::initTestCase() {
    QVERIFY(SqliteLibrary::load());
    QVERIFY2(DavServer::available(), "apache2 is missing: run scripts/install-deps.sh");
}

void TestSync::init() {
    server_ = std::make_unique<DavServer>();
    QVERIFY2(server_->start(), qPrintable(server_->error()));
}

void TestSync::positionReadOnOneMachineAppearsOnTheOther() {
    Machine a(QStringLiteral("小说/西游记.txt"), server_->url(), password());
    Machine b(QStringLiteral("下载/西游记 (1).txt"), server_->url(), password());
    QCOMPARE(a.book.fingerprint, b.book.fingerprint);

    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Position, 1234));
    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Bookmark3, 88));
    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Free, 40));
    checked(
        BookRecords::storeChosenEncoding(a.data.db, a.book.fileName, QStringLiteral("GB18030")));
    checked(a.data.db.execute(
        QStringLiteral("update fileinfo set 作者='吴承恩', 小说类型=3 where id=?"),
        {a.book.fileId}));
    QCOMPARE(a.sync().error, SyncError::None);
    QVERIFY(!a.waiting());
    QVERIFY(QFile::exists(server_->folder() + QStringLiteral("/Quillory/") + a.book.fingerprint +
                          QStringLiteral(".json")));

    QCOMPARE(b.sync().error, SyncError::None);
    const MarkStore::BookMarks marks = b.marks();
    QCOMPARE(marks.numbered[0], std::optional<int>(1234));
    QCOMPARE(marks.numbered[3], std::optional<int>(88));
    QCOMPARE(marks.free, QList<int>{40});
    QCOMPARE(BookRecords::chosenEncoding(b.data.db, b.book.fileName), QStringLiteral("GB18030"));
    const Row record = checked(b.data.db.select(QStringLiteral("select * from fileinfo where id=?"),
                                                {b.book.fileId}))
                           .first();
    QCOMPARE(record.text(QStringLiteral("作者")), QStringLiteral("吴承恩"));
    QCOMPARE(record.integer(QStringLiteral("小说类型")), 3);
    // B had nothing of its own to add: A's document stays as it is.
    QCOMPARE(a.sync().error, SyncError::None);
    QCOMPARE(a.marks().numbered[0], std::optional<int>(1234));
}

void TestSync::simultaneousChangesMergeByTheRules() {
    Machine a(QStringLiteral("a/西游记.txt"), server_->url(), password());
    Machine b(QStringLiteral("b/西游记.txt"), server_->url(), password());
    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Free, 10));
    QCOMPARE(a.sync().error, SyncError::None);
    QCOMPARE(b.sync().error, SyncError::None);
    QCOMPARE(b.marks().free, QList<int>{10});

    // Offline on both: A reads on and deletes mark 10; B, later, reads to
    // another place, adds mark 20 and sets bookmark 2.
    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Position, 500));
    checked(MarkStore::deleteFreeMarksAt(a.data.db, a.book.fileId, 10));
    checked(a.engine.note(a.book, {}));
    nextMoment();
    checked(MarkStore::writeMark(b.data.db, b.book.fileId, MarkSlot::Position, 900));
    checked(MarkStore::writeMark(b.data.db, b.book.fileId, MarkSlot::Free, 20));
    checked(MarkStore::writeMark(b.data.db, b.book.fileId, MarkSlot::Bookmark2, 77));
    checked(b.engine.note(b.book, {}));

    // Both come online at once: one write is refused and merged again.
    SyncEngine::Job jobA, jobB;
    jobA.book = a.book;
    jobB.book = b.book;
    a.engine.enqueue(jobA);
    b.engine.enqueue(jobB);
    QTRY_VERIFY_WITH_TIMEOUT(a.outcomes.size() == 2 && b.outcomes.size() == 2, 60000);
    QCOMPARE(a.outcomes.last().error, SyncError::None);
    QCOMPARE(b.outcomes.last().error, SyncError::None);
    // Whoever went first learns of the other's change at its next sync.
    // Two writes at the same moment can race on the server (under load one
    // was seen to overwrite the other): the machine whose write was lost
    // merges it back at its next sync, and the other learns of it at the
    // round after. Nothing is lost either way.
    QCOMPARE(a.sync().error, SyncError::None);
    QCOMPARE(b.sync().error, SyncError::None);
    QCOMPARE(a.sync().error, SyncError::None);

    for (Machine* m : {&a, &b}) {
        const MarkStore::BookMarks marks = m->marks();
        QCOMPARE(marks.numbered[0], std::optional<int>(900)); // read later, on B
        QCOMPARE(marks.numbered[2], std::optional<int>(77));
        QCOMPARE(marks.free, QList<int>{20}); // 10 deleted on A, 20 added on B
        QVERIFY(!m->waiting());
    }
}

void TestSync::staleEntityTagIsRefusedAndMerged() {
    Machine a(QStringLiteral("a/西游记.txt"), server_->url(), password());
    Machine b(QStringLiteral("b/西游记.txt"), server_->url(), password());
    QCOMPARE(a.sync().error, SyncError::None);

    // A writer holding the tag of the version before B's write is refused,
    // and B's document stays.
    WebDavClient& client = a.engine.client();
    const QString path = SyncEngine::documentPath(a.book.fingerprint);
    DavResult read;
    client.get(path, [&](const DavResult& r) { read = r; });
    QTRY_VERIFY_WITH_TIMEOUT(read.status == 200, 30000);
    QVERIFY(!read.etag.isEmpty());
    nextMoment();
    checked(MarkStore::writeMark(b.data.db, b.book.fileId, MarkSlot::Position, 321));
    QCOMPARE(b.sync().error, SyncError::None);
    DavResult put;
    client.put(path, SyncDocument().toJson(), read.etag, false,
               [&](const DavResult& r) { put = r; });
    QTRY_VERIFY_WITH_TIMEOUT(put.status != 0, 30000);
    QCOMPARE(put.status, 412);
    // A's own sync reads the new version and merges it in.
    QCOMPARE(a.sync().error, SyncError::None);
    QCOMPARE(a.marks().numbered[0], std::optional<int>(321));
}

void TestSync::failuresLeaveRecordsAndWaitForTheNextSync_data() {
    QTest::addColumn<int>("canned"); // -1: the real server
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("error");
    QTest::newRow("wrong password")
        << -1 << QStringLiteral("猜错了") << int(SyncError::WrongPassword);
    QTest::newRow("quota full") << 507 << password() << int(SyncError::QuotaFull);
    QTest::newRow("a web page, not WebDAV") << 200 << password() << int(SyncError::NotWebDav);
    QTest::newRow("method not allowed") << 405 << password() << int(SyncError::NotWebDav);
    QTest::newRow("server error") << 500 << password() << int(SyncError::ServerError);
    QTest::newRow("nobody listening") << -2 << password() << int(SyncError::Unreachable);
}

void TestSync::failuresLeaveRecordsAndWaitForTheNextSync() {
    QFETCH(int, canned);
    QFETCH(QString, password);
    QFETCH(int, error);
    std::unique_ptr<CannedHttpServer> stand;
    QUrl url = server_->url();
    if (canned >= 0) {
        stand = std::make_unique<CannedHttpServer>(canned, QByteArray("<html>网页</html>"));
        url = stand->url();
    } else if (canned == -2) {
        server_->stop(); // the port is closed now
    }
    Machine a(QStringLiteral("a/西游记.txt"), url, password);
    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Position, 777));
    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Free, 12));
    const QList<Row> before =
        checked(a.data.db.select(QStringLiteral("select * from markinfo order by no")));

    const SyncEngine::Outcome outcome = a.sync();
    QCOMPARE(int(outcome.error), error);
    QVERIFY(!SyncErrors::readerText(outcome.error, outcome.status).isEmpty());
    const QList<Row> after =
        checked(a.data.db.select(QStringLiteral("select * from markinfo order by no")));
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(after[i].integer(QStringLiteral("position")),
                 before[i].integer(QStringLiteral("position")));
    QVERIFY(a.waiting());
}

void TestSync::serverGoneMidPushThenBack() {
    // The server answers the look at the folder and the read, and is gone
    // the moment the write comes.
    DelayingProxy relay(server_->port(), 0);
    relay.cutAt("PUT ");
    Machine a(QStringLiteral("a/西游记.txt"), server_->url(relay.port()), password());
    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Position, 2024));
    QCOMPARE(a.sync().error, SyncError::Unreachable);
    QVERIFY(relay.cuts() >= 1); // the network layer may send it once more
    QCOMPARE(a.marks().numbered[0], std::optional<int>(2024));
    QVERIFY(a.waiting());

    // Back: what waited goes up without the book, and reaches the other
    // machine.
    relay.cutAt(QByteArray());
    a.engine.enqueuePending();
    QTRY_VERIFY_WITH_TIMEOUT(!a.engine.busy(), 60000);
    QCOMPARE(a.outcomes.last().error, SyncError::None);
    QVERIFY(!a.waiting());
    Machine b(QStringLiteral("b/西游记.txt"), server_->url(), password());
    QCOMPARE(b.sync().error, SyncError::None);
    QCOMPARE(b.marks().numbered[0], std::optional<int>(2024));
}

void TestSync::damagedDocumentIsSetAsideNeverMerged() {
    Machine a(QStringLiteral("a/西游记.txt"), server_->url(), password());
    QCOMPARE(a.sync().error, SyncError::None);
    const QString stored = server_->folder() + QStringLiteral("/Quillory/") + a.book.fingerprint +
                           QStringLiteral(".json");
    QFile damaged(stored);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"format\": 1, \"position\": {\"value\": 99999, \"at\": 9");
    damaged.close();
    checked(MarkStore::writeMark(a.data.db, a.book.fileId, MarkSlot::Position, 55));

    const SyncEngine::Outcome outcome = a.sync();
    QCOMPARE(outcome.error, SyncError::None);
    QVERIFY(outcome.setAside);
    QCOMPARE(a.marks().numbered[0], std::optional<int>(55));
    // The damaged file is kept beside, and a sound document took its place.
    const QStringList aside = QDir(server_->folder() + QStringLiteral("/Quillory"))
                                  .entryList({a.book.fingerprint + QStringLiteral(".damaged-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    const std::optional<SyncDocument> now = SyncDocument::fromJson(damaged.readAll());
    QVERIFY(now);
    QCOMPARE(now->position.value, 55);
}

QUILLORY_TEST_MAIN(TestSync)
#include "tst_sync.moc"
