#include "app/Lifecycle.h"

#include "app/InstanceChannel.h"
#include "app/PluginPlaces.h"
#include "documents/BookSession.h"
#include "documents/FileNames.h"
#include "documents/PositionStore.h"
#include "navigation/MarksController.h"
#include "navigation/PointerHider.h"
#include "navigation/StatusMessages.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "storage/Schema.h"
#include "storage/SettingsStore.h"
#include "storage/SqliteLibrary.h"
#include "view/ReadingView.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

QString problem(const QString& table, const DatabaseError& e) {
    // A sound file that cannot be read now (locked, unreadable) needs no
    // repair: the cause is said, not the rebuild.
    if (!e.damaged() && !e.cause().isEmpty())
        return QStringLiteral("无法读取数据库中的 %1 表：%2。").arg(table, e.readerText());
    // A missing table already names itself in the reader's words.
    const QString& detail = e.message();
    if (detail.startsWith(Schema::tableProblemText(table)))
        return detail;
    return Lifecycle::tableProblemText(table, detail);
}

} // namespace

Lifecycle::Lifecycle(ReadingState& state, Database& db, ReadingView& view, QWidget& window,
                     BookSession& books, MarksController& marks, StatusMessages& status,
                     PointerHider& pointer, QObject* parent)
    : QObject(parent), state_(state), db_(db), view_(view), window_(window), books_(books),
      marks_(marks), status_(status), pointer_(pointer), instance_(new InstanceChannel(this)) {
    connect(instance_, &InstanceChannel::bookHandedOver, this, &Lifecycle::bookHandedOver);
}

QString Lifecycle::usageText() {
    return QStringLiteral("参数说明：\n-h:显示本信息\n-r:重建数据库\n<filename>:打开此文件");
}

QString Lifecycle::driverMissingText() {
    return QStringLiteral("找不到 SQLite 数据库程序库（libsqlite3.so.0），无法读写 data.dat。"
                          "请安装它：Debian/Ubuntu 上运行 sudo apt install libsqlite3-0，"
                          "其它系统请安装相应的 sqlite3 软件包，然后重新启动本程序。");
}

QString Lifecycle::tableProblemText(const QString& table, const QString& detail) {
    return Schema::tableProblemText(table, detail);
}

Lifecycle::CommandLine Lifecycle::parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // "-name.txt" that exists is a book, not an option.
        const bool option =
            !optionsEnded && a.startsWith(QLatin1Char('-')) && !QFileInfo::exists(a);
        if (option) {
            if (line.option.isEmpty() && line.file.isEmpty())
                line.option = a;
        } else if (line.file.isEmpty() && !a.isEmpty()) {
            line.file = a;
        }
    }
    return line;
}

std::optional<int> Lifecycle::start(const QStringList& arguments, FirstBook firstBook) {
    // A folder that cannot be made shows up as a database that cannot be
    // opened, below.
    QDir().mkpath(Paths::dataFolder());
    const CommandLine line = parseCommandLine(arguments);
    const QString& first = line.option;

    if (!SqliteLibrary::load()) {
        MessageBox::error(&window_, driverMissingText());
        return 0;
    }
    if (first == QLatin1String("-h")) {
        MessageBox::information(&window_, usageText());
        return 0;
    }
    if (const std::optional<int> exitCode = openDatabase(first))
        return exitCode;

    state_.settings = Sets();
    state_.settings.fileId = -1;
    // Each table is read under a guard of its own: a damaged one costs only
    // what it holds, and is named to the reader, who can rebuild the file.
    QStringList problems;
    readSettings(problems);
    // With one reader to a data folder, a reader already running takes the
    // book, and this start ends before it shows anything.
    const QString book = FileNames::absolute(FileNames::trimmed(line.file));
    if (instance_->claim(Paths::dataFolder(), state_.settings.singleInstance, book) ==
        InstanceChannel::Outcome::HandedOver)
        return 0;
    if (const DbResult<> history = books_.historyMenu().load(); !history.ok())
        problems << problem(QStringLiteral("historyinfo"), history.error());
    emit settingsLoaded();
    if (const DbResult<> values = SettingsStore::loadNameValues(db_, state_.settings); !values.ok())
        problems << problem(QStringLiteral("systeminfo2"), values.error());
    if (newDataFile_) {
        // Margins of about 5 % of the first window's width.
        state_.settings.marginLeft = state_.settings.marginRight = 48;
        state_.settings.marginTop = state_.settings.marginBottom = 32;
    }
    // systeminfo2 holds the margins and more of the page's look.
    view_.applySettings(state_.settings, ReadingView::PictureLoad::IfPresent);
    if (!problems.isEmpty())
        MessageBox::error(&window_, problems.join(QStringLiteral("\n\n")));
    books_.discoverPlugins(PluginPlaces::forProgram());
    status_.setStatus(QStringLiteral("程序启动完成！"));

    if (firstBook == FirstBook::AfterFirstPaint) {
        firstBook_ = line.file;
        window_.installEventFilter(this);
    } else {
        books_.openFirstBook(line.file);
    }
    // The idle-pointer clock starts with the window.
    pointer_.setLastMouseMove(pointer_.now());

    // Place the window in the middle of the desktop when it first shows,
    // keeping the stored size.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        window_.move(desk.center() - window_.rect().center());
    }
    return std::nullopt;
}

bool Lifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Paint && firstBook_) {
        window_.removeEventFilter(this);
        // After the paint has reached the screen.
        QTimer::singleShot(0, this, [this] {
            const QString book = *firstBook_;
            firstBook_.reset();
            books_.openFirstBook(book);
        });
    }
    return QObject::eventFilter(watched, event);
}

std::optional<int> Lifecycle::openDatabase(const QString& first) {
    const QString path = Paths::dataFile();
    DbResult<> opened;
    if (first == QLatin1String("-r")) {
        QFile::remove(path);
        opened = db_.open(path);
        if (opened.ok())
            opened = Schema::createTables(db_);
        if (opened.ok()) {
            db_.close();
            MessageBox::information(&window_, QStringLiteral("重建数据库成功！"));
            return 0;
        }
    } else {
        opened = openOrCreate(path);
    }
    if (!opened.ok()) {
        const DatabaseError& e = opened.error();
        const QFileInfo info(path);
        const bool damaged = e.damaged() || (info.exists() && !info.isFile());
        if (!damaged) {
            MessageBox::error(
                &window_,
                QStringLiteral("无法打开或创建数据库文件 %1：\n%2").arg(path, e.readerText()));
            return 1;
        }
        return replaceDamaged(path);
    }
    return std::nullopt;
}

DbResult<> Lifecycle::openOrCreate(const QString& path) {
    const QFileInfo info(path);
    // Something that is not a plain file (a folder, a pipe) is not opened at
    // all: SQLite would block reading a pipe.
    if (info.exists() && !info.isFile())
        return DatabaseError(QStringLiteral("%1 不是文件").arg(path));
    if (info.isFile() && info.size() == 0)
        QFile::remove(path);
    const bool existed = QFile::exists(path);
    if (const DbResult<> opened = db_.open(path); !opened.ok())
        return opened;
    if (!existed) {
        if (const DbResult<> created = Schema::createTables(db_); !created.ok())
            return created;
        newDataFile_ = true;
    }
    if (const DbResult<> checked = Schema::checkSystemInfo2(db_); !checked.ok())
        return checked;
    // Random bytes fail on the first statement; a cut or overwritten file
    // may pass it and fail only on the pages it lost.
    const DbResult<QList<Row>> check = db_.select(QStringLiteral("pragma quick_check"));
    if (!check.ok())
        return check.error();
    if (check.value().isEmpty() ||
        check.value().first().value(QStringLiteral("quick_check")) != QStringLiteral("ok"))
        return DatabaseError(QStringLiteral("数据库文件已损坏：%1").arg(path),
                             DatabaseError::Corrupt);
    return {};
}

std::optional<int> Lifecycle::replaceDamaged(const QString& path) {
    db_.close();
    const QString base = path + QStringLiteral(".bad-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + QStringLiteral("-%1").arg(n);
    if (!MessageBox::question(&window_, damagedText(path, aside)))
        return 1;
    // The file is set aside with its journal, so that a new file never
    // takes the old one's half-written pages for its own.
    if (!QDir().rename(path, aside)) {
        MessageBox::error(&window_,
                          QStringLiteral("无法将 %1 改名为 %2，数据库未重建。").arg(path, aside));
        return 1;
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString extra = path + QLatin1String(suffix);
        if (QFileInfo::exists(extra))
            QDir().rename(extra, aside + QLatin1String(suffix));
    }
    if (const DbResult<> opened = openOrCreate(path); !opened.ok()) {
        MessageBox::error(&window_, QStringLiteral("无法打开或创建数据库文件 %1：\n%2")
                                        .arg(path, opened.error().readerText()));
        return 1;
    }
    return std::nullopt;
}

QString Lifecycle::damagedText(const QString& path, const QString& aside) {
    return QStringLiteral("数据库文件 %1 已损坏，无法读取。\n\n"
                          "是否将它改名为 %2 保留下来，并新建一个数据库？"
                          "（新数据库中没有原来的设置、书签和历史记录。）")
        .arg(path, QFileInfo(aside).fileName());
}

void Lifecycle::readSettings(QStringList& problems) {
    WindowState window;
    DbResult<WindowState> read = SettingsStore::loadSettings(db_, state_.settings);
    if (read.ok())
        window = std::move(read).value();
    else
        problems << problem(QStringLiteral("systeminfo"), read.error()); // defaults serve this run
    state_.settingsRowId = window.rowId;
    if (newDataFile_) {
        // A new data folder's page: a CJK serif at a size that sets some 35
        // characters a line in the first window, with room between lines.
        // The exit stores them like any other choice.
        state_.settings.font.name = QStringLiteral("Noto Serif CJK SC");
        state_.settings.font.size = 17;
        state_.settings.lineSpacing = 8;
    }
    view_.setActive(false);
    view_.applySettings(state_.settings, ReadingView::PictureLoad::IfPresent);
    books_.positionStore().setFrequent(state_.settings.autoSaveMark);
    window_.setWindowTitle(window.caption);
    // Never larger than the desktop: a stored size from another machine (or
    // an edited file) could not be shown and would overflow its geometry.
    QSize size(window.width, window.height);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        if (newDataFile_) {
            // A first window in proportion to the desktop: about half its
            // width and most of its height, and room for a line of some 35
            // characters where the desktop has it.
            const QSize desk = screen->availableGeometry().size();
            size = QSize(std::min(desk.width() * 9 / 10, std::max(desk.width() * 11 / 20, 1000)),
                         std::min(desk.height() * 9 / 10, std::max(desk.height() * 4 / 5, 760)));
        }
        size = size.boundedTo(screen->virtualGeometry().size());
    }
    window_.move(window.left, window.top);
    window_.resize(size);
}

void Lifecycle::setClosingBySignal() {
    closingBySignal_ = true;
    db_.setBusyTimeout(500);
}

void Lifecycle::storeAtClose(const QRect& normalBounds) {
    // A later start opens its book itself from now on: this window takes no
    // more books, though the program may run on a moment after it has gone.
    delete instance_;
    instance_ = nullptr;
    for (;;) {
        const QStringList failures = storeEverything(normalBounds);
        if (failures.isEmpty())
            return;
        for (const QString& failure : failures)
            std::fprintf(stderr, "quillory: 保存数据出错：%s\n", failure.toUtf8().constData());
        // A signal gives no time to ask; a normal close asks until it is
        // stored or given up.
        if (closingBySignal_ || !MessageBox::retry(&window_, storeFailedText(failures.first())))
            return;
    }
}

QString Lifecycle::storeFailedText(const QString& cause) {
    return QStringLiteral("阅读位置和设置未能保存：%1。\n"
                          "请排除问题后点“重试”；点“放弃”将丢失这次的阅读位置。")
        .arg(cause);
}

QStringList Lifecycle::storeEverything(const QRect& normalBounds) {
    QStringList failures;
    books_.closeBook();
    if (!books_.positionStore().lastStoreError().isEmpty())
        failures << books_.positionStore().lastStoreError();
    // Start-up ended before data.dat was opened: there is nothing to store
    // into. A connection closed since (a failed rebuild) opens again.
    if (db_.path().isEmpty())
        return failures;
    WindowState window;
    window.caption = window_.windowTitle();
    window.left = normalBounds.x();
    window.top = normalBounds.y();
    window.height = normalBounds.height();
    window.width = normalBounds.width();
    window.rowId = state_.settingsRowId;
    const DbResult<> stored =
        SettingsStore::storeSettings(db_, state_.settings, window, state_.chosenFileName);
    if (!stored.ok())
        failures << stored.error().readerText();
    return failures;
}
