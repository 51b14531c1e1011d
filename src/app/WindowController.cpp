/*
 * Keeps the main window's full-screen state, the auto-hiding tool and status bars, the docking of
 * the catalogue and marks windows on the left, the boss key, the tray icon and a memory-trim
 * timer. The constructor makes this object an event filter on the view, the tool bar, the window
 * and any side windows that exist. eventFilter() sends mouse moves to pageMouseMoved(), tool-bar
 * double-clicks to toggleFullScreen(), and geometry changes to makeRoomForSideWindows().
 * windowStateChanged() pauses auto turning and the reading clock on minimising, records which of
 * them it paused in minCross_ and minRunTime_, and resumes exactly those on restore. The tray menu
 * is built once here; the tray icon itself is made on the first showTrayIcon() call.
 */
#include "app/WindowController.h"

#include "platform/MemoryTrim.h"
#include "platform/SideWindow.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <algorithm>

namespace {

// How near the top of the page the pointer brings the tool bar back, and how
// near the bottom of the window the status bar, in pixels.
constexpr int ToolBarZoneFullScreen = 37;
// In a normal window the pointer must be within the top 5 pixels; in full screen the zone is 37
// pixels.
constexpr int ToolBarZone = 5;
constexpr int StatusBarZone = 10;

} // namespace

WindowController::WindowController(const Parts& parts, QObject* parent)
    : QObject(parent), p_(parts) {
    // The action stays disabled until windowStateChanged() sees the full-screen state.
    p_.exitFullScreen->setEnabled(false);
    p_.view->installEventFilter(this);
    p_.toolBar->installEventFilter(this);
    p_.window->installEventFilter(this);
    // Either side window may be null; only the ones that exist are watched.
    for (QWidget* side : {p_.marksWindow, p_.catalogue}) {
        if (side)
            side->installEventFilter(this);
    }

    trayMenu_ = new QMenu(p_.window);
    trayMenu_->setObjectName(QStringLiteral("Traypop"));
    showHideAction_ = trayMenu_->addAction(QStringLiteral("隐藏(&H)"));
    showHideAction_->setObjectName(QStringLiteral("ShowHide"));
    trayMenu_->addSeparator()->setObjectName(QStringLiteral("trayMenuSeparator"));
    trayExitAction_ = trayMenu_->addAction(QStringLiteral("退出(&X)"));
    trayExitAction_->setObjectName(QStringLiteral("trayExitAction"));
    // The caption is recomputed just before the menu opens, since the window can be hidden or
    // minimised by other means.
    connect(trayMenu_, &QMenu::aboutToShow, this, &WindowController::updateShowHideCaption);
    connect(showHideAction_, &QAction::triggered, this, &WindowController::showHide);
    // The tray's exit goes through the window's own close(), as closing the window directly would.
    connect(trayExitAction_, &QAction::triggered, p_.window, &QWidget::close);

    memoryTimer_.setObjectName(QStringLiteral("Memory1"));
    // A 10-second period. The timer is not started here; setMemoryTrimming() starts and stops it.
    memoryTimer_.setInterval(10000);
    connect(&memoryTimer_, &QTimer::timeout, this, [] { MemoryTrim::trim(); });
}

WindowController::~WindowController() = default;

bool WindowController::toolBarShown(bool fullScreen, int y) {
    // For example, in a normal window y = 4 shows the tool bar and y = 5 hides it; in full screen
    // any y below 37 shows it.
    return y < (fullScreen ? ToolBarZoneFullScreen : ToolBarZone);
}

bool WindowController::statusBarShown(int windowHeight, int y) {
    // For example, with a height of 800, y = 791 gives 9 < 10 and the status bar shows; y = 790
    // gives 10 and it stays hidden.
    return windowHeight - y < StatusBarZone;
}

// Hidden takes precedence over minimised: a hidden window gets "显示", a minimised one "还原", any
// other "隐藏".
QString WindowController::showHideCaption(bool hidden, bool minimised) {
    if (hidden)
        return QStringLiteral("显示(&S)");
    return minimised ? QStringLiteral("还原(&R)") : QStringLiteral("隐藏(&H)");
}

// ---------------------------------------------------------------- full screen

void WindowController::toggleFullScreen() {
    if (p_.window->isFullScreen())
        p_.window->showNormal();
    else
        p_.window->showFullScreen();
}

void WindowController::exitFullScreen() {
    if (p_.window->isFullScreen())
        p_.window->showNormal();
}

void WindowController::enterFullScreen() {
    if (!p_.window->isFullScreen())
        p_.window->showFullScreen();
}

void WindowController::windowStateChanged(Qt::WindowStates oldState) {
    const Qt::WindowStates now = p_.window->windowState();
    if (now & Qt::WindowMinimized) {
        // Acts only on entering the minimised state, and records only what was actually running,
        // so restoring resumes nothing the reader had already stopped.
        if (!(oldState & Qt::WindowMinimized)) {
            if (p_.view->autoTurning()) {
                p_.view->setAutoTurning(false);
                minCross_ = true;
            }
            if (p_.readingClock->isActive()) {
                p_.readingClock->stop();
                minRunTime_ = true;
            }
        }
        // While minimised, the bars and the margin are left untouched.
        return;
    }
    // Full screen is borderless (the window manager's full-screen state) and
    // shows the page alone; the bars come back near the edges.
    const bool full = now & Qt::WindowFullScreen;
    p_.exitFullScreen->setEnabled(full);
    p_.statusBar->setVisible(!full);
    // The left margin is recomputed for the new window geometry.
    makeRoomForSideWindows();
    if (!full)
        p_.toolBar->show();
    if (oldState & Qt::WindowMinimized) {
        if (minCross_) {
            minCross_ = false;
            p_.view->setAutoTurning(true);
        }
        if (minRunTime_) {
            minRunTime_ = false;
            p_.readingClock->start();
        }
    }
}

void WindowController::updatePopupCaptions() {
    // The caption reflects the state at the moment of the call, naming the opposite action.
    p_.fullScreen->setText(p_.window->isFullScreen() ? QStringLiteral("退出全屏(&R)")
                                                     : QStringLiteral("全屏(&F)"));
}

// ---------------------------------------------------------------- the bars

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool side = watched == p_.marksWindow || (p_.catalogue && watched == p_.catalogue);
    // A side window being shown, hidden, moved or resized, or the main window being moved or
    // resized, changes how much of the page the side windows cover.
    if ((side && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move ||
                  type == QEvent::Resize)) ||
        (watched == p_.window && (type == QEvent::Resize || type == QEvent::Move))) {
        makeRoomForSideWindows();
        // A window being shown learns its frame from the window system only
        // after this: its width is measured again once events have run.
        if (side && type == QEvent::Show)
            QMetaObject::invokeMethod(this, &WindowController::makeRoomForSideWindows,
                                      Qt::QueuedConnection);
    } else if (watched == p_.view && type == QEvent::MouseMove)
        pageMouseMoved(static_cast<QMouseEvent*>(event)->position().toPoint().y());
    else if (watched == p_.toolBar && type == QEvent::MouseButtonDblClick)
        toggleFullScreen();
    // Events are always passed on and never consumed here.
    return QObject::eventFilter(watched, event);
}

void WindowController::pageMouseMoved(int y) {
    const bool full = p_.window->isFullScreen();
    // The tool bar is visible only while the pointer is in its zone, and it is raised so it sits
    // above the page. Outside full screen the status bar is not touched here; windowStateChanged()
    // keeps it shown.
    p_.toolBar->setVisible(toolBarShown(full, y));
    if (p_.toolBar->isVisible())
        p_.toolBar->raise();
    if (full) {
        // The page's top is the window's top in full screen.
        p_.statusBar->setVisible(statusBarShown(p_.window->height(), y));
    }
}

// ---------------------------------------------------------------- side windows

void WindowController::dockSideWindows() {
    // Nothing is docked while the main window is not visible.
    if (!p_.window->isVisible())
        return;
    const QRect main = p_.window->frameGeometry();
    const QRect screen = p_.window->screen()->availableGeometry();
    // A side window's frame is placed so that its right edge meets anchorLeft, clamped to the
    // screen's left edge, with the main window's top (at least the screen's top) and height. For
    // example, with the anchor at 300, a width of 200 and frame sides of 4 each, the frame is 208
    // wide and its left edge is max(92, screen left).
    const auto dock = [&](QWidget* side, int anchorLeft) {
        // The frame's right edge goes against the anchor, never off the
        // screen.
        const QMargins frame = frameMargins(*side, *p_.window);
        const int width = side->width() + frame.left() + frame.right();
        setFrameGeometry(*side,
                         QRect(std::max(anchorLeft - width, screen.left()),
                               std::max(main.top(), screen.top()), width, main.height()),
                         *p_.window);
    };
    const bool catalogueShown = p_.catalogue && p_.catalogue->isVisible();
    // The catalogue docks against the main window. The marks window docks to the catalogue's left
    // when the catalogue is shown, reading the catalogue's frame after it has just been moved, and
    // against the main window otherwise.
    if (catalogueShown)
        dock(p_.catalogue, main.left());
    if (p_.marksWindow && p_.marksWindow->isVisible())
        dock(p_.marksWindow, catalogueShown ? p_.catalogue->frameGeometry().left() : main.left());
}

void WindowController::makeRoomForSideWindows() {
    // geometry() is the main window's client area, so room is measured from its left edge and not
    // from its frame.
    const QRect main = p_.window->geometry();
    int room = 0;
    for (const QWidget* side : {p_.marksWindow, p_.catalogue}) {
        if (!side || !side->isVisible())
            continue;
        const QRect frame = side->frameGeometry();
        // Only a window against the left edge: one the reader moved out into
        // the page is theirs to place.
        if (frame.intersects(main) && frame.left() <= main.left())
            room = std::max(room, frame.right() + 1 - main.left());
    }
    // The page keeps at least half the window.
    room = std::min(room, main.width() / 2);
    // The margin is set only when it differs, so repeated geometry events do not set it again and
    // again.
    if (p_.window->contentsMargins().left() != room)
        p_.window->setContentsMargins(room, 0, 0, 0);
}

// ---------------------------------------------------------------- tray

void WindowController::updateShowHideCaption() {
    showHideAction_->setText(showHideCaption(p_.window->isHidden(), p_.window->isMinimized()));
}

void WindowController::toggleByBossKey() {
    QMainWindow* w = p_.window;
    if (w->isVisible()) {
        // Nothing of the reader stays on screen: the catalogue and the marks
        // window go with it, and only those that were shown come back.
        hiddenByBossKey_.clear();
        for (QWidget* side : {p_.catalogue, p_.marksWindow}) {
            if (side && side->isVisible()) {
                side->hide();
                hiddenByBossKey_.push_back(side);
            }
        }
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
        w->hide();
    } else {
        // Back to the normal state before the window maps, so that it never
        // shows as an icon first.
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        // Only the side windows that this boss key hid are shown again; the main window is then
        // activated to bring it to the front.
        for (QWidget* side : hiddenByBossKey_)
            side->show();
        hiddenByBossKey_.clear();
        w->activateWindow();
    }
}

void WindowController::showHide() {
    // Three cases: a hidden window is shown, a minimised one has the minimised flag cleared and is
    // shown, any other window is hidden. The caption is then updated to match the new state.
    if (p_.window->isHidden()) {
        p_.window->show();
    } else if (p_.window->isMinimized()) {
        p_.window->setWindowState(p_.window->windowState() & ~Qt::WindowMinimized);
        p_.window->show();
    } else {
        p_.window->hide();
    }
    updateShowHideCaption();
}

void WindowController::showTrayIcon() {
    // Calling it again does nothing, and no icon is made when the system has no tray.
    if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The icon is owned by this controller and takes the window's icon as it is at this call.
    tray_ = new QSystemTrayIcon(p_.window->windowIcon(), this);
    tray_->setToolTip(QStringLiteral("羽页电子书阅读器"));
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a double-click toggles the window; the context menu offers the rest.
                if (reason == QSystemTrayIcon::DoubleClick)
                    showHide();
            });
    tray_->show();
}

void WindowController::setMemoryTrimming(bool on) {
    // true starts the 10-second trim timer and false stops it.
    if (on)
        memoryTimer_.start();
    else
        memoryTimer_.stop();
}
