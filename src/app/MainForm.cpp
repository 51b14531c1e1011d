#include "app/MainForm.h"

#include "app/NavigationFilter.h"
#include "app/SettingsStore.h"
#include "app/publicvar.h"
#include "documents/BookRecords.h"
#include "documents/DocumentReader.h"
#include "documents/FileNames.h"
#include "navigation/MarkForm.h"
#include "navigation/MarkStore.h"
#include "navigation/MarkText.h"
#include "navigation/StatusLine.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "view/TColor.h"
#include "view/TReadText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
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

    TickCount = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
    buildActions();
    buildMarkActions();
    buildToolBar();
    buildClientArea();
    buildStatusBar();
    buildTimers();
    connectProgressBars();
    resize(689, 438 + ToolBar->sizeHint().height() + 21);

    MarkF = new TMarkF(this);
    connect(MarkF, &TMarkF::gotoMark, this, [this](int index) {
        if (index >= 0 && index < MarkList.size())
            Read->SetPos(MarkList.at(index));
    });
    connect(MarkF, &TMarkF::deleteMark, this, [this](int index) { DeleteMark(index); });
    connect(MarkF, &TMarkF::deleteAllMarks, this, [this] { DeleteAllMarks(); });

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
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* item = HistoryList->addAction(QStringLiteral("--无记录--"));
        item->setObjectName(QStringLiteral("H%1").arg(tag));
        connect(item, &QAction::triggered, this, [this, item] { H1Click(item); });
        H[tag - 1] = item;
    }
    HistoryList->addSeparator();
    N2 = HistoryList->addAction(QStringLiteral("清空历史记录"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    N3 = HistoryList->addAction(QStringLiteral("关闭文件"));
    N3->setObjectName(QStringLiteral("N3"));
    N3->setEnabled(false);
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });

    RMarkList = namedMenu(this, "RMarkList");
    SMarkList = namedMenu(this, "SMarkList");
    HelpList = namedMenu(this, "HelpList");

    RebuildDatabase = new QAction(QStringLiteral("重建数据库(&R)"), this);
    RebuildDatabase->setObjectName(QStringLiteral("RebuildDatabase"));
    connect(RebuildDatabase, &QAction::triggered, this, [this] { RebuildDatabaseExecute(); });
    ArchDatabase = new QAction(QStringLiteral("压缩数据库(&A)"), this);
    ArchDatabase->setObjectName(QStringLiteral("ArchDatabase"));
    connect(ArchDatabase, &QAction::triggered, this, [this] { ArchDatabaseExecute(); });

    MainPop = namedMenu(this, "MainPop");
    connect(MainPop, &QMenu::aboutToShow, this, [this] { updateBookCommands(); });
    O2 = MainPop->addMenu(QStringLiteral("其它功能(&O)"));
    O2->setObjectName(QStringLiteral("O2"));
    O2->addAction(RebuildDatabase);
    O2->addAction(ArchDatabase);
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
    oms->setToolTip(QStringLiteral("读取默认书签"));
    oms->setMenu(RMarkList);
    oms->setPopupMode(QToolButton::InstantPopup);
    sms = addButton(ToolBar, "sms", QStringLiteral("保存书签"), QStyle::SP_DialogSaveButton);
    sms->setToolTip(QStringLiteral("保存默认书签"));
    sms->setMenu(SMarkList);
    sms->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addSeparator();
    MenuButton =
        addButton(ToolBar, "MenuButton", QStringLiteral("提取目录"), QStyle::SP_FileDialogListView);
    MenuButton->setEnabled(false);
    bsSkinSpeedButton1 = addButton(ToolBar, "bsSkinSpeedButton1", QStringLiteral("标记窗口"),
                                   QStyle::SP_FileDialogContentsView);
    bsSkinSpeedButton1->setToolTip(QStringLiteral("显示标记窗口"));
    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, [this] { bsSkinSpeedButton1Click(); });
    bsSkinSpeedButton2 = addButton(ToolBar, "bsSkinSpeedButton2", QStringLiteral("设置"),
                                   QStyle::SP_FileDialogInfoView);
    ToolBar->addSeparator();
    bsSkinMenuSpeedButton2 = addButton(ToolBar, "bsSkinMenuSpeedButton2", QStringLiteral("帮助"),
                                       QStyle::SP_DialogHelpButton);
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
    Read->setMouseTracking(true);
    Read->installEventFilter(this);
    connect(Read, &TReadText::OnChanged, this, [this] { ReadChanged(); });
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
    status->installEventFilter(this);
    process2->installEventFilter(this);
    bsSkinEdit1->installEventFilter(this);
}

void TReader::placeScrollBar() {
    const int w = MainScrollbar->width();
    MainScrollbar->setGeometry(clientArea_->width() - w, 0, w, clientArea_->height());
}

bool TReader::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == clientArea_ && type == QEvent::Resize) {
        Read->setGeometry(clientArea_->rect());
        placeScrollBar();
    } else if (watched == Read) {
        viewMouseEvent(event);
    } else if (watched == status && type == QEvent::MouseButtonRelease) {
        ClearStatusTimer();
    } else if (watched == process2 && type == QEvent::MouseButtonRelease) {
        process2Click();
    } else if (watched == bsSkinEdit1 && type == QEvent::KeyPress) {
        return jumpBoxKey(static_cast<QKeyEvent*>(event)->key());
    }
    return QMainWindow::eventFilter(watched, event);
}

void TReader::mousePressEvent(QMouseEvent* event) {
    bsSkinEdit1->hide();
    QMainWindow::mousePressEvent(event);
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
    return QStringLiteral("读取文件出错，请确定你有读取此文件的权限，或者该文件正被其它程序使用！");
}

QString TReader::tooLargeText() {
    return QStringLiteral("文件过大，无法打开！只能打开小于2GB、且内存容得下的文本文件。");
}

QString TReader::driverMissingText() {
    return QStringLiteral(
        "数据库驱动文件丢失，请重新安装本程序，或者从SQLite官网上下载sqllite3.dll，"
        "并复制到本程序目录！");
}

std::optional<int> TReader::FormCreate() {
    // A folder that cannot be made shows up as a database that cannot be
    // opened, below.
    QDir().mkpath(Paths::dataFolder());
    const QString first = arguments_.size() > 1 ? arguments_.at(1) : QString();

    if (!SqliteLibrary::load()) {
        MessageBox::error(this, driverMissingText());
        return 0;
    }
    if (first == QLatin1String("-h")) {
        MessageBox::information(this, usageText());
        return 0;
    }
    if (const std::optional<int> exitCode = openDatabase(first))
        return exitCode;

    Settings = Sets();
    Settings.FileID = -1;
    applyLoadedSettings();
    // A table missing from an old or damaged file is reported; the reader
    // still starts, and "重建数据库" repairs the file.
    try {
        LoadHistory();
        SettingsStore::LoadNameValues(DB1, Settings);
    } catch (const DatabaseError& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    Read->setMargins(QMargins(Settings.MarginLeft, Settings.MarginTop, Settings.MarginRight,
                              Settings.MarginBottom));
    setStatus(QStringLiteral("程序启动完成！"));

    openFirstBook(first);
    // The idle-pointer clock starts with the window.
    ReadTag = TickCount();

    // Place the window in the middle of the desktop when it first shows,
    // keeping the stored size.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.center() - rect().center());
    }
    return std::nullopt;
}

std::optional<int> TReader::openDatabase(const QString& first) {
    const QString path = Paths::dataFolder() + QStringLiteral("data.dat");
    try {
        if (first == QLatin1String("-r")) {
            QFile::remove(path);
            DB1.open(path);
            Schema::CreateTables(DB1);
            DB1.close();
            MessageBox::information(this, QStringLiteral("重建数据库成功！"));
            return 0;
        }
        if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0)
            QFile::remove(path);
        const bool existed = QFile::exists(path);
        DB1.open(path);
        if (!existed)
            Schema::CreateTables(DB1);
        Schema::CheckSysteminfo2(DB1);
    } catch (const DatabaseError& e) {
        MessageBox::error(this, QStringLiteral("无法打开或创建数据库文件 %1：\r%2")
                                    .arg(path, QString::fromUtf8(e.what())));
        return 1;
    }
    return std::nullopt;
}

void TReader::applyLoadedSettings() {
    WindowState window;
    try {
        window = SettingsStore::LoadSettings(DB1, Settings);
    } catch (const DatabaseError& e) {
        // A damaged settings row: the defaults serve, and the row is
        // written again at exit.
        MessageBox::error(this, QString::fromUtf8(e.what()));
    }
    applySettingsToView();
    setWindowTitle(window.Caption);
    move(window.Left, window.Top);
    resize(window.Width, window.Height);
}

void TReader::applySettingsToView() {
    Read->SetActive(false);
    giveLookToView(false);
    if (Settings.AutoSaveMark)
        AutoMark1.start();
    else
        AutoMark1.stop();
}

void TReader::giveLookToView(bool bookOpening) {
    Read->setFont(Settings.Font.toQFont());
    Read->setFontColor(colorFromTColor(Settings.Font.Color));
    Read->setColor(colorFromTColor(Settings.Color));
    Read->setBgMode(Settings.BgMode);
    // Start-up names the picture only when it exists and keeps the stored
    // values; opening a book takes back what the view made of its picture.
    if (bookOpening || QFileInfo(Settings.BgFile).isFile())
        Read->setBgFile(Settings.BgFile);
    Read->SetBgType(Settings.BgType);
    if (bookOpening) {
        Settings.BgFile = Read->BgFile();
        Settings.BgType = Read->BgType();
    }
    Read->setRows(Settings.RowSpacing);
    Read->setCols(Settings.ListSpacing);
    Read->setCrossTime(Settings.CrossTime);
    Read->setCrossType(Settings.CrossType);
    Read->SetAutoCross(Settings.AutoCrossPage);
}

void TReader::openFirstBook(const QString& first) {
    QString name;
    if (!first.isEmpty() && !first.startsWith(QLatin1Char('-'))) {
        name = FileNames::trimmed(first);
    } else {
        const QString last = FileNames::trimmed(Settings.LastCloseFile);
        if (last.isEmpty() || !MessageBox::question(this, QStringLiteral("是否继续上次阅读？")))
            return;
        name = last;
    }
    OpenDialog1.FileName = name;
    try {
        if (!OpenFile(name))
            OpenDialog1.FileName.clear();
    } catch (const std::exception& e) {
        MessageBox::error(this, QString::fromUtf8(e.what()));
        OpenDialog1.FileName.clear();
    }
}

void TReader::closeEvent(QCloseEvent* event) {
    if (isFullScreen() || isMaximized())
        showNormal();
    CloseBook();
    if (DB1.isOpen()) {
        WindowState window;
        window.Caption = windowTitle();
        window.Left = x();
        window.Top = y();
        window.Height = height();
        window.Width = width();
        try {
            SettingsStore::StoreSettings(DB1, Settings, window, OpenDialog1.FileName);
        } catch (const DatabaseError&) {
            MessageBox::error(this, QStringLiteral("保存数据出错，请尝试修复数据库！"));
        }
    }
    event->accept();
    emit Closed();
}

void TReader::bsSkinSpeedButton3Click() {
    close();
}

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
    MarkList.clear();
    BookLook look = lookFromSettings();
    Settings.FileID = BookRecords::FindOrCreate(DB1, chosen, look, Settings.UseOneFont,
                                                static_cast<int>(doc.text.size()));
    if (!Settings.UseOneFont)
        applyBookLookToSettings(look);

    Read->SetActive(false);
    Read->SetPos(1);
    giveLookToView(true);
    Read->SetText(std::move(doc.text));
    Read->SetActive(true);

    process1->setRange(1, Read->Length());
    MainScrollbar->setRange(1, Read->Length());
    process1Change();

    CurrentFileName = chosen;
    // An open marks window shows the marks of the book now open.
    LoadMarkList(MarkF->isVisible() ? 1 : 0);
    GotoMark(0);
    N3->setEnabled(true);
    MenuButton->setEnabled(true);
    for (QAction* save : SaveMark)
        save->setEnabled(true);
    updateBookCommands();
    if (isVisible())
        BookRecords::StoreLastOpened(DB1, chosen);

    if (Settings.AutoFullScreen)
        showFullScreen();
    setStatus(QStringLiteral("打开文件") + FileNames::filePart(chosen) + QStringLiteral("成功！"));
    return true;
}

void TReader::OpenFile1Execute() {
    for (;;) {
        setStatus(QStringLiteral("正在打开文件..."));
        if (!OpenDialog1.Execute(this)) {
            ClearStatusTimer();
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
    // Only a book that was opened has a record to store and belongs in the
    // history; a name whose file failed to open does not.
    if (Settings.FileID >= 0) {
        try {
            WriteMark(0);
            BookRecords::StoreLook(DB1, Settings.FileID, lookFromSettings(), Read->Length());
            const QStringList history = historyNames();
            BookRecords::AddToHistory(DB1, name, history.value(0));
        } catch (const std::exception&) {
            // Nothing to tell the reader who is closing the book: the view is
            // emptied all the same.
        }
    }
    Read->SetActive(false);
    Read->SetText(QString());
    Read->SetPos(1);
    Read->SetAutoCross(false);
    CurrentFileName.clear();
    Settings.FileID = -1;
    N3->setEnabled(false);
    process1->setRange(1, 2);
    process1->setValue(1);
    MainScrollbar->setRange(1, 2);
    MainScrollbar->setValue(1);
    process2->setText(QStringLiteral("1"));
    MenuButton->setEnabled(false);
    for (QAction* save : SaveMark)
        save->setEnabled(false);
    updateBookCommands();
    try {
        LoadHistory();
    } catch (const std::exception&) {
    }
    return 1;
}

BookLook TReader::lookFromSettings() const {
    BookLook look;
    look.Color = Settings.Color;
    look.BgType = Settings.BgType;
    look.BgMode = Settings.BgMode;
    look.BgFile = Settings.BgFile;
    look.FontText = FonttoString(Settings.Font);
    return look;
}

void TReader::applyBookLookToSettings(const BookLook& look) {
    Settings.Color = look.Color;
    Settings.BgType = look.BgType;
    Settings.BgMode = look.BgMode;
    Settings.BgFile = look.BgFile;
    Settings.Font = StringtoFont(look.FontText, Settings.Font);
}

bool TReader::WriteMark(int num) {
    const QString name = CurrentFileName.isEmpty() ? OpenDialog1.FileName : CurrentFileName;
    if (name.isEmpty())
        return false;
    MarkStore::WriteMark(DB1, Settings.FileID, num, Read->Pos());
    LoadMarkList(num == 6 ? 1 : 0);
    if (num == 6)
        setStatus(QStringLiteral("标记成功！"));
    else if (num >= 1 && num <= 5)
        setStatus(QStringLiteral("保存书签%1成功！").arg(num));
    return true;
}

bool TReader::GotoMark(int num) {
    if (const std::optional<int> pos = MarkStore::MarkPosition(DB1, Settings.FileID, num))
        Read->SetPos(*pos);
    if (num != 0)
        setStatus(QStringLiteral("打开书签%1成功！").arg(num));
    return true;
}

// ---------------------------------------------------------------- marks

void TReader::buildMarkActions() {
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* save = new QAction(QStringLiteral("书签&%1").arg(tag), this);
        save->setObjectName(QStringLiteral("SaveMark%1").arg(tag));
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + tag)));
        save->setEnabled(false);
        connect(save, &QAction::triggered, this, [this, tag] { WriteMark(tag); });
        addAction(save);
        SaveMark[tag - 1] = save;
        SMarkList->addAction(save);

        QAction* open = RMarkList->addAction(QStringLiteral("书签&%1").arg(tag));
        open->setObjectName(QStringLiteral("R%11").arg(tag));
        open->setEnabled(false);
        connect(open, &QAction::triggered, this, [this, tag] { GotoMark(tag); });
        R[tag - 1] = open;
    }

    Markit1 = new QAction(QStringLiteral("标记(&M)"), this);
    Markit1->setObjectName(QStringLiteral("Markit1"));
    Markit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    Markit1->setEnabled(false);
    connect(Markit1, &QAction::triggered, this, [this] { WriteMark(6); });
    addAction(Markit1);
    MainPop->insertAction(O2->menuAction(), Markit1);
    MainPop->insertSeparator(O2->menuAction());

    AutoCrossPage1 = new QAction(QStringLiteral("自动翻页"), this);
    AutoCrossPage1->setObjectName(QStringLiteral("AutoCrossPage1"));
    connect(AutoCrossPage1, &QAction::triggered, this, [this] { AutoCrossPage1Execute(); });
    addAction(AutoCrossPage1);

    auto pageAction = [this](const char* name, const QString& caption, auto move) {
        QAction* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, move);
        addAction(a);
        return a;
    };
    nextline1 = pageAction("nextline1", QStringLiteral("下一行"), [this] { Read->nextLine(1); });
    NextPage1 = pageAction("NextPage1", QStringLiteral("下一页"), [this] { Read->nextPage(); });
    NextParagraph =
        pageAction("NextParagraph", QStringLiteral("下一段"), [this] { Read->nextParagraph(); });
    preline1 = pageAction("preline1", QStringLiteral("上一行"), [this] { Read->preLine(1); });
    PrePage1 = pageAction("PrePage1", QStringLiteral("上一页"), [this] { Read->prePage(); });
}

void TReader::updateBookCommands() {
    const bool open = !CurrentFileName.isEmpty();
    Markit1->setEnabled(open);
}

void TReader::LoadMarkList(int LoadType) {
    MarkList.clear();
    const MarkStore::BookMarks marks = MarkStore::LoadMarks(DB1, Settings.FileID);
    for (int n = 1; n <= 5; ++n) {
        const std::optional<int>& pos = marks.numbered[static_cast<size_t>(n)];
        if (!pos)
            continue; // a number without a row keeps its caption and state
        QAction* item = R[n - 1];
        item->setText(MarkText::bookmarkCaption(n, Read->Text(), *pos));
        item->setEnabled(*pos >= 0);
    }
    MarkList = marks.free;
    if (LoadType == 1 && MarkF) {
        QStringList lines;
        for (int pos : MarkList)
            lines << MarkText::markLine(Read->Text(), pos);
        MarkF->setMarks(lines, MarkList);
    }
}

void TReader::UpdateMarkList() {
    if (Settings.FileID >= 0)
        MarkStore::ReplaceFreeMarks(DB1, Settings.FileID, MarkList);
    LoadMarkList(1);
}

void TReader::DeleteMark(int num) {
    if (OpenDialog1.FileName.isEmpty() || num < 0 || num >= MarkList.size())
        return;
    try {
        MarkStore::DeleteFreeMarksAt(DB1, Settings.FileID, MarkList.at(num));
    } catch (const DatabaseError&) {
        MessageBox::error(this, QStringLiteral("删除标签出错！"));
    }
    LoadMarkList(1);
}

void TReader::DeleteAllMarks() {
    if (OpenDialog1.FileName.isEmpty())
        return;
    try {
        MarkStore::DeleteAllFreeMarks(DB1, Settings.FileID);
    } catch (const DatabaseError&) {
        MessageBox::error(this, QStringLiteral("删除标签出错！"));
    }
    LoadMarkList(1);
}

void TReader::AutoMark1Timer() {
    if (Read->Active())
        WriteMark(0);
}

void TReader::bsSkinSpeedButton1Click() {
    if (!MarkF->isVisible()) {
        MarkF->setGeometry(TMarkF::placement(frameGeometry(), MarkF->width()));
        LoadMarkList(1);
    }
    MarkF->setVisible(!MarkF->isVisible());
    if (MarkF->isVisible() && isFullScreen())
        MarkF->move(0, MarkF->y());
}

// ---------------------------------------------------------------- progress and status

void TReader::buildTimers() {
    AutoMark1.setInterval(10000);
    connect(&AutoMark1, &QTimer::timeout, this, [this] { AutoMark1Timer(); });
    ClearStatus.setInterval(5000);
    connect(&ClearStatus, &QTimer::timeout, this, [this] { ClearStatusTimer(); });
    ClearStatus.start();
    RunTime.setInterval(1000);
    connect(&RunTime, &QTimer::timeout, this, [this] { RunTimeTimer(); });
    RunTime.start();
}

void TReader::connectProgressBars() {
    for (QScrollBar* bar : {process1, MainScrollbar}) {
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { barAction(bar, action); });
    }
    connect(process1, &QAbstractSlider::valueChanged, this, [this] { process1Change(); });
    connect(MainScrollbar, &QAbstractSlider::valueChanged, this,
            [this] { moveViewFromBar(MainScrollbar); });
}

void TReader::barAction(QScrollBar* bar, int action) {
    // The arrows and the track move by lines and pages, not by characters.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
        bar->setSliderPosition(bar->value());
        break;
    default:
        return;
    }
    if (action == QAbstractSlider::SliderSingleStepAdd)
        Read->nextLine(1);
    else if (action == QAbstractSlider::SliderSingleStepSub)
        Read->preLine(1);
    else if (action == QAbstractSlider::SliderPageStepAdd)
        Read->nextPage();
    else
        Read->prePage();
}

void TReader::ReadChanged() {
    process1->setValue(Read->Pos());
    MainScrollbar->setValue(Read->Pos());
}

void TReader::moveViewFromBar(QScrollBar* bar) {
    const int p = bar->value();
    if (p != Read->Pos() && CurrentFileName.size() > 0)
        Read->SetPos(StatusLine::viewPositionForBar(p, bar->maximum()));
}

void TReader::process1Change() {
    const int p = process1->value();
    const int m = process1->maximum();
    process1->setToolTip(StatusLine::progressHint(p, m));
    process2->setText(StatusLine::progressLabel(p, m));
    moveViewFromBar(process1);
}

void TReader::process2Click() {
    bsSkinEdit1->setText(QString::number(process1->value()));
    bsSkinEdit1->setGeometry(process2->geometry());
    bsSkinEdit1->show();
    bsSkinEdit1->raise();
    bsSkinEdit1->setFocus();
    bsSkinEdit1->selectAll();
}

bool TReader::jumpBoxKey(int key) {
    if (key == Qt::Key_Escape) {
        bsSkinEdit1->hide();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (const std::optional<qint64> v =
                StatusLine::jumpTarget(bsSkinEdit1->text(), process1->maximum())) {
            Read->SetPos(static_cast<int>(*v));
            bsSkinEdit1->hide();
        } else {
            bsSkinEdit1->selectAll();
        }
        return true;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace)
        return false;
    // Moving inside the box is fine; any other character is dropped.
    return !(key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
             key == Qt::Key_End || key == Qt::Key_Delete || key == Qt::Key_Tab);
}

void TReader::showStatusMessage(int tag) {
    setStatus(StatusLine::message(tag, windowTitle(), QTime::currentTime(), RunTimeTag,
                                  OpenDialog1.FileName));
}

void TReader::ClearStatusTimer() {
    ClearStatusTag = ClearStatusTag + 1 > 4 ? 0 : ClearStatusTag + 1;
    showStatusMessage(ClearStatusTag);
    status->setToolTip(status->text());
}

void TReader::RunTimeTimer() {
    ++RunTimeTag;
    if (ClearStatusTag == 2 || ClearStatusTag == 3)
        showStatusMessage(ClearStatusTag);
    if (const std::optional<QString> text = StatusLine::reminder(RunTimeTag, Settings.AwokeHour))
        MessageBox::information(this, *text);
    if (isFullScreen() && TickCount() - ReadTag > 3000)
        setCursorHidden(isActiveWindow());
}

void TReader::setCursorHidden(bool hidden) {
    if (hidden == cursorHidden_)
        return;
    cursorHidden_ = hidden;
    if (hidden)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- mouse over the view

void TReader::viewMouseEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const int x = Read->mapTo(this, e->position().toPoint()).x();
        MainScrollbar->setVisible(Settings.ScrollBar && width() - x < MainScrollbar->width());
        if (MainScrollbar->isVisible())
            MainScrollbar->raise();
        ReadTag = TickCount();
        setCursorHidden(false);
        break;
    }
    case QEvent::MouseButtonPress:
        bsSkinEdit1->hide();
        if (Read->AutoCross()) {
            CrossPause = true;
            Read->SetAutoCross(false);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (CrossPause) {
            CrossPause = false;
            Read->SetAutoCross(true);
        }
        break;
    case QEvent::MouseButtonDblClick:
        AutoCrossPage1Execute();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- automatic turning

void TReader::AutoCrossPage1Execute() {
    if (AutoCrossPageTag == 0) {
        AutoCrossPageTag = 1;
        Read->SetAutoCross(true);
    } else {
        AutoCrossPageTag = 0;
        Read->SetAutoCross(false);
    }
}

// ---------------------------------------------------------------- history

QStringList TReader::historyNames() const {
    QStringList names;
    for (QAction* item : H) {
        const QString name = item->data().toString();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

void TReader::LoadHistory() {
    const QStringList names = BookRecords::LoadHistory(DB1);
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* item = H[tag - 1];
        const QString name = names.value(tag - 1);
        item->setData(name);
        if (!name.isEmpty()) {
            // "&" in a file name is shown, not taken as an accelerator.
            item->setText(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
            item->setEnabled(true);
            item->setVisible(true);
        } else {
            item->setText(QStringLiteral("--无记录--"));
            item->setEnabled(false);
            item->setVisible(tag == 1);
        }
    }
}

void TReader::H1Click(QAction* item) {
    OpenDialog1.FileName = item->data().toString();
    OpenFile(OpenDialog1.FileName);
}

void TReader::N2Click() {
    BookRecords::ClearHistory(DB1);
    LoadHistory();
}

void TReader::N3Click() {
    CloseBook();
    OpenDialog1.FileName.clear();
}

// ---------------------------------------------------------------- database upkeep

void TReader::RebuildDatabaseExecute() {
    if (Schema::Rebuild(DB1))
        MessageBox::information(this, QStringLiteral("重建数据库完成！"));
    else
        MessageBox::error(this, QStringLiteral("重建数据库失败！"));
}

void TReader::ArchDatabaseExecute() {
    Schema::Compact(DB1);
    MessageBox::information(this, QStringLiteral("压缩数据库完成！"));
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
