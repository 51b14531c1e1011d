#pragma once

#include <QObject>
#include <QTimer>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;
class ReadingView;

// The main window around the page: full screen, the tool bar and status bar
// that come back near the screen's edges, the pause of automatic turning and
// of the reading clock while minimised, the tray icon and its menu, the side
// windows kept docked to the left of the main window (where the screen's
// edge or full screen makes them lie over its left edge, the window's
// contents make room for them), and the periodic return of freed memory to
// the system.
class WindowController : public QObject {
    Q_OBJECT
public:
    // What the controller drives; the main window builds it all. `catalogue`
    // may be null until the catalogue window exists.
    struct Parts {
        QMainWindow* window = nullptr;
        QWidget* toolBar = nullptr;   // above the page, which it pushes down
        QWidget* statusBar = nullptr; // below the page; hidden in full screen
        ReadingView* view = nullptr;
        QTimer* readingClock = nullptr;
        QWidget* marksWindow = nullptr;
        QWidget* catalogue = nullptr;
        QAction* fullScreen = nullptr;     // toggles
        QAction* exitFullScreen = nullptr; // Esc; enabled only in full screen
    };

    explicit WindowController(const Parts& parts, QObject* parent = nullptr);
    ~WindowController() override;

    // The rules for the bars, with `y` counted from the top of the page.
    static bool toolBarShown(bool fullScreen, int y);
    static bool statusBarShown(int windowHeight, int y);
    // The tray menu's first item for the window's state.
    static QString showHideCaption(bool hidden, bool minimised);

    QMenu* trayMenu() const { return trayMenu_; }
    QAction* showHideAction() const { return showHideAction_; }
    QAction* trayExitAction() const { return trayExitAction_; }
    QTimer& memoryTimer() { return memoryTimer_; }
    // Turning and the clock were stopped by a minimise and wait for the
    // restore.
    bool turningPausedByMinimise() const { return minCross_; }
    bool clockPausedByMinimise() const { return minRunTime_; }

public slots:
    void toggleFullScreen();
    // Esc: back to the normal window, only from full screen.
    void exitFullScreen();
    void enterFullScreen();
    // The main window's state changed from `oldState` (its changeEvent).
    void windowStateChanged(Qt::WindowStates oldState);
    // The main window moved: the visible side windows follow it.
    void dockSideWindows();
    // The captions that depend on the window's state, before the popup menu
    // opens.
    void updatePopupCaptions();
    // The tray menu's first item: show a hidden window, restore a minimised
    // one, hide a visible one. Full screen stays as it was.
    void showHide();
    // The boss key: a visible window is minimised and hidden (the tray icon
    // stays); a hidden one comes back in the normal state.
    void toggleByBossKey();
    // The last step of start-up. A desktop without a tray has none; the rest
    // works all the same.
    void showTrayIcon();
    void setMemoryTrimming(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageMouseMoved(int y);
    void updateShowHideCaption();
    // Side windows shown over the window's left edge (in full screen, or
    // beside a window near the screen's left edge, where they are kept on
    // the screen): its contents (page, bars) start to the right of them.
    void makeRoomForSideWindows();

    Parts p_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* showHideAction_ = nullptr;
    QAction* trayExitAction_ = nullptr;
    QTimer memoryTimer_;
    // The side windows the boss key hid, to bring back with the main window.
    std::vector<QWidget*> hiddenByBossKey_;
    bool minCross_ = false;
    bool minRunTime_ = false;
};
