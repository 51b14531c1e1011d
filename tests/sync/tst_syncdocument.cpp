// A book's sync document on its own: its fingerprint, its JSON, the merge
// rules, and how it is read from and written into a real data.dat.

#include "documents/BookRecords.h"
#include "navigation/MarkStore.h"
#include "storage/SqliteLibrary.h"
#include "support/Checked.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "sync/BookFingerprint.h"
#include "sync/LocalRecord.h"
#include "sync/SyncDocument.h"
#include "sync/SyncSettings.h"

#include <QFile>
#include <QTemporaryDir>

// Registers SyncDocument with QMetaType, which QTest::addColumn<SyncDocument> in merge_rules_data
// needs before it can carry whole documents as rows.
Q_DECLARE_METATYPE(SyncDocument)

namespace {

// A document with only its position set, value and time; every other field keeps what a fresh
// SyncDocument holds, so merge rows differ only where they are built to.
SyncDocument doc(int position, qint64 at) {
    SyncDocument d;
    d.position = {position, at};
    return d;
}

// The whole file, or an empty array when it cannot be opened; the fingerprint test checks for
// empty to catch a missing test novel.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile opened WriteOnly truncates, so a name can be written again, as "other.txt" is in the loop
// below. A failed open or a short write ends the run, so no fingerprint is ever taken of a wrong
// file.
QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return f.fileName();
}

} // namespace

class TestSyncDocument : public QObject {
    Q_OBJECT
private slots:
    // Loads the SQLite library once, before any slot opens a TempDatabase.
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }

    void fingerprint_followsBytesNotPath();
    void merge_rules_data();
    void merge_rules();
    void json_roundTripKeepsEveryField();
    void json_damagedDocumentsAreRefused_data();
    void json_damagedDocumentsAreRefused();
    void record_captureDatesOnlyWhatChanged();
    void record_applyWritesMergedFieldsIntoDataDat();
    void settings_roundTripThroughSystemInfo2();
};

void TestSyncDocument::fingerprint_followsBytesNotPath() {
    QTemporaryDir dir;
    // A novel larger than both edges hashed, so that its middle is not read.
    const QByteArray excerpt = bytesOf(testDataPath(QStringLiteral("gbk-simplified/红楼梦.txt")));
    QVERIFY(!excerpt.isEmpty());
    QByteArray novel;
    // The excerpt is repeated until the novel reaches at least 3 × 64 × 1024 = 196608 bytes; an
    // excerpt of 100000 bytes, for example, is taken twice, for 200000.
    while (novel.size() < 3 * 64 * 1024)
        novel += excerpt;
    const QString here = writeBytes(dir, QStringLiteral("红楼梦.txt"), novel);
    const QString there = writeBytes(dir, QStringLiteral("别处 的 副本.txt"), novel);
    const std::optional<QString> a = BookFingerprint::of(here);
    QVERIFY(a);
    QCOMPARE(BookFingerprint::of(there), a);
    // The fingerprint opens with the byte count, "200000-" in that example, so a change of size
    // alone makes another fingerprint, which the novel + "\n" case checks.
    QVERIFY(a->startsWith(QString::number(novel.size()) + QLatin1Char('-')));

    // A change in the head, in the tail, or of the size is another book.
    QByteArray head = novel;
    // Flips the lowest bit of byte 10 in one copy and of the third-to-last byte in the other: the
    // size stays, so only the hashed bytes can tell them apart.
    head[10] = char(head[10] ^ 1);
    QByteArray tail = novel;
    tail[tail.size() - 3] = char(tail[tail.size() - 3] ^ 1);
    for (const QByteArray& other : {head, tail, novel + "\n"})
        QVERIFY(BookFingerprint::of(writeBytes(dir, QStringLiteral("other.txt"), other)) != a);

    // A short file is hashed whole; a missing one has no fingerprint.
    QCOMPARE(BookFingerprint::of(writeBytes(dir, QStringLiteral("a.txt"), "abc")),
             BookFingerprint::of(writeBytes(dir, QStringLiteral("b.txt"), "abc")));
    // A file that cannot be read gives an empty optional, not a string.
    QVERIFY(!BookFingerprint::of(dir.filePath(QStringLiteral("missing.txt"))));
}

void TestSyncDocument::merge_rules_data() {
    QTest::addColumn<SyncDocument>("a");
    QTest::addColumn<SyncDocument>("b");
    QTest::addColumn<SyncDocument>("expected");

    // The position read later wins, whichever machine sent it first.
    QTest::newRow("position read later wins") << doc(100, 2000) << doc(900, 1000) << doc(100, 2000);
    // Both are dated 1000, so the tie goes to the larger position, 900, whichever side it is on.
    QTest::newRow("same moment: larger position")
        << doc(100, 1000) << doc(900, 1000) << doc(900, 1000);

    // All three share position 1 at 0. Slot 0 goes to A, as 3000 is later than 2000; slot 2 is set
    // only on B, so its 300 is kept.
    SyncDocument slotsA = doc(1, 0), slotsB = doc(1, 0), slotsM = doc(1, 0);
    slotsA.bookmarks[0] = {50, 3000};
    slotsB.bookmarks[0] = {70, 2000};
    slotsB.bookmarks[2] = {300, 2500};
    slotsM.bookmarks[0] = {50, 3000};
    slotsM.bookmarks[2] = {300, 2500};
    QTest::newRow("each bookmark slot takes its later value") << slotsA << slotsB << slotsM;

    // Mark 10 is only on A and mark 30 only on B, so both are kept; mark 20 is on both, and A's
    // deletion at 3000 beats B's live entry at 2000, so the merge keeps it deleted.
    SyncDocument marksA, marksB, marksM;
    marksA.marks.insert(10, {QStringLiteral("天地玄黄"), 1000, false});
    marksA.marks.insert(20, {QStringLiteral("宇宙洪荒"), 3000, true}); // deleted on A later
    marksB.marks.insert(20, {QStringLiteral("宇宙洪荒"), 2000, false});
    marksB.marks.insert(30, {QStringLiteral("日月盈昃"), 2500, false});
    marksM.marks = marksA.marks;
    marksM.marks.insert(30, marksB.marks.value(30));
    QTest::newRow("marks united, a later deletion stays deleted") << marksA << marksB << marksM;

    SyncDocument readdA, readdB;
    readdA.marks.insert(20, {QStringLiteral("宇宙洪荒"), 2000, true});
    readdB.marks.insert(20, {QStringLiteral("宇宙洪荒"), 4000, false});
    // The deletion at 2000 is older than setting it again at 4000, so B's live mark is the whole
    // result.
    QTest::newRow("a mark set again after its deletion is back") << readdA << readdB << readdB;

    SyncDocument fieldsA, fieldsB, fieldsM;
    fieldsA.encoding = {QStringLiteral("GB18030"), 1000};
    fieldsA.author = {QStringLiteral("曹雪芹"), 5000};
    fieldsB.encoding = {QStringLiteral("BIG5"), 2000};
    fieldsB.author = {QStringLiteral("佚名"), 1000};
    fieldsB.genre = {3, 1500};
    fieldsM.encoding = fieldsB.encoding;
    fieldsM.author = fieldsA.author;
    fieldsM.genre = fieldsB.genre;
    // Each field goes by its own time: encoding from B (2000 over 1000), author from A (5000 over
    // 1000), genre from B, the only side that has one.
    QTest::newRow("encoding, author and genre each by time") << fieldsA << fieldsB << fieldsM;
}

void TestSyncDocument::merge_rules() {
    QFETCH(SyncDocument, a);
    QFETCH(SyncDocument, b);
    QFETCH(SyncDocument, expected);
    const SyncDocument m = SyncDocument::merged(a, b);
    // Documents are compared as JSON, which needs no QTest printer for SyncDocument and shows
    // every field on failure.
    QCOMPARE(m.toJson(), expected.toJson());
    // Every machine arrives at the same document, however often it merges.
    QCOMPARE(SyncDocument::merged(b, a).toJson(), m.toJson());
    QCOMPARE(SyncDocument::merged(m, a).toJson(), m.toJson());
    QCOMPARE(SyncDocument::merged(m, m).toJson(), m.toJson());
}

void TestSyncDocument::json_roundTripKeepsEveryField() {
    // The times lie past the 32-bit range, so the JSON must keep them as 64-bit values.
    SyncDocument d = doc(123456, 1766000000123);
    d.bookmarks[4] = {77, 1766000000456};
    d.marks.insert(5, {QStringLiteral("第一回　甄士隐梦幻识通灵"), 1766000000789, false});
    d.marks.insert(9, {QString(), 1766000000999, true});
    d.encoding = {QStringLiteral("GB18030"), 1};
    d.author = {QStringLiteral("曹雪芹"), 2};
    d.genre = {4, 3};
    const std::optional<SyncDocument> back = SyncDocument::fromJson(d.toJson());
    QVERIFY(back);
    QVERIFY(*back == d);
    // Mark 9 is deleted with an empty excerpt, so only mark 5 is live.
    QCOMPARE(back->livePositions(), QList<int>{5});
}

void TestSyncDocument::json_damagedDocumentsAreRefused_data() {
    QTest::addColumn<QByteArray>("json");
    const QByteArray good = doc(10, 1000).toJson();
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("not JSON") << QByteArray("<html>Not Found</html>");
    QTest::newRow("empty") << QByteArray();
    // These rows replace text in a sound document and depend on toJson writing `"format": 1` and
    // the other keys with one space after the colon; if the spelling differs, replace finds
    // nothing and the row holds a sound document.
    QTest::newRow("another format") << QByteArray(good).replace("\"format\": 1", "\"format\": 2");
    QTest::newRow("position no number")
        << QByteArray(good).replace("\"value\": 10", "\"value\": \"十\"");
    QTest::newRow("time before the epoch")
        << QByteArray(good).replace("\"at\": 1000", "\"at\": -5");
    QTest::newRow("an array") << QByteArray("[1, 2, 3]");
}

void TestSyncDocument::json_damagedDocumentsAreRefused() {
    QFETCH(QByteArray, json);
    QVERIFY(!SyncDocument::fromJson(json));
}

void TestSyncDocument::record_captureDatesOnlyWhatChanged() {
    TempDatabase t;
    t.reset();
    BookLook look;
    const int id = checked(
        BookRecords::findOrCreate(t.db, QStringLiteral("/书/红楼梦.txt"), look, false, 5000));
    // The fields go in order fingerprint, file id, file name, as the Machine in tst_sync fills
    // them.
    const LocalRecord::Book book{QStringLiteral("5000-abc"), id, QStringLiteral("/书/红楼梦.txt")};
    checked(MarkStore::writeMark(t.db, id, MarkSlot::Position, 400));
    checked(MarkStore::writeMark(t.db, id, MarkSlot::Free, 10));
    checked(MarkStore::writeMark(t.db, id, MarkSlot::Free, 20));
    const auto excerpt = [](int position) { return QStringLiteral("摘%1").arg(position); };

    const SyncDocument first =
        checked(LocalRecord::capture(t.db, book, SyncDocument(), 1000, excerpt));
    QCOMPARE(first.position, (Stamped<int>{400, 1000}));
    QCOMPARE(first.bookmarks[0], (Stamped<int>{-1, 0})); // unchanged from "never set"
    QCOMPARE(first.marks.value(20), (SyncedMark{QStringLiteral("摘20"), 1000, false}));

    // Later only the position moves and mark 10 goes: those are dated anew.
    checked(MarkStore::writeMark(t.db, id, MarkSlot::Position, 900));
    checked(MarkStore::deleteFreeMarksAt(t.db, id, 10));
    // Against the first capture only the new position and mark 10's deletion get 2000; mark 10
    // keeps its excerpt, while mark 20 and the encoding keep what the first capture holds.
    const SyncDocument second = checked(LocalRecord::capture(t.db, book, first, 2000, excerpt));
    QCOMPARE(second.position, (Stamped<int>{900, 2000}));
    QCOMPARE(second.marks.value(10), (SyncedMark{QStringLiteral("摘10"), 2000, true}));
    QCOMPARE(second.marks.value(20), first.marks.value(20));
    QCOMPARE(second.encoding, first.encoding);
}

void TestSyncDocument::record_applyWritesMergedFieldsIntoDataDat() {
    TempDatabase t;
    t.reset();
    BookLook look;
    const int id = checked(
        BookRecords::findOrCreate(t.db, QStringLiteral("/书/西游记.txt"), look, false, 9000));
    const LocalRecord::Book book{QStringLiteral("9000-def"), id, QStringLiteral("/书/西游记.txt")};
    checked(MarkStore::writeMark(t.db, id, MarkSlot::Free, 10));
    const SyncDocument here = checked(LocalRecord::capture(t.db, book, SyncDocument(), 1000, {}));

    // Every field is dated 3000, later than here's 1000, so the merge takes each one from there.
    SyncDocument there = here;
    there.position = {4321, 3000};
    there.bookmarks[1] = {222, 3000};
    there.marks.insert(10, {QString(), 3000, true});
    there.marks.insert(55, {QStringLiteral("话说"), 3000, false});
    there.encoding = {QStringLiteral("GB18030"), 3000};
    there.author = {QStringLiteral("吴承恩"), 3000};
    there.genre = {2, 3000};
    checked(LocalRecord::apply(t.db, book, SyncDocument::merged(here, there), here, true));

    const MarkStore::BookMarks marks = checked(MarkStore::loadMarks(t.db, id));
    // numbered[0] is the position, so bookmark slot 1 lands at numbered[2], as Bookmark2 does in
    // tst_sync.
    QCOMPARE(marks.numbered[0], std::optional<int>(4321));
    QCOMPARE(marks.numbered[2], std::optional<int>(222));
    // Mark 10, deleted on there, is gone from markinfo and mark 55 is added, leaving only 55.
    QCOMPARE(marks.free, QList<int>{55});
    QCOMPARE(BookRecords::chosenEncoding(t.db, book.fileName), QStringLiteral("GB18030"));
    const Row record =
        checked(t.db.select(QStringLiteral("select * from fileinfo where id=?"), {id})).first();
    QCOMPARE(record.text(QStringLiteral("作者")), QStringLiteral("吴承恩"));
    QCOMPARE(record.integer(QStringLiteral("小说类型")), 2);

    // The snapshot that dates later changes survives in data.dat.
    checked(LocalRecord::storeSnapshot(t.db, book.fingerprint, there, true));
    const std::optional<LocalRecord::Snapshot> kept =
        checked(LocalRecord::loadSnapshot(t.db, book.fingerprint));
    QVERIFY(kept && kept->pending && kept->doc == there);
    QCOMPARE(checked(LocalRecord::pendingBooks(t.db)), QStringList{book.fingerprint});
}

void TestSyncDocument::settings_roundTripThroughSystemInfo2() {
    TempDatabase t;
    t.reset();
    // A fresh data.dat holds no sync rows, and loading gives the default settings.
    QVERIFY(checked(SyncSettings::load(t.db)) == SyncSettings());
    SyncSettings s;
    s.url = QStringLiteral("https://云盘.example/remote.php/dav/files/读者/");
    s.user = QStringLiteral("读者");
    s.enabled = true;
    checked(s.store(t.db));
    checked(s.store(t.db)); // a second store keeps one row per name
    QVERIFY(checked(SyncSettings::load(t.db)) == s);
    // Three rows for three settings: address, user and whether sync is on, with no row for a
    // password.
    QCOMPARE(
        checked(t.db.select(QStringLiteral("select * from systeminfo2 where setname like 'Sync%'")))
            .size(),
        3);
    // An https address is usable and not plain; ftp is not usable; an http address is usable but
    // is said to send the password in the clear.
    QVERIFY(s.usable() && !s.plainHttp());
    s.url = QStringLiteral("ftp://nas/");
    QVERIFY(!s.usable());
    s.url = QStringLiteral("http://nas.local/dav");
    QVERIFY(s.usable() && s.plainHttp());
}

QUILLORY_TEST_MAIN(TestSyncDocument)
#include "tst_syncdocument.moc"
