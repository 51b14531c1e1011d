// Marks in data.dat: the reading position (0), numbered bookmarks (1-5) and
// free marks (6) of one book. Every test runs beside a second book whose
// marks sit at the same places; cleanup() checks they were left alone.

#include "navigation/MarkStore.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

namespace {

// The book under test. Its numbered slots are seeded at -1 in init().
constexpr int kBook = 3;
// A second book whose rows must come through every test unchanged. cleanup() compares them with
// the copy taken in init().
constexpr int kBystander = 4;

} // namespace

class TestMarkStore : public QObject {
    Q_OBJECT
private slots:
    // Loading the SQLite library must succeed before any Database call.
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init();
    void cleanup();

    void writeMark_numberedRowsAreUpdatedInPlace();
    void writeMark_missingNumberedRowIsNotCreated();
    void freeMarks_samePlaceTwiceAreDeletedTogether();
    void loadMarks_freeMarksInInsertionOrder();
    void replaceFreeMarks_tenThousandFastAndExact();
    void replaceFreeMarks_failedInsertLeavesNoTransactionOpen();
    void replaceFreeMarks_failedDeleteIsIgnored();
    void deleteFreeMarksAt_errorReachesTheCaller();
    void deleteAllFreeMarks_keepsNumberedAndCompacts_data();
    void deleteAllFreeMarks_keepsNumberedAndCompacts();
    void lockedFile_everyCallGivesTheBusyErrorAndChangesNothing();

private:
    // Writes one row for each number 0 to 5 at the same position, so every numbered slot of the
    // book has a row to update.
    void seedNumbered(int fileId, int position) {
        for (int n = 0; n <= 5; ++n)
            checked(db_.execute(
                QStringLiteral("insert into markinfo (id,position,number) values (%1,%2,%3)")
                    .arg(fileId)
                    .arg(position)
                    .arg(n)));
    }
    // Every row of a book as "number:position", in row order.
    QStringList rowsOf(int fileId) {
        QStringList out;
        for (const Row& r : checked(db_.select(
                 QStringLiteral("select * from markinfo where id=%1 order by no").arg(fileId))))
            out << QStringLiteral("%1:%2")
                       .arg(r.integer(QStringLiteral("number")))
                       .arg(r.integer(QStringLiteral("position")));
        return out;
    }
    // Free marks are the rows with number 6.
    int freeCount(int fileId) {
        return static_cast<int>(
            checked(db_.select(QStringLiteral(
                                   "select count(*) as n from markinfo where id=%1 and number=6")
                                   .arg(fileId)))
                .first()
                .integer(QStringLiteral("n")));
    }
    // Makes statements on markinfo fail: an insert at position 13, or any
    // delete.
    void failInsertAt13() {
        // The trigger aborts the insert that carries position 13. Rows before it in the same
        // statement sequence are inserted normally.
        checked(db_.execute(
            QStringLiteral("create trigger no13 before insert on markinfo "
                           "when new.position=13 begin select raise(abort,'no 13'); end")));
    }
    // Every delete on markinfo, for any book, aborts.
    void failDeletes() {
        checked(db_.execute(QStringLiteral("create trigger nodelete before delete on markinfo "
                                           "begin select raise(abort,'kept'); end")));
    }

    // Declared before the three references below so they bind to its members. reset() in init()
    // renews the database without rebinding them.
    TempDatabase temp_;
    QTemporaryDir& dir_ = temp_.dir;
    QString& path_ = temp_.path;
    Database& db_ = temp_.db;
    QStringList bystanderRows_;
};

void TestMarkStore::init() {
    temp_.reset();
    // Every numbered slot of the tested book starts at -1, a stored position that differs from a
    // missing row.
    seedNumbered(kBook, -1);
    // The other book: numbered marks and free marks at the places the tests
    // use, rows written before and after the tested book's.
    seedNumbered(kBystander, 500);
    // Free marks at 500 (twice), 900 and 10, the places the tests delete or write. A delete that
    // ignored the book id would remove them.
    for (int p : {500, 500, 900, 10})
        QVERIFY(
            db_.execute(QStringLiteral("insert into markinfo (position,number,id) values (%1,6,%2)")
                            .arg(p)
                            .arg(kBystander))
                .ok());
    bystanderRows_ = rowsOf(kBystander);
}

void TestMarkStore::cleanup() {
    // Both triggers are removed before the bystander rows are read and the database is closed.
    QVERIFY(db_.execute(QStringLiteral("drop trigger if exists no13")).ok());
    QVERIFY(db_.execute(QStringLiteral("drop trigger if exists nodelete")).ok());
    QCOMPARE(rowsOf(kBystander), bystanderRows_);
    db_.close();
}

void TestMarkStore::writeMark_numberedRowsAreUpdatedInPlace() {
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark2, 100).ok());
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark5, 200).ok());
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark2, 300).ok());
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark5, 400).ok());
    // Slots 2 and 5 hold the last write, and rows keep their order. The rows were changed, not
    // deleted and added again at the end.
    QCOMPARE(rowsOf(kBook), (QStringList{"0:-1", "1:-1", "2:300", "3:-1", "4:-1", "5:400"}));
    QCOMPARE(checked(MarkStore::markPosition(db_, kBook, MarkSlot::Bookmark2)),
             std::optional<int>(300));
    QCOMPARE(checked(MarkStore::markPosition(db_, kBook, MarkSlot::Bookmark5)),
             std::optional<int>(400));
    // The untouched position slot reads back -1 as a value, not as std::nullopt.
    QCOMPARE(checked(MarkStore::markPosition(db_, kBook, MarkSlot::Position)),
             std::optional<int>(-1));
}

void TestMarkStore::writeMark_missingNumberedRowIsNotCreated() {
    QVERIFY(db_.execute(QStringLiteral("delete from markinfo where id=%1 and number=4").arg(kBook))
                .ok());
    // Writing to a slot whose row is gone still reports success, but adds no row: five rows
    // remain.
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark4, 77).ok());
    QCOMPARE(rowsOf(kBook).size(), 5);
    QCOMPARE(checked(MarkStore::markPosition(db_, kBook, MarkSlot::Bookmark4)), std::nullopt);
    QCOMPARE(checked(MarkStore::loadMarks(db_, kBook)).numbered[4], std::nullopt);

    // A book without any rows has no marks at all.
    const MarkStore::BookMarks none = checked(MarkStore::loadMarks(db_, 99));
    for (const auto& m : none.numbered)
        QCOMPARE(m, std::nullopt);
    QVERIFY(none.free.isEmpty());
    QCOMPARE(checked(MarkStore::markPosition(db_, 99, MarkSlot::Position)), std::nullopt);
}

void TestMarkStore::freeMarks_samePlaceTwiceAreDeletedTogether() {
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, 500).ok());
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, 900).ok());
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, 500).ok());
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark3, 500).ok());
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Position, 500).ok());
    // Free marks keep duplicates and the order they were written in.
    QCOMPARE(checked(MarkStore::loadMarks(db_, kBook)).free, (QList<int>{500, 900, 500}));

    // Removes both free marks at 500, but not slots 0 and 3 at 500, nor the bystander's free marks
    // at 500.
    QVERIFY(MarkStore::deleteFreeMarksAt(db_, kBook, 500).ok());
    const MarkStore::BookMarks marks = checked(MarkStore::loadMarks(db_, kBook));
    QCOMPARE(marks.free, QList<int>{900});
    QCOMPARE(marks.numbered[0], std::optional<int>(500));
    QCOMPARE(marks.numbered[3], std::optional<int>(500));
}

void TestMarkStore::loadMarks_freeMarksInInsertionOrder() {
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark1, 42).ok());
    // Written out of order and with 10 twice; both are kept as given.
    for (int p : {30, 10, 20, 10})
        QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, p).ok());
    // Numbers the reader does not know are passed over.
    QVERIFY(db_.execute(QStringLiteral("insert into markinfo (position,number,id) values (7,9,%1)")
                            .arg(kBook))
                .ok());

    const MarkStore::BookMarks marks = checked(MarkStore::loadMarks(db_, kBook));
    QCOMPARE(marks.free, (QList<int>{30, 10, 20, 10}));
    QCOMPARE(marks.numbered[1], std::optional<int>(42));
    for (int n : {0, 2, 3, 4, 5})
        QCOMPARE(marks.numbered[n], std::optional<int>(-1));
}

void TestMarkStore::replaceFreeMarks_tenThousandFastAndExact() {
    for (int p : {1, 2, 3})
        QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, p).ok());
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark2, 64).ok());

    QList<int> positions;
    for (int i = 0; i < 10000; ++i)
        positions << (i * 7919) % 10007; // unordered, distinct
    positions << 500 << 500;             // and a place marked twice

    QElapsedTimer timer;
    timer.start();
    QVERIFY(MarkStore::replaceFreeMarks(db_, kBook, positions).ok());
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < 3000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));

    const MarkStore::BookMarks marks = checked(MarkStore::loadMarks(db_, kBook));
    // The three earlier free marks are gone, and the new ones come back in exactly the order
    // given.
    QCOMPARE(marks.free, positions);
    QCOMPARE(marks.numbered[2], std::optional<int>(64));

    // An empty list removes every free mark and leaves the six numbered rows.
    QVERIFY(MarkStore::replaceFreeMarks(db_, kBook, {}).ok());
    QCOMPARE(freeCount(kBook), 0);
    QCOMPARE(rowsOf(kBook).size(), 6);
}

void TestMarkStore::replaceFreeMarks_failedInsertLeavesNoTransactionOpen() {
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, 5).ok());
    failInsertAt13();
    // The insert of 13 fails, and the failure is returned to the caller.
    QVERIFY(!MarkStore::replaceFreeMarks(db_, kBook, {1, 2, 13, 4}).ok());

    // The delete went through before the transaction; the inserts before
    // the failing one were rolled back.
    QCOMPARE(freeCount(kBook), 0);
    // Outside a transaction, a new one can begin.
    QVERIFY(db_.execute(QStringLiteral("BEGIN;")).ok());
    QVERIFY(db_.execute(QStringLiteral("COMMIT;")).ok());
}

void TestMarkStore::replaceFreeMarks_failedDeleteIsIgnored() {
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, 5).ok());
    failDeletes();
    // The delete of the old free marks fails but is not reported. The new ones are added after the
    // kept 5.
    QVERIFY(MarkStore::replaceFreeMarks(db_, kBook, {7, 8}).ok());
    QCOMPARE(checked(MarkStore::loadMarks(db_, kBook)).free, (QList<int>{5, 7, 8}));
}

void TestMarkStore::deleteFreeMarksAt_errorReachesTheCaller() {
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, 5).ok());
    failDeletes();
    // Unlike in replaceFreeMarks, a failed delete here is returned as an error, and the mark
    // stays.
    QVERIFY(!MarkStore::deleteFreeMarksAt(db_, kBook, 5).ok());
    QCOMPARE(freeCount(kBook), 1);
}

void TestMarkStore::deleteAllFreeMarks_keepsNumberedAndCompacts_data() {
    QTest::addColumn<bool>("deleteFails");
    QTest::newRow("deleted") << false;
    QTest::newRow("delete fails") << true;
}

void TestMarkStore::deleteAllFreeMarks_keepsNumberedAndCompacts() {
    QFETCH(bool, deleteFails);
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark4, 321).ok());
    for (int p : {500, 10, 900})
        QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, p).ok());
    // Free pages in the file, which only VACUUM gives back.
    QVERIFY(db_.execute(QStringLiteral("create table filler (t)")).ok());
    QVERIFY(db_.execute(QStringLiteral("insert into filler values (?)"),
                        {QString(200000, QLatin1Char('x'))})
                .ok());
    QVERIFY(db_.execute(QStringLiteral("drop table filler")).ok());
    const auto freePages = [this] {
        return checked(db_.select(QStringLiteral("pragma freelist_count")))
            .first()
            .integer(QStringLiteral("freelist_count"));
    };
    QVERIFY(freePages() > 0);

    if (deleteFails) {
        failDeletes();
        QVERIFY(!MarkStore::deleteAllFreeMarks(db_, kBook).ok());
        QCOMPARE(freeCount(kBook), 3);
    } else {
        QVERIFY(MarkStore::deleteAllFreeMarks(db_, kBook).ok());
        QCOMPARE(freeCount(kBook), 0);
    }
    // The file is compacted to no free pages even when the delete failed.
    QCOMPARE(freePages(), 0);
    QCOMPARE(checked(MarkStore::loadMarks(db_, kBook)).numbered[4], std::optional<int>(321));
    // Six numbered rows, plus the three free marks that survive a failed delete.
    QCOMPARE(rowsOf(kBook).size(), deleteFails ? 9 : 6);
}

void TestMarkStore::lockedFile_everyCallGivesTheBusyErrorAndChangesNothing() {
    QVERIFY(MarkStore::writeMark(db_, kBook, MarkSlot::Free, 5).ok());
    const QStringList before = rowsOf(kBook);
    Database other;
    // A second connection to the same file takes an exclusive lock and holds it until the rollback
    // below.
    QVERIFY(other.open(path_).ok());
    QVERIFY(other.execute(QStringLiteral("begin exclusive")).ok());
    // With a 50 ms busy timeout, each call gives up quickly instead of waiting for the lock.
    db_.setBusyTimeout(50);

    // All four writes run while the lock is held. Each must fail with Busy rather than with
    // another error.
    const std::vector<DbResult<>> writes = {
        MarkStore::writeMark(db_, kBook, MarkSlot::Bookmark1, 40),
        MarkStore::replaceFreeMarks(db_, kBook, {7, 8}),
        MarkStore::deleteFreeMarksAt(db_, kBook, 5),
        MarkStore::deleteAllFreeMarks(db_, kBook),
    };
    for (const DbResult<>& written : writes) {
        QVERIFY(!written.ok());
        QCOMPARE(written.error().code(), DatabaseError::Busy);
    }
    // Even reading is refused while the other connection holds its exclusive lock.
    const DbResult<MarkStore::BookMarks> read = MarkStore::loadMarks(db_, kBook);
    QVERIFY(!read.ok());
    QCOMPARE(read.error().code(), DatabaseError::Busy);

    QVERIFY(other.execute(QStringLiteral("rollback")).ok());
    // Once the lock is released, the book's rows are exactly as they were before the failed calls.
    QCOMPARE(rowsOf(kBook), before);
}

QUILLORY_TEST_MAIN(TestMarkStore)
#include "tst_markstore.moc"
