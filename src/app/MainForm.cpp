/*
 * Builds the reader's main window and wires every command to the controller objects that carry it
 * out. The constructor runs in a fixed order: actions, then the menus that hold them, then the
 * client area, tool bar and status bar that use those menus, then the controllers, which are
 * handed references to the widgets, the reading state and the database. Last, connectCommands
 * joins action signals, controller signals and the context menu's aboutToShow hooks. FormCreate
 * must run after construction and before the window is shown. Resize, close, state-change, move
 * and drag-and-drop events are passed on to the controllers.
 */
#include "app/MainForm.h"

#include "app/DatabaseUpkeep.h"
#include "app/Lifecycle.h"
#include "app/NavigationFilter.h"
#include "app/SkinController.h"
#include "app/WindowController.h"
#include "dialogs/CopyController.h"
#include "dialogs/SettingsController.h"
#include "dialogs/ShortcutController.h"
#include "documents/BookSession.h"
#include "documents/ConversionController.h"
#include "documents/EncodingController.h"
#include "navigation/ContentsController.h"
#include "navigation/FindBar.h"
#include "navigation/FindController.h"
#include "navigation/MarkForm.h"
#include "navigation/MarksController.h"
#include "navigation/ProgressController.h"
#include "platform/ShortcutTable.h"
#include "view/TReadText.h"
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

namespace {

// Makes a flat tool button with text under a standard style icon, names it so it can be found by
// object name, and appends it to the bar, which becomes its parent.
QToolButton* addButton(QToolBar* bar, const char* name, const QString& caption,
                       QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // Keys are for the page: a focused button would take Space as a click.
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

// Creates an empty menu with an object name; the parent widget owns it.
QMenu* namedMenu(QWidget* parent, const char* name) {
    auto* m = new QMenu(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

// Creates an action with an object name and caption, owned by `parent`; shortcuts and enabled
// state are set by the caller.
QAction* namedAction(QObject* parent, const QString& name, const QString& caption) {
    auto* a = new QAction(caption, parent);
    a->setObjectName(name);
    return a;
}

} // namespace

// The build steps depend on each other: menus need the actions, the tool bar is parented to the
// client area and uses the menus, and controllers need every widget.
TReader::TReader(const QStringList& arguments, QWidget* parent)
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
    // The status bar's fixed 21 and the tool bar's fixed 65 are added to a 438-pixel page: 438 +
    // 65 + 21 gives a 689 x 524 window.
    resize(689, 438 + toolBar->height() + 21);
    // Made before createControllers, because MarksController and WindowController are both handed
    // this window.
    marksWindow = new TMarkF(this);

    // connectCommands must follow createControllers: it connects to controller pointers that are
    // null until then.
    createControllers();
    connectCommands();

    // Installed on the whole application, so the filter sees events for every widget; it is given
    // the view and the find bar's text box.
    navigation_ = new NavigationFilter(this, view, findBar->textBox);
    qApp->installEventFilter(navigation_);
}

TReader::~TReader() {
    // The filter is removed only while the application object still exists, so no event is routed
    // to it after the window has gone.
    if (qApp && navigation_)
        qApp->removeEventFilter(navigation_);
    // The controllers hold references to the reading state and the database,
    // which are members and go before the window's children do.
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

// A returned value means the process is to end at once; the window is then never set up further.
std::optional<int> TReader::FormCreate() {
    const std::optional<int> exitCode = lifecycle->start(arguments_);
    if (!exitCode) {
        // Shortcuts, memory trimming and the tray icon are set up only after start has run, and
        // only when the program goes on.
        shortcuts->load();
        windowManager->setMemoryTrimming(state_.Settings.Memory);
        windowManager->showTrayIcon();
    }
    return exitCode;
}

// ---------------------------------------------------------------- building the window

void TReader::buildActions() {
    openAction = namedAction(this, QStringLiteral("OpenFile1"), QStringLiteral("打开文件..."));
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Added to the window so Ctrl+O works while the window has focus, even though the action is in
    // no menu.
    addAction(openAction);

    // Five history slots, object names H1..H5 in array slots 0..4; they start with a placeholder
    // caption and are handed to BookSession.
    for (int tag = 1; tag <= 5; ++tag) {
        historyActions[tag - 1] =
            namedAction(this, QStringLiteral("H%1").arg(tag), QStringLiteral("--无记录--"));
    }
    clearHistoryAction = namedAction(this, QStringLiteral("N2"), QStringLiteral("清空历史记录"));
    closeBookAction = namedAction(this, QStringLiteral("N3"), QStringLiteral("关闭文件"));
    // Starts disabled; BookSession is handed this action with the history slots.
    closeBookAction->setEnabled(false);

    for (int tag = 1; tag <= 5; ++tag) {
        QAction* save = namedAction(this, QStringLiteral("SaveMark%1").arg(tag),
                                    QStringLiteral("书签&%1").arg(tag));
        // Ctrl plus the digit of the tag: Key_0 + 3 gives Key_3, so tag 3 is Ctrl+3.
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + tag)));
        // Saving and reading marks start disabled; both arrays go to MarksController in
        // createControllers.
        save->setEnabled(false);
        addAction(save);
        saveBookmarkActions[tag - 1] = save;

        QAction* open =
            namedAction(this, QStringLiteral("R%11").arg(tag), QStringLiteral("书签&%1").arg(tag));
        open->setEnabled(false);
        openBookmarkActions[tag - 1] = open;
    }
    markAction = namedAction(this, QStringLiteral("Markit1"), QStringLiteral("标记(&M)"));
    markAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    markAction->setEnabled(false);
    addAction(markAction);

    findAction = namedAction(this, QStringLiteral("Find1"), QStringLiteral("查找(&F)..."));
    findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(findAction);

    copyAction = namedAction(this, QStringLiteral("Copy1"), QStringLiteral("复制(&C)..."));
    copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    addAction(copyAction);
    toTraditionalAction = namedAction(this, QStringLiteral("G2"), QStringLiteral("简体转繁体(&G)"));
    toSimplifiedAction = namedAction(this, QStringLiteral("B1"), QStringLiteral("繁体转简体(&B)"));
    asStoredAction = namedAction(this, QStringLiteral("N17"), QStringLiteral("恢复原样(&N)"));

    autoTurnAction =
        namedAction(this, QStringLiteral("AutoCrossPage1"), QStringLiteral("自动翻页"));
    nextLineAction = namedAction(this, QStringLiteral("nextline1"), QStringLiteral("下一行"));
    nextPageAction = namedAction(this, QStringLiteral("NextPage1"), QStringLiteral("下一页"));
    nextParagraphAction =
        namedAction(this, QStringLiteral("NextParagraph"), QStringLiteral("下一段"));
    previousLineAction = namedAction(this, QStringLiteral("preline1"), QStringLiteral("上一行"));
    previousPageAction = namedAction(this, QStringLiteral("PrePage1"), QStringLiteral("上一页"));
    // Added to the window so their shortcuts work from the keyboard; none of these turning actions
    // is in a menu.
    addActions({autoTurnAction, nextLineAction, nextPageAction, nextParagraphAction,
                previousLineAction, previousPageAction});

    rebuildDatabaseAction =
        namedAction(this, QStringLiteral("RebuildDatabase"), QStringLiteral("重建数据库(&R)"));
    compactDatabaseAction =
        namedAction(this, QStringLiteral("ArchDatabase"), QStringLiteral("压缩数据库(&A)"));
    saveAsAction = namedAction(this, QStringLiteral("Saveas"), QStringLiteral("文件另存为(&S)..."));
    exitAction = namedAction(this, QStringLiteral("N8"), QStringLiteral("退出(&X)"));
    fullScreenAction = namedAction(this, QStringLiteral("FullScreen1"), QStringLiteral("全屏(&Q)"));
    // F11 as well, whatever the binding: the key every Linux desktop program
    // uses for it.
    fullScreenKeyAction = namedAction(this, QStringLiteral("FullScreenKey"), QString());
    // This action has no caption and sits in no menu; it only carries the key. Both it and
    // fullScreenAction toggle full screen.
    fullScreenKeyAction->setShortcut(QKeySequence(Qt::Key_F11));
    addAction(fullScreenKeyAction);
    exitFullScreenAction =
        namedAction(this, QStringLiteral("ExitFullScreen"), QStringLiteral("退出全屏"));
    // Escape leaves full screen through a separate action, so it never toggles back into it.
    exitFullScreenAction->setShortcut(QKeySequence(Qt::Key_Escape));
    addActions({fullScreenAction, exitFullScreenAction});
    changeSkinAction = namedAction(this, QStringLiteral("N4"), QStringLiteral("更换皮肤(&P)..."));
    defaultSkinAction = namedAction(this, QStringLiteral("N5"), QStringLiteral("恢复默认皮肤"));
    catalogueAction =
        namedAction(this, QStringLiteral("FileManager1"), QStringLiteral("书籍管理(&M)..."));
    settingsAction = namedAction(this, QStringLiteral("S1"), QStringLiteral("设置(&S)..."));

    speakAction = namedAction(this, QStringLiteral("VoiceSpeak1"), QStringLiteral("开始朗读(&S)"));
    stopSpeakingAction =
        namedAction(this, QStringLiteral("VoiceStop1"), QStringLiteral("停止朗读(&T)"));
    voiceSettingsAction =
        namedAction(this, QStringLiteral("N14"), QStringLiteral("语音设置(&S)..."));
    fasterVoiceAction =
        namedAction(this, QStringLiteral("VoiceSpeedAdd"), QStringLiteral("语音速度+"));
    slowerVoiceAction =
        namedAction(this, QStringLiteral("VoiceSpeedMul"), QStringLiteral("语音速度-"));
    louderVoiceAction =
        namedAction(this, QStringLiteral("VoiceVolAdd"), QStringLiteral("语音音量+"));
    quieterVoiceAction =
        namedAction(this, QStringLiteral("VoiceVolMul"), QStringLiteral("语音音量-"));
    addActions({speakAction, stopSpeakingAction, fasterVoiceAction, slowerVoiceAction,
                louderVoiceAction, quieterVoiceAction});

    helpPageAction = namedAction(this, QStringLiteral("HelpCtrl"), QStringLiteral("帮助主题(&H)"));
    helpPageAction->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(helpPageAction);
    checkUpdateAction =
        namedAction(this, QStringLiteral("CheckWeb"), QStringLiteral("检查更新(&U)"));
    aboutAction = namedAction(this, QStringLiteral("About"), QStringLiteral("关于(&A)..."));

    openDialog.Title = QStringLiteral("打开文件");
    // Pairs of caption and pattern separated by '|': a text-file entry, then an all-files entry.
    openDialog.Filter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*");
}

// Runs after buildActions: every menu here only groups actions made there.
void TReader::buildMenus() {
    historyMenu = namedMenu(this, "HistoryList");
    for (QAction* item : historyActions)
        historyMenu->addAction(item);
    historyMenu->addSeparator();
    historyMenu->addAction(clearHistoryAction);
    // The history menu becomes the drop-down of the open button.
    historyMenu->addAction(closeBookAction);

    openBookmarkMenu = namedMenu(this, "RMarkList");
    saveBookmarkMenu = namedMenu(this, "SMarkList");
    // Slot i of both menus is bookmark i + 1, matching the tags used in connectCommands.
    for (int i = 0; i < 5; ++i) {
        openBookmarkMenu->addAction(openBookmarkActions[i]);
        saveBookmarkMenu->addAction(saveBookmarkActions[i]);
    }
    helpMenu = namedMenu(this, "HelpList");
    helpMenu->addAction(helpPageAction);
    helpMenu->addAction(checkUpdateAction);
    helpMenu->addSeparator();
    helpMenu->addAction(aboutAction);

    contextMenu = namedMenu(this, "MainPop");
    contextMenu->addAction(fullScreenAction);
    contextMenu->addAction(catalogueAction);
    contextMenu->addActions({changeSkinAction, defaultSkinAction});
    contextMenu->addSeparator();
    // Submenus made by addMenu are owned by the context menu; their own object names are set next.
    voiceMenu = contextMenu->addMenu(QStringLiteral("语音(&V)"));
    voiceMenu->setObjectName(QStringLiteral("N9"));
    voiceMenu->addAction(speakAction);
    voiceMenu->addAction(stopSpeakingAction);
    voiceMenu->addSeparator();
    voiceMenu->addAction(voiceSettingsAction);
    conversionMenu = contextMenu->addMenu(QStringLiteral("简繁转换(&G)"));
    conversionMenu->setObjectName(QStringLiteral("G1"));
    conversionMenu->addAction(toTraditionalAction);
    conversionMenu->addAction(toSimplifiedAction);
    conversionMenu->addSeparator();
    conversionMenu->addAction(asStoredAction);
    // Left empty here; EncodingController fills it when a book opens or closes.
    encodingMenu = contextMenu->addMenu(QStringLiteral("编码(&E)"));
    encodingMenu->setObjectName(QStringLiteral("EncodingMenu"));
    contextMenu->addSeparator();
    contextMenu->addAction(findAction);
    contextMenu->addAction(copyAction);
    contextMenu->addAction(markAction);
    contextMenu->addSeparator();
    // The database commands and save-as sit in this submenu of the context menu.
    moreMenu = contextMenu->addMenu(QStringLiteral("其它功能(&O)"));
    moreMenu->setObjectName(QStringLiteral("O2"));
    moreMenu->addAction(rebuildDatabaseAction);
    moreMenu->addAction(compactDatabaseAction);
    moreMenu->addAction(saveAsAction);
    contextMenu->addAction(settingsAction);
    contextMenu->addAction(exitAction);
}

void TReader::buildToolBar() {
    // The tool bar lies over the top of the page, so that hiding it and
    // bringing it back never lays the page out again.
    toolBar = new QToolBar(clientArea_);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setFixedHeight(65);
    toolBar->setAutoFillBackground(true);
    // Hidden so the main window's own context menu offers no entry to hide the bar.
    toolBar->toggleViewAction()->setVisible(false);

    openButton = addButton(toolBar, "bsSkinMenuSpeedButton1", QStringLiteral("打开文件"),
                           QStyle::SP_DialogOpenButton);
    openButton->setToolTip(QStringLiteral("打开一个文件"));
    openButton->setMenu(historyMenu);
    // The main part of the button triggers openAction (connected in connectCommands); the arrow
    // shows the history.
    openButton->setPopupMode(QToolButton::MenuButtonPopup);
    catalogueButton = addButton(toolBar, "bsSkinSpeedButton4", QStringLiteral("书籍管理"),
                                QStyle::SP_FileDialogDetailedView);
    toolBar->addSeparator();
    openBookmarkButton =
        addButton(toolBar, "oms", QStringLiteral("读取书签"), QStyle::SP_ArrowForward);
    openBookmarkButton->setToolTip(QStringLiteral("读取默认书签"));
    openBookmarkButton->setMenu(openBookmarkMenu);
    // Instant popup: any click on the button opens the bookmark menu, and the button itself runs
    // no command.
    openBookmarkButton->setPopupMode(QToolButton::InstantPopup);
    saveBookmarkButton =
        addButton(toolBar, "sms", QStringLiteral("保存书签"), QStyle::SP_DialogSaveButton);
    saveBookmarkButton->setToolTip(QStringLiteral("保存默认书签"));
    saveBookmarkButton->setMenu(saveBookmarkMenu);
    saveBookmarkButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addSeparator();
    contentsButton =
        addButton(toolBar, "MenuButton", QStringLiteral("提取目录"), QStyle::SP_FileDialogListView);
    // Enabled and disabled by the bookOpened and bookClosed connections.
    contentsButton->setEnabled(false);
    marksWindowButton = addButton(toolBar, "bsSkinSpeedButton1", QStringLiteral("标记窗口"),
                                  QStyle::SP_FileDialogContentsView);
    marksWindowButton->setToolTip(QStringLiteral("显示标记窗口"));
    settingsButton = addButton(toolBar, "bsSkinSpeedButton2", QStringLiteral("设置"),
                               QStyle::SP_FileDialogInfoView);
    settingsButton->setToolTip(QStringLiteral("参数设置"));
    toolBar->addSeparator();
    helpButton = addButton(toolBar, "bsSkinMenuSpeedButton2", QStringLiteral("帮助"),
                           QStyle::SP_DialogHelpButton);
    helpButton->setMenu(helpMenu);
    helpButton->setPopupMode(QToolButton::MenuButtonPopup);
    exitButton = addButton(toolBar, "bsSkinSpeedButton3", QStringLiteral("退出"),
                           QStyle::SP_DialogCloseButton);
    exitButton->setToolTip(QStringLiteral("退出程序"));
}

// The client area has no layout: the view, the overlaid tool bar and the edge scroll bar are
// placed by hand in eventFilter on each resize.
void TReader::buildClientArea() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    clientArea_ = new QWidget(central);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    view = new TReadText(clientArea_);
    view->setObjectName(QStringLiteral("Read"));
    QFont viewFont(QStringLiteral("宋体"));
    viewFont.setPixelSize(16);
    view->setFont(viewFont);
    view->setMouseTracking(true);
    // The context menu is shown from customContextMenuRequested, connected in connectCommands.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    edgeScrollBar = new QScrollBar(Qt::Vertical, clientArea_);
    edgeScrollBar->setObjectName(QStringLiteral("MainScrollbar"));
    edgeScrollBar->setFixedWidth(19);
    // Starts hidden; the settings handler hides it again when the ScrollBar setting is off.
    edgeScrollBar->hide();
    // This window watches the client area's resize events; see eventFilter.
    clientArea_->installEventFilter(this);
    // Stretch 1 gives all spare height to the page; the find bar below keeps its own size.
    column->addWidget(clientArea_, 1);

    findBar = new FindBar(central);
    column->addWidget(findBar);

    setCentralWidget(central);
}

void TReader::buildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("bsSkinStatusBar1"));
    // Its fixed height is the 21 added in the constructor's resize.
    bar->setFixedHeight(21);
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);

    statusLabel = new QLabel(bar);
    statusLabel->setObjectName(QStringLiteral("status"));
    statusLabel->setFixedWidth(200);
    progressBar = new QScrollBar(Qt::Horizontal, bar);
    progressBar->setObjectName(QStringLiteral("process1"));
    // A minimal range with single and page steps of one, before ProgressController takes over the
    // bar.
    progressBar->setRange(1, 2);
    progressBar->setSingleStep(1);
    progressBar->setPageStep(1);
    positionLabel = new QLabel(QStringLiteral("1"), bar);
    positionLabel->setObjectName(QStringLiteral("process2"));
    positionLabel->setFixedWidth(131);
    positionLabel->setAlignment(Qt::AlignCenter);
    positionLabel->setToolTip(QStringLiteral("显示当前字数以及总字数"));
    jumpBox = new QLineEdit(bar);
    jumpBox->setObjectName(QStringLiteral("bsSkinEdit1"));
    jumpBox->setAlignment(Qt::AlignCenter);
    // The jump box is made hidden and never added to the bar; ProgressController is handed it, and
    // a mouse press on the window hides it.
    jumpBox->hide();

    // Left to right: status text, the progress bar taking all spare width, then the position
    // label.
    bar->addWidget(statusLabel);
    bar->addWidget(progressBar, 1);
    bar->addWidget(positionLabel);
}

// ---------------------------------------------------------------- controllers

void TReader::createControllers() {
    // Made first: EncodingController and Lifecycle both take a reference to it.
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
    // The window controller gets the progress controller's clock timer, so progress must be made
    // before it.
    windowParts.readingClock = &progress->clockTimer();
    windowParts.marksWindow = marksWindow;
    windowParts.fullScreen = fullScreenAction;
    windowParts.exitFullScreen = exitFullScreenAction;
    windowManager = new WindowController(windowParts, this);
    find = new FindController(state_, *view, *this, *findBar, *findAction, this);
    encodings = new EncodingController(*books, *encodingMenu, this);
    contents = new ContentsController(state_, *view, *this, *marks, this);
    copy = new CopyController(state_, *view, *this, *copyAction, *saveAsAction, this);
    conversion = new ConversionController(state_, *view, *conversionMenu->menuAction(), this);
    upkeep = new DatabaseUpkeep(database_, *this, this);
    // Lifecycle needs books, marks and progress, so it comes after all three.
    lifecycle = new Lifecycle(state_, database_, *view, *this, *books, *marks, *progress, this);
    skins = new SkinController(state_, *view, *this, *changeSkinAction, *defaultSkinAction, this);
    // The stored skin is applied once the settings have been loaded at start.
    connect(lifecycle, &Lifecycle::settingsLoaded, skins, &SkinController::applyStoredSkin);
    // A second start handed its book over: it opens here, in front.
    connect(lifecycle, &Lifecycle::bookHandedOver, this, [this](const QString& book) {
        // A hidden or minimised window is first shown through the window controller, so its own
        // shown state stays in step.
        if (isHidden() || isMinimized())
            windowManager->showHide();
        raise();
        activateWindow();
        // An empty name only brings the window to the front.
        if (!book.isEmpty())
            books->openFirstBook(book);
    });

    // The commands of the rebindable shortcuts, by id; id 1 is the boss key.
    std::array<QAction*, ShortcutTable::Count> bound{};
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

void TReader::connectCommands() {
    // Opening and closing books.
    connect(openAction, &QAction::triggered, books, &BookSession::openWithDialog);
    // The button triggers the action, so the button and Ctrl+O run the same path.
    connect(openButton, &QToolButton::clicked, openAction, &QAction::trigger);
    for (QAction* item : historyActions)
        connect(item, &QAction::triggered, books, [this, item] { books->openHistoryItem(item); });
    connect(clearHistoryAction, &QAction::triggered, books, &BookSession::clearHistory);
    connect(closeBookAction, &QAction::triggered, books, &BookSession::closeBookByCommand);

    // What follows a book's opening and closing.
    connect(books, &BookSession::statusChanged, progress, &ProgressController::setStatus);
    connect(books, &BookSession::statusResetRequested, progress,
            &ProgressController::showNextStatusMessage);
    connect(books, &BookSession::bookTextShown, progress, &ProgressController::spanBook);
    connect(books, &BookSession::bookOpened, marks, &MarksController::bookOpened);
    // The contents button is enabled exactly between bookOpened and bookClosed.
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
        // Tags 1..5 map to array slots 0..4 and to the same mark numbers in MarksController.
        connect(saveBookmarkActions[tag - 1], &QAction::triggered, marks,
                [this, tag] { marks->WriteMark(tag); });
        connect(openBookmarkActions[tag - 1], &QAction::triggered, marks,
                [this, tag] { marks->GotoMark(tag); });
    }
    // The mark command writes mark 6, which no bookmark slot uses.
    connect(markAction, &QAction::triggered, marks, [this] { marks->WriteMark(6); });
    connect(marksWindowButton, &QToolButton::clicked, marks, &MarksController::toggleMarksWindow);
    // aboutToShow hooks from several controllers refresh enabled states and captions just before
    // the context menu appears.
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

    // Copy and save-as.
    connect(copyAction, &QAction::triggered, copy, &CopyController::showCopyDialog);
    connect(saveAsAction, &QAction::triggered, copy, &CopyController::saveAs);
    // Copy and save-as are refreshed on open, on close and before the menu shows.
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
    // One line per command; the view's step count is fixed at 1 here.
    connect(nextLineAction, &QAction::triggered, view, [this] { view->nextLine(1); });
    connect(nextPageAction, &QAction::triggered, view, &TReadText::nextPage);
    connect(nextParagraphAction, &QAction::triggered, view, &TReadText::nextParagraph);
    connect(previousLineAction, &QAction::triggered, view, [this] { view->preLine(1); });
    connect(previousPageAction, &QAction::triggered, view, &TReadText::prePage);
    connect(view, &QWidget::customContextMenuRequested, contextMenu,
            [this](const QPoint& p) { contextMenu->popup(view->mapToGlobal(p)); });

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
    // The tool bar is hidden while the settings dialog opens.
    connect(settings, &SettingsController::opening, toolBar, &QWidget::hide);
    // After settings are applied, memory trimming and mark auto-saving are set again; the edge
    // scroll bar is only hidden here, never shown.
    connect(settings, &SettingsController::applied, this, [this] {
        const Sets& s = state_.Settings;
        windowManager->setMemoryTrimming(s.Memory);
        marks->setAutoSave(s.AutoSaveMark);
        if (!s.ScrollBar)
            edgeScrollBar->hide();
    });
    connect(settings, &SettingsController::shortcutsRequested, shortcuts,
            &ShortcutController::showDialog);
    // The boss key toggles the window through the window controller.
    connect(shortcuts, &ShortcutController::bossKeyPressed, windowManager,
            &WindowController::toggleByBossKey);
    connect(shortcuts, &ShortcutController::status, progress,
            [this](const QString& text) { progress->setStatus(text, true); });

    // The program.
    connect(rebuildDatabaseAction, &QAction::triggered, upkeep, &DatabaseUpkeep::rebuild);
    connect(compactDatabaseAction, &QAction::triggered, upkeep, &DatabaseUpkeep::compact);
    // Exit goes through close, so closeEvent stores the state before Closed is emitted.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    connect(exitButton, &QToolButton::clicked, this, &QWidget::close);
}

// ---------------------------------------------------------------- window events

void TReader::placeEdgeScrollBar() {
    // Puts the bar against the right edge at full height: a client area 689 wide with a 19-wide
    // bar places it at x = 670.
    const int w = edgeScrollBar->width();
    edgeScrollBar->setGeometry(clientArea_->width() - w, 0, w, clientArea_->height());
}

bool TReader::eventFilter(QObject* watched, QEvent* event) {
    // On each client area resize the view fills it, the tool bar spans its top and is raised above
    // the view, and the edge bar is placed again.
    if (watched == clientArea_ && event->type() == QEvent::Resize) {
        view->setGeometry(clientArea_->rect());
        toolBar->setGeometry(0, 0, clientArea_->width(), toolBar->height());
        toolBar->raise();
        placeEdgeScrollBar();
    }
    // The event is always passed on, so the resize itself still happens.
    return QMainWindow::eventFilter(watched, event);
}

void TReader::mousePressEvent(QMouseEvent* event) {
    // A press anywhere on the window itself closes the jump box before normal handling.
    progress->hideJumpBox();
    QMainWindow::mousePressEvent(event);
}

void TReader::closeEvent(QCloseEvent* event) {
    // The bounds the window has when it is neither maximised nor full screen;
    // those are what the next start shows.
    const QRect normalBounds = normalGeometry();
    if (isFullScreen() || isMaximized())
        showNormal();
    // Everything is stored before Closed is emitted, so code that ends the program on that signal
    // loses nothing.
    lifecycle->storeAtClose(normalBounds);
    event->accept();
    emit Closed();
}

void TReader::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The null check covers state changes delivered before createControllers has made the window
    // controller.
    if (event->type() == QEvent::WindowStateChange && windowManager)
        windowManager->windowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

void TReader::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The window controller moves the side windows so they stay docked to the main window.
    windowManager->dockSideWindows();
}

void TReader::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    // The drag is accepted only when its first URL is a local file; later URLs are not looked at.
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void TReader::dropEvent(QDropEvent* event) {
    // Only the first dropped file is opened; any others are ignored.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    books->openChosen(urls.first().toLocalFile());
}
