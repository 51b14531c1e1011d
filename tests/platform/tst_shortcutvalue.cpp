// Shortcut values as data.dat stores them (Windows virtual keys and three
// modifier bits), to and from Qt's keys, and as the reader sees them (here
// without Qt's Chinese translation: the reader's menus say 回车 and 空格).

#include "platform/ShortcutValue.h"
#include "support/TestMain.h"

class TestShortcutValue : public QObject {
    Q_OBJECT
private slots:
    void value_data();
    void value();
    void unknownKeysHaveNoSequence();
    void shiftedSymbol_isItsKeyWithShift_data();
    void shiftedSymbol_isItsKeyWithShift();
};

void TestShortcutValue::value_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QKeySequence>("sequence");
    QTest::addColumn<QString>("text");

    QTest::newRow("none") << 0 << QKeySequence() << "";
    // The defaults of the bindings.
    QTest::newRow("boss key") << 16465 << QKeySequence(Qt::CTRL | Qt::Key_Q) << "Ctrl+Q";
    QTest::newRow("open") << 16463 << QKeySequence(Qt::CTRL | Qt::Key_O) << "Ctrl+O";
    QTest::newRow("full screen") << 32781 << QKeySequence(Qt::ALT | Qt::Key_Return) << "Alt+Return";
    QTest::newRow("find") << 16454 << QKeySequence(Qt::CTRL | Qt::Key_F) << "Ctrl+F";
    QTest::newRow("bookmark 1") << 16433 << QKeySequence(Qt::CTRL | Qt::Key_1) << "Ctrl+1";
    QTest::newRow("speak") << 16464 << QKeySequence(Qt::CTRL | Qt::Key_P) << "Ctrl+P";
    // Keys by kind, modifiers in their order.
    QTest::newRow("space") << 32 << QKeySequence(Qt::Key_Space) << "Space";
    QTest::newRow("enter") << 13 << QKeySequence(Qt::Key_Return) << "Return";
    QTest::newRow("page up") << 0x21 << QKeySequence(Qt::Key_PageUp) << "PgUp";
    QTest::newRow("page down, shift")
        << (0x2000 | 0x22) << QKeySequence(Qt::SHIFT | Qt::Key_PageDown) << "Shift+PgDown";
    QTest::newRow("arrow") << 0x27 << QKeySequence(Qt::Key_Right) << "Right";
    QTest::newRow("F12") << 0x7B << QKeySequence(Qt::Key_F12) << "F12";
    QTest::newRow("number pad") << 0x65 << QKeySequence(Qt::KeypadModifier | Qt::Key_5) << "Num+5";
    QTest::newRow("number pad minus")
        << 0x6D << QKeySequence(Qt::KeypadModifier | Qt::Key_Minus) << "Num+-";
    QTest::newRow("minus") << 0xBD << QKeySequence(Qt::Key_Minus) << "-";
    QTest::newRow("all three") << (0x2000 | 0x4000 | 0x8000 | 'X')
                               << QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_X)
                               << "Ctrl+Alt+Shift+X";
}

void TestShortcutValue::value() {
    QFETCH(int, value);
    QFETCH(QKeySequence, sequence);
    QFETCH(QString, text);
    QCOMPARE(ShortcutValue::toSequence(quint16(value)), sequence);
    QCOMPARE(ShortcutValue::fromSequence(sequence), quint16(value));
    QCOMPARE(ShortcutValue::text(quint16(value)), text);
}

void TestShortcutValue::unknownKeysHaveNoSequence() {
    // A virtual key this system has no key for (VK_LWIN), with Ctrl.
    QVERIFY(ShortcutValue::toSequence(0x4000 | 0x5B).isEmpty());
    QCOMPARE(ShortcutValue::text(0x4000 | 0x5B), QString());
    // Enter on the number pad binds like Return.
    QCOMPARE(ShortcutValue::fromSequence(QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)),
             quint16(13));
    // A key Windows has no virtual key for.
    QCOMPARE(ShortcutValue::fromSequence(QKeySequence(Qt::Key_MediaPlay)), quint16(0));
}

void TestShortcutValue::shiftedSymbol_isItsKeyWithShift_data() {
    // What a key editor records for Shift and a key of the US layout.
    QTest::addColumn<QKeySequence>("recorded");
    QTest::addColumn<int>("value");
    QTest::newRow("Shift+1") << QKeySequence(Qt::Key_Exclam) << (0x2000 | '1');
    QTest::newRow("Shift+0") << QKeySequence(Qt::Key_ParenRight) << (0x2000 | '0');
    QTest::newRow("Shift+=") << QKeySequence(Qt::Key_Plus) << (0x2000 | 0xBB);
    QTest::newRow("Shift+/") << QKeySequence(Qt::Key_Question) << (0x2000 | 0xBF);
    QTest::newRow("Ctrl+Shift+;") << QKeySequence(Qt::CTRL | Qt::Key_Colon) << (0x6000 | 0xBA);
    QTest::newRow("Shift kept") << QKeySequence(Qt::SHIFT | Qt::Key_At) << (0x2000 | '2');
    QTest::newRow("number pad +") << QKeySequence(Qt::KeypadModifier | Qt::Key_Plus) << 0x6B;
}

void TestShortcutValue::shiftedSymbol_isItsKeyWithShift() {
    QFETCH(QKeySequence, recorded);
    QFETCH(int, value);
    QCOMPARE(ShortcutValue::fromSequence(recorded), quint16(value));
}

QUILLORY_TEST_MAIN(TestShortcutValue)
#include "tst_shortcutvalue.moc"
