#include "app/MainWindow.h"

#include "app/DatabaseUpkeep.h"
#include "app/Lifecycle.h"
#include "app/NavigationFilter.h"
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
#include "library/CatalogueController.h"
#include "library/CatalogueWindow.h"
#include "navigation/ContentsController.h"
#include "navigation/FindBar.h"
#include "navigation/FindController.h"
#include "navigation/MarksController.h"
#include "navigation/MarksWindow.h"
#include "navigation/ProgressController.h"
#include "platform/EspeakVoice.h"
#include "platform/ShortcutTable.h"
#include "view/ReadAloud.h"
#include "view/ReadingView.h"
#include "view/SpeechController.h"
#include "view/TurningController.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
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

MainWindow::MainWindow(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(arguments) {
    setObjectName(QStringLiteral("Reader"));
    setWindowTitle(QStringLiteral("Quillory V3.3.0"));
    QFont formFont(QStringLiteral("宋体"));
    formFont.setPixelSize(12);
    setFont(formFont);
    setAcceptDrops(true);

    buildActions();
    buildMenus();
    buildClientArea();
    buildToolBar();
    buildStatusBar();
    resize(689, 438 + toolBar->height() + 21);
    marksWindow = new MarksWindow(this);
    catalogueWindow = new CatalogueWindow(this);

    createControllers();
    connectCommands();

    navigation_ = new NavigationFilter(this, view, findBar->textBox);
    qApp->installEventFilter(navigation_);
}

MainWindow::~MainWindow() {
    if (qApp && navigation_)
        qApp->removeEventFilter(navigation_);
    // The controllers hold references to the reading state and the database,
    // which are members and go before the window's children do.
    delete help;
    delete catalogue;
    delete voiceSets;
    delete speech;
    delete readAloud;
    delete speechVoice;
    delete skins;
    delete settings;
    delete shortcuts;
    delete lifecycle;
    delete windowManager;
    delete encodings;
    delete copy;
    delete conversion;
    delete contents;
    delete find;
    delete upkeep;
    delete turning;
    delete progress;
    delete marks;
    delete books;
}

std::optional<int> MainWindow::initialize() {
    const std::optional<int> exitCode = lifecycle->start(arguments_);
    if (!exitCode) {
        shortcuts->load();
        windowManager->setMemoryTrimming(state_.settings.memoryTrimming);
        windowManager->showTrayIcon();
        // The watched folder takes the files the plug-ins read as books too.
        catalogue->setTailKeywords(books->plugins().tailExtensions());
        catalogue->scanAfterFirstPaint(*view);
    }
    return exitCode;
}

// ---------------------------------------------------------------- controllers

void MainWindow::createControllers() {
    books = new BookSession(state_, database_, *view, *this, openDialog,
                            {historyActions, closeBookAction}, this);
    MarksController::Actions markActions;
    markActions.saveBookmark = saveBookmarkActions;
    markActions.openBookmark = openBookmarkActions;
    markActions.mark = markAction;
    marks = new MarksController(state_, database_, *view, *this, *marksWindow, markActions, this);
    ProgressController::Widgets statusWidgets;
    statusWidgets.status = statusLabel;
    statusWidgets.progressBar = progressBar;
    statusWidgets.positionLabel = positionLabel;
    statusWidgets.jumpBox = jumpBox;
    statusWidgets.edgeScrollBar = edgeScrollBar;
    progress = new ProgressController(state_, *view, *this, statusWidgets, this);
    turning = new TurningController(*view, this);
    WindowController::Parts windowParts;
    windowParts.window = this;
    windowParts.toolBar = toolBar;
    windowParts.statusBar = statusBar();
    windowParts.view = view;
    windowParts.readingClock = &progress->clockTimer();
    windowParts.marksWindow = marksWindow;
    windowParts.catalogue = catalogueWindow;
    windowParts.fullScreen = fullScreenAction;
    windowParts.exitFullScreen = exitFullScreenAction;
    windowManager = new WindowController(windowParts, this);
    find = new FindController(state_, *view, *this, *findBar, *findAction, this);
    encodings = new EncodingController(*books, *encodingMenu, this);
    contents = new ContentsController(state_, *view, *this, *marks, this);
    copy = new CopyController(state_, *view, *this, *copyAction, *saveAsAction, this);
    conversion = new ConversionController(state_, *view, *conversionMenu->menuAction(), this);
    upkeep = new DatabaseUpkeep(database_, *this, this);
    lifecycle = new Lifecycle(state_, database_, *view, *this, *books, *marks, *progress, this);
    skins = new SkinController(state_, *view, *this, *changeSkinAction, *defaultSkinAction, this);
    connect(lifecycle, &Lifecycle::settingsLoaded, skins, &SkinController::applyStoredSkin);
    speechVoice = new EspeakVoice(EspeakVoice::Output::Automatic, this);
    readAloud = new ReadAloud(*view, this);
    readAloud->setVoice(speechVoice);
    speech = new SpeechController(state_, *readAloud, *view, *this, *turning,
                                  {speakAction, stopSpeakingAction, voiceMenu->menuAction()}, this);
    connect(lifecycle, &Lifecycle::settingsLoaded, speech, &SpeechController::applySettings);
    voiceSets = new VoiceSetsController(state_, *readAloud, *this, this);
    // The plug-ins' key words join the list of book extensions once the
    // plug-ins are known.
    catalogue = new CatalogueController(state_, database_, *this, *catalogueWindow, *books, *view,
                                        openDialog, QStringList(), this);
    help = new HelpController(database_, *this, this);
    connect(lifecycle, &Lifecycle::settingsLoaded, help, &HelpController::loadAddresses);
    // A second start handed its book over: it opens here, in front.
    connect(lifecycle, &Lifecycle::bookHandedOver, this, [this](const QString& book) {
        if (isHidden() || isMinimized())
            windowManager->showHide();
        raise();
        activateWindow();
        if (!book.isEmpty())
            books->openFirstBook(book);
    });

    // The commands of the rebindable shortcuts, by id; id 1 is the boss key.
    std::array<QAction*, ShortcutTable::BindingCount> bound{};
    bound[1] = openAction;
    bound[2] = fullScreenAction;
    bound[3] = findAction;
    bound[4] = copyAction;
    bound[5] = markAction;
    bound[6] = nextPageAction;
    bound[7] = previousPageAction;
    bound[8] = nextLineAction;
    bound[9] = previousLineAction;
    bound[10] = autoTurnAction;
    bound[11] = speakAction;
    bound[12] = stopSpeakingAction;
    bound[13] = fasterVoiceAction;
    bound[14] = slowerVoiceAction;
    bound[15] = louderVoiceAction;
    bound[16] = quieterVoiceAction;
    bound[17] = nextParagraphAction;
    shortcuts = new ShortcutController(state_, database_, bound, this);
    settings = new SettingsController(state_, *view, *this, this);
}

void MainWindow::closeBySignal() {
    lifecycle->setClosingBySignal();
    close();
}

void MainWindow::connectCommands() {
    // Opening and closing books.
    connect(openAction, &QAction::triggered, books, &BookSession::openWithDialog);
    connect(openButton, &QToolButton::clicked, openAction, &QAction::trigger);
    for (QAction* item : historyActions)
        connect(item, &QAction::triggered, books, [this, item] { books->openHistoryItem(item); });
    connect(clearHistoryAction, &QAction::triggered, books, &BookSession::clearHistory);
    connect(closeBookAction, &QAction::triggered, books, &BookSession::closeBookByCommand);

    // What follows a book's opening and closing.
    connect(books, &BookSession::statusChanged, progress, &ProgressController::setStatus);
    connect(books, &BookSession::storeFailed, progress,
            [this](const QString& text) { progress->setStatus(text, true); });
    connect(books, &BookSession::statusResetRequested, progress,
            &ProgressController::showNextStatusMessage);
    connect(books, &BookSession::bookTextShown, progress, &ProgressController::spanBook);
    connect(books, &BookSession::bookOpened, marks, &MarksController::bookOpened);
    connect(books, &BookSession::bookOpened, contentsButton,
            [this] { contentsButton->setEnabled(true); });
    connect(books, &BookSession::bookClosed, progress, &ProgressController::resetBars);
    connect(books, &BookSession::bookClosed, marks, &MarksController::bookClosed);
    connect(books, &BookSession::bookClosed, contentsButton,
            [this] { contentsButton->setEnabled(false); });
    connect(books, &BookSession::bookOpened, find, &FindController::bookOpened);
    connect(books, &BookSession::bookOpened, encodings, &EncodingController::updateMenu);
    connect(books, &BookSession::bookClosed, encodings, &EncodingController::updateMenu);
    connect(books, &BookSession::bookClosed, find, &FindController::bookClosed);
    connect(books, &BookSession::fullScreenRequested, windowManager,
            &WindowController::enterFullScreen);

    // Marks.
    for (int tag = 1; tag <= 5; ++tag) {
        connect(saveBookmarkActions[tag - 1], &QAction::triggered, marks,
                [this, tag] { marks->writeMark(tag); });
        connect(openBookmarkActions[tag - 1], &QAction::triggered, marks,
                [this, tag] { marks->goToMark(tag); });
    }
    connect(markAction, &QAction::triggered, marks, [this] { marks->writeMark(6); });
    connect(marksWindowButton, &QToolButton::clicked, marks, &MarksController::toggleMarksWindow);
    connect(contextMenu, &QMenu::aboutToShow, marks, &MarksController::updateCommands);
    connect(marks, &MarksController::statusChanged, progress,
            [this](const QString& text) { progress->setStatus(text); });

    // Find and the table of contents.
    connect(findAction, &QAction::triggered, find, &FindController::toggleFindBar);
    connect(contextMenu, &QMenu::aboutToShow, find, &FindController::updateCommand);
    connect(find, &FindController::statusChanged, progress,
            [this](const QString& text) { progress->setStatus(text); });
    connect(contentsButton, &QToolButton::clicked, contents, &ContentsController::showDialog);
    connect(contents, &ContentsController::statusChanged, progress,
            [this](const QString& text) { progress->setStatus(text, true); });
    connect(contents, &ContentsController::statusRefreshRequested, progress,
            &ProgressController::showNextStatusMessage);

    // The catalogue.
    connect(catalogueAction, &QAction::triggered, catalogue, &CatalogueController::toggleCatalogue);
    connect(catalogueButton, &QToolButton::clicked, catalogueAction, &QAction::trigger);
    connect(catalogue, &CatalogueController::openBookRequested, books, &BookSession::openChosen);
    connect(catalogue, &CatalogueController::statusResetRequested, progress,
            &ProgressController::showNextStatusMessage);

    // Copy and save-as.
    connect(copyAction, &QAction::triggered, copy, &CopyController::showCopyDialog);
    connect(saveAsAction, &QAction::triggered, copy, &CopyController::saveAs);
    connect(books, &BookSession::bookOpened, copy, &CopyController::updateCommands);
    connect(books, &BookSession::bookClosed, copy, &CopyController::updateCommands);
    connect(contextMenu, &QMenu::aboutToShow, copy, &CopyController::updateCommands);
    // Simplified and Traditional characters.
    connect(toTraditionalAction, &QAction::triggered, conversion,
            &ConversionController::showTraditional);
    connect(toSimplifiedAction, &QAction::triggered, conversion,
            &ConversionController::showSimplified);
    connect(asStoredAction, &QAction::triggered, conversion, &ConversionController::showAsStored);
    connect(contextMenu, &QMenu::aboutToShow, conversion, &ConversionController::updateCommand);

    // Moving through the book.
    connect(autoTurnAction, &QAction::triggered, turning, &TurningController::toggleAutoTurning);
    // The menu opened by the press that paused turning takes its release.
    connect(contextMenu, &QMenu::aboutToHide, turning, &TurningController::endPause);
    connect(nextLineAction, &QAction::triggered, view, [this] { view->nextLine(1); });
    connect(nextPageAction, &QAction::triggered, view, &ReadingView::nextPage);
    connect(nextParagraphAction, &QAction::triggered, view, &ReadingView::nextParagraph);
    connect(previousLineAction, &QAction::triggered, view, [this] { view->preLine(1); });
    connect(previousPageAction, &QAction::triggered, view, &ReadingView::prePage);
    connect(view, &QWidget::customContextMenuRequested, contextMenu,
            [this](const QPoint& p) { contextMenu->popup(view->mapToGlobal(p)); });

    // Reading aloud.
    connect(speakAction, &QAction::triggered, speech, &SpeechController::speak);
    connect(stopSpeakingAction, &QAction::triggered, speech, &SpeechController::stop);
    connect(fasterVoiceAction, &QAction::triggered, speech, &SpeechController::fasterVoice);
    connect(slowerVoiceAction, &QAction::triggered, speech, &SpeechController::slowerVoice);
    connect(louderVoiceAction, &QAction::triggered, speech, &SpeechController::louderVoice);
    connect(quieterVoiceAction, &QAction::triggered, speech, &SpeechController::quieterVoice);
    connect(voiceSettingsAction, &QAction::triggered, voiceSets,
            [this] { voiceSets->openVoiceSettings(this); });
    connect(contextMenu, &QMenu::aboutToShow, speech, &SpeechController::updateCommands);
    connect(speech, &SpeechController::statusChanged, progress,
            [this](const QString& text) { progress->setStatus(text, true); });
    connect(books, &BookSession::bookClosed, speech, &SpeechController::stop);
    connect(speech, &SpeechController::forgetBookRequested, books, &BookSession::forgetOpenBook);
    connect(speech, &SpeechController::openBookRequested, books, &BookSession::openWithDialog);

    // The window.
    connect(fullScreenAction, &QAction::triggered, windowManager,
            &WindowController::toggleFullScreen);
    connect(fullScreenKeyAction, &QAction::triggered, windowManager,
            &WindowController::toggleFullScreen);
    connect(exitFullScreenAction, &QAction::triggered, windowManager,
            &WindowController::exitFullScreen);
    connect(contextMenu, &QMenu::aboutToShow, windowManager,
            &WindowController::updatePopupCaptions);

    // Settings and key bindings.
    connect(settingsButton, &QToolButton::clicked, settings, &SettingsController::showDialog);
    connect(settingsAction, &QAction::triggered, settings, &SettingsController::showDialog);
    connect(settings, &SettingsController::opening, toolBar, &QWidget::hide);
    connect(settings, &SettingsController::applied, this, [this] {
        const Sets& s = state_.settings;
        windowManager->setMemoryTrimming(s.memoryTrimming);
        marks->setAutoSave(s.autoSaveMark);
        if (!s.showScrollBar)
            edgeScrollBar->hide();
    });
    connect(settings, &SettingsController::shortcutsRequested, shortcuts,
            &ShortcutController::showDialog);
    connect(settings, &SettingsController::voiceSettingsRequested, voiceSets,
            &VoiceSetsController::openVoiceSettings);
    connect(shortcuts, &ShortcutController::bossKeyPressed, windowManager,
            &WindowController::toggleByBossKey);
    connect(shortcuts, &ShortcutController::status, progress,
            [this](const QString& text) { progress->setStatus(text, true); });
    // Help, the update check and the about box.
    connect(helpButton, &QToolButton::clicked, helpButton, &QToolButton::showMenu);
    connect(helpPageAction, &QAction::triggered, help, &HelpController::showHelpPage);
    connect(checkUpdateAction, &QAction::triggered, help, &HelpController::checkForUpdate);
    connect(help, &HelpController::statusChanged, progress,
            [this](const QString& text) { progress->setStatus(text, true); });
    connect(aboutAction, &QAction::triggered, help, &HelpController::showAbout);

    // The program.
    connect(rebuildDatabaseAction, &QAction::triggered, upkeep, &DatabaseUpkeep::rebuild);
    connect(compactDatabaseAction, &QAction::triggered, upkeep, &DatabaseUpkeep::compact);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    connect(exitButton, &QToolButton::clicked, this, &QWidget::close);
}

// ---------------------------------------------------------------- window events

void MainWindow::placePage() {
    // The page lies below the tool bar while the bar is shown, so that the
    // bar never covers a line; hiding the bar gives its room to the page.
    const int top = toolBar->isVisibleTo(clientArea_) ? toolBar->height() : 0;
    const int w = clientArea_->width();
    const int h = std::max(0, clientArea_->height() - top);
    toolBar->setGeometry(0, 0, w, toolBar->height());
    view->setGeometry(0, top, w, h);
    const int barWidth = edgeScrollBar->width();
    edgeScrollBar->setGeometry(w - barWidth, top, barWidth, h);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((watched == clientArea_ && type == QEvent::Resize) ||
        (watched == toolBar && (type == QEvent::ShowToParent || type == QEvent::HideToParent)))
        placePage();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    progress->hideJumpBox();
    QMainWindow::mousePressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The bounds the window has when it is neither maximised nor full screen;
    // those are what the next start shows.
    const QRect normalBounds = normalGeometry();
    if (isFullScreen() || isMaximized())
        showNormal();
    lifecycle->storeAtClose(normalBounds);
    event->accept();
    emit closed();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && windowManager)
        windowManager->windowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    windowManager->dockSideWindows();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    books->openChosen(urls.first().toLocalFile());
}
