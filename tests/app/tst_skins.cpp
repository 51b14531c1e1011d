// Skins: reading and checking a skin file, the skin chosen and restored
// through the controller, and the skin kept in data.dat across runs of the
// real main window.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "app/SkinController.h"
#include "app/SkinFile.h"
#include "storage/ReadingState.h"
#include "support/AppFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

namespace {

QString shippedSkin(const QString& name) {
    return QStringLiteral(QUILLORY_SKINS_DIR "/") + name;
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The colour that covers most of a widget as it is drawn.
QRgb dominantColour(QWidget& w) {
    w.resize(w.sizeHint().expandedTo(QSize(240, 160)));
    w.ensurePolished();
    const QImage image = w.grab().toImage();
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

// The kinds of window a skin has to reach, each made afresh.
std::unique_ptr<QWidget> makeWindow(const QString& kind) {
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
        d->setOption(QFileDialog::DontUseNativeDialog);
        return d;
    }
    return std::make_unique<QDialog>();
}

} // namespace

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
    void shippedSkins_styleEveryKindOfWindow_data();
    void shippedSkins_styleEveryKindOfWindow();

    // The controller.
    void change_appliesChosenSkinAndColoursThePage();
    void change_unusableFileLeavesLookAndSaysWhy_data();
    void change_unusableFileLeavesLookAndSaysWhy();
    void change_cancelChangesNothing();
    void page_pictureKeepsReadersColours();

    // The main window and data.dat.
    void mainWindow_skinItemsOpenThePopupMenu();
    void mainWindow_skinIsStoredAndAppliedAtNextStart();
    void mainWindow_missingStoredSkinFallsBackToBuiltInLook();

private:
    std::optional<QTemporaryDir> tmp_;
    QString write(const QString& name, const QByteArray& bytes);
};

void TestSkins::init() {
    tmp_.emplace();
    QVERIFY(tmp_->isValid());
    MessageBox::setScripted(true);
    OpenFileDialog::setScripted(true);
    qApp->setStyleSheet(QString());
}

void TestSkins::cleanup() {
    qApp->setStyleSheet(QString());
    MessageBox::clearShown();
    QFile::remove(dataFile());
    tmp_.reset();
}

QString TestSkins::write(const QString& name, const QByteArray& bytes) {
    const QString path = tmp_->filePath(name);
    QFile f(path);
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
    QTest::newRow("brace left open")
        << QByteArray("QWidget { color: red; }\nQMenu {\n  color: blue;\n")
        << QStringLiteral("第 2 行的“{”没有对应的“}”");
    QTest::newRow("brace too many")
        << QByteArray("QWidget { color: red; }\n}") << QStringLiteral("第 2 行多了一个“}”");
    QTest::newRow("comment left open")
        << QByteArray("QWidget { color: red; }\n\n/* night") << QStringLiteral("第 3 行的注释");
    QTest::newRow("quote left open")
        << QByteArray("QLabel { qproperty-text: \"a; }") << QStringLiteral("第 1 行的引号");
    // A valid sheet just over the limit, and one at it.
    const QByteArray rule = "QWidget { color: #333; }\n";
    QByteArray big = rule.repeated(SkinFile::MaxBytes / rule.size() + 1);
    QTest::newRow("over the size limit") << big << QStringLiteral("太大");
    big.truncate(SkinFile::MaxBytes - SkinFile::MaxBytes % rule.size());
    QTest::newRow("at the size limit") << big << QString();
}

void TestSkins::read_rejectsWhatIsNoStyleSheet() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const QString path =
        bytes.isNull() ? tmp_->filePath(QStringLiteral("none.qss")) : write("s.qss", bytes);
    QVERIFY(bytes.isNull() || QFileInfo(path).size() == bytes.size());
    const SkinFile::Loaded loaded = SkinFile::read(path);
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
    QTest::newRow("rule without braces") << "QWidget color: red;" << false;
    QTest::newRow("broken selector") << "QWidget[ { color: red; }" << false;
}

void TestSkins::apply_refusedSheetKeepsTheSheetInUse() {
    QFETCH(QString, sheet);
    QFETCH(bool, accepted);
    const QString inUse = QStringLiteral("QWidget { color: #123456; }");
    QVERIFY(SkinFile::applyToApplication(inUse));
    QLabel probe(QStringLiteral("字"));
    probe.ensurePolished();
    QCOMPARE(probe.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));

    QCOMPARE(SkinFile::applyToApplication(sheet), accepted);
    QCOMPARE(qApp->styleSheet(), accepted ? sheet : inUse);
    if (!accepted) // and it still draws with it
        QCOMPARE(probe.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
}

void TestSkins::folders_besideExecutableFirstThenInstalledData() {
    const QString root = tmp_->path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("bin")));
    const QString bin = root + QStringLiteral("/bin/");
    QCOMPARE(SkinFile::folders(bin), QStringList());
    QVERIFY(QDir(root).mkpath(QStringLiteral("share/quillory/skins")));
    QCOMPARE(SkinFile::folders(bin), QStringList{root + QStringLiteral("/share/quillory/skins")});
    QVERIFY(QDir(root).mkpath(QStringLiteral("bin/skins")));
    QCOMPARE(SkinFile::folders(bin), (QStringList{root + QStringLiteral("/bin/skins"),
                                                  root + QStringLiteral("/share/quillory/skins")}));
}

void TestSkins::shippedSkins_styleEveryKindOfWindow_data() {
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("window");
    const QStringList skins =
        QDir(QStringLiteral(QUILLORY_SKINS_DIR)).entryList({QStringLiteral("*.qss")}, QDir::Files);
    QCOMPARE(skins, (QStringList{"contrast.qss", "night.qss", "sepia.qss"}));
    for (const QString& skin : skins)
        for (const char* window : {"main window", "menu", "dialog", "message box", "file dialog"})
            QTest::addRow("%s %s", qPrintable(skin), window) << skin << QString::fromUtf8(window);
}

void TestSkins::shippedSkins_styleEveryKindOfWindow() {
    QFETCH(QString, skin);
    QFETCH(QString, window);
    const SkinFile::Loaded loaded = SkinFile::read(shippedSkin(skin));
    QVERIFY2(loaded.ok(), qPrintable(loaded.problem));

    const QRgb builtIn = dominantColour(*makeWindow(window));
    qApp->setStyleSheet(loaded.sheet);
    const QRgb skinned = dominantColour(*makeWindow(window));
    QVERIFY2(skinned != builtIn, qPrintable(QColor(skinned).name()));
}

// ---------------------------------------------------------------- the controller

namespace {

// A controller with what it drives, without a main window.
struct Skinning {
    ReadingState state;
    QWidget window;
    ReadingView view;
    QAction change{QStringLiteral("更换皮肤(&P)...")};
    QAction restore{QStringLiteral("恢复默认皮肤")};
    SkinController skins{state, view, window, change, restore};
    Skinning() {
        view.setObjectName(QStringLiteral("Read")); // as in the main window
        view.resize(200, 120);
        view.show(); // a style sheet styles widgets once they are shown
    }
    QRgb pageCorner() const { return view.page().pixel(1, 1); }
};

} // namespace

void TestSkins::change_appliesChosenSkinAndColoursThePage() {
    Skinning s;
    QVERIFY(!s.restore.isVisible());
    const QRgb readers = s.view.color().rgb();
    QCOMPARE(s.pageCorner(), readers);

    const QString night = shippedSkin(QStringLiteral("night.qss"));
    OpenFileDialog::setNextFileName(night);
    s.change.trigger();
    QCOMPARE(s.skins.dialog().title, QStringLiteral("选择皮肤"));
    QCOMPARE(qApp->styleSheet(), fileText(night));
    QCOMPARE(s.state.settings.skinFile, night);
    QVERIFY(s.restore.isVisible());
    // The night skin darkens the page and lightens its text.
    QVERIFY(s.view.skinPageColor().isValid());
    QCOMPARE(s.pageCorner(), s.view.skinPageColor().rgb());
    QVERIFY(s.view.skinPageColor().lightness() < 60);
    QVERIFY(s.view.skinTextColor().lightness() > 150);
    QCOMPARE(s.view.color().rgb(), readers); // the reader's own setting is kept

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
    const QString sepia = shippedSkin(QStringLiteral("sepia.qss"));
    OpenFileDialog::setNextFileName(sepia);
    s.change.trigger();
    const QRgb sepiaPage = s.pageCorner();

    const QString bad =
        bytes.isNull() ? tmp_->filePath(QStringLiteral("gone.qss")) : write("bad.qss", bytes);
    OpenFileDialog::setNextFileName(bad);
    s.change.trigger();
    QCOMPARE(qApp->styleSheet(), fileText(sepia));
    QCOMPARE(s.state.settings.skinFile, sepia);
    QVERIFY(s.restore.isVisible());
    QCOMPARE(s.pageCorner(), sepiaPage);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
    QVERIFY(MessageBox::shown().first().text.startsWith(QStringLiteral("无法使用皮肤文件 ") + bad));
    QVERIFY(MessageBox::shown().first().text.endsWith(QStringLiteral("皮肤没有更换。")));
}

void TestSkins::change_cancelChangesNothing() {
    Skinning s;
    s.change.trigger(); // nothing queued: the dialog is cancelled
    QCOMPARE(OpenFileDialog::executedCount(), 1);
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(s.state.settings.skinFile, QStringLiteral("0"));
    QVERIFY(!s.restore.isVisible());
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSkins::page_pictureKeepsReadersColours() {
    // A picture and its text colour were chosen together: a skin leaves both.
    QImage white(8, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString picture = tmp_->filePath(QStringLiteral("paper.png"));
    QVERIFY(white.save(picture));
    Skinning s;
    s.view.setFontColor(Qt::darkBlue);
    s.view.setBackgroundFile(picture);
    s.view.setBackgroundMode(BackgroundMode::Tile);
    s.view.setPictureBackground(true);
    OpenFileDialog::setNextFileName(shippedSkin(QStringLiteral("night.qss")));
    s.change.trigger();
    QVERIFY(s.view.skinPageColor().isValid());
    QCOMPARE(s.pageCorner(), QColor(Qt::white).rgb());
}

// ---------------------------------------------------------------- the main window

void TestSkins::mainWindow_skinItemsOpenThePopupMenu() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    const QList<QAction*> items = named<QMenu>(reader, "MainPop")->actions();
    const qsizetype at = items.indexOf(action(reader, "N4"));
    QVERIFY(at >= 0 && at + 2 < items.size());
    QCOMPARE(items.at(at)->objectName(), QStringLiteral("N4"));
    QCOMPARE(items.at(at)->text(), QStringLiteral("更换皮肤(&P)..."));
    QCOMPARE(items.at(at + 1), action(reader, "N5"));
    QCOMPARE(items.at(at + 1)->objectName(), QStringLiteral("N5"));
    QCOMPARE(items.at(at + 1)->text(), QStringLiteral("恢复默认皮肤"));
    QVERIFY(items.at(at + 2)->isSeparator());
}

void TestSkins::mainWindow_skinIsStoredAndAppliedAtNextStart() {
    const QString contrast = shippedSkin(QStringLiteral("contrast.qss"));
    {
        ReaderData readerData;
        MainWindow reader(readerData, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize().has_value());
        QVERIFY(!action(reader, "N5")->isVisible());
        OpenFileDialog::setNextFileName(contrast);
        action(reader, "N4")->trigger();
        reader.close();
    }
    QCOMPARE(
        query(QStringLiteral("select 皮肤 from systeminfo")).first().text(QStringLiteral("皮肤")),
        contrast);
    qApp->setStyleSheet(QString());
    {
        ReaderData readerData;
        MainWindow reader(readerData, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize().has_value());
        QCOMPARE(qApp->styleSheet(), fileText(contrast));
        QVERIFY(action(reader, "N5")->isVisible());
        reader.show();
        QCOMPARE(part<ReadingView>(reader)->skinPageColor().rgb(), QColor(Qt::black).rgb());
        action(reader, "N5")->trigger();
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
        QVERIFY(!action(reader, "N5")->isVisible());
    }
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSkins::mainWindow_missingStoredSkinFallsBackToBuiltInLook() {
    {
        ReaderData readerData;
        MainWindow reader(readerData, {QStringLiteral("quillory")});
        QVERIFY(!reader.initialize().has_value());
        readerData.state.settings.skinFile = tmp_->filePath(QStringLiteral("gone.qss"));
        reader.close();
    }
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(!reader.initialize().has_value());
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(readerData.state.settings.skinFile, QStringLiteral("0"));
    QVERIFY(!action(reader, "N5")->isVisible());
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.endsWith(QStringLiteral("已改用默认皮肤。")));
}

QUILLORY_TEST_MAIN(TestSkins)
#include "tst_skins.moc"
