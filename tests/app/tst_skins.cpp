// Skins: reading and checking a skin file, the skin chosen and restored
// through the controller, and the skin kept in data.dat across runs of the
// real main window.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "app/SkinController.h"
#include "app/SkinDialog.h"
#include "app/SkinFile.h"
#include "app/SkinSelectors.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/ShortcutDialog.h"
#include "storage/ReadingState.h"
#include "support/AppFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The skins folder and the name are joined into one path.
QString shippedSkin(const QString& name) {
    return QStringLiteral(QUILLORY_SKINS_DIR "/") + name;
}

// Returns an empty string when the file cannot be opened, so a compare with the applied sheet then
// fails instead of the helper.
QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The colour that covers most of `image`.
QRgb mostCommonColour(const QImage& image) {
    // Counts each pixel's exact colour; with the strict compare below a tie keeps whichever colour
    // the hash visits first, and an empty image gives 0.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    return best;
}

// The colour that covers most of a widget as it is drawn.
QRgb dominantColour(QWidget& w) {
    // At least 240 by 160 pixels so a small size hint still leaves enough area for one colour to
    // dominate; polishing first brings the current style sheet in before the grab.
    w.resize(w.sizeHint().expandedTo(QSize(240, 160)));
    w.ensurePolished();
    return mostCommonColour(w.grab().toImage());
}

// The kinds of window a skin has to reach, each made afresh.
std::unique_ptr<QWidget> makeWindow(const QString& kind) {
    // Each kind carries the parts a skin has to reach; any other name, including dialog, gets a
    // plain QDialog.
    if (kind == QLatin1String("main window")) {
        auto w = std::make_unique<QMainWindow>();
        w->addToolBar(new QToolBar(w.get()));
        w->setStatusBar(new QStatusBar(w.get()));
        w->setCentralWidget(new QWidget(w.get()));
        return w;
    }
    if (kind == QLatin1String("menu")) {
        auto m = std::make_unique<QMenu>();
        for (const char* item : {"打开文件...", "查找(&F)...", "标记(&M)", "退出(&X)"})
            m->addAction(QString::fromUtf8(item));
        return m;
    }
    if (kind == QLatin1String("message box"))
        return std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("信息"),
                                             QStringLiteral("重建数据库成功！"));
    if (kind == QLatin1String("file dialog")) {
        auto d = std::make_unique<QFileDialog>();
        // The non-native dialog is built from Qt widgets, so a style sheet can style it.
        d->setOption(QFileDialog::DontUseNativeDialog);
        return d;
    }
    return std::make_unique<QDialog>();
}

// Chooses the skin at `path` as a reader does: "更换皮肤(&P)...", then the
// skin's line in "选择皮肤" when it is listed there, else "其它皮肤文件..."
// and the file dialog.
void choose(QAction& change, SkinController& skins, const QString& path) {
    // A failed check inside this helper only returns from it, and the test that called it is still
    // marked failed.
    change.trigger();
    SkinDialog* chooser = skins.chooser();
    QVERIFY(chooser);
    for (int row = 0; row < chooser->skinList->count(); ++row) {
        if (chooser->skinList->item(row)->data(Qt::UserRole).toString() == path) {
            chooser->skinList->setCurrentRow(row);
            chooser->okButton->click();
            QTRY_VERIFY(!skins.chooser());
            return;
        }
    }
    // The path is queued for the scripted file dialog before the button opens it.
    OpenFileDialog::setNextFileName(path);
    chooser->otherButton->click();
    QTRY_VERIFY(!skins.chooser());
}

} // namespace

// The file cases read and check skin sheets with no window, the controller cases drive a
// SkinController over a bare view, and the main-window cases go through the real window and
// data.dat across runs.
class TestSkins : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // The file and its checks.
    void read_rejectsWhatIsNoStyleSheet_data();
    void read_rejectsWhatIsNoStyleSheet();
    void apply_refusedSheetKeepsTheSheetInUse_data();
    void apply_refusedSheetKeepsTheSheetInUse();
    void folders_besideExecutableFirstThenInstalledData();
    void describe_nameAndDescriptionFromOpeningComment_data();
    void describe_nameAndDescriptionFromOpeningComment();
    void shippedSkins_styleEveryKindOfWindow_data();
    void shippedSkins_styleEveryKindOfWindow();
    void oldNames_becomeThePresentNames_data();
    void oldNames_becomeThePresentNames();
    void oldNames_styleTheWidgetsThatHadThem();

    // The controller.
    void change_appliesChosenSkinAndColoursThePage();
    void change_unusableFileLeavesLookAndSaysWhy_data();
    void change_unusableFileLeavesLookAndSaysWhy();
    void change_cancelChangesNothing();
    void chooser_listsSkinsByTheirNames();
    void page_pictureKeepsReadersColours();

    // The main window and data.dat.
    void mainWindow_skinItemsOpenThePopupMenu();
    void mainWindow_skinIsStoredAndAppliedAtNextStart();
    void mainWindow_missingStoredSkinFallsBackToBuiltInLook();
    void mainWindow_toolBarIconsStandOutInEverySkin_data();
    void mainWindow_toolBarIconsStandOutInEverySkin();

private:
    // Optional so each case gets a fresh folder in init and cleanup deletes it.
    std::optional<QTemporaryDir> tmp_;
    QString write(const QString& name, const QByteArray& bytes);
};

void TestSkins::init() {
    tmp_.emplace();
    QVERIFY(tmp_->isValid());
    // Message boxes and file dialogs are scripted, so they are recorded instead of waiting for a
    // user.
    MessageBox::setScripted(true);
    OpenFileDialog::setScripted(true);
    qApp->setStyleSheet(QString());
}

// The sheet is emptied again so the next case starts from the built-in look, and data.dat is
// removed so a stored skin does not carry over.
void TestSkins::cleanup() {
    qApp->setStyleSheet(QString());
    MessageBox::clearShown();
    QFile::remove(dataFile());
    tmp_.reset();
}

// Stops the whole run when the file cannot be written in full, as every later check would rest on
// it.
QString TestSkins::write(const QString& name, const QByteArray& bytes) {
    const QString path = tmp_->filePath(name);
    QFile f(path);
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// ---------------------------------------------------------------- the file

void TestSkins::read_rejectsWhatIsNoStyleSheet_data() {
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<QString>("problem");  // part of the reason given; empty: usable
    QTest::newRow("rules") << QByteArray("QWidget { color: #333; }\nQMenu { border: 1px; }")
                           << QString();
    QTest::newRow("braces in comments and strings")
        << QByteArray("/* { */ QLabel { qproperty-text: \"}{\"; font-family: '{'; }") << QString();
    QTest::newRow("GB18030 comment")
        << QByteArray("/* \xd2\xb9\xb6\xc1 */ QWidget { color: red; }") << QString();
    QTest::newRow("no file") << QByteArray() << QStringLiteral("无法读取");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("空的");
    QTest::newRow("blanks only") << QByteArray(" \n\t\n") << QStringLiteral("空的");
    // Lines count from 1, and the line given is where the unmatched brace opens, here 2.
    QTest::newRow("brace left open")
        << QByteArray("QWidget { color: red; }\nQMenu {\n  color: blue;\n")
        << QStringLiteral("第 2 行的“{”没有对应的“}”");
    QTest::newRow("brace too many")
        << QByteArray("QWidget { color: red; }\n}") << QStringLiteral("第 2 行多了一个“}”");
    // An unclosed comment is reported at the line where it starts, here 3.
    QTest::newRow("comment left open")
        << QByteArray("QWidget { color: red; }\n\n/* night") << QStringLiteral("第 3 行的注释");
    QTest::newRow("quote left open")
        << QByteArray("QLabel { qproperty-text: \"a; }") << QStringLiteral("第 1 行的引号");
    // A valid sheet just over the limit, and one at it.
    const QByteArray rule = "QWidget { color: #333; }\n";
    // Whole rules repeated once more than fit under the limit. Were the limit 1010 bytes, the
    // 25-byte rule would be repeated 41 times, 1025 bytes.
    QByteArray big = rule.repeated(SkinFile::MaxBytes / rule.size() + 1);
    QTest::newRow("over the size limit") << big << QStringLiteral("太大");
    // Cut back to whole rules: with that limit of 1010, 1010 minus 10 gives 1000 bytes, 40 rules,
    // at or just under the limit.
    big.truncate(SkinFile::MaxBytes - SkinFile::MaxBytes % rule.size());
    QTest::newRow("at the size limit") << big << QString();
}

void TestSkins::read_rejectsWhatIsNoStyleSheet() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const QString path =
        bytes.isNull() ? tmp_->filePath(QStringLiteral("none.qss")) : write("s.qss", bytes);
    // Confirms the file on disk holds exactly these bytes, so the size rows test the limit they
    // were built for.
    QVERIFY(bytes.isNull() || QFileInfo(path).size() == bytes.size());
    const SkinFile::Loaded loaded = SkinFile::read(path);
    // An empty expected problem means the sheet must load and be non-empty; any other row needs
    // the reason to contain the given fragment, printed when the check fails.
    if (problem.isEmpty()) {
        QVERIFY2(loaded.ok(), qPrintable(loaded.problem));
        QVERIFY(!loaded.sheet.isEmpty());
    } else {
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.problem.contains(problem), qPrintable(loaded.problem));
    }
}

void TestSkins::apply_refusedSheetKeepsTheSheetInUse_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("rules") << "QMenu { color: #333; }" << true;
    // Well paired, yet Qt's parser refuses them.
    QTest::newRow("no rule at all") << "dark night" << false;
    // Braces that pair up are not enough: Qt must also accept the sheet.
    QTest::newRow("rule without braces") << "QWidget color: red;" << false;
    QTest::newRow("broken selector") << "QWidget[ { color: red; }" << false;
}

void TestSkins::apply_refusedSheetKeepsTheSheetInUse() {
    QFETCH(QString, sheet);
    QFETCH(bool, accepted);
    const QString inUse = QStringLiteral("QWidget { color: #123456; }");
    // A sheet known to work is put in place first, so a refusal can be seen to keep it.
    QVERIFY(SkinFile::applyToApplication(inUse));
    QLabel probe(QStringLiteral("字"));
    probe.ensurePolished();
    QCOMPARE(probe.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));

    // The result reports whether Qt took the sheet; when it did not, the application keeps the
    // earlier sheet.
    QCOMPARE(SkinFile::applyToApplication(sheet), accepted);
    QCOMPARE(qApp->styleSheet(), accepted ? sheet : inUse);
    if (!accepted) // and it still draws with it
        QCOMPARE(probe.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
}

void TestSkins::folders_besideExecutableFirstThenInstalledData() {
    const QString root = tmp_->path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("bin")));
    const QString bin = root + QStringLiteral("/bin/");
    // Neither folder exists yet, so the list is empty: missing folders are left out.
    QCOMPARE(SkinFile::folders(bin), QStringList());
    QVERIFY(QDir(root).mkpath(QStringLiteral("share/quillory/skins")));
    // The installed folder is found from the bin path's parent.
    QCOMPARE(SkinFile::folders(bin), QStringList{root + QStringLiteral("/share/quillory/skins")});
    QVERIFY(QDir(root).mkpath(QStringLiteral("bin/skins")));
    // The folder beside the program comes before the installed one.
    QCOMPARE(SkinFile::folders(bin), (QStringList{root + QStringLiteral("/bin/skins"),
                                                  root + QStringLiteral("/share/quillory/skins")}));
}

void TestSkins::describe_nameAndDescriptionFromOpeningComment_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // The name is the comment's first line; the description is the lines after it up to the next
    // blank one, so the line after the second blank is dropped.
    QTest::newRow("as shipped")
        << QByteArray("/* 夜读\n *\n * 深色窗口和深色纸面，\n * 柔和的浅色文字。\n *\n"
                      " * 别的说明。\n */\nQWidget { color: red; }")
        << QStringLiteral("夜读") << QStringLiteral("深色窗口和深色纸面，柔和的浅色文字。");
    // Leading blank lines and CRLF line ends are allowed; a one-line comment gives a name and no
    // description.
    QTest::newRow("one line, CRLF, after blank lines")
        << QByteArray("\r\n\r\n/* 旧纸 */\r\nQWidget { color: red; }") << QStringLiteral("旧纸")
        << QString();
    // These English lines are joined with one blank, while the Chinese lines above are joined with
    // nothing between them.
    QTest::newRow("words keep their blanks")
        << QByteArray("/** Dusk\n * A dim page\n * for late reading.\n */")
        << QStringLiteral("Dusk") << QStringLiteral("A dim page for late reading.");
    QTest::newRow("GB18030") << QByteArray("/* \xd2\xb9\xb6\xc1 */ QWidget { color: red; }")
                             << QStringLiteral("夜读") << QString();
    // Without a usable opening comment the file's base name, here s, is the name; a later comment
    // does not count.
    QTest::newRow("no opening comment")
        << QByteArray("QWidget { color: red; } /* 夜读 */") << QStringLiteral("s") << QString();
    QTest::newRow("empty comment")
        << QByteArray("/**/ QWidget { }") << QStringLiteral("s") << QString();
    QTest::newRow("comment left open") << QByteArray("/* 夜读") << QStringLiteral("s") << QString();
    QTest::newRow("no file") << QByteArray() << QStringLiteral("s") << QString();
}

void TestSkins::describe_nameAndDescriptionFromOpeningComment() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // The path is echoed back even when the file is missing.
    const QString path =
        bytes.isNull() ? tmp_->filePath(QStringLiteral("s.qss")) : write("s.qss", bytes);
    const SkinFile::Described described = SkinFile::describe(path);
    QCOMPARE(described.path, path);
    QCOMPARE(described.name, name);
    QCOMPARE(described.description, description);
}

void TestSkins::shippedSkins_styleEveryKindOfWindow_data() {
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("window");
    const QStringList skins =
        QDir(QStringLiteral(QUILLORY_SKINS_DIR)).entryList({QStringLiteral("*.qss")}, QDir::Files);
    // Exactly these three shipped skins are expected, so adding or renaming one means changing
    // this list.
    QCOMPARE(skins, (QStringList{"contrast.qss", "night.qss", "sepia.qss"}));
    // Each skin is tried with each of the five window kinds, fifteen rows in all.
    for (const QString& skin : skins)
        for (const char* window : {"main window", "menu", "dialog", "message box", "file dialog"})
            QTest::addRow("%s %s", qPrintable(skin), window) << skin << QString::fromUtf8(window);
}

void TestSkins::shippedSkins_styleEveryKindOfWindow() {
    QFETCH(QString, skin);
    QFETCH(QString, window);
    const SkinFile::Loaded loaded = SkinFile::read(shippedSkin(skin));
    QVERIFY2(loaded.ok(), qPrintable(loaded.problem));

    // Each window is built afresh before and after the sheet, so nothing polished under one look
    // carries into the other.
    const QRgb builtIn = dominantColour(*makeWindow(window));
    // The sheet is set on the application directly here.
    qApp->setStyleSheet(loaded.sheet);
    const QRgb skinned = dominantColour(*makeWindow(window));
    // The skin must change the colour covering most of the window; the skinned colour is printed
    // when it does not.
    QVERIFY2(skinned != builtIn, qPrintable(QColor(skinned).name()));
}

void TestSkins::oldNames_becomeThePresentNames_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("renamed");
    // An old object name becomes the present one, keeping any type and state written around it.
    QTest::newRow("one widget") << "#bsSkinSpeedButton2 { color: red; }"
                                << "#settingsButton { color: red; }";
    QTest::newRow("with its type and state")
        << "QToolButton#bsSkinSpeedButton2:hover, QLabel { border: none; }"
        << "QToolButton#settingsButton:hover, QLabel { border: none; }";
    // One old name used in several dialogs becomes one selector for each, qualified by its
    // dialog's class.
    QTest::newRow("a name several dialogs used")
        << "#bsSkinButton3 { color: red; }"
        << "ContentsDialog #deleteButton, SettingsDialog #okButton, "
           "ShortcutDialog #cancelButton { color: red; }";
    // A name after an ancestor selector, or after a comma and line break, is still renamed.
    QTest::newRow("after an ancestor the sheet names")
        << "QDialog #bsSkinButton4,\n#bsSkinEdit1 { color: red; }"
        << "QDialog #cancelButton,\n#jumpBox { color: red; }";
    QTest::newRow("a comment before it") << "/* 设置, 退出 */\n#bsSkinSpeedButton2 {}"
                                         << "/* 设置, 退出 */\n#settingsButton {}";
    // Names inside comments and strings, and longer names that begin with an old one, are left
    // alone.
    const QString untouched =
        QStringLiteral("/* #bsSkinEdit1 */ QLabel { qproperty-text: \"#bsSkinEdit1\"; }\n"
                       "#bsSkinEdit10, #Read { color: #b59c72; }");
    QTest::newRow("declarations, comments, longer names") << untouched << untouched;
}

void TestSkins::oldNames_becomeThePresentNames() {
    QFETCH(QString, sheet);
    QFETCH(QString, renamed);
    QCOMPARE(SkinSelectors::withCurrentNames(sheet), renamed);
    // Read from a file, the skin comes with the present names.
    const SkinFile::Loaded loaded = SkinFile::read(write("old.qss", sheet.toUtf8()));
    // Reading the file applies the renaming, so the loaded sheet already holds the present names.
    QVERIFY2(loaded.ok(), qPrintable(loaded.problem));
    QCOMPARE(loaded.sheet, renamed);
}

// A skin written for the old names styles the same widgets: the settings
// button, and of the buttons that shared a name only those that had it.
void TestSkins::oldNames_styleTheWidgetsThatHadThem() {
    // Two rules in old names: the settings button's, and a QPushButton one for a name several
    // dialogs shared.
    const SkinFile::Loaded loaded =
        SkinFile::read(write("old.qss", "#bsSkinSpeedButton2 { color: #010203; }\n"
                                        "QPushButton#bsSkinButton3 { color: #010203; }"));
    QVERIFY(loaded.ok());
    QVERIFY(SkinFile::applyToApplication(loaded.sheet));
    const QColor skinned(0x01, 0x02, 0x03);

    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // The settings button took over the first old name, so it must show the colour.
    QWidget* settingsButton = named(reader, "settingsButton");
    settingsButton->ensurePolished();
    QCOMPARE(settingsButton->palette().color(QPalette::ButtonText), skinned);

    SettingsDialog settings(Sets{});
    ShortcutDialog shortcuts(ShortcutTable::defaultValues(), false);
    // From the renaming rows above, the old shared name became the settings dialog's OK button and
    // the shortcut dialog's cancel button only, so those two take the colour and the other two do
    // not.
    const QList<std::pair<QPushButton*, bool>> buttons = {
        {settings.okButton, true},
        {settings.cancelButton, false},
        {shortcuts.cancelButton, true},
        {shortcuts.okButton, false},
    };
    for (const auto& [button, hadTheName] : buttons) {
        button->ensurePolished();
        QCOMPARE(button->palette().color(QPalette::ButtonText) == skinned, hadTheName);
    }
}

// ---------------------------------------------------------------- the controller

namespace {

// A controller with what it drives, without a main window.
struct Skinning {
    // Declaration order matters: the controller is built last, from references to the members
    // above, which by then exist.
    ReadingState state;
    QWidget window;
    ReadingView view;
    QAction change{QStringLiteral("更换皮肤(&P)...")};
    QAction restore{QStringLiteral("恢复默认皮肤")};
    SkinController skins{state, view, window, change, restore};
    Skinning() {
        view.setObjectName(QStringLiteral("Read")); // as in the main window
        skins.setFolders({QStringLiteral(QUILLORY_SKINS_DIR)});
        view.resize(200, 120);
        // The view is shown so the sheet styles it.
        view.show(); // a style sheet styles widgets once they are shown
    }
    // Samples one pixel of the rendered page, compared with whole colours rather than text.
    QRgb pageCorner() const { return view.page().pixel(1, 1); }
};

} // namespace

void TestSkins::change_appliesChosenSkinAndColoursThePage() {
    Skinning s;
    // With no skin chosen the restore action stays hidden.
    QVERIFY(!s.restore.isVisible());
    // The reader's own page colour, which the skin must not overwrite.
    const QRgb readers = s.view.color().rgb();
    QCOMPARE(s.pageCorner(), readers);

    // Night is chosen through the dialog, as a user would.
    const QString night = shippedSkin(QStringLiteral("night.qss"));
    choose(s.change, s.skins, night);
    // The applied sheet is the file's text unchanged, and its path is kept in the settings.
    QCOMPARE(qApp->styleSheet(), fileText(night));
    QCOMPARE(s.state.settings.skinFile, night);
    QVERIFY(s.restore.isVisible());
    // The night skin darkens the page and lightens its text.
    QVERIFY(s.view.skinPageColor().isValid());
    // The page uses the skin's colour over the reader's.
    QCOMPARE(s.pageCorner(), s.view.skinPageColor().rgb());
    QVERIFY(s.view.skinPageColor().lightness() < 60);
    QVERIFY(s.view.skinTextColor().lightness() > 150);
    // The reader's own colour stays in the view, so restoring can return to it.
    QCOMPARE(s.view.color().rgb(), readers); // the reader's own setting is kept

    // Restoring empties the sheet, stores 0 as the skin, hides the action and brings the reader's
    // page colour back, with no message.
    s.restore.trigger();
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(s.state.settings.skinFile, QStringLiteral("0"));
    QVERIFY(!s.restore.isVisible());
    QVERIFY(!s.view.skinPageColor().isValid());
    QCOMPARE(s.pageCorner(), readers);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSkins::change_unusableFileLeavesLookAndSaysWhy_data() {
    QTest::addColumn<QByteArray>("bytes"); // null: the file is missing
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("brace left open") << QByteArray("QWidget { background: black;");
    QTest::newRow("refused by Qt") << QByteArray("dark night");
}

void TestSkins::change_unusableFileLeavesLookAndSaysWhy() {
    QFETCH(QByteArray, bytes);
    Skinning s;
    // A working skin is chosen first so the checks can see it kept.
    const QString sepia = shippedSkin(QStringLiteral("sepia.qss"));
    choose(s.change, s.skins, sepia);
    const QRgb sepiaPage = s.pageCorner();

    // A null row names a file that is never written.
    const QString bad =
        bytes.isNull() ? tmp_->filePath(QStringLiteral("gone.qss")) : write("bad.qss", bytes);
    choose(s.change, s.skins, bad);
    // The failed choice leaves the sepia sheet, the stored path, the restore action and the page
    // colour as they were.
    QCOMPARE(qApp->styleSheet(), fileText(sepia));
    QCOMPARE(s.state.settings.skinFile, sepia);
    QVERIFY(s.restore.isVisible());
    QCOMPARE(s.pageCorner(), sepiaPage);
    // One Error box, naming the file first and ending with the words that the skin was not
    // changed.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
    QVERIFY(MessageBox::shown().first().text.startsWith(QStringLiteral("无法使用皮肤文件 ") + bad));
    QVERIFY(MessageBox::shown().first().text.endsWith(QStringLiteral("皮肤没有更换。")));
}

void TestSkins::change_cancelChangesNothing() {
    Skinning s;
    // The chooser opens when the action is triggered.
    s.change.trigger();
    QVERIFY(s.skins.chooser());
    // The file dialog cancelled (nothing queued) leaves the chooser open.
    s.skins.chooser()->otherButton->click();
    // With nothing queued the scripted file dialog counts as cancelled, was asked once, and the
    // chooser stays open.
    QCOMPARE(OpenFileDialog::askedCount(), 1);
    QVERIFY(s.skins.chooser()->isVisible());
    // Cancelling the chooser too leaves the built-in look, a stored 0, a hidden restore action and
    // no message.
    s.skins.chooser()->cancelButton->click();
    QTRY_VERIFY(!s.skins.chooser());
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(s.state.settings.skinFile, QStringLiteral("0"));
    QVERIFY(!s.restore.isVisible());
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSkins::chooser_listsSkinsByTheirNames() {
    const QString night = shippedSkin(QStringLiteral("night.qss"));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(!reader.initialize().has_value());
    auto* skins = part<SkinController>(reader);
    // Points the controller at the shipped folder so the list holds the three shipped skins.
    skins->setFolders({QStringLiteral(QUILLORY_SKINS_DIR)});
    // A first choice of night, so the chooser opened next has a skin in use.
    choose(*action(reader, "changeSkinAction"), *skins, night);

    // Named as the skins name themselves, the one in use selected.
    action(reader, "changeSkinAction")->trigger();
    // The chooser is opened afresh after the first choice.
    SkinDialog* chooser = skins->chooser();
    QVERIFY(chooser);
    QCOMPARE(chooser->windowTitle(), QStringLiteral("选择皮肤"));
    QStringList names;
    for (int row = 0; row < chooser->skinList->count(); ++row)
        names << chooser->skinList->item(row)->text();
    // Each line shows the name from the skin's opening comment; the order follows the files
    // contrast, night, sepia.
    QCOMPARE(names, (QStringList{"高对比度", "夜读", "旧纸"}));
    // The skin in use is selected and its description shown.
    QCOMPARE(chooser->skinList->currentItem()->text(), QStringLiteral("夜读"));
    QVERIFY(chooser->descriptionLabel->text().startsWith(QStringLiteral("深色窗口和深色纸面")));

    // A double click on a line takes that skin.
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    // The item's centre is mapped from the list's viewport into the chooser, whose window the
    // click is sent to.
    QListWidget* list = chooser->skinList;
    const QPoint sepia =
        list->viewport()->mapTo(chooser, list->visualItemRect(list->item(2)).center());
    // Row 2 is sepia; a double click takes it with no OK press.
    QTest::mouseDClick(chooser->windowHandle(), Qt::LeftButton, {}, sepia);
    QTRY_VERIFY(!skins->chooser());
    QCOMPARE(readerData.state.settings.skinFile, shippedSkin(QStringLiteral("sepia.qss")));
    QCOMPARE(qApp->styleSheet(), fileText(shippedSkin(QStringLiteral("sepia.qss"))));

    // The file dialog behind "其它皮肤文件..." calls skin files skins too.
    const std::unique_ptr<QFileDialog> files = skins->dialog().createDialog(nullptr);
    // The file dialog is created directly so its title and type column can be read.
    QCOMPARE(files->windowTitle(), QStringLiteral("选择皮肤文件"));
    files->setDirectory(QStringLiteral(QUILLORY_SKINS_DIR));
    auto* model = qobject_cast<QFileSystemModel*>(files->proxyModel()->sourceModel());
    QVERIFY(model);
    // Column 2 of the file model holds the type.
    const QModelIndex type =
        files->proxyModel()->mapFromSource(model->index(night)).siblingAtColumn(2);
    // Waits, since the file system model fills itself in the background.
    QTRY_COMPARE(type.data().toString(), QStringLiteral("皮肤"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSkins::page_pictureKeepsReadersColours() {
    // A picture and its text colour were chosen together: a skin leaves both.
    QImage white(8, 8, QImage::Format_RGB32);
    // A white picture, tiled, so the sampled corner is white wherever it falls.
    white.fill(Qt::white);
    const QString picture = tmp_->filePath(QStringLiteral("paper.png"));
    QVERIFY(white.save(picture));
    // The picture background is set before the skin is chosen.
    Skinning s;
    s.view.setFontColor(Qt::darkBlue);
    s.view.setBackgroundFile(picture);
    s.view.setBackgroundMode(BackgroundMode::Tile);
    s.view.setPictureBackground(true);
    // The skin still defines a page colour, but the picture with the reader's own text colour
    // takes precedence.
    choose(s.change, s.skins, shippedSkin(QStringLiteral("night.qss")));
    QVERIFY(s.view.skinPageColor().isValid());
    QCOMPARE(s.pageCorner(), QColor(Qt::white).rgb());
}

// ---------------------------------------------------------------- the main window

void TestSkins::mainWindow_skinItemsOpenThePopupMenu() {
    // The popup menu exists right after construction, with no initialize.
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // The two skin items must sit together, followed by a separator.
    const QList<QAction*> items = named<QMenu>(reader, "MainPop")->actions();
    // A missing action gives -1, and the bound also makes sure there is room for the two items
    // after it.
    const qsizetype at = items.indexOf(action(reader, "changeSkinAction"));
    QVERIFY(at >= 0 && at + 2 < items.size());
    QCOMPARE(items.at(at)->objectName(), QStringLiteral("changeSkinAction"));
    QCOMPARE(items.at(at)->text(), QStringLiteral("更换皮肤(&P)..."));
    QCOMPARE(items.at(at + 1), action(reader, "defaultSkinAction"));
    QCOMPARE(items.at(at + 1)->objectName(), QStringLiteral("defaultSkinAction"));
    QCOMPARE(items.at(at + 1)->text(), QStringLiteral("恢复默认皮肤"));
    QVERIFY(items.at(at + 2)->isSeparator());
}

void TestSkins::mainWindow_skinIsStoredAndAppliedAtNextStart() {
    const QString contrast = shippedSkin(QStringLiteral("contrast.qss"));
    {
        // First run: choose contrast and close, which writes it to data.dat.
        ReaderData readerData;
        MainWindow reader(readerData, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize().has_value());
        QVERIFY(!action(reader, "defaultSkinAction")->isVisible());
        part<SkinController>(reader)->setFolders({QStringLiteral(QUILLORY_SKINS_DIR)});
        choose(*action(reader, "changeSkinAction"), *part<SkinController>(reader), contrast);
        reader.close();
    }
    // The full path is stored in the systeminfo skin column.
    QCOMPARE(
        query(QStringLiteral("select 皮肤 from systeminfo")).first().text(QStringLiteral("皮肤")),
        contrast);
    // Cleared between runs so the sheet seen next comes only from data.dat.
    qApp->setStyleSheet(QString());
    {
        ReaderData readerData;
        MainWindow reader(readerData, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize().has_value());
        // The second start reads the stored path and applies the file's text.
        QCOMPARE(qApp->styleSheet(), fileText(contrast));
        QVERIFY(action(reader, "defaultSkinAction")->isVisible());
        // Shown before the page colour is read, as the skin styles a widget once shown.
        reader.show();
        QCOMPARE(part<ReadingView>(reader)->skinPageColor().rgb(), QColor(Qt::black).rgb());
        // Restoring in this run writes 0, so the third start uses the built-in look and hides the
        // restore action.
        action(reader, "defaultSkinAction")->trigger();
        reader.close();
    }
    QCOMPARE(
        query(QStringLiteral("select 皮肤 from systeminfo")).first().text(QStringLiteral("皮肤")),
        QStringLiteral("0"));
    {
        ReaderData readerData;
        MainWindow reader(readerData, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize().has_value());
        QVERIFY(qApp->styleSheet().isEmpty());
        QVERIFY(!action(reader, "defaultSkinAction")->isVisible());
    }
    // No run showed any message along the way.
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSkins::mainWindow_missingStoredSkinFallsBackToBuiltInLook() {
    {
        ReaderData readerData;
        MainWindow reader(readerData, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize().has_value());
        // The path of a file that was never written goes into the settings, which closing then
        // stores.
        readerData.state.settings.skinFile = tmp_->filePath(QStringLiteral("gone.qss"));
        reader.close();
    }
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    // The missing file gives the built-in look and 0 in the settings, with one message that ends
    // saying the default skin is in use instead.
    QVERIFY(!reader.initialize().has_value());
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(readerData.state.settings.skinFile, QStringLiteral("0"));
    QVERIFY(!action(reader, "defaultSkinAction")->isVisible());
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.endsWith(QStringLiteral("已改用默认皮肤。")));
}

// One row with no skin for the built-in look, then one per shipped skin file.
void TestSkins::mainWindow_toolBarIconsStandOutInEverySkin_data() {
    QTest::addColumn<QString>("skin"); // empty: the built-in look
    QTest::newRow("built-in") << QString();
    for (const QString& skin :
         QDir(QStringLiteral(QUILLORY_SKINS_DIR)).entryList({QStringLiteral("*.qss")}, QDir::Files))
        QTest::newRow(qPrintable(skin)) << skin;
}

void TestSkins::mainWindow_toolBarIconsStandOutInEverySkin() {
    QFETCH(QString, skin);
    // Shipped sheets are applied before the window is built so it starts in that skin.
    if (!skin.isEmpty())
        QVERIFY(SkinFile::applyToApplication(fileText(shippedSkin(skin))));
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(!reader.initialize().has_value());
    reader.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reader));
    auto* bar = named<QToolBar>(reader, "ToolBar");
    QVERIFY(bar->isVisible());
    // The bar's own colour is taken as the colour covering most of it.
    const QColor background(mostCommonColour(bar->grab().toImage()));

    // Each icon as the bar shows it: enough of it differs clearly in
    // lightness from the bar around it.
    for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
        // Hidden buttons and buttons with no icon are skipped.
        if (!button->isVisibleTo(bar) || button->icon().isNull())
            continue;
        // Each icon is painted on the bar's colour, at the size the button shows it.
        QImage icon(button->iconSize(), QImage::Format_ARGB32_Premultiplied);
        icon.fill(background);
        {
            QPainter p(&icon);
            button->icon().paint(&p, icon.rect());
        }
        // Counts pixels whose grey level differs from the bar's by 60 or more.
        int standing = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (std::abs(qGray(icon.pixel(x, y)) - qGray(background.rgb())) >= 60)
                    ++standing;
        // Integer percent of the icon's area: in a 24 by 24 icon, 58 such pixels give 5800/576,
        // 10, which passes, while 57 give 9 and fail.
        const int share = 100 * standing / (icon.width() * icon.height());
        // A failing icon is reported by its button's text and its share.
        QVERIFY2(share >= 10, qPrintable(QStringLiteral("%1: %2%").arg(button->text()).arg(share)));
    }
}

QUILLORY_TEST_MAIN(TestSkins)
#include "tst_skins.moc"
