// The widgets, actions and menus of the main window: what it shows and
// where; the wiring of what they do lives in MainForm.cpp.

#include "app/MainWindow.h"
#include "navigation/FindBar.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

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

QMenu* namedMenu(QWidget* parent, const char* name) {
    auto* m = new QMenu(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

QAction* namedAction(QObject* parent, const QString& name, const QString& caption) {
    auto* a = new QAction(caption, parent);
    a->setObjectName(name);
    return a;
}

} // namespace

void MainWindow::buildActions() {
    openAction = namedAction(this, QStringLiteral("OpenFile1"), QStringLiteral("打开文件..."));
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction(openAction);

    for (int tag = 1; tag <= 5; ++tag) {
        historyActions[tag - 1] =
            namedAction(this, QStringLiteral("H%1").arg(tag), QStringLiteral("--无记录--"));
    }
    clearHistoryAction = namedAction(this, QStringLiteral("N2"), QStringLiteral("清空历史记录"));
    closeBookAction = namedAction(this, QStringLiteral("N3"), QStringLiteral("关闭文件"));
    closeBookAction->setEnabled(false);

    for (int tag = 1; tag <= 5; ++tag) {
        QAction* save = namedAction(this, QStringLiteral("SaveMark%1").arg(tag),
                                    QStringLiteral("书签&%1").arg(tag));
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + tag)));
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
    fullScreenKeyAction->setShortcut(QKeySequence(Qt::Key_F11));
    addAction(fullScreenKeyAction);
    exitFullScreenAction =
        namedAction(this, QStringLiteral("ExitFullScreen"), QStringLiteral("退出全屏"));
    exitFullScreenAction->setShortcut(QKeySequence(Qt::Key_Escape));
    addActions({fullScreenAction, exitFullScreenAction});
    changeSkinAction = namedAction(this, QStringLiteral("N4"), QStringLiteral("更换皮肤(&P)..."));
    defaultSkinAction = namedAction(this, QStringLiteral("N5"), QStringLiteral("恢复默认皮肤"));
    catalogueAction =
        namedAction(this, QStringLiteral("FileManager1"), QStringLiteral("书籍管理(&M)..."));
    settingsAction = namedAction(this, QStringLiteral("S1"), QStringLiteral("设置(&S)..."));

    speakAction = namedAction(this, QStringLiteral("VoiceSpeak1"), QStringLiteral("开始(&B)"));
    stopSpeakingAction =
        namedAction(this, QStringLiteral("VoiceStop1"), QStringLiteral("结束(&O)"));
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

    helpPageAction =
        namedAction(this, QStringLiteral("HelpCtrl"), QStringLiteral("帮助主题(&H)..."));
    helpPageAction->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(helpPageAction);
    checkUpdateAction =
        namedAction(this, QStringLiteral("CheckWeb"), QStringLiteral("检查更新(&C)..."));
    aboutAction = namedAction(this, QStringLiteral("About"), QStringLiteral("关于..."));

    openDialog.title = QStringLiteral("打开文件");
    openDialog.filter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*");
}

void MainWindow::buildMenus() {
    historyMenu = namedMenu(this, "HistoryList");
    for (QAction* item : historyActions)
        historyMenu->addAction(item);
    historyMenu->addSeparator();
    historyMenu->addAction(clearHistoryAction);
    historyMenu->addAction(closeBookAction);

    openBookmarkMenu = namedMenu(this, "RMarkList");
    saveBookmarkMenu = namedMenu(this, "SMarkList");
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
    encodingMenu = contextMenu->addMenu(QStringLiteral("编码(&E)"));
    encodingMenu->setObjectName(QStringLiteral("EncodingMenu"));
    contextMenu->addSeparator();
    contextMenu->addAction(findAction);
    contextMenu->addAction(copyAction);
    contextMenu->addAction(markAction);
    contextMenu->addSeparator();
    moreMenu = contextMenu->addMenu(QStringLiteral("其它功能(&O)"));
    moreMenu->setObjectName(QStringLiteral("O2"));
    moreMenu->addAction(rebuildDatabaseAction);
    moreMenu->addAction(compactDatabaseAction);
    moreMenu->addAction(saveAsAction);
    contextMenu->addAction(settingsAction);
    contextMenu->addAction(exitAction);
}

void MainWindow::buildToolBar() {
    // The tool bar lies over the top of the page, so that hiding it and
    // bringing it back never lays the page out again.
    toolBar = new QToolBar(clientArea_);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setFixedHeight(65);
    toolBar->setAutoFillBackground(true);
    toolBar->toggleViewAction()->setVisible(false);

    openButton = addButton(toolBar, "bsSkinMenuSpeedButton1", QStringLiteral("打开文件"),
                           QStyle::SP_DialogOpenButton);
    openButton->setToolTip(QStringLiteral("打开一个文件"));
    openButton->setMenu(historyMenu);
    openButton->setPopupMode(QToolButton::MenuButtonPopup);
    catalogueButton = addButton(toolBar, "bsSkinSpeedButton4", QStringLiteral("书籍管理"),
                                QStyle::SP_FileDialogDetailedView);
    catalogueButton->setToolTip(QStringLiteral("打开书籍管理"));
    toolBar->addSeparator();
    openBookmarkButton =
        addButton(toolBar, "oms", QStringLiteral("读取书签"), QStyle::SP_ArrowForward);
    openBookmarkButton->setToolTip(QStringLiteral("读取默认书签"));
    openBookmarkButton->setMenu(openBookmarkMenu);
    openBookmarkButton->setPopupMode(QToolButton::InstantPopup);
    saveBookmarkButton =
        addButton(toolBar, "sms", QStringLiteral("保存书签"), QStyle::SP_DialogSaveButton);
    saveBookmarkButton->setToolTip(QStringLiteral("保存默认书签"));
    saveBookmarkButton->setMenu(saveBookmarkMenu);
    saveBookmarkButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addSeparator();
    contentsButton =
        addButton(toolBar, "MenuButton", QStringLiteral("提取目录"), QStyle::SP_FileDialogListView);
    contentsButton->setEnabled(false);
    contentsButton->setToolTip(QStringLiteral("从文件中提取目录"));
    // Out of the way, so that the heading gone to is the page's first line.
    connect(contentsButton, &QToolButton::clicked, toolBar, &QWidget::hide);
    marksWindowButton = addButton(toolBar, "bsSkinSpeedButton1", QStringLiteral("标记窗口"),
                                  QStyle::SP_FileDialogContentsView);
    marksWindowButton->setToolTip(QStringLiteral("显示标记窗口"));
    settingsButton = addButton(toolBar, "bsSkinSpeedButton2", QStringLiteral("设置"),
                               QStyle::SP_FileDialogInfoView);
    settingsButton->setToolTip(QStringLiteral("参数设置"));
    toolBar->addSeparator();
    helpButton = addButton(toolBar, "bsSkinMenuSpeedButton2", QStringLiteral("帮助"),
                           QStyle::SP_DialogHelpButton);
    helpButton->setToolTip(QStringLiteral("帮助"));
    helpButton->setMenu(helpMenu);
    helpButton->setPopupMode(QToolButton::MenuButtonPopup);
    exitButton = addButton(toolBar, "bsSkinSpeedButton3", QStringLiteral("退出"),
                           QStyle::SP_DialogCloseButton);
    exitButton->setToolTip(QStringLiteral("退出程序"));
}

void MainWindow::buildClientArea() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    clientArea_ = new QWidget(central);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    view = new ReadingView(clientArea_);
    view->setObjectName(QStringLiteral("Read"));
    QFont viewFont(QStringLiteral("宋体"));
    viewFont.setPixelSize(16);
    view->setFont(viewFont);
    view->setMouseTracking(true);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    edgeScrollBar = new QScrollBar(Qt::Vertical, clientArea_);
    edgeScrollBar->setObjectName(QStringLiteral("MainScrollbar"));
    edgeScrollBar->setFixedWidth(19);
    edgeScrollBar->hide();
    clientArea_->installEventFilter(this);
    column->addWidget(clientArea_, 1);

    findBar = new FindBar(central);
    column->addWidget(findBar);

    setCentralWidget(central);
}

void MainWindow::buildStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("bsSkinStatusBar1"));
    bar->setFixedHeight(21);
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);

    statusLabel = new QLabel(bar);
    statusLabel->setObjectName(QStringLiteral("status"));
    statusLabel->setFixedWidth(200);
    progressBar = new QScrollBar(Qt::Horizontal, bar);
    progressBar->setObjectName(QStringLiteral("process1"));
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
    jumpBox->hide();

    bar->addWidget(statusLabel);
    bar->addWidget(progressBar, 1);
    bar->addWidget(positionLabel);
}
