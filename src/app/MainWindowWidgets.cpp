// The widgets, actions and menus of the main window: what it shows and
// where; the wiring of what they do lives in MainWindow.cpp
// (connectCommands).

#include "app/MainWindow.h"
#include "navigation/FindBar.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds one tool button owned by the bar and appends it at the bar's end, so buttons appear in
// call order. The icon comes from the bar's current style, with the caption under it. The object
// name lets findChild and style-sheet selectors reach the button, and auto-raise keeps it flat
// until the pointer is over it. Callers add tool tips, menus and popup modes to the returned
// button.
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

// The exit button's icon. The style's close icon is a dark cross that the
// tool bar of a dark skin swallows; a red power sign reads on light and
// dark bars alike.
QIcon exitIcon() {
    // Draws the same sign at five sizes, so the icon has a pixmap near each size it is shown at
    // instead of scaling one. Every size shares the same proportions, so a 48-pixel pixmap gets a
    // 6-pixel stroke.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The stroke width is an eighth of the side (2 px at 16, 8 px at 64); round caps soften
        // the open ends of the ring and of the stroke.
        p.setPen(QPen(QColor(0xe0, 0x4b, 0x3a), size / 8.0, Qt::SolidLine, Qt::RoundCap));
        // A ring open at the top (angles in sixteenths of a degree, counter-
        // clockwise from three o'clock), and the stroke through the gap.
        const QRectF ring(size * 0.17, size * 0.2, size * 0.66, size * 0.66);
        // The ring's left edge (0.17) plus half its width (0.33) centres it at size/2, where the
        // stroke is drawn. The arc starts at 120° and runs 300°, leaving a 60° gap between 60° and
        // 120° that is centred on twelve o'clock.
        p.drawArc(ring, 120 * 16, 300 * 16);
        // The stroke runs from a tenth of the side down to the middle: at 48 px from y 4.8 to 24,
        // with the ring's centre at y 25.44, so it ends close to the ring's centre.
        p.drawLine(QPointF(size / 2.0, size * 0.1), QPointF(size / 2.0, size * 0.5));
        // The painter must finish before the pixmap is copied into the icon; left to the painter's
        // destructor, painting would end only after addPixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The menu is parented to the given widget, so it lives as long as that widget; the object name
// makes it reachable by name.
QMenu* namedMenu(QWidget* parent, const char* name) {
    auto* m = new QMenu(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

// Likewise for actions: owned by the parent and named. An & in the caption marks the mnemonic
// letter.
QAction* namedAction(QObject* parent, const QString& name, const QString& caption) {
    auto* a = new QAction(caption, parent);
    a->setObjectName(name);
    return a;
}

} // namespace

// Creates every action of the window, owned by the window, with its caption and shortcut; nothing
// is connected here. It must run before buildMenus and buildToolBar, which put these pointers into
// menus and buttons. Actions passed to addAction join the window's actions(): their shortcuts fire
// anywhere in the window even when no menu shows them, and a scan of actions() sees those keys as
// taken.
void MainWindow::buildActions() {
    openAction_ = namedAction(this, QStringLiteral("OpenFile1"), QStringLiteral("打开文件..."));
    openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // The open action is in no menu built here, so Ctrl+O works only because of this addAction.
    addAction(openAction_);

    // Five history slots, named H1 to H5, stored at indexes 0 to 4; all start with the same
    // placeholder caption.
    for (int tag = 1; tag <= 5; ++tag) {
        historyActions_[tag - 1] =
            namedAction(this, QStringLiteral("H%1").arg(tag), QStringLiteral("--无记录--"));
    }
    clearHistoryAction_ =
        namedAction(this, QStringLiteral("clearHistoryAction"), QStringLiteral("清空历史记录"));
    closeBookAction_ =
        namedAction(this, QStringLiteral("closeBookAction"), QStringLiteral("关闭文件"));
    // Starts disabled, like the bookmark and mark actions below.
    closeBookAction_->setEnabled(false);

    // Tag 1 to 5 gives slot tag − 1. Qt::Key_0 + tag is the matching digit key because digit key
    // codes run in order, so tag 3 saves with Ctrl+3. The & before the number makes the digit the
    // menu mnemonic. Only the save actions get shortcuts and join the window; the open actions are
    // reached through their menu.
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* save = namedAction(this, QStringLiteral("SaveMark%1").arg(tag),
                                    QStringLiteral("书签&%1").arg(tag));
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + tag)));
        save->setEnabled(false);
        addAction(save);
        saveBookmarkActions_[tag - 1] = save;

        QAction* open = namedAction(this, QStringLiteral("openBookmarkAction%1").arg(tag),
                                    QStringLiteral("书签&%1").arg(tag));
        open->setEnabled(false);
        openBookmarkActions_[tag - 1] = open;
    }
    markAction_ = namedAction(this, QStringLiteral("Markit1"), QStringLiteral("标记(&M)"));
    markAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    markAction_->setEnabled(false);
    addAction(markAction_);

    findAction_ = namedAction(this, QStringLiteral("Find1"), QStringLiteral("查找(&F)..."));
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(findAction_);

    copyAction_ = namedAction(this, QStringLiteral("Copy1"), QStringLiteral("复制(&C)..."));
    copyAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    addAction(copyAction_);
    toTraditionalAction_ =
        namedAction(this, QStringLiteral("G2"), QStringLiteral("简体转繁体(&G)"));
    toSimplifiedAction_ = namedAction(this, QStringLiteral("B1"), QStringLiteral("繁体转简体(&B)"));
    asStoredAction_ =
        namedAction(this, QStringLiteral("asStoredAction"), QStringLiteral("恢复原样(&N)"));

    autoTurnAction_ =
        namedAction(this, QStringLiteral("AutoCrossPage1"), QStringLiteral("自动翻页"));
    nextLineAction_ = namedAction(this, QStringLiteral("nextline1"), QStringLiteral("下一行"));
    nextPageAction_ = namedAction(this, QStringLiteral("NextPage1"), QStringLiteral("下一页"));
    nextParagraphAction_ =
        namedAction(this, QStringLiteral("NextParagraph"), QStringLiteral("下一段"));
    previousLineAction_ = namedAction(this, QStringLiteral("preline1"), QStringLiteral("上一行"));
    previousPageAction_ = namedAction(this, QStringLiteral("PrePage1"), QStringLiteral("上一页"));
    // No shortcut is set on these page moves here; joining the window's actions lets any shortcut
    // they get fire anywhere in the window.
    addActions({autoTurnAction_, nextLineAction_, nextPageAction_, nextParagraphAction_,
                previousLineAction_, previousPageAction_});

    rebuildDatabaseAction_ =
        namedAction(this, QStringLiteral("RebuildDatabase"), QStringLiteral("重建数据库(&R)"));
    compactDatabaseAction_ =
        namedAction(this, QStringLiteral("ArchDatabase"), QStringLiteral("压缩数据库(&A)"));
    saveAsAction_ =
        namedAction(this, QStringLiteral("Saveas"), QStringLiteral("文件另存为(&S)..."));
    exitAction_ = namedAction(this, QStringLiteral("exitAction"), QStringLiteral("退出(&X)"));
    fullScreenAction_ =
        namedAction(this, QStringLiteral("FullScreen1"), QStringLiteral("全屏(&Q)"));
    // F11 as well, whatever the binding: the key every Linux desktop program
    // uses for it.
    fullScreenKeyAction_ = namedAction(this, QStringLiteral("FullScreenKey"), QString());
    fullScreenKeyAction_->setShortcut(QKeySequence(Qt::Key_F11));
    addAction(fullScreenKeyAction_);
    exitFullScreenAction_ =
        namedAction(this, QStringLiteral("ExitFullScreen"), QStringLiteral("退出全屏"));
    exitFullScreenAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    addActions({fullScreenAction_, exitFullScreenAction_});
    changeSkinAction_ =
        namedAction(this, QStringLiteral("changeSkinAction"), QStringLiteral("更换皮肤(&P)..."));
    defaultSkinAction_ =
        namedAction(this, QStringLiteral("defaultSkinAction"), QStringLiteral("恢复默认皮肤"));
    catalogueAction_ =
        namedAction(this, QStringLiteral("FileManager1"), QStringLiteral("书籍管理(&M)..."));
    settingsAction_ = namedAction(this, QStringLiteral("S1"), QStringLiteral("设置(&S)..."));

    speakAction_ = namedAction(this, QStringLiteral("VoiceSpeak1"), QStringLiteral("开始(&B)"));
    stopSpeakingAction_ =
        namedAction(this, QStringLiteral("VoiceStop1"), QStringLiteral("结束(&O)"));
    voiceSettingsAction_ =
        namedAction(this, QStringLiteral("voiceSettingsAction"), QStringLiteral("语音设置(&S)..."));
    fasterVoiceAction_ =
        namedAction(this, QStringLiteral("VoiceSpeedAdd"), QStringLiteral("语音速度+"));
    slowerVoiceAction_ =
        namedAction(this, QStringLiteral("VoiceSpeedMul"), QStringLiteral("语音速度-"));
    louderVoiceAction_ =
        namedAction(this, QStringLiteral("VoiceVolAdd"), QStringLiteral("语音音量+"));
    quieterVoiceAction_ =
        namedAction(this, QStringLiteral("VoiceVolMul"), QStringLiteral("语音音量-"));
    addActions({speakAction_, stopSpeakingAction_, fasterVoiceAction_, slowerVoiceAction_,
                louderVoiceAction_, quieterVoiceAction_});

    helpPageAction_ =
        namedAction(this, QStringLiteral("HelpCtrl"), QStringLiteral("帮助主题(&H)..."));
    helpPageAction_->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(helpPageAction_);
    checkUpdateAction_ =
        namedAction(this, QStringLiteral("CheckWeb"), QStringLiteral("检查更新(&C)..."));
    aboutAction_ = namedAction(this, QStringLiteral("About"), QStringLiteral("关于..."));

    // Each filter pairs a label with its patterns; "*" lets the second entry list files of any
    // name.
    openDialog_.title = QStringLiteral("打开文件");
    openDialog_.filters = {{QStringLiteral("文本文件(*.txt)"), {QStringLiteral("*.txt")}},
                           {QStringLiteral("所有文件(*.*)"), {QStringLiteral("*")}}};
}

// Groups the actions into the window's menus. The same QAction objects serve menus, buttons and
// shortcuts, so enabling or renaming one shows everywhere. This needs buildActions first, and
// buildToolBar needs the history, bookmark and help menus made here.
void MainWindow::buildMenus() {
    historyMenu_ = namedMenu(this, "HistoryList");
    // The five history entries come first, in slot order, followed by a separator before the clear
    // and close entries.
    for (QAction* item : historyActions_)
        historyMenu_->addAction(item);
    historyMenu_->addSeparator();
    historyMenu_->addAction(clearHistoryAction_);
    historyMenu_->addAction(closeBookAction_);

    openBookmarkMenu_ = namedMenu(this, "RMarkList");
    saveBookmarkMenu_ = namedMenu(this, "SMarkList");
    // Slot i of both bookmark menus is the same bookmark number, i + 1, matching the five entries
    // of each array.
    for (int i = 0; i < 5; ++i) {
        openBookmarkMenu_->addAction(openBookmarkActions_[i]);
        saveBookmarkMenu_->addAction(saveBookmarkActions_[i]);
    }
    helpMenu_ = namedMenu(this, "HelpList");
    helpMenu_->addAction(helpPageAction_);
    helpMenu_->addAction(checkUpdateAction_);
    helpMenu_->addSeparator();
    helpMenu_->addAction(aboutAction_);

    // The page's context menu. Submenus made with addMenu are owned by it and get their object
    // names only after they are created.
    contextMenu_ = namedMenu(this, "MainPop");
    contextMenu_->addAction(fullScreenAction_);
    contextMenu_->addAction(catalogueAction_);
    contextMenu_->addActions({changeSkinAction_, defaultSkinAction_});
    contextMenu_->addSeparator();
    voiceMenu_ = contextMenu_->addMenu(QStringLiteral("语音(&V)"));
    voiceMenu_->setObjectName(QStringLiteral("voiceMenu"));
    voiceMenu_->addAction(speakAction_);
    voiceMenu_->addAction(stopSpeakingAction_);
    voiceMenu_->addSeparator();
    voiceMenu_->addAction(voiceSettingsAction_);
    conversionMenu_ = contextMenu_->addMenu(QStringLiteral("简繁转换(&G)"));
    conversionMenu_->setObjectName(QStringLiteral("G1"));
    conversionMenu_->addAction(toTraditionalAction_);
    conversionMenu_->addAction(toSimplifiedAction_);
    conversionMenu_->addSeparator();
    conversionMenu_->addAction(asStoredAction_);
    // The encoding submenu is created empty here.
    encodingMenu_ = contextMenu_->addMenu(QStringLiteral("编码(&E)"));
    encodingMenu_->setObjectName(QStringLiteral("EncodingMenu"));
    contextMenu_->addSeparator();
    contextMenu_->addAction(findAction_);
    contextMenu_->addAction(copyAction_);
    contextMenu_->addAction(markAction_);
    contextMenu_->addSeparator();
    // Rebuilding and compacting the database and save-as sit one level down, in this submenu.
    moreMenu_ = contextMenu_->addMenu(QStringLiteral("其它功能(&O)"));
    moreMenu_->setObjectName(QStringLiteral("O2"));
    moreMenu_->addAction(rebuildDatabaseAction_);
    moreMenu_->addAction(compactDatabaseAction_);
    moreMenu_->addAction(saveAsAction_);
    contextMenu_->addAction(settingsAction_);
    contextMenu_->addAction(exitAction_);
}

// Requires clientArea_ from buildClientArea, since the bar is its child, and the menus from
// buildMenus. The bar is not added with addToolBar, so QMainWindow neither places nor lists it.
// Moving, floating and its view toggle are all switched off, and auto-fill paints the bar's own
// background over the client area.
void MainWindow::buildToolBar() {
    // The tool bar takes the top of the client area while it is shown; the
    // page lies below it (MainWindow::placePage).
    toolBar_ = new QToolBar(clientArea_);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setFixedHeight(65);
    toolBar_->setAutoFillBackground(true);
    toolBar_->toggleViewAction()->setVisible(false);
    // The window filters the bar's own events as well as those of its buttons.
    toolBar_->installEventFilter(this);

    openButton_ =
        addButton(toolBar_, "openButton", QStringLiteral("打开文件"), QStyle::SP_DialogOpenButton);
    openButton_->setToolTip(QStringLiteral("打开一个文件"));
    openButton_->setMenu(historyMenu_);
    // With MenuButtonPopup, a click on the main part of the button clicks it, while its arrow
    // opens the history menu.
    openButton_->setPopupMode(QToolButton::MenuButtonPopup);
    catalogueButton_ = addButton(toolBar_, "catalogueButton", QStringLiteral("书籍管理"),
                                 QStyle::SP_FileDialogDetailedView);
    catalogueButton_->setToolTip(QStringLiteral("打开书籍管理"));
    toolBar_->addSeparator();
    openBookmarkButton_ =
        addButton(toolBar_, "oms", QStringLiteral("读取书签"), QStyle::SP_ArrowForward);
    openBookmarkButton_->setToolTip(QStringLiteral("读取默认书签"));
    openBookmarkButton_->setMenu(openBookmarkMenu_);
    // InstantPopup opens the bookmark menu on any press, so a bookmark is always picked by slot.
    openBookmarkButton_->setPopupMode(QToolButton::InstantPopup);
    saveBookmarkButton_ =
        addButton(toolBar_, "sms", QStringLiteral("保存书签"), QStyle::SP_DialogSaveButton);
    saveBookmarkButton_->setToolTip(QStringLiteral("保存默认书签"));
    saveBookmarkButton_->setMenu(saveBookmarkMenu_);
    saveBookmarkButton_->setPopupMode(QToolButton::InstantPopup);
    toolBar_->addSeparator();
    contentsButton_ = addButton(toolBar_, "MenuButton", QStringLiteral("提取目录"),
                                QStyle::SP_FileDialogListView);
    contentsButton_->setEnabled(false);
    contentsButton_->setToolTip(QStringLiteral("从文件中提取目录"));
    // Out of the way, so that the heading gone to is the page's first line.
    connect(contentsButton_, &QToolButton::clicked, toolBar_, &QWidget::hide);
    marksWindowButton_ = addButton(toolBar_, "marksWindowButton", QStringLiteral("标记窗口"),
                                   QStyle::SP_FileDialogContentsView);
    marksWindowButton_->setToolTip(QStringLiteral("显示标记窗口"));
    settingsButton_ = addButton(toolBar_, "settingsButton", QStringLiteral("设置"),
                                QStyle::SP_FileDialogInfoView);
    settingsButton_->setToolTip(QStringLiteral("参数设置"));
    toolBar_->addSeparator();
    helpButton_ =
        addButton(toolBar_, "helpButton", QStringLiteral("帮助"), QStyle::SP_DialogHelpButton);
    helpButton_->setToolTip(QStringLiteral("帮助"));
    helpButton_->setMenu(helpMenu_);
    helpButton_->setPopupMode(QToolButton::MenuButtonPopup);
    exitButton_ =
        addButton(toolBar_, "exitButton", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    // Replaces the style's close icon that addButton set.
    exitButton_->setIcon(exitIcon());
    exitButton_->setToolTip(QStringLiteral("退出程序"));
    // The main window watches the pointer entering the buttons (eventFilter).
    for (QToolButton* button : toolBar_->findChildren<QToolButton*>())
        button->installEventFilter(this);
}

// Builds the central widget as a column with no margins or gaps. The client area takes all spare
// height (stretch 1), and the find bar sits under it at its own height. It must run before
// buildToolBar. The page and the edge scroll bar are children of clientArea_, which has no layout,
// so no layout places them; the window filters clientArea_'s events.
void MainWindow::buildClientArea() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    clientArea_ = new QWidget(central);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    view_ = new ReadingView(clientArea_);
    view_->setObjectName(QStringLiteral("Read"));
    // A pixel size rather than a point size fixes the glyph height at 16 pixels.
    QFont viewFont(QStringLiteral("宋体"));
    viewFont.setPixelSize(16);
    view_->setFont(viewFont);
    // Mouse tracking delivers move events to the page, and to its filter, even while no button is
    // held.
    view_->setMouseTracking(true);
    // A right-click then emits customContextMenuRequested instead of the page building a menu
    // itself.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click on the page takes the keys back from the find box or the jump
    // box; holding the focus from the start, the page also gets the Menu
    // key's menu.
    view_->setFocusPolicy(Qt::ClickFocus);
    view_->setFocus();
    view_->installEventFilter(this);
    // The edge scroll bar is 19 pixels wide and starts hidden.
    edgeScrollBar_ = new QScrollBar(Qt::Vertical, clientArea_);
    edgeScrollBar_->setObjectName(QStringLiteral("MainScrollbar"));
    edgeScrollBar_->setFixedWidth(19);
    edgeScrollBar_->hide();
    clientArea_->installEventFilter(this);
    column->addWidget(clientArea_, 1);

    // The find bar goes below the page in the column.
    findBar_ = new FindBar(central);
    column->addWidget(findBar_);

    // The main window takes ownership of the column and everything in it.
    setCentralWidget(central);
}

// The status bar holds, left to right, the message label, the progress scroll bar taking all spare
// width, and the 131-pixel position label. Its height is fixed at 21 and it has no size grip.
void MainWindow::buildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setFixedHeight(21);
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);

    statusLabel_ = new QLabel(bar);
    statusLabel_->setObjectName(QStringLiteral("status"));
    // At least its old width, and as wide as its message: the progress bar
    // beside it gives way, so no message is cut.
    statusLabel_->setMinimumWidth(200);
    progressBar_ = new QScrollBar(Qt::Horizontal, bar);
    progressBar_->setObjectName(QStringLiteral("process1"));
    // Starts with the range 1 to 2 and single and page steps of 1, so each click moves by one
    // value.
    progressBar_->setRange(1, 2);
    progressBar_->setSingleStep(1);
    progressBar_->setPageStep(1);
    // Starts showing "1", centred.
    positionLabel_ = new QLabel(QStringLiteral("1"), bar);
    positionLabel_->setObjectName(QStringLiteral("process2"));
    positionLabel_->setFixedWidth(131);
    positionLabel_->setAlignment(Qt::AlignCenter);
    positionLabel_->setToolTip(QStringLiteral("显示当前字数以及总字数"));
    // The jump box is a child of the bar but is not added with addWidget, so the bar's layout does
    // not place it; it starts hidden.
    jumpBox_ = new QLineEdit(bar);
    jumpBox_->setObjectName(QStringLiteral("jumpBox"));
    jumpBox_->setAlignment(Qt::AlignCenter);
    jumpBox_->hide();

    bar->addWidget(statusLabel_);
    bar->addWidget(progressBar_, 1);
    bar->addWidget(positionLabel_);
}
