#pragma once

#include "platform/FileDialogs.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <optional>

class BookSession;
class CatalogueController;
class ContentsController;
class ConversionController;
class CopyController;
class DatabaseUpkeep;
class EncodingController;
class FindBar;
class FindController;
class HelpController;
class Lifecycle;
class MarksController;
class NavigationFilter;
class ProgressController;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QToolBar;
class QToolButton;
class ReadAloud;
class SettingsController;
class ShortcutController;
class SkinController;
class SpeechController;
class CatalogueWindow;
class MarksWindow;
class ReadingView;
class TurningController;
class Voice;
class VoiceSetsController;
class WindowController;

// The main window: the composition root of the reader. It builds the tool
// bar, menus, view and status bar, creates one controller per subsystem and
// connects them; what each command does lives in its controller.
//
// Widgets and actions carry their form names as object names (tests and
// style sheets find them by those); the members are named for what they are.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const QStringList& arguments, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up, run before the window is first shown. Returns an exit code
    // when the process is to end at once ("-h").
    std::optional<int> initialize();
    // A termination signal: the normal close, with failures to stderr
    // instead of boxes.
    void closeBySignal();

    ReadingState& state() { return state_; }
    Database& database() { return database_; }

    // Controllers, created with the window.
    BookSession* books = nullptr;
    MarksController* marks = nullptr;
    ProgressController* progress = nullptr;
    TurningController* turning = nullptr;
    FindController* find = nullptr;
    ContentsController* contents = nullptr;
    EncodingController* encodings = nullptr;
    WindowController* windowManager = nullptr;
    CopyController* copy = nullptr;
    ConversionController* conversion = nullptr;
    DatabaseUpkeep* upkeep = nullptr;
    Lifecycle* lifecycle = nullptr;
    SkinController* skins = nullptr;
    SettingsController* settings = nullptr;
    ShortcutController* shortcuts = nullptr;
    HelpController* help = nullptr;
    CatalogueController* catalogue = nullptr;
    SpeechController* speech = nullptr;
    VoiceSetsController* voiceSets = nullptr;

    // Reading aloud: the voice, started on first use, and the reading that
    // follows it with the page.
    Voice* speechVoice = nullptr;
    ReadAloud* readAloud = nullptr;

    // The page.
    ReadingView* view = nullptr;
    QScrollBar* edgeScrollBar = nullptr;
    FindBar* findBar = nullptr;
    MarksWindow* marksWindow = nullptr;
    CatalogueWindow* catalogueWindow = nullptr;
    OpenFileDialog openDialog;

    // Tool bar, left to right.
    QToolBar* toolBar = nullptr;
    QToolButton* openButton = nullptr;
    QToolButton* catalogueButton = nullptr;
    QToolButton* openBookmarkButton = nullptr;
    QToolButton* saveBookmarkButton = nullptr;
    QToolButton* contentsButton = nullptr;
    QToolButton* marksWindowButton = nullptr;
    QToolButton* settingsButton = nullptr;
    QToolButton* helpButton = nullptr;
    QToolButton* exitButton = nullptr;

    // Status bar.
    QLabel* statusLabel = nullptr;
    QScrollBar* progressBar = nullptr;
    QLabel* positionLabel = nullptr;
    QLineEdit* jumpBox = nullptr;

    // Menus.
    QMenu* historyMenu = nullptr;
    QMenu* openBookmarkMenu = nullptr;
    QMenu* saveBookmarkMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* contextMenu = nullptr;
    QMenu* conversionMenu = nullptr;
    QMenu* moreMenu = nullptr;
    QMenu* encodingMenu = nullptr;
    QMenu* voiceMenu = nullptr;

    // Actions.
    QAction* openAction = nullptr;
    std::array<QAction*, 5> historyActions{};
    QAction* clearHistoryAction = nullptr;
    QAction* closeBookAction = nullptr;
    std::array<QAction*, 5> saveBookmarkActions{};
    std::array<QAction*, 5> openBookmarkActions{};
    QAction* markAction = nullptr;
    QAction* findAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* toTraditionalAction = nullptr;
    QAction* toSimplifiedAction = nullptr;
    QAction* asStoredAction = nullptr;
    QAction* autoTurnAction = nullptr;
    QAction* nextLineAction = nullptr;
    QAction* nextPageAction = nullptr;
    QAction* nextParagraphAction = nullptr;
    QAction* previousLineAction = nullptr;
    QAction* previousPageAction = nullptr;
    QAction* rebuildDatabaseAction = nullptr;
    QAction* compactDatabaseAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* exitAction = nullptr;
    QAction* fullScreenAction = nullptr;
    QAction* exitFullScreenAction = nullptr;
    QAction* fullScreenKeyAction = nullptr; // F11, beside the rebindable binding
    QAction* changeSkinAction = nullptr;
    QAction* defaultSkinAction = nullptr;
    QAction* catalogueAction = nullptr;
    QAction* settingsAction = nullptr;
    QAction* speakAction = nullptr;
    QAction* stopSpeakingAction = nullptr;
    QAction* voiceSettingsAction = nullptr;
    QAction* fasterVoiceAction = nullptr;
    QAction* slowerVoiceAction = nullptr;
    QAction* louderVoiceAction = nullptr;
    QAction* quieterVoiceAction = nullptr;
    QAction* helpPageAction = nullptr;
    QAction* checkUpdateAction = nullptr;
    QAction* aboutAction = nullptr;

signals:
    // The window has closed and stored everything: the program may end.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildClientArea();
    void buildStatusBar();
    void createControllers();
    // The rebindable shortcuts as data.dat holds them.
    void connectCommands();
    void placePage();

    // Declared first: the controllers below hold references to them.
    Database database_;
    ReadingState state_;
    QStringList arguments_;
    QWidget* clientArea_ = nullptr;
    NavigationFilter* navigation_ = nullptr;
};
