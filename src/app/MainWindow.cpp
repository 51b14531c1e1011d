/*
 * Assembles the reader's main window and wires every subsystem together. The constructor builds
 * the widgets and the marks and catalogue windows, then the controllers, then the connections
 * between them, and last installs an application-wide navigation filter. Commands flow from
 * actions and tool buttons to controller slots, and controller signals flow back to the status
 * line, the progress bars and the tool bar. The shared ReadingState and Database are handed by
 * reference to the controllers that use them. initialize must run after construction, because the
 * settingsLoaded connections made there must already exist when Lifecycle starts. Closing stores
 * everything once through Lifecycle, keeps the window from being shown again, and leaves sync to
 * finish before readyToQuit lets the program end.
 */
#include "app/MainWindow.h"

#include "app/DatabaseUpkeep.h"
#include "app/Lifecycle.h"
#include "app/NavigationFilter.h"
#include "app/ReaderData.h"
#include "app/SkinController.h"
#include "app/WindowController.h"
#include "dialogs/CopyController.h"
#include "dialogs/HelpController.h"
#include "dialogs/SettingsController.h"
#include "dialogs/ShortcutController.h"
#include "dialogs/VoiceSetsController.h"
#include "documents/BookSession.h"
#include "documents/ConversionController.h"
#include "documents/EncodingController.h"
#include "documents/HistoryMenu.h"
#include "documents/PositionStore.h"
#include "library/CatalogueController.h"
#include "library/CatalogueWindow.h"
#include "navigation/ContentsController.h"
#include "navigation/FindBar.h"
#include "navigation/FindController.h"
#include "navigation/JumpBox.h"
#include "navigation/MarksController.h"
#include "navigation/MarksWindow.h"
#include "navigation/PointerHider.h"
#include "navigation/ProgressBars.h"
#include "navigation/ReadingClock.h"
#include "navigation/StatusMessages.h"
#include "platform/EspeakVoice.h"
#include "platform/ShortcutTable.h"
#include "platform/Version.h"
#include "sync/SyncController.h"
#include "view/ReadAloud.h"
#include "view/ReadingView.h"
#include "view/SpeechController.h"
#include "view/TurningController.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Each step needs the one before it. The resize reads the tool bar's height, which exists only
// after buildToolBar. createControllers takes references to the widgets, actions and side windows
// made above. connectCommands needs every controller, and the navigation filter needs the view and
// the find bar's text box.
MainWindow::MainWindow(ReaderData& data, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), database_(data.database), state_(data.state), arguments_(arguments) {
    setObjectName(QStringLiteral("Reader"));
    setWindowTitle(QStringLiteral("Quillory V" QUILLORY_VERSION));
    // A font set on the window propagates to child widgets that set no font of their own, so they
    // share this 12-pixel form font.
    QFont formFont(QStringLiteral("宋体"));
    formFont.setPixelSize(12);
    setFont(formFont);
    // Without this Qt delivers no drag-enter or drop events, and dragEnterEvent and dropEvent
    // below never run.
    setAcceptDrops(true);

    buildActions();
    buildMenus();
    buildClientArea();
    buildToolBar();
    buildStatusBar();
    // The height adds the tool bar's height to the base height, so the tool bar must already be
    // built; placePage later gives the page whatever the client area has below the bar.
    resize(689, 438 + toolBar_->height() + 21);
    marksWindow_ = new MarksWindow(this);
    catalogueWindow_ = new CatalogueWindow(this);

    createControllers();
    connectCommands();

    navigation_ = new NavigationFilter(this, view_, findBar_->textBox);
    // Installed on the application, the filter sees events bound for every object in the program,
    // not only this window's; the destructor takes it off again.
    qApp->installEventFilter(navigation_);
}

MainWindow::~MainWindow() {
    // The filter is removed so the application stops passing events to it once the window goes;
    // the qApp check covers a window destroyed after the application object.
    if (qApp && navigation_)
        qApp->removeEventFilter(navigation_);
}

// Returns at once with start's exit code when Lifecycle asks the process to end. Only on a normal
// start are key bindings loaded, the tray icon shown and the catalogue scan set up. The
// settingsLoaded slots were connected in createControllers, so whatever start emits reaches them.
std::optional<int> MainWindow::initialize(bool firstBookAfterPaint) {
    const std::optional<int> exitCode =
        lifecycle_->start(arguments_, firstBookAfterPaint ? Lifecycle::FirstBook::AfterFirstPaint
                                                          : Lifecycle::FirstBook::WithinStart);
    if (!exitCode) {
        shortcuts_->load();
        // Reads the memory-trimming setting as start left it in state_; the settings dialog's
        // applied handler repeats this whenever the settings change.
        windowManager_->setMemoryTrimming(state_.settings.memoryTrimming);
        windowManager_->showTrayIcon();
        // The watched folder takes the files the plug-ins read as books too.
        catalogue_->setTailKeywords(books_->plugins().tailExtensions());
        catalogue_->scanAfterFirstPaint(*view_);
    }
    return exitCode;
}

// ---------------------------------------------------------------- controllers

void MainWindow::createControllers() {
    // books_ comes first because marks, encodings, lifecycle, catalogue, speech and sync all take
    // it by reference; it also receives the history and close-book actions.
    books_ = std::make_unique<BookSession>(
        state_, database_, *view_, *this, openDialog_,
        BookSession::HistoryActions{historyActions_, closeBookAction_}, this);
    MarksController::Actions markActions;
    markActions.saveBookmark = saveBookmarkActions_;
    markActions.openBookmark = openBookmarkActions_;
    markActions.mark = markAction_;
    // marks_ is needed by contents_, lifecycle_ and sync_, so it must stay ahead of them.
    marks_ = std::make_unique<MarksController>(state_, database_, *view_, *this, *marksWindow_,
                                               markActions, this);
    readingClock_ = std::make_unique<ReadingClock>(state_, *this, this);
    // statusLine_ takes the reading clock, and jump_ below takes the progress bars, so each is
    // made after what it refers to.
    statusLine_ =
        std::make_unique<StatusMessages>(state_, *this, *readingClock_, *statusLabel_, this);
    ProgressBars::Widgets barWidgets;
    barWidgets.progressBar = progressBar_;
    barWidgets.positionLabel = positionLabel_;
    barWidgets.edgeScrollBar = edgeScrollBar_;
    progressBars_ = std::make_unique<ProgressBars>(state_, *view_, *this, barWidgets, this);
    JumpBox::Widgets jumpWidgets;
    jumpWidgets.jumpBox = jumpBox_;
    jumpWidgets.positionLabel = positionLabel_;
    jumpWidgets.progressBar = progressBar_;
    jump_ = std::make_unique<JumpBox>(*view_, *progressBars_, jumpWidgets, this);
    pointerHider_ = std::make_unique<PointerHider>(*view_, *this, this);
    turning_ = std::make_unique<TurningController>(*view_, this);
    WindowController::Parts windowParts;
    windowParts.window = this;
    windowParts.toolBar = toolBar_;
    windowParts.statusBar = statusBar();
    windowParts.view = view_;
    // The window controller receives the clock's timer itself rather than the ReadingClock.
    windowParts.readingClock = &readingClock_->timer();
    windowParts.marksWindow = marksWindow_;
    windowParts.catalogue = catalogueWindow_;
    windowParts.fullScreen = fullScreenAction_;
    windowParts.exitFullScreen = exitFullScreenAction_;
    windowManager_ = std::make_unique<WindowController>(windowParts, this);
    find_ = std::make_unique<FindController>(state_, *view_, *this, *findBar_, *findAction_, this);
    encodings_ = std::make_unique<EncodingController>(*books_, *encodingMenu_, this);
    contents_ = std::make_unique<ContentsController>(*view_, *this, *marks_, this);
    copy_ =
        std::make_unique<CopyController>(state_, *view_, *this, *copyAction_, *saveAsAction_, this);
    conversion_ = std::make_unique<ConversionController>(state_, *view_,
                                                         *conversionMenu_->menuAction(), this);
    upkeep_ = std::make_unique<DatabaseUpkeep>(database_, *this, this);
    // Lifecycle takes references to the session, marks, status line and pointer hider, so all four
    // must exist before it; its settingsLoaded signal is then connected to skins, speech, help and
    // sync.
    lifecycle_ = std::make_unique<Lifecycle>(state_, database_, *view_, *this, *books_, *marks_,
                                             *statusLine_, *pointerHider_, this);
    skins_ = std::make_unique<SkinController>(state_, *view_, *this, *changeSkinAction_,
                                              *defaultSkinAction_, this);
    connect(lifecycle_.get(), &Lifecycle::settingsLoaded, skins_.get(),
            &SkinController::applyStoredSkin);
    // speechVoice_ keeps ownership of the voice while readAloud_ receives only a raw pointer to
    // it. speechVoice_ is declared before readAloud_, so the reading aloud is destroyed first and
    // never outlives its voice.
    speechVoice_ = std::make_unique<EspeakVoice>(EspeakVoice::Output::Automatic, this);
    readAloud_ = std::make_unique<ReadAloud>(*view_, this);
    readAloud_->setVoice(speechVoice_.get());
    speech_ = std::make_unique<SpeechController>(
        state_, *readAloud_, *view_, *this, *turning_,
        SpeechController::Actions{speakAction_, stopSpeakingAction_, voiceMenu_->menuAction()},
        this);
    connect(lifecycle_.get(), &Lifecycle::settingsLoaded, speech_.get(),
            &SpeechController::applySettings);
    voiceSets_ = std::make_unique<VoiceSetsController>(state_, *readAloud_, *this, this);
    // The plug-ins' key words join the list of book extensions once the
    // plug-ins are known.
    catalogue_ =
        std::make_unique<CatalogueController>(state_, database_, *this, *catalogueWindow_, *books_,
                                              *view_, openDialog_, QStringList(), this);
    help_ = std::make_unique<HelpController>(database_, *this, this);
    connect(lifecycle_.get(), &Lifecycle::settingsLoaded, help_.get(),
            &HelpController::loadAddresses);
    // A second start handed its book over: it opens here, in front.
    connect(lifecycle_.get(), &Lifecycle::bookHandedOver, this, [this](const QString& book) {
        if (isHidden() || isMinimized())
            windowManager_->showHide();
        raise();
        activateWindow();
        if (!book.isEmpty())
            books_->openFirstBook(book);
    });

    // The commands of the rebindable shortcuts; the boss key is no command.
    using ShortcutTable::Binding;
    // The braces value-initialise every slot to null, so any binding not set below stays null.
    // ShortcutTable::indexOf maps each binding to its slot, so the order of the bind calls does
    // not matter.
    std::array<QAction*, ShortcutTable::BindingCount> bound{};
    const auto bind = [&bound](Binding binding, QAction* command) {
        bound[ShortcutTable::indexOf(binding)] = command;
    };
    bind(Binding::OpenFile, openAction_);
    bind(Binding::FullScreen, fullScreenAction_);
    bind(Binding::Find, findAction_);
    bind(Binding::Copy, copyAction_);
    bind(Binding::Mark, markAction_);
    bind(Binding::NextPage, nextPageAction_);
    bind(Binding::PreviousPage, previousPageAction_);
    bind(Binding::NextLine, nextLineAction_);
    bind(Binding::PreviousLine, previousLineAction_);
    bind(Binding::AutoTurn, autoTurnAction_);
    bind(Binding::StartSpeaking, speakAction_);
    bind(Binding::StopSpeaking, stopSpeakingAction_);
    bind(Binding::FasterVoice, fasterVoiceAction_);
    bind(Binding::SlowerVoice, slowerVoiceAction_);
    bind(Binding::LouderVoice, louderVoiceAction_);
    bind(Binding::QuieterVoice, quieterVoiceAction_);
    bind(Binding::NextParagraph, nextParagraphAction_);
    // shortcuts_ is made after every bound action exists, and its bindings are loaded only later,
    // in initialize.
    shortcuts_ = std::make_unique<ShortcutController>(state_, database_, bound, this);
    settings_ = std::make_unique<SettingsController>(state_, *view_, *this, this);
    sync_ = std::make_unique<SyncController>(state_, database_, *view_, *books_, *marks_, this);
    // The settings controller is made before sync, so it receives sync afterwards through setSync
    // instead of through its constructor.
    settings_->setSync(sync_.get());
    connect(lifecycle_.get(), &Lifecycle::settingsLoaded, sync_.get(),
            &SyncController::loadSettings);
    // In this file readyToQuit is raised only through this connection, so the program's end waits
    // for sync to report its close-time work done.
    connect(sync_.get(), &SyncController::finishedAtClose, this, &MainWindow::readyToQuit);
}

void MainWindow::closeBySignal() {
    // Both flags are set before close() because closeEvent runs inside that call and stores
    // through Lifecycle and sync straight away; set afterwards, they would come too late for this
    // close.
    lifecycle_->setClosingBySignal();
    sync_->setClosingBySignal();
    close();
}

void MainWindow::connectCommands() {
    // Opening and closing books.
    connect(openAction_, &QAction::triggered, books_.get(), &BookSession::openWithDialog);
    // The button triggers the action instead of calling the session directly, so the button and
    // the menu command share one path.
    connect(openButton_, &QToolButton::clicked, openAction_, &QAction::trigger);
    HistoryMenu* history = &books_->historyMenu();
    for (QAction* item : historyActions_)
        connect(item, &QAction::triggered, history, [history, item] { history->openItem(item); });
    connect(clearHistoryAction_, &QAction::triggered, history, &HistoryMenu::clear);
    connect(closeBookAction_, &QAction::triggered, books_.get(), &BookSession::closeBookByCommand);

    // What follows a book's opening and closing.
    connect(books_.get(), &BookSession::statusChanged, statusLine_.get(),
            &StatusMessages::setStatus);
    connect(&books_->positionStore(), &PositionStore::storeFailed, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text, true); });
    connect(books_.get(), &BookSession::statusResetRequested, statusLine_.get(),
            &StatusMessages::showNextStatusMessage);
    connect(books_.get(), &BookSession::bookTextShown, progressBars_.get(),
            &ProgressBars::spanBook);
    // Slots of one signal run in the order they were connected, so after an opening the marks
    // controller hears of it before the contents button, find, encodings, sync and copy.
    connect(books_.get(), &BookSession::bookOpened, marks_.get(), &MarksController::bookOpened);
    connect(books_.get(), &BookSession::bookOpened, contentsButton_,
            [this] { contentsButton_->setEnabled(true); });
    connect(books_.get(), &BookSession::bookClosed, progressBars_.get(), &ProgressBars::resetBars);
    connect(books_.get(), &BookSession::bookClosed, marks_.get(), &MarksController::bookClosed);
    connect(books_.get(), &BookSession::bookClosed, contentsButton_,
            [this] { contentsButton_->setEnabled(false); });
    connect(books_.get(), &BookSession::bookOpened, find_.get(), &FindController::bookOpened);
    connect(books_.get(), &BookSession::bookOpened, encodings_.get(),
            &EncodingController::updateMenu);
    connect(books_.get(), &BookSession::bookClosed, encodings_.get(),
            &EncodingController::updateMenu);
    connect(books_.get(), &BookSession::bookClosed, find_.get(), &FindController::bookClosed);
    connect(books_.get(), &BookSession::fullScreenRequested, windowManager_.get(),
            &WindowController::enterFullScreen);
    // Sync follows the book: after it opens, at the position store, after it closes.
    connect(books_.get(), &BookSession::bookOpened, sync_.get(), &SyncController::bookOpened);
    // Sync listens to the position store's timer itself, so it runs on each of that timer's
    // timeouts alongside the store.
    connect(&books_->positionStore().timer(), &QTimer::timeout, sync_.get(),
            &SyncController::positionStored);
    connect(books_.get(), &BookSession::bookClosed, sync_.get(), &SyncController::bookClosed);
    connect(sync_.get(), &SyncController::statusChanged, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text, true); });

    // Marks.
    for (int tag = 1; tag <= 5; ++tag) {
        connect(saveBookmarkActions_[tag - 1], &QAction::triggered, marks_.get(),
                [this, tag] { marks_->writeMark(bookmarkSlot(tag)); });
        connect(openBookmarkActions_[tag - 1], &QAction::triggered, marks_.get(),
                [this, tag] { marks_->goToMark(bookmarkSlot(tag)); });
    }
    connect(markAction_, &QAction::triggered, marks_.get(),
            [this] { marks_->writeMark(MarkSlot::Free); });
    connect(marksWindowButton_, &QToolButton::clicked, marks_.get(),
            &MarksController::toggleMarksWindow);
    // Several controllers refresh their commands on aboutToShow, so the context menu's items are
    // brought up to date just before each appearance.
    connect(contextMenu_, &QMenu::aboutToShow, marks_.get(), &MarksController::updateCommands);
    connect(marks_.get(), &MarksController::statusChanged, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text); });

    // Find and the table of contents.
    connect(findAction_, &QAction::triggered, find_.get(), &FindController::toggleFindBar);
    connect(contextMenu_, &QMenu::aboutToShow, find_.get(), &FindController::updateCommand);
    connect(find_.get(), &FindController::statusChanged, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text); });
    connect(contentsButton_, &QToolButton::clicked, contents_.get(),
            &ContentsController::showDialog);
    connect(contents_.get(), &ContentsController::statusChanged, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text, true); });
    connect(contents_.get(), &ContentsController::statusRefreshRequested, statusLine_.get(),
            &StatusMessages::showNextStatusMessage);

    // The catalogue.
    connect(catalogueAction_, &QAction::triggered, catalogue_.get(),
            &CatalogueController::toggleCatalogue);
    connect(catalogueButton_, &QToolButton::clicked, catalogueAction_, &QAction::trigger);
    connect(catalogue_.get(), &CatalogueController::openBookRequested, books_.get(),
            &BookSession::openChosen);
    connect(catalogue_.get(), &CatalogueController::statusResetRequested, statusLine_.get(),
            &StatusMessages::showNextStatusMessage);

    // Copy and save-as.
    connect(copyAction_, &QAction::triggered, copy_.get(), &CopyController::showCopyDialog);
    connect(saveAsAction_, &QAction::triggered, copy_.get(), &CopyController::saveAs);
    connect(books_.get(), &BookSession::bookOpened, copy_.get(), &CopyController::updateCommands);
    connect(books_.get(), &BookSession::bookClosed, copy_.get(), &CopyController::updateCommands);
    connect(contextMenu_, &QMenu::aboutToShow, copy_.get(), &CopyController::updateCommands);
    // Simplified and Traditional characters.
    connect(toTraditionalAction_, &QAction::triggered, conversion_.get(),
            &ConversionController::showTraditional);
    connect(toSimplifiedAction_, &QAction::triggered, conversion_.get(),
            &ConversionController::showSimplified);
    connect(asStoredAction_, &QAction::triggered, conversion_.get(),
            &ConversionController::showAsStored);
    connect(contextMenu_, &QMenu::aboutToShow, conversion_.get(),
            &ConversionController::updateCommand);

    // Moving through the book.
    connect(autoTurnAction_, &QAction::triggered, turning_.get(),
            &TurningController::toggleAutoTurning);
    // The menu opened by the press that paused turning takes its release.
    connect(contextMenu_, &QMenu::aboutToHide, turning_.get(), &TurningController::endPause);
    // The view's line moves take a count, and these commands always pass 1.
    connect(nextLineAction_, &QAction::triggered, view_, [this] { view_->nextLine(1); });
    connect(nextPageAction_, &QAction::triggered, view_, &ReadingView::nextPage);
    connect(nextParagraphAction_, &QAction::triggered, view_, &ReadingView::nextParagraph);
    connect(previousLineAction_, &QAction::triggered, view_, [this] { view_->preLine(1); });
    connect(previousPageAction_, &QAction::triggered, view_, &ReadingView::prePage);
    // The view reports the press in its own coordinates, while popup needs screen coordinates,
    // hence mapToGlobal.
    connect(view_, &QWidget::customContextMenuRequested, contextMenu_,
            [this](const QPoint& p) { contextMenu_->popup(view_->mapToGlobal(p)); });

    // Reading aloud.
    connect(speakAction_, &QAction::triggered, speech_.get(), &SpeechController::speak);
    connect(stopSpeakingAction_, &QAction::triggered, speech_.get(), &SpeechController::stop);
    connect(fasterVoiceAction_, &QAction::triggered, speech_.get(), &SpeechController::fasterVoice);
    connect(slowerVoiceAction_, &QAction::triggered, speech_.get(), &SpeechController::slowerVoice);
    connect(louderVoiceAction_, &QAction::triggered, speech_.get(), &SpeechController::louderVoice);
    connect(quieterVoiceAction_, &QAction::triggered, speech_.get(),
            &SpeechController::quieterVoice);
    connect(voiceSettingsAction_, &QAction::triggered, voiceSets_.get(),
            [this] { voiceSets_->openVoiceSettings(this); });
    connect(contextMenu_, &QMenu::aboutToShow, speech_.get(), &SpeechController::updateCommands);
    connect(speech_.get(), &SpeechController::noticeRaised, statusLine_.get(),
            &StatusMessages::showNotice);
    connect(speech_.get(), &SpeechController::statusChanged, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text, true); });
    // Closing a book stops reading aloud, whatever closed it.
    connect(books_.get(), &BookSession::bookClosed, speech_.get(), &SpeechController::stop);
    connect(speech_.get(), &SpeechController::forgetBookRequested, books_.get(),
            &BookSession::forgetOpenBook);
    connect(speech_.get(), &SpeechController::openBookRequested, books_.get(),
            &BookSession::openWithDialog);

    // The status bar: each second of the reading clock keeps the clock's
    // messages current and may hide an idle pointer; the jump box says why
    // it cannot open yet.
    connect(readingClock_.get(), &ReadingClock::ticked, statusLine_.get(),
            &StatusMessages::followClock);
    connect(readingClock_.get(), &ReadingClock::ticked, pointerHider_.get(),
            &PointerHider::hideIfIdle);
    connect(jump_.get(), &JumpBox::statusChanged, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text, true); });

    // The window.
    connect(fullScreenAction_, &QAction::triggered, windowManager_.get(),
            &WindowController::toggleFullScreen);
    connect(fullScreenKeyAction_, &QAction::triggered, windowManager_.get(),
            &WindowController::toggleFullScreen);
    connect(exitFullScreenAction_, &QAction::triggered, windowManager_.get(),
            &WindowController::exitFullScreen);
    connect(contextMenu_, &QMenu::aboutToShow, windowManager_.get(),
            &WindowController::updatePopupCaptions);

    // Settings and key bindings.
    connect(settingsButton_, &QToolButton::clicked, settings_.get(),
            &SettingsController::showDialog);
    connect(settingsAction_, &QAction::triggered, settings_.get(), &SettingsController::showDialog);
    // Hiding the tool bar sends it HideToParent, which eventFilter turns into placePage, so the
    // page takes the bar's room while settings open.
    connect(settings_.get(), &SettingsController::opening, toolBar_, &QWidget::hide);
    // Carries the changed settings into the parts the settings controller does not own: memory
    // trimming in the window controller and how often the position store saves.
    connect(settings_.get(), &SettingsController::applied, this, [this] {
        const Sets& s = state_.settings;
        windowManager_->setMemoryTrimming(s.memoryTrimming);
        books_->positionStore().setFrequent(s.autoSaveMark);
        if (!s.showScrollBar)
            edgeScrollBar_->hide();
    });
    connect(settings_.get(), &SettingsController::shortcutsRequested, shortcuts_.get(),
            &ShortcutController::showDialog);
    connect(settings_.get(), &SettingsController::voiceSettingsRequested, voiceSets_.get(),
            &VoiceSetsController::openVoiceSettings);
    connect(shortcuts_.get(), &ShortcutController::bossKeyPressed, windowManager_.get(),
            &WindowController::toggleByBossKey);
    connect(shortcuts_.get(), &ShortcutController::status, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text, true); });
    // Help, the update check and the about box.
    connect(helpButton_, &QToolButton::clicked, helpButton_, &QToolButton::showMenu);
    connect(helpPageAction_, &QAction::triggered, help_.get(), &HelpController::showHelpPage);
    connect(checkUpdateAction_, &QAction::triggered, help_.get(), &HelpController::checkForUpdate);
    connect(help_.get(), &HelpController::statusChanged, statusLine_.get(),
            [this](const QString& text) { statusLine_->setStatus(text, true); });
    connect(aboutAction_, &QAction::triggered, help_.get(), &HelpController::showAbout);

    // The program.
    connect(rebuildDatabaseAction_, &QAction::triggered, upkeep_.get(), &DatabaseUpkeep::rebuild);
    connect(compactDatabaseAction_, &QAction::triggered, upkeep_.get(), &DatabaseUpkeep::compact);
    // Both exit commands go through close(), so they take the same storing path in closeEvent as
    // any other close.
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
    connect(exitButton_, &QToolButton::clicked, this, &QWidget::close);
}

// ---------------------------------------------------------------- window events

namespace {

// Qt tells a widget that the pointer left it when the pointer goes from it
// straight to another widget. A tool button whose menu took the pointer
// never hears it: it would keep its hover frame until the pointer crossed
// it again. When the pointer enters another part of the bar, or the page,
// a button still marked as under it is told.
void leaveStaleHover(QToolBar& bar, const QObject* entered) {
    // findChildren searches recursively, so buttons nested deeper in the bar are visited too; the
    // object just entered keeps its hover.
    for (QToolButton* button : bar.findChildren<QToolButton*>()) {
        if (button == entered || !button->underMouse())
            continue;
        // Clearing the attribute first makes underMouse() false, so a later entry skips this
        // button instead of sending it a second Leave.
        button->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        // Repaints the button so its hover frame disappears at once.
        button->update();
    }
}

} // namespace

// Example: a 600 by 500 client area with a 30-pixel bar shown gives the view a top of 30 and a
// height of 470; with the bar hidden the view gets a top of 0 and a height of 500. The max keeps
// the height at 0 when the area is shorter than the bar.
void MainWindow::placePage() {
    // The page lies below the tool bar while the bar is shown, so that the
    // bar never covers a line; hiding the bar gives its room to the page.
    const int top = toolBar_->isVisibleTo(clientArea_) ? toolBar_->height() : 0;
    const int w = clientArea_->width();
    const int h = std::max(0, clientArea_->height() - top);
    toolBar_->setGeometry(0, 0, w, toolBar_->height());
    view_->setGeometry(0, top, w, h);
    const int barWidth = edgeScrollBar_->width();
    // The scroll bar lies over the view's right edge, with the same top and height, rather than
    // taking width away from the view.
    edgeScrollBar_->setGeometry(w - barWidth, top, barWidth, h);
}

// Acts only on events for objects this window filters, and never consumes one: every event goes on
// to the base class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Lays the page out again when the client area changes size or when the tool bar is shown or
    // hidden inside it.
    if ((watched == clientArea_ && type == QEvent::Resize) ||
        (watched == toolBar_ && (type == QEvent::ShowToParent || type == QEvent::HideToParent)))
        placePage();
    // The parent test catches the bar's own buttons, so moving from one button to another also
    // clears a stale neighbour.
    if (type == QEvent::Enter &&
        (watched == toolBar_ || watched == view_ || watched->parent() == toolBar_))
        leaveStaleHover(*toolBar_, watched);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // A press that reaches the window itself hides the jump box, and is then handled as usual.
    jump_->hide();
    QMainWindow::mousePressEvent(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key while no widget has the focus (the jump box hidden with
    // it, say) reaches the window: it opens the page's menu all the same.
    if (event->reason() == QContextMenuEvent::Keyboard && view_->isVisible()) {
        // The new event is placed at the view's centre, in view coordinates with the matching
        // global point, and sent straight to the view; the original event goes no further.
        const QPoint at = view_->rect().center();
        QContextMenuEvent onPage(QContextMenuEvent::Keyboard, at, view_->mapToGlobal(at),
                                 event->modifiers());
        QCoreApplication::sendEvent(view_, &onPage);
        return;
    }
    QMainWindow::contextMenuEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Once is enough: a termination signal or the tray's exit while sync
    // ends only shortens its time.
    if (closed_) {
        // A second close is accepted at once, without storing again.
        event->accept();
        return;
    }
    // The bounds the window has when it is neither maximised nor full screen;
    // those are what the next start shows.
    const QRect normalBounds = normalGeometry();
    if (isFullScreen() || isMaximized())
        showNormal();
    lifecycle_->storeAtClose(normalBounds);
    // closed_ is set before closed() is emitted, so any slot that tries to show the window finds
    // setVisible refusing it.
    closed_ = true;
    event->accept();
    emit closed();
    // The last changes go to the sync server while the window is gone; the
    // program ends when they are sent or their time is up.
    sync_->finishAtClose();
}

void MainWindow::setVisible(bool visible) {
    // Closed, the window stays closed, whatever asks for it (the tray icon,
    // the boss key) in the moments the program still runs.
    if (visible && closed_)
        return;
    QMainWindow::setVisible(visible);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // windowManager_ is null until createControllers runs; the check keeps a state change during
    // construction from reaching it.
    if (event->type() == QEvent::WindowStateChange && windowManager_)
        windowManager_->windowStateChanged(
            static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Every move of the main window lets the window controller dock the side windows again.
    windowManager_->dockSideWindows();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    // Only the first URL is checked; a drag whose first item is not a local file is not accepted,
    // so no drop follows.
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    // Only the first dropped file is opened, through the same openChosen path as a catalogue
    // choice; any other URLs are ignored.
    books_->openChosen(urls.first().toLocalFile());
}
