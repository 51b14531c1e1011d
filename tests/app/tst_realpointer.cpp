// The window under a real X server (Xvfb) with the xcb platform. The tool
// bar under a real pointer, moved and clicked with xdotool as a reader's
// mouse is: while a menu holds the pointer, X reports crossings as no
// scripted platform does, and that is where hover went wrong. And the side
// windows under a real window manager, which frames a window only after it
// is shown.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "library/CatalogueWindow.h"
#include "navigation/MarksWindow.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"

#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

namespace {

// xdotool with `args`; true when it did it.
bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Whether a window manager has taken the screen over: it names its check
// window on the root window once it manages windows.
bool windowManagerRunning() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished() && xprop.readAllStandardOutput().contains("window id");
}

bool pointerTo(const QPoint& global) {
    return xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

} // namespace

class RealPointerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void toolButtonForgetsTheHoverWhenItsMenuCloses_data();
    void toolButtonForgetsTheHoverWhenItsMenuCloses();
    // Last: the window manager stays for the rest of the run.
    void sideWindowFrameMeetsTheMainWindowsFrame_data();
    void sideWindowFrameMeetsTheMainWindowsFrame();
    void cleanupTestCase();

private:
    QProcess windowManager_;
};

void RealPointerTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
}

void RealPointerTest::toolButtonForgetsTheHoverWhenItsMenuCloses_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("读取书签") << QStringLiteral("oms");
    QTest::newRow("打开文件") << QStringLiteral("bsSkinMenuSpeedButton1");
    QTest::newRow("帮助") << QStringLiteral("bsSkinMenuSpeedButton2");
}

void RealPointerTest::toolButtonForgetsTheHoverWhenItsMenuCloses() {
    QFETCH(QString, button);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    auto* bar = named<QToolBar>(reader, "ToolBar");
    auto* clicked = named<QToolButton>(reader, button);
    QMenu* menu = clicked->menu();
    QVERIFY(menu);

    // A click on the button (on the arrow of a split one) opens its menu;
    // the pointer goes onto the menu, Esc closes it, and the pointer goes
    // to the bar's empty end. The menu runs its own event loop: what the
    // reader does while it is open is done from within it.
    bool shown = false;
    QMetaObject::Connection opened = connect(menu, &QMenu::aboutToShow, menu, [menu, &shown] {
        shown = true;
        QMetaObject::invokeMethod(
            menu,
            [menu] {
                pointerTo(menu->mapToGlobal(menu->rect().center()));
                xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            },
            Qt::QueuedConnection);
    });
    const QPoint at = clicked->popupMode() == QToolButton::MenuButtonPopup
                          ? QPoint(clicked->width() - 4, clicked->height() / 2)
                          : clicked->rect().center();
    QVERIFY(pointerTo(clicked->mapToGlobal(at)));
    QTRY_VERIFY(clicked->underMouse());
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY(shown);
    QTRY_VERIFY(!menu->isVisible());
    disconnect(opened);
    QVERIFY(pointerTo(bar->mapToGlobal(QPoint(bar->width() - 10, bar->height() / 2))));

    // The button no longer looks hovered.
    QTRY_VERIFY(!clicked->underMouse());
}

void RealPointerTest::sideWindowFrameMeetsTheMainWindowsFrame_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("标记窗口") << QStringLiteral("bsSkinSpeedButton1");
    QTest::newRow("书籍管理") << QStringLiteral("bsSkinSpeedButton4");
}

void RealPointerTest::sideWindowFrameMeetsTheMainWindowsFrame() {
    QFETCH(QString, button);
    if (windowManager_.state() == QProcess::NotRunning) {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QSKIP("needs openbox");
        windowManager_.start(openbox, {});
        QVERIFY(windowManager_.waitForStarted());
        // A window shown while the manager still starts is adopted unfocused.
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerRunning(), 20000);
    }
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // Framed by the manager: a title bar above the window.
    QTRY_VERIFY_WITH_TIMEOUT(reader.geometry().top() > reader.frameGeometry().top(), 20000);
    const QRect screen = reader.screen()->availableGeometry();
    reader.move(screen.left() + 400, screen.top() + 60);
    QTRY_COMPARE(reader.frameGeometry().topLeft(), QPoint(screen.left() + 400, screen.top() + 60));

    named<QToolButton>(reader, button)->click();
    QWidget* side = button == QLatin1String("bsSkinSpeedButton1")
                        ? static_cast<QWidget*>(part<MarksWindow>(reader))
                        : part<CatalogueWindow>(reader);
    QTRY_VERIFY(side->isVisible());
    // Once the manager has framed it too, the frames meet: same top and
    // height, the side window's right edge on the main window's left edge.
    QTRY_VERIFY_WITH_TIMEOUT(side->geometry().top() > side->frameGeometry().top(), 20000);
    const QRect main = reader.frameGeometry();
    QTRY_COMPARE(side->frameGeometry().top(), main.top());
    QCOMPARE(side->frameGeometry().height(), main.height());
    QCOMPARE(side->frameGeometry().right() + 1, main.left());
}

void RealPointerTest::cleanupTestCase() {
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        windowManager_.waitForFinished();
    }
}

QUILLORY_TEST_MAIN(RealPointerTest)

#include "tst_realpointer.moc"
