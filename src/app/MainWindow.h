#pragma once

#include "platform/FileDialogs.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

class BookSession;
class Database;
struct ReadingState;
class CatalogueController;
class ContentsController;
class ConversionController;
class CopyController;
class DatabaseUpkeep;
class EncodingController;
class FindBar;
class FindController;
class HelpController;
class JumpBox;
class Lifecycle;
class MarksController;
class NavigationFilter;
class PointerHider;
class ProgressBars;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QToolBar;
class QToolButton;
struct ReaderData;
class ReadAloud;
class ReadingClock;
class SettingsController;
class ShortcutController;
class SkinController;
class SpeechController;
class StatusMessages;
class SyncController;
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
// A widget's or action's object name is its member's name without the
// underscore (settingsButton_ is "settingsButton"), set where it is built:
// tests and style sheets find it by that.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `data` outlives the window.
    MainWindow(ReaderData& data, const QStringList& arguments, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up, run before the window is first shown. Returns an exit code
    // when the process is to end at once ("-h"). With `firstBookAfterPaint`
    // the first book opens only once the window has been painted.
    std::optional<int> initialize(bool firstBookAfterPaint = false);
    // A termination signal: the normal close, with failures to stderr
    // instead of boxes.
    void closeBySignal();

    // Never shows the window again once it has closed.
    void setVisible(bool visible) override;

signals:
    // The window has closed and stored everything. Sync may still be
    // sending the last changes.
    void closed();
    // What the close left running has ended: the program may end.
    void readyToQuit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildClientArea();
    void buildStatusBar();
    void createControllers();
    // Connects each action and button to the controller slot that carries it
    // out, and the controllers' signals to the parts that follow them.
    void connectCommands();
    void placePage();

    Database& database_;
    ReadingState& state_;
    QStringList arguments_;
    QWidget* clientArea_ = nullptr;
    NavigationFilter* navigation_ = nullptr;
    // The close has run: everything is stored, and the window stays hidden.
    bool closed_ = false;

    // Controllers, in the order they are made: each may refer to those
    // before it. They are children of the window, so tests find them by type,
    // and these pointers delete them in reverse order, before the window's
    // widgets go. The voice is started on first use; the reading aloud
    // follows it with the page.
    std::unique_ptr<BookSession> books_;
    std::unique_ptr<MarksController> marks_;
    std::unique_ptr<ReadingClock> readingClock_;
    std::unique_ptr<StatusMessages> statusLine_;
    std::unique_ptr<ProgressBars> progressBars_;
    std::unique_ptr<JumpBox> jump_;
    std::unique_ptr<PointerHider> pointerHider_;
    std::unique_ptr<TurningController> turning_;
    std::unique_ptr<WindowController> windowManager_;
    std::unique_ptr<FindController> find_;
    std::unique_ptr<EncodingController> encodings_;
    std::unique_ptr<ContentsController> contents_;
    std::unique_ptr<CopyController> copy_;
    std::unique_ptr<ConversionController> conversion_;
    std::unique_ptr<DatabaseUpkeep> upkeep_;
    std::unique_ptr<Lifecycle> lifecycle_;
    std::unique_ptr<SkinController> skins_;
    std::unique_ptr<Voice> speechVoice_;
    std::unique_ptr<ReadAloud> readAloud_;
    std::unique_ptr<SpeechController> speech_;
    std::unique_ptr<VoiceSetsController> voiceSets_;
    std::unique_ptr<CatalogueController> catalogue_;
    std::unique_ptr<HelpController> help_;
    std::unique_ptr<ShortcutController> shortcuts_;
    std::unique_ptr<SettingsController> settings_;
    std::unique_ptr<SyncController> sync_;

    // The page.
    ReadingView* view_ = nullptr;
    QScrollBar* edgeScrollBar_ = nullptr;
    FindBar* findBar_ = nullptr;
    MarksWindow* marksWindow_ = nullptr;
    CatalogueWindow* catalogueWindow_ = nullptr;
    OpenFileDialog openDialog_;

    // Tool bar, left to right.
    QToolBar* toolBar_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QToolButton* catalogueButton_ = nullptr;
    QToolButton* openBookmarkButton_ = nullptr;
    QToolButton* saveBookmarkButton_ = nullptr;
    QToolButton* contentsButton_ = nullptr;
    QToolButton* marksWindowButton_ = nullptr;
    QToolButton* settingsButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QToolButton* exitButton_ = nullptr;

    // Status bar.
    QLabel* statusLabel_ = nullptr;
    QScrollBar* progressBar_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QLineEdit* jumpBox_ = nullptr;

    // Menus.
    QMenu* historyMenu_ = nullptr;
    QMenu* openBookmarkMenu_ = nullptr;
    QMenu* saveBookmarkMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QMenu* conversionMenu_ = nullptr;
    QMenu* moreMenu_ = nullptr;
    QMenu* encodingMenu_ = nullptr;
    QMenu* voiceMenu_ = nullptr;

    // Actions.
    QAction* openAction_ = nullptr;
    std::array<QAction*, 5> historyActions_{};
    QAction* clearHistoryAction_ = nullptr;
    QAction* closeBookAction_ = nullptr;
    std::array<QAction*, 5> saveBookmarkActions_{};
    std::array<QAction*, 5> openBookmarkActions_{};
    QAction* markAction_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* toTraditionalAction_ = nullptr;
    QAction* toSimplifiedAction_ = nullptr;
    QAction* asStoredAction_ = nullptr;
    QAction* autoTurnAction_ = nullptr;
    QAction* nextLineAction_ = nullptr;
    QAction* nextPageAction_ = nullptr;
    QAction* nextParagraphAction_ = nullptr;
    QAction* previousLineAction_ = nullptr;
    QAction* previousPageAction_ = nullptr;
    QAction* rebuildDatabaseAction_ = nullptr;
    QAction* compactDatabaseAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* fullScreenAction_ = nullptr;
    QAction* exitFullScreenAction_ = nullptr;
    QAction* fullScreenKeyAction_ = nullptr; // F11, beside the rebindable binding
    QAction* changeSkinAction_ = nullptr;
    QAction* defaultSkinAction_ = nullptr;
    QAction* catalogueAction_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QAction* speakAction_ = nullptr;
    QAction* stopSpeakingAction_ = nullptr;
    QAction* voiceSettingsAction_ = nullptr;
    QAction* fasterVoiceAction_ = nullptr;
    QAction* slowerVoiceAction_ = nullptr;
    QAction* louderVoiceAction_ = nullptr;
    QAction* quieterVoiceAction_ = nullptr;
    QAction* helpPageAction_ = nullptr;
    QAction* checkUpdateAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
};
