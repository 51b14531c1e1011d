// The window under a real X server (Xvfb) with the xcb platform. The tool
// bar under a real pointer, moved and clicked with xdotool as a reader's
// mouse is: while a menu holds the pointer, X reports crossings as no
// scripted platform does, and that is where hover went wrong.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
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
    QTest::newRow("打开文件") << QStringLiteral("openButton");
    QTest::newRow("帮助") << QStringLiteral("helpButton");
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

QUILLORY_TEST_MAIN(RealPointerTest)

#include "tst_realpointer.moc"
