#include "app/MainForm.h"

#include "app/NavigationFilter.h"
#include "app/publicvar.h"
#include "documents/DocumentReader.h"
#include "documents/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "view/TColor.h"
#include "view/TReadText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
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
    bar->addWidget(b);
    return b;
}

QMenu* namedMenu(QWidget* parent, const char* name) {
    auto* m = new QMenu(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

TReader::TReader(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(arguments) {
    setObjectName(QStringLiteral("Reader"));
    setWindowTitle(QStringLiteral("Quillory V3.3.0"));
    QFont formFont(QStringLiteral("宋体"));
    formFont.setPixelSize(12);
    setFont(formFont);
    setAcceptDrops(true);

    buildActions();
    buildToolBar();
    buildClientArea();
    buildStatusBar();
    resize(689, 438 + ToolBar->sizeHint().height() + 21);

    navigation_ = new NavigationFilter(this, Read, findtext);
    qApp->installEventFilter(navigation_);
}

TReader::~TReader() {
    if (qApp && navigation_)
        qApp->removeEventFilter(navigation_);
}

// ---------------------------------------------------------------- building the window

void TReader::buildActions() {
    OpenFile1 = new QAction(QStringLiteral("打开文件..."), this);
    OpenFile1->setObjectName(QStringLiteral("OpenFile1"));
    OpenFile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(OpenFile1, &QAction::triggered, this, [this] { OpenFile1Execute(); });
    addAction(OpenFile1);

    HistoryList = namedMenu(this, "HistoryList");
    RMarkList = namedMenu(this, "RMarkList");
    SMarkList = namedMenu(this, "SMarkList");
    HelpList = namedMenu(this, "HelpList");

    MainPop = namedMenu(this, "MainPop");
    QAction* exit = MainPop->addAction(QStringLiteral("退出(&X)"));
    exit->setObjectName(QStringLiteral("N8"));
    connect(exit, &QAction::triggered, this, [this] { bsSkinSpeedButton3Click(); });

    OpenDialog1.Title = QStringLiteral("打开文件");
    OpenDialog1.Filter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*");
}

void TReader::buildToolBar() {
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setFixedHeight(65);
    ToolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    bsSkinMenuSpeedButton1 = addButton(ToolBar, "bsSkinMenuSpeedButton1",
                                       QStringLiteral("打开文件"), QStyle::SP_DialogOpenButton);
    bsSkinMenuSpeedButton1->setToolTip(QStringLiteral("打开一个文件"));
    bsSkinMenuSpeedButton1->setMenu(HistoryList);
    bsSkinMenuSpeedButton1->setPopupMode(QToolButton::MenuButtonPopup);
    connect(bsSkinMenuSpeedButton1, &QToolButton::clicked, OpenFile1, &QAction::trigger);

    bsSkinSpeedButton4 = addButton(ToolBar, "bsSkinSpeedButton4", QStringLiteral("书籍管理"),
                                   QStyle::SP_FileDialogDetailedView);
    ToolBar->addSeparator();
    oms = addButton(ToolBar, "oms", QStringLiteral("读取书签"), QStyle::SP_ArrowForward);
    oms->setMenu(RMarkList);
    oms->setPopupMode(QToolButton::InstantPopup);
    sms = addButton(ToolBar, "sms", QStringLiteral("保存书签"), QStyle::SP_DialogSaveButton);
    sms->setMenu(SMarkList);
    sms->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addSeparator();
    MenuButton = addButton(ToolBar, "MenuButton", QStringLiteral("提取目录"),
                           QStyle::SP_FileDialogListView);
    MenuButton->setEnabled(false);
    bsSkinSpeedButton1 = addButton(ToolBar, "bsSkinSpeedButton1", QStringLiteral("标记窗口"),
                                   QStyle::SP_FileDialogContentsView);
    bsSkinSpeedButton2 = addButton(ToolBar, "bsSkinSpeedButton2", QStringLiteral("设置"),
                                   QStyle::SP_FileDialogInfoView);
    ToolBar->addSeparator();
    bsSkinMenuSpeedButton2 = addButton(ToolBar, "bsSkinMenuSpeedButton2",
                                       QStringLiteral("帮助"), QStyle::SP_DialogHelpButton);
    bsSkinMenuSpeedButton2->setMenu(HelpList);
    bsSkinMenuSpeedButton2->setPopupMode(QToolButton::MenuButtonPopup);
    bsSkinSpeedButton3 = addButton(ToolBar, "bsSkinSpeedButton3", QStringLiteral("退出"),
                                   QStyle::SP_DialogCloseButton);
    bsSkinSpeedButton3->setToolTip(QStringLiteral("退出程序"));
    connect(bsSkinSpeedButton3, &QToolButton::clicked, this, [this] { bsSkinSpeedButton3Click(); });
}

void TReader::buildClientArea() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    clientArea_ = new QWidget(central);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    Read = new TReadText(clientArea_);
    Read->setObjectName(QStringLiteral("Read"));
    QFont viewFont(QStringLiteral("宋体"));
    viewFont.setPixelSize(16);
    Read->setFont(viewFont);
    Read->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Read, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { MainPop->popup(Read->mapToGlobal(p)); });
    MainScrollbar = new QScrollBar(Qt::Vertical, clientArea_);
    MainScrollbar->setObjectName(QStringLiteral("MainScrollbar"));
    MainScrollbar->setFixedWidth(19);
    MainScrollbar->hide();
    clientArea_->installEventFilter(this);
    column->addWidget(clientArea_, 1);

    FindBar = new QWidget(central);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    FindBar->setFixedHeight(35);
    auto* findRow = new QHBoxLayout(FindBar);
    findRow->setContentsMargins(4, 4, 4, 4);
    findtext = new QLineEdit(FindBar);
    findtext->setObjectName(QStringLiteral("findtext"));
    findRow->addWidget(findtext);
    FindBar->hide();
    column->addWidget(FindBar);

    setCentralWidget(central);
}

void TReader::buildStatusBar() {
    bsSkinStatusBar1 = new QStatusBar(this);
    bsSkinStatusBar1->setObjectName(QStringLiteral("bsSkinStatusBar1"));
    bsSkinStatusBar1->setFixedHeight(21);
    bsSkinStatusBar1->setSizeGripEnabled(false);
    setStatusBar(bsSkinStatusBar1);

    status = new QLabel(bsSkinStatusBar1);
    status->setObjectName(QStringLiteral("status"));
    status->setFixedWidth(200);
    process1 = new QScrollBar(Qt::Horizontal, bsSkinStatusBar1);
    process1->setObjectName(QStringLiteral("process1"));
    process1->setRange(1, 2);
    process1->setSingleStep(1);
    process1->setPageStep(1);
    process2 = new QLabel(QStringLiteral("1"), bsSkinStatusBar1);
    process2->setObjectName(QStringLiteral("process2"));
    process2->setFixedWidth(131);
    process2->setAlignment(Qt::AlignCenter);
    process2->setToolTip(QStringLiteral("显示当前字数以及总字数"));
    bsSkinEdit1 = new QLineEdit(bsSkinStatusBar1);
    bsSkinEdit1->setObjectName(QStringLiteral("bsSkinEdit1"));
    bsSkinEdit1->setAlignment(Qt::AlignCenter);
    bsSkinEdit1->hide();

    bsSkinStatusBar1->addWidget(status);
    bsSkinStatusBar1->addWidget(process1, 1);
    bsSkinStatusBar1->addWidget(process2);
}

void TReader::placeScrollBar() {
    const int w = MainScrollbar->width();
    MainScrollbar->setGeometry(clientArea_->width() - w, 0, w, clientArea_->height());
}

bool TReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == clientArea_ && event->type() == QEvent::Resize) {
        Read->setGeometry(clientArea_->rect());
        placeScrollBar();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TReader::setStatus(const QString& text, bool showNow) {
    status->setText(text);
    if (showNow && status->isVisible())
        status->repaint();
}

// ---------------------------------------------------------------- start-up and closing

QString TReader::usageText() {
    return QStringLiteral("参数说明：\r-h:显示本信息\r-r:重建数据库\r<filename>:打开此文件");
}

QString TReader::readErrorText() {
    return QStringLiteral(
        "读取文件出错，请确定你有读取此文件的权限，或者该文件正被其它程序使用！");
}

QString TReader::tooLargeText() {
    return QStringLiteral("文件过大，无法打开！只能打开小于2GB、且内存容得下的文本文件。");
}

std::optional<int> TReader::FormCreate() {
    // A data folder that cannot be made shows up when the data is first
    // stored; nothing here depends on it yet.
    QDir().mkpath(Paths::dataFolder());

    const QString first = arguments_.size() > 1 ? arguments_.at(1) : QString();
    if (first == QLatin1String("-h")) {
        MessageBox::information(this, usageText());
        return 0;
    }

    Settings.FileID = -1;
    applySettingsToView();
    placeScrollBar();
    Read->setMargins(QMargins(Settings.MarginLeft, Settings.MarginTop, Settings.MarginRight,
                              Settings.MarginBottom));
    setStatus(QStringLiteral("程序启动完成！"));

    if (!first.isEmpty() && !first.startsWith(QLatin1Char('-'))) {
        OpenDialog1.FileName = FileNames::trimmed(first);
        if (!OpenFile(OpenDialog1.FileName))
            OpenDialog1.FileName.clear();
    }

    // Place the window in the middle of the desktop when it first shows.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.center() - rect().center());
    }
    return std::nullopt;
}

void TReader::applySettingsToView() {
    Read->SetActive(false);
    Read->setFont(Settings.Font.toQFont());
    Read->setFontColor(colorFromTColor(Settings.Font.Color));
    Read->setColor(colorFromTColor(Settings.Color));
    Read->setBgMode(Settings.BgMode);
    Read->SetBgType(Settings.BgType);
    Read->setRows(Settings.RowSpacing);
    Read->setCols(Settings.ListSpacing);
    Read->setCrossTime(Settings.CrossTime);
    Read->setCrossType(Settings.CrossType);
    Read->SetAutoCross(Settings.AutoCrossPage);
}

void TReader::closeEvent(QCloseEvent* event) {
    if (isFullScreen() || isMaximized())
        showNormal();
    CloseBook();
    event->accept();
}

void TReader::bsSkinSpeedButton3Click() { close(); }

// ---------------------------------------------------------------- opening and closing books

bool TReader::OpenFile(const QString& Filename) {
    if (!CurrentFileName.isEmpty())
        CloseBook();
    setStatus(QStringLiteral("正在解码文件,这可能需要一段时间..."), true);

    // Every caller names the file in the open dialog first; the book is kept
    // under that chosen name, whatever file is read for it.
    OpenDialog1.FileName = Filename;
    const QString chosen = FileNames::bookName(OpenDialog1.FileName);
    const QString fileName = FileNames::bookName(Filename);

    DocumentReader::Result doc;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        doc = DocumentReader::read(fileName);
        QApplication::restoreOverrideCursor();
    }
    if (doc.status != DocumentReader::Status::Ok) {
        MessageBox::error(this, doc.status == DocumentReader::Status::TooLarge ? tooLargeText()
                                                                               : readErrorText());
        return false;
    }

    setStatus(QStringLiteral("正在读取书签..."));
    Settings.FileID = -1;

    Read->SetActive(false);
    Read->SetPos(1);
    Read->setFont(Settings.Font.toQFont());
    Read->setFontColor(colorFromTColor(Settings.Font.Color));
    Read->setColor(colorFromTColor(Settings.Color));
    Read->setBgMode(Settings.BgMode);
    Read->setBgFile(Settings.BgFile);
    Read->SetBgType(Settings.BgType);
    Settings.BgFile = Read->BgFile();
    Settings.BgType = Read->BgType();
    Read->setRows(Settings.RowSpacing);
    Read->setCols(Settings.ListSpacing);
    Read->setCrossTime(Settings.CrossTime);
    Read->setCrossType(Settings.CrossType);
    Read->SetAutoCross(Settings.AutoCrossPage);
    Read->SetText(std::move(doc.text));
    Read->SetActive(true);

    process1->setRange(1, Read->Length());
    MainScrollbar->setRange(1, Read->Length());

    CurrentFileName = chosen;
    MenuButton->setEnabled(true);

    if (Settings.AutoFullScreen)
        showFullScreen();
    setStatus(QStringLiteral("打开文件") + FileNames::filePart(chosen) + QStringLiteral("成功！"));
    return true;
}

void TReader::OpenFile1Execute() {
    for (;;) {
        setStatus(QStringLiteral("正在打开文件..."));
        if (!OpenDialog1.Execute(this)) {
            setStatus(QStringLiteral("程序启动完成！"));
            OpenDialog1.FileName = CurrentFileName;
            return;
        }
        if (OpenFile(OpenDialog1.FileName))
            return;
    }
}

int TReader::CloseBook() {
    const QString name = CurrentFileName.isEmpty() ? OpenDialog1.FileName : CurrentFileName;
    if (name.isEmpty())
        return 0;
    Read->SetActive(false);
    Read->SetText(QString());
    Read->SetPos(1);
    Read->SetAutoCross(false);
    CurrentFileName.clear();
    Settings.FileID = -1;
    process1->setRange(1, 2);
    process1->setValue(1);
    MainScrollbar->setRange(1, 2);
    MainScrollbar->setValue(1);
    process2->setText(QStringLiteral("1"));
    MenuButton->setEnabled(false);
    return 1;
}

// ---------------------------------------------------------------- dropped files

void TReader::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void TReader::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenDialog1.FileName = urls.first().toLocalFile();
    OpenFile(OpenDialog1.FileName);
}
