// The side windows under a real window manager (openbox on Xvfb), which
// frames a window only after it is shown. In a process of its own: the
// manager starts before any window of the run is shown.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "library/CatalogueWindow.h"
#include "navigation/MarksWindow.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

namespace {

// Whether a window manager has taken the screen over: it names its check
// window on the root window once it manages windows.
bool windowManagerRunning() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished() && xprop.readAllStandardOutput().contains("window id");
}

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sideWindowFrameMeetsTheMainWindowsFrame_data();
    void sideWindowFrameMeetsTheMainWindowsFrame();
    void cleanupTestCase();

private:
    QProcess windowManager_;
};

void WindowManagerTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        QSKIP("needs openbox");
    windowManager_.start(openbox, {});
    QVERIFY(windowManager_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(windowManagerRunning(), 20000);
}

void WindowManagerTest::sideWindowFrameMeetsTheMainWindowsFrame_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("标记窗口") << QStringLiteral("marksWindowButton");
    QTest::newRow("书籍管理") << QStringLiteral("catalogueButton");
}

void WindowManagerTest::sideWindowFrameMeetsTheMainWindowsFrame() {
    QFETCH(QString, button);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // Shown, not necessarily active: a manager may keep the focus where it
    // was, and the frames meet all the same.
    QVERIFY(!reader.initialize().has_value());
    reader.show();
    // A manager that has just started maps the window once it is ready.
    QVERIFY(QTest::qWaitForWindowExposed(&reader, 30000));
    // Framed by the manager: a title bar above the window.
    QTRY_VERIFY_WITH_TIMEOUT(reader.geometry().top() > reader.frameGeometry().top(), 20000);
    const QRect screen = reader.screen()->availableGeometry();
    reader.move(screen.left() + 400, screen.top() + 60);
    QTRY_COMPARE(reader.frameGeometry().topLeft(), QPoint(screen.left() + 400, screen.top() + 60));

    named<QToolButton>(reader, button)->click();
    QWidget* side = button == QLatin1String("marksWindowButton")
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

void WindowManagerTest::cleanupTestCase() {
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        windowManager_.waitForFinished();
    }
}

QUILLORY_TEST_MAIN(WindowManagerTest)

#include "tst_windowmanager.moc"
