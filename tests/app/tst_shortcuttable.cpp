// The eighteen bindings in data.dat: defaults for ids without a row, only
// changed ids written, the list's lines and refused collisions.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "platform/ShortcutTable.h"
#include "storage/Database.h"
#include "storage/ShortcutStore.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"

// Covers how the shortcut bindings move between data.dat and a Values array, how one binding is
// drawn in the list, and which values clash with others.
class TestShortcutTable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    // Each case gets a fresh database.
    void init() { temp_.reset(); }

    void load_noRowsGivesTheDefaultsAndWritesNothing();
    void load_rowsOverrideTheirIdsOnly();
    void store_onlyChangedIdsGainOrChangeRows();
    void listLine_data();
    void listLine();
    void collision_data();
    void collision();
    void startUp_storedBindingsReachTheCommands();

private:
    // Counts every row of shortcutinfo, used to prove that loading writes nothing and that storing
    // writes only changed ids.
    int rowCount() {
        return int(checked(temp_.db.select(QStringLiteral("select * from shortcutinfo"))).size());
    }
    TempDatabase temp_;
};

void TestShortcutTable::load_noRowsGivesTheDefaultsAndWritesNothing() {
    // An empty table yields the defaults and loading adds no rows.
    QCOMPARE(ShortcutStore::load(temp_.db), ShortcutTable::defaultValues());
    QCOMPARE(rowCount(), 0);
    // A data.dat without the table keeps the defaults too.
    temp_.reset(true);
    QCOMPARE(ShortcutStore::load(temp_.db), ShortcutTable::defaultValues());
}

void TestShortcutTable::load_rowsOverrideTheirIdsOnly() {
    // Ids in the table count from 1 and Values from 0: id 4 sets index 3 and id 7 sets index 6.
    QVERIFY(temp_.db.execute(QStringLiteral("insert into shortcutinfo(id,ShortCut) values(4, 0)"))
                .ok());
    QVERIFY(
        temp_.db.execute(QStringLiteral("insert into shortcutinfo(id,ShortCut) values(7, 65570)"))
            .ok());
    ShortcutTable::Values expected = ShortcutTable::defaultValues();
    expected[3] = 0;    // 查找 switched off
    // 65570 is 0x10022; only its low 16 bits, 0x22, are kept.
    expected[6] = 0x22; // kept to 16 bits: PgDn
    QCOMPARE(ShortcutStore::load(temp_.db), expected);
}

void TestShortcutTable::store_onlyChangedIdsGainOrChangeRows() {
    // A row already exists for id 2, index 1, so storing index 1 must update it rather than add a
    // second.
    QVERIFY(temp_.db.execute(QStringLiteral("insert into shortcutinfo(id,ShortCut) values(2, 1)"))
                .ok());
    ShortcutTable::Values values = ShortcutTable::defaultValues();
    values[1] = 0x4000 | 'K'; // changed: the row is updated
    values[8] = 0x28;         // changed: a row is inserted
    values[9] = 0x26;         // set but not marked changed: no row
    // Value-initialised, so every id starts unchanged.
    std::array<bool, ShortcutTable::BindingCount> changed{};
    changed[1] = changed[8] = true;
    // Only index 1, id 2, and index 8, id 9, are written, whatever the other values hold.
    QVERIFY(ShortcutStore::storeChanged(temp_.db, values, changed).ok());

    // Two rows: the updated one for id 2 and a new one for id 9; index 9 left no row.
    QCOMPARE(rowCount(), 2);
    ShortcutTable::Values expected = ShortcutTable::defaultValues();
    expected[1] = values[1];
    expected[8] = values[8];
    QCOMPARE(ShortcutStore::load(temp_.db), expected);
}

void TestShortcutTable::listLine_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");
    // Three Chinese characters take six of the thirty columns.
    QTest::newRow("boss key") << 1 << 16465
                              << QStringLiteral("老板键") + QString(24, u' ') + "Ctrl+Q";
    // Value 0 draws the padded name with no key text after it.
    QTest::newRow("none") << 7 << 0 << QStringLiteral("下一页") + QString(24, u' ');
    // Each Chinese character takes two columns and the plus sign one: four characters and a plus
    // make 9, so 21 blanks fill the line to 30 before the key.
    QTest::newRow("plus sign") << 14 << 0x27
                               << QStringLiteral("语音速度+") + QString(21, u' ') + "Right";
}

void TestShortcutTable::listLine() {
    QFETCH(int, id);
    QFETCH(int, value);
    QFETCH(QString, line);
    QCOMPARE(ShortcutTable::listLine(id, quint16(value)), line);
}

void TestShortcutTable::collision_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("with"); // empty: free
    // Id 4 is the binding named 查找 and defaults to 16454, so the same value asked for id 2 clashes
    // with it.
    QTest::newRow("another binding") << 2 << 16454 << "查找";
    // A binding asked to take its own default value does not clash with itself.
    QTest::newRow("its own value") << 4 << 16454 << "";
    // The clash check also covers the numbered bookmark keys and the Esc and F1 keys, naming the
    // command that holds each.
    QTest::newRow("a numbered bookmark") << 7 << (0x4000 | '3') << "书签3";
    QTest::newRow("Esc") << 9 << 0x1B << "退出全屏";
    QTest::newRow("F1") << 9 << 0x70 << "帮助主题";
    QTest::newRow("free") << 9 << (0x4000 | 'K') << "";
    // Zero means no key and never clashes.
    QTest::newRow("none") << 9 << 0 << "";
}

void TestShortcutTable::collision() {
    QFETCH(int, id);
    QFETCH(int, value);
    QFETCH(QString, with);
    // The optional holds the name of the command already using the value, and nothing when the
    // value is free.
    const std::optional<QString> other =
        ShortcutTable::collision(ShortcutTable::defaultValues(), id, quint16(value));
    // Free comes out as an empty string, which matches the data rows' empty name.
    QCOMPARE(other.value_or(QString()), with);
}

void TestShortcutTable::startUp_storedBindingsReachTheCommands() {
    {
        // A first start creates data.dat and its tables, so the inserts below have a table to go
        // into.
        ReaderData firstData;
        MainWindow first(firstData, {QStringLiteral("quillory")});
        QVERIFY(!first.initialize().has_value());
    }
    {
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        // Id 4 is the find command, so Find1 must come up with Ctrl+K.
        QVERIFY(db.execute(QStringLiteral("insert into shortcutinfo(id,ShortCut) values(4, ?)"),
                           {0x4000 | 'K'})
                    .ok());
        // Id 6 stored as 0 leaves Markit1 with no shortcut.
        QVERIFY(
            db.execute(QStringLiteral("insert into shortcutinfo(id,ShortCut) values(6, 0)")).ok());
    }
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(!reader.initialize().has_value());
    QCOMPARE(action(reader, "Find1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    QVERIFY(action(reader, "Markit1")->shortcut().isEmpty());
    // An id without a row keeps its default, so OpenFile1 stays on Ctrl+O.
    QCOMPARE(action(reader, "OpenFile1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // Alt+Enter on either Enter key; F11 whatever the binding.
    QCOMPARE(action(reader, "FullScreen1")->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_Return),
                                  QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier,
                                                               Qt::Key_Enter))}));
    QCOMPARE(action(reader, "FullScreenKey")->shortcut(), QKeySequence(Qt::Key_F11));
    // Start-up read the two rows and wrote none.
    QCOMPARE(query(QStringLiteral("select * from shortcutinfo")).size(), 2);
}

QUILLORY_TEST_MAIN(TestShortcutTable)
#include "tst_shortcuttable.moc"
