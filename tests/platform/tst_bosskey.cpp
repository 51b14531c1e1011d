// The boss key on a real X server (the test runs under Xvfb): the grab
// catches the combination whichever window has the focus, with Num Lock on
// too; a new combination releases the old one; a combination another
// program holds is refused; and the main window hides and comes back.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "dialogs/SettingsController.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/ShortcutController.h"
#include "dialogs/ShortcutDialog.h"
#include "platform/GlobalHotKey.h"
#include "platform/ShortcutValue.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"

#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

constexpr quint16 CtrlQ = 0x4000 | 'Q';
constexpr quint16 CtrlAltH = 0x4000 | 0x8000 | 'H';

bool press(const QString& keys) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Pressing `keys` reaches `spy` within a moment, or (expected false) does
// not reach it at all.
bool reaches(QSignalSpy& spy, const QString& keys) {
    spy.clear();
    if (!press(keys))
        return false;
    return spy.wait(1000);
}

} // namespace

class BossKeyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void grab_catchesTheCombinationWithAndWithoutNumLock();
    void reregistering_releasesTheOldCombination();
    void combinationHeldByAnotherProgram_isRefused();
    void mainWindow_hidesAndComesBackAndFollowsTheDialog();
};

void BossKeyTest::initTestCase() {
    if (!GlobalHotKey::available())
        QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
        QSKIP("needs xdotool");
}

void BossKeyTest::grab_catchesTheCombinationWithAndWithoutNumLock() {
    GlobalHotKey key;
    QSignalSpy spy(&key, &GlobalHotKey::activated);
    QCOMPARE(key.registerKey(CtrlQ), GlobalHotKey::Result::Registered);
    QVERIFY(reaches(spy, QStringLiteral("ctrl+q")));
    QCOMPARE(spy.count(), 1);
    press(QStringLiteral("Num_Lock"));
    QVERIFY(reaches(spy, QStringLiteral("ctrl+q")));
    press(QStringLiteral("Num_Lock"));
    // Other combinations of the same key are not the boss key.
    QVERIFY(!reaches(spy, QStringLiteral("ctrl+shift+q")));
    QCOMPARE(key.registerKey(0), GlobalHotKey::Result::Released);
    QVERIFY(!reaches(spy, QStringLiteral("ctrl+q")));
}

void BossKeyTest::reregistering_releasesTheOldCombination() {
    GlobalHotKey key;
    QSignalSpy spy(&key, &GlobalHotKey::activated);
    QCOMPARE(key.registerKey(CtrlQ), GlobalHotKey::Result::Registered);
    QCOMPARE(key.registerKey(CtrlAltH), GlobalHotKey::Result::Registered);
    QVERIFY(!reaches(spy, QStringLiteral("ctrl+q")));
    QVERIFY(reaches(spy, QStringLiteral("ctrl+alt+h")));
    QCOMPARE(key.registeredValue(), CtrlAltH);
}

void BossKeyTest::combinationHeldByAnotherProgram_isRefused() {
    // Another client of the X server grabs Ctrl+Q first.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'q');
    QVERIFY(codes);
    const xcb_keycode_t q = codes[0];
    free(codes);
    xcb_key_symbols_free(symbols);
    xcb_generic_error_t* error =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL, q,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    QVERIFY(!error);

    GlobalHotKey key;
    QCOMPARE(key.registerKey(CtrlQ), GlobalHotKey::Result::Refused);
    QCOMPARE(key.registeredValue(), quint16(0));
    {
        // The reader says so once, in the status line.
        ReaderData readerData;
        MainWindow reader(readerData, {QStringLiteral("quillory")});
        QSignalSpy status(part<ShortcutController>(reader), &ShortcutController::status);
        QVERIFY(startShown(reader));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.first().first().toString(), QStringLiteral("老板键Ctrl+Q已被其它程序占用"));
        part<ShortcutController>(reader)->apply();
        QCOMPARE(status.count(), 1);
        reader.close();
    }
    // Nothing of the refused combination stays grabbed: once the other
    // program lets go, it can be had.
    xcb_disconnect(other);
    QCOMPARE(key.registerKey(CtrlQ), GlobalHotKey::Result::Registered);
}

void BossKeyTest::mainWindow_hidesAndComesBackAndFollowsTheDialog() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // Another program's window has the focus.
    QProcess other;
    other.start(QStringLiteral("xmessage"), {QStringLiteral("another program")});
    QVERIFY(other.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute(QStringLiteral("xdotool"),
                                               {QStringLiteral("search"), QStringLiteral("--name"),
                                                QStringLiteral("^xmessage$")}) == 0,
                             10000);

    QSignalSpy spy(part<ShortcutController>(reader), &ShortcutController::bossKeyPressed);
    QVERIFY(reaches(spy, QStringLiteral("ctrl+q")));
    QTRY_VERIFY(!reader.isVisible());
    QVERIFY(reaches(spy, QStringLiteral("ctrl+q")));
    QTRY_VERIFY(reader.isVisible());
    QTRY_VERIFY(!reader.isMinimized());

    // Rebound in the dialog: Ctrl+Q does nothing any more.
    named<QToolButton>(reader, "settingsButton")->click();
    SettingsDialog* settings = part<SettingsController>(reader)->dialog();
    QVERIFY(settings);
    settings->shortcutsButton->click();
    ShortcutDialog* dialog = part<ShortcutController>(reader)->dialog();
    QVERIFY(dialog);
    dialog->list->setCurrentRow(0);
    dialog->setEditorValue(CtrlAltH);
    dialog->setButton->click();
    dialog->okButton->click();
    settings->cancelButton->click();
    QVERIFY(!reaches(spy, QStringLiteral("ctrl+q")));
    QVERIFY(reader.isVisible());
    QVERIFY(reaches(spy, QStringLiteral("ctrl+alt+h")));
    QTRY_VERIFY(!reader.isVisible());
    QCOMPARE(query(QStringLiteral("select ShortCut from shortcutinfo where id=1"))
                 .first()
                 .integer(QStringLiteral("ShortCut")),
             CtrlAltH);
    other.kill();
    other.waitForFinished();
    reader.show();
    reader.close();
}

QUILLORY_TEST_MAIN(BossKeyTest)
#include "tst_bosskey.moc"
