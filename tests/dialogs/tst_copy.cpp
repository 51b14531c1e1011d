// Copy and save-as: the excerpt at the view's position, the copy dialog's
// button and clipboard, saving a real book as GB18030 with CR LF line ends
// (checked with the system's iconv), a failed save that leaves the old file,
// the stored text under a display conversion, and the window's commands.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "dialogs/CopyController.h"
#include "dialogs/CopyDialog.h"
#include "documents/BookSession.h"
#include "documents/DocumentReader.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "support/AppFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStringEncoder>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing target fails the later byte
// comparison instead of stopping here.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open or a short write ends the whole run with qFatal, because every later check assumes
// the fixture bytes are on disk exactly as given.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

// `text` as the memo holds it: one line per line end of any kind.
QString asMemoLines(QString text) {
    // CR LF must be replaced before the lone CR; the other order would turn each CR LF into two
    // line ends. Example: "a\r\nb\rc" becomes "a\nb\nc".
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
}

// `text` as a saved file must read back: each line end of any kind one
// CR LF, and one after the last line.
QString withCrLfLines(QString text) {
    // Line ends are first reduced to LF, as in asMemoLines. A final LF is added only to a
    // non-empty text that lacks one, and only then does every LF widen to CR LF. Example: "x\ry"
    // gives "x\r\ny\r\n", while an empty text stays empty.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    return text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// The system's iconv reading a file as GB18030; a null string when it
// rejects the bytes.
QString iconvFromGb18030(const QString& path) {
    // The saved bytes are decoded by a separate program rather than by the reader's own code page.
    // A crash, a 60 s time-out or a nonzero exit all give the null string, which fails the
    // comparison with the expected text.
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("GB18030"),
                                          QStringLiteral("-t"), QStringLiteral("UTF-8"), path});
    if (!iconv.waitForFinished(60000) || iconv.exitStatus() != QProcess::NormalExit ||
        iconv.exitCode() != 0)
        return QString();
    return QString::fromUtf8(iconv.readAllStandardOutput());
}

// The file-size limit of this process, lowered for the life of the object:
// writes beyond it fail as on a full disk (for root too).
class FileSizeLimit {
public:
    // Only the soft limit is lowered; the hard limit stays as it was. SIGXFSZ is set to be ignored
    // because its default action ends the process; ignored, a write past the limit returns an
    // error to the save code instead.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Restores the saved limit and handler, so the limit holds only inside the scope that owns the
    // object. Raising the soft value back needs no privilege because the hard value was never
    // touched.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

// init gives each test function a fresh temporary folder and puts the message boxes and the save
// dialog in scripted mode. Tests set the answers in advance (setNextAnswer, setNextFileName) and
// read back the boxes shown; cleanup clears them.
class CopyTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void excerpt_fromPositionAtMost5000Units_data();
    void excerpt_fromPositionAtMost5000Units();
    void dialog_copyButtonFollowsTheSelection();
    void dialog_copiesTheSelectionAsEditedOrNothing_data();
    void dialog_copiesTheSelectionAsEditedOrNothing();

    void saveAs_bookIsWrittenAsGb18030WithCrLfLines_data();
    void saveAs_bookIsWrittenAsGb18030WithCrLfLines();
    void saveAs_existingFileIsReplacedOnlyWhenTheReaderSaysSo();
    void saveAs_offersTheBooksFolderAndNameNeverTheBookItself_data();
    void saveAs_offersTheBooksFolderAndNameNeverTheBookItself();
    void saveAs_failureIsReportedAndLeavesTheOldFile_data();
    void saveAs_failureIsReportedAndLeavesTheOldFile();
    void conversionMode_copyAndSaveTakeTheStoredText();

    void window_commandsFollowTheBookAndCtrlCOpensTheDialog();

private:
    // A controller over its own view, with `text` as an open book.
    struct Fixture {
        // Members are built in declaration order and destroyed in reverse. The controller, built
        // last from references to the four members before it, is therefore destroyed before any of
        // them. The view, built with the window, is destroyed before the window.
        ReadingState state;
        QWidget window;
        ReadingView view{&window};
        QAction copyAction;
        QAction saveAsAction;
        CopyController controller{state, view, window, copyAction, saveAsAction};
    };
    // Returned through a pointer because the QWidget and QAction members can be neither copied nor
    // moved.
    std::unique_ptr<Fixture> openFixture(const QString& text);

    // An optional, so init can build a new QTemporaryDir for each test and cleanup can delete it
    // and every file in it. dir() is only valid between those two calls.
    std::optional<QTemporaryDir> tmp_;
    QTemporaryDir& dir() { return *tmp_; }
};

void CopyTest::init() {
    tmp_.emplace();
    QVERIFY(dir().isValid());
    // Without scripting, the questions and the save dialog in saveAs would wait for a person.
    MessageBox::setScripted(true);
    SaveFileDialog::setScripted(true);
}

void CopyTest::cleanup() {
    // The shown boxes are cleared here so that one test's boxes never count towards the next
    // test's shown().size() checks.
    MessageBox::clearShown();
    tmp_.reset();
}

std::unique_ptr<CopyTest::Fixture> CopyTest::openFixture(const QString& text) {
    auto f = std::make_unique<Fixture>();
    // Only a name inside the temporary folder is set; no file of that name is written here. The
    // save tests use it as the open book's path.
    f->state.currentFileName = dir().filePath(QStringLiteral("book.txt"));
    f->view.setText(text);
    f->controller.updateCommands();
    return f;
}

// ---------------------------------------------------------------- copy

void CopyTest::excerpt_fromPositionAtMost5000Units_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("start"); // 0-based
    QTest::addColumn<int>("length");
    // One character outside the BMP, stored as two UTF-16 units.
    const QString pair = QStringLiteral("\U00020000");
    const QString book = QString(12000, u'字');
    // Positions are 1-based: position 101 starts the excerpt at index 100, and a long book yields
    // exactly 5000 units.
    QTest::newRow("5000 from the position") << book << 101 << 100 << 5000;
    // Only 12000 − 11990 = 10 units remain after index 11990, so the excerpt stops at the end of
    // the text.
    QTest::newRow("near the end runs to the end") << book << 11991 << 11990 << 10;
    QTest::newRow("last character") << book << 12000 << 11999 << 1;
    // Seven units in all: three characters, CR, LF and two more characters.
    QTest::newRow("short book whole") << QStringLiteral("第一回\r\n开篇") << 1 << 0 << 7;
    // The pair sits at indices 5099 and 5100. Units 100 through 5099 are 5000 units, and the last
    // of them is the pair's first half. The half pair is dropped, which leaves 4999.
    QTest::newRow("pair cut by the limit is left out")
        << QString(5099, u'a') + pair + QStringLiteral("b") << 101 << 100 << 4999;
    // Here the pair sits at indices 5098 and 5099, so it ends exactly on the 5000th unit and is
    // kept whole.
    QTest::newRow("pair ending at the limit is kept")
        << QString(5098, u'a') + pair + QStringLiteral("b") << 101 << 100 << 5000;
    // 200 + 2 = 202 units from index 0, all under the limit.
    QTest::newRow("pair at the very end is kept") << QString(200, u'a') + pair << 1 << 0 << 202;
}

void CopyTest::excerpt_fromPositionAtMost5000Units() {
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, start);
    QFETCH(int, length);
    // The static function is checked on its own first. The same rows then go through the
    // controller, which reads the position from the view.
    QCOMPARE(CopyDialog::excerpt(text, pos), text.mid(start, length));

    // The command takes it at the view's position.
    auto f = openFixture(text);
    f->view.setPosition(pos);
    f->controller.showCopyDialog();
    QVERIFY(f->controller.dialog());
    const QPlainTextEdit* memo = f->controller.dialog()->memo;
    // The memo splits lines on every kind of line end, so "\r\n" in the source comes back as "\n".
    QCOMPARE(memo->toPlainText(), asMemoLines(text.mid(start, length)));
    // The whole excerpt is selected when the dialog opens, so copy-and-close can take it without
    // the reader selecting anything.
    QCOMPARE(memo->textCursor().selectionStart(), 0);
    QCOMPARE(memo->textCursor().selectionEnd(), memo->toPlainText().size());
}

void CopyTest::dialog_copyButtonFollowsTheSelection() {
    // Mixed line ends: the first line ends with a lone CR and the second with CR LF. blockCount()
    // == 3 shows that each kind starts a new line.
    CopyDialog dialog(QStringLiteral("第一行\r第二行\r\n第三行"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.memo->blockCount(), 3);
    QVERIFY(dialog.memo->textCursor().hasSelection());
    QVERIFY(dialog.copyAndCloseButton->isEnabled());

    // A click leaves only the caret.
    QWidget* page = dialog.memo->viewport();
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!dialog.memo->textCursor().hasSelection());
    QVERIFY(!dialog.copyAndCloseButton->isEnabled());

    // Shift+Right selects one character and enables the button. A plain Right then collapses the
    // selection and disables it again.
    QTest::keyClick(dialog.memo, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(dialog.copyAndCloseButton->isEnabled());
    QTest::keyClick(dialog.memo, Qt::Key_Right);
    QVERIFY(!dialog.copyAndCloseButton->isEnabled());

    // Dragging across the first line selects again.
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(2, 5));
    QTest::mouseMove(page, QPoint(page->width() / 2, 5));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(page->width() / 2, 5));
    QVERIFY(dialog.memo->textCursor().hasSelection());
    QVERIFY(dialog.copyAndCloseButton->isEnabled());
}

void CopyTest::dialog_copiesTheSelectionAsEditedOrNothing_data() {
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("copy: edited text, LF line ends")
        << true << QStringLiteral("改过：第一行\n第二行\n第三行");
    QTest::newRow("cancel: clipboard untouched") << false << QStringLiteral("原有内容");
}

void CopyTest::dialog_copiesTheSelectionAsEditedOrNothing() {
    QFETCH(bool, copy);
    QFETCH(QString, clipboard);
    // A known clipboard text is set beforehand, so the cancel row can prove the clipboard was left
    // untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("原有内容"));
    auto f = openFixture(QStringLiteral("第一行\r第二行\r\n第三行"));
    f->controller.showCopyDialog();
    QPointer<CopyDialog> dialog = f->controller.dialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // The caret goes to the start, a prefix is typed, and then everything is selected. The
    // clipboard therefore receives the edited text, with the memo's LF line ends.
    QTest::keyClick(dialog->memo, Qt::Key_Home, Qt::ControlModifier);
    dialog->memo->insertPlainText(QStringLiteral("改过："));
    dialog->memo->selectAll();
    (copy ? dialog->copyAndCloseButton : dialog->cancelButton)->click();
    // The QPointer becomes null once the dialog object is deleted, so this waits for the dialog to
    // be destroyed after either button.
    QTRY_VERIFY(!dialog);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // Edits in the memo never flow back into the view's text.
    QCOMPARE(f->view.text(), QStringLiteral("第一行\r第二行\r\n第三行"));
}

// ---------------------------------------------------------------- save as

void CopyTest::saveAs_bookIsWrittenAsGb18030WithCrLfLines_data() {
    QTest::addColumn<QString>("source");   // a file of tests/data, or one written here
    QTest::addColumn<QByteArray>("bytes"); // what is written here
    // An empty bytes column means the source is an existing data file, and nothing is written into
    // the folder.
    QTest::newRow("UTF-8 novel, CR LF")
        << testDataPath(QStringLiteral("utf8-crlf-simplified/西游记.txt")) << QByteArray();
    QTest::newRow("UTF-16 article, LF")
        << testDataPath(QStringLiteral("encdet-unicode-lipsum/wikipedia_mars/chinese.utf16.txt"))
        << QByteArray();
    QTest::newRow("GBK novel with user-defined codes, LF")
        << testDataPath(QStringLiteral("gbk-simplified/红楼梦.txt")) << QByteArray();
    // Outside GBK, and the last line without a line end.
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16, characters outside GBK")
        << QStringLiteral("outside.txt")
        << QByteArray(toUtf16.encode(QStringLiteral("欧元€\r\n\U00020000字\n末行")));
    // The same text as UTF-8 with a byte-order mark. Reusing the file name is fine because each
    // row gets a fresh folder from init.
    QTest::newRow("UTF-8, characters outside GBK")
        << QStringLiteral("outside.txt")
        << QStringLiteral("\uFEFF欧元€\r\n\U00020000字\n末行").toUtf8();
}

void CopyTest::saveAs_bookIsWrittenAsGb18030WithCrLfLines() {
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    // Rows with bytes write their own source into the temporary folder, under the row's file name.
    if (!bytes.isEmpty()) {
        source = dir().filePath(source);
        writeBytes(source, bytes);
    }
    const DocumentReader::Result book = DocumentReader::read(source);
    QCOMPARE(book.status, DocumentReader::Status::Ok);
    auto f = openFixture(book.text);

    const QString target = dir().filePath(QStringLiteral("另存.txt"));
    // A file already exists at the target, so saveAs must ask before replacing it. The scripted
    // Yes lets the save go ahead.
    writeBytes(target, "an older, longer file of the same name\r\n");
    SaveFileDialog::setNextFileName(target);
    MessageBox::setNextAnswer(true);
    f->controller.saveAs();
    QCOMPARE(MessageBox::shown().size(), 1); // the question to replace it, answered Yes
    QCOMPARE(MessageBox::shown().first().text, CopyController::replaceQuestion(target));
    // The replace question must not have Yes as its default button.
    QVERIFY(!MessageBox::shown().first().defaultYes);

    const QByteArray saved = readAll(target);
    QVERIFY(saved.endsWith("\r\n"));
    // 0D and 0A are never part of a GB18030 character.
    QCOMPARE(saved.count('\r'), saved.count("\r\n"));
    QCOMPARE(saved.count('\n'), saved.count("\r\n"));
    // The expected text is the view's text with every line end made CR LF, plus one after the last
    // line.
    QCOMPARE(iconvFromGb18030(target), withCrLfLines(f->view.text()));
    // This row's source has LF line ends only, so widening each LF to CR LF must give the saved
    // file byte for byte.
    if (source.contains(QStringLiteral("gbk-simplified"))) {
        // GBK text comes back byte for byte.
        QByteArray original = readAll(source);
        QCOMPARE(saved, original.replace("\n", "\r\n"));
    }
    // Hidden files are counted too, so a leftover temporary file would show. The folder holds only
    // the target, plus the source for rows that wrote one.
    QCOMPARE(QDir(dir().path()).entryList(QDir::Files | QDir::Hidden).size(),
             bytes.isEmpty() ? 1 : 2);
}

void CopyTest::saveAs_existingFileIsReplacedOnlyWhenTheReaderSaysSo() {
    // The text ends with CR LF, so it cannot match the existing file's bytes either way.
    auto f = openFixture(QStringLiteral("新书的正文。\r\n"));
    const QString other = dir().filePath(QStringLiteral("别的书.txt"));
    const QByteArray otherBytes = "\xB1\xF0\xB5\xC4\r\n"; // 别的
    writeBytes(other, otherBytes);
    SaveFileDialog::setNextFileName(other);
    // No answer is scripted, so the question gets its default, which must not replace the file.
    f->controller.saveAs(); // Enter, or No
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Question);
    QCOMPARE(readAll(other), otherBytes);
    // Exactly one file remains: the old one, checked byte for byte above, with nothing written
    // beside it.
    QCOMPARE(QDir(dir().path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("别的书.txt")});
}

void CopyTest::saveAs_offersTheBooksFolderAndNameNeverTheBookItself_data() {
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("offered");
    // A plain-text book is offered a renamed copy beside it, so the offer is never the book's own
    // path. Any other book keeps its name with a .txt extension.
    QTest::newRow("text book: a copy beside it") << "/书/红楼梦.txt"
                                                 << "/书/红楼梦（另存）.txt";
    QTest::newRow("EPUB: its name as text") << "/书/西游记.epub"
                                            << "/书/西游记.txt";
    // Only the last extension is replaced: the dot in "1.2" stays, and ".TXT" becomes ".txt" with
    // no copy suffix added.
    QTest::newRow("dots in the name") << "/书/第1.2部.TXT"
                                      << "/书/第1.2部.txt";
}

void CopyTest::saveAs_offersTheBooksFolderAndNameNeverTheBookItself() {
    QFETCH(QString, book);
    QFETCH(QString, offered);
    QCOMPARE(CopyController::suggestedName(book), offered);
    // The dialog opens on it (the script cancels it).
    auto f = openFixture(QStringLiteral("正文。"));
    // Overrides the path that openFixture set, so the controller offers a name for this row's
    // book.
    f->state.currentFileName = book;
    f->controller.saveAs();
    QCOMPARE(f->controller.saveDialog().fileName, offered);
}

void CopyTest::saveAs_failureIsReportedAndLeavesTheOldFile_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder")
        << QStringLiteral("readOnly") << QStringLiteral("可能没有写入的权限");
    QTest::newRow("folder path is a file")
        << QStringLiteral("folderIsAFile") << QStringLiteral("所在的文件夹不存在");
    QTest::newRow("disk full") << QStringLiteral("diskFull")
                               << QStringLiteral("写入时出错，磁盘可能已满");
}

void CopyTest::saveAs_failureIsReportedAndLeavesTheOldFile() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    if (how == QLatin1String("readOnly") && geteuid() == 0)
        QSKIP("permissions do not stop root; the other rows make the write fail for root too");

    const QString folder = dir().filePath(QStringLiteral("books"));
    QVERIFY(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/旧.txt");
    const QByteArray oldBytes = "\xBE\xC9\xB5\xC4\r\n"; // 旧的
    writeBytes(old, oldBytes);
    // For this row the target's parent is the regular file, so no file can be created at the
    // target.
    const QString target =
        how == QLatin1String("folderIsAFile") ? old + QStringLiteral("/新.txt") : old;

    QString text;
    // Several thousand lines, so that under the 4096-byte limit the write fails part way through
    // rather than on its first bytes.
    for (int i = 1; i <= 4000; ++i)
        text += QStringLiteral("第%1行，足以写满几个缓冲区的正文。\r\n").arg(i);
    auto f = openFixture(text);
    SaveFileDialog::setNextFileName(target);
    MessageBox::setNextAnswer(true); // replace the old file, when asked
    {
        // The limit and the permissions live only inside this block. The checks below, and
        // cleanup's deletion of the folder, then run with the normal limits.
        std::optional<FileSizeLimit> full;
        if (how == QLatin1String("diskFull"))
            full.emplace(4096);
        QFile::Permissions before = QFile::permissions(folder);
        if (how == QLatin1String("readOnly"))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        f->controller.saveAs();
        QFile::setPermissions(folder, before);
    }

    // The replace question appears only when the target exists (the read-only and disk-full rows).
    // The error box always comes last.
    QCOMPARE(MessageBox::shown().size(), QFileInfo::exists(target) ? 2 : 1);
    const MessageBox::Shown box = MessageBox::shown().last();
    QCOMPARE(box.kind, MessageBox::Kind::Error);
    // The error names both the target path and the reason that matches this row's way of failing.
    QVERIFY2(box.text.contains(target) && box.text.contains(reason), qPrintable(box.text));
    QCOMPARE(readAll(old), oldBytes);
    // No half-written file is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("旧.txt")});
}

// ---------------------------------------------------------------- display conversion

void CopyTest::conversionMode_copyAndSaveTakeTheStoredText() {
    const QString stored = QStringLiteral("这本书里的汉字\r\n头发与发展");
    auto f = openFixture(stored);
    // Shown as Traditional: only what is drawn changes.
    const auto toTraditional = [](const QString& line) {
        QString shown = line;
        return shown.replace(u'这', u'這').replace(u'书', u'書').replace(u'发', u'髮');
    };
    f->view.setConverters(toTraditional, toTraditional);
    f->view.setConversionMode(ScriptConversion::ToTraditional);

    f->controller.showCopyDialog();
    QVERIFY(f->controller.dialog());
    f->controller.dialog()->copyAndCloseButton->click();
    // The clipboard receives the stored simplified text, with the CR LF turned into LF as the memo
    // holds it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("这本书里的汉字\n头发与发展"));

    const QString target = dir().filePath(QStringLiteral("saved.txt"));
    SaveFileDialog::setNextFileName(target);
    f->controller.saveAs();
    // saved.txt does not exist yet, so no question is asked. It reads back as the stored text with
    // the final CR LF that every save adds.
    QCOMPARE(CodePage::fromGb18030(readAll(target)), stored + QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------- the window

void CopyTest::window_commandsFollowTheBookAndCtrlCOpensTheDialog() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QCOMPARE(action(reader, "Copy1")->objectName(), QStringLiteral("Copy1"));
    QCOMPARE(action(reader, "Copy1")->text(), QStringLiteral("复制(&C)..."));
    QCOMPARE(action(reader, "Saveas")->text(), QStringLiteral("文件另存为(&S)..."));
    const QList<QAction*> menu = named<QMenu>(reader, "MainPop")->actions();
    // Menu order is checked by index: Copy1 directly after Find1 and Markit1 directly after Copy1,
    // then Saveas directly after ArchDatabase in the second menu.
    QCOMPARE(menu.indexOf(action(reader, "Copy1")), menu.indexOf(action(reader, "Find1")) + 1);
    QCOMPARE(menu.indexOf(action(reader, "Markit1")), menu.indexOf(action(reader, "Copy1")) + 1);
    const QList<QAction*> more = named<QMenu>(reader, "O2")->actions();
    QCOMPARE(more.indexOf(action(reader, "Saveas")),
             more.indexOf(action(reader, "ArchDatabase")) + 1);

    QCOMPARE(reader.initialize(), std::nullopt);
    reader.show();
    reader.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&reader));
    // With no book open, both commands start disabled.
    QVERIFY(!action(reader, "Copy1")->isEnabled());
    QVERIFY(!action(reader, "Saveas")->isEnabled());

    QString text;
    for (int i = 1; i <= 3000; ++i)
        text += QStringLiteral("第%1行，短句。\n").arg(i);
    const QString path = writeText(dir(), QStringLiteral("book.txt"), text);
    readerData.state.chosenFileName = path;
    QVERIFY(part<BookSession>(reader)->openFile(path));
    QVERIFY(action(reader, "Copy1")->isEnabled());
    QVERIFY(action(reader, "Saveas")->isEnabled());
    part<ReadingView>(reader)->setPosition(
        part<ReadingView>(reader)->text().indexOf(QStringLiteral("第2990行")) + 1);

    // The key goes to the window handle, so Ctrl+C is resolved as a window shortcut and not by a
    // particular child widget.
    QTest::keyClick(reader.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    QPointer<CopyDialog> dialog = part<CopyController>(reader)->dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->memo->toPlainText().startsWith(QStringLiteral("第2990行")));
    QVERIFY(dialog->memo->toPlainText().endsWith(QStringLiteral("第3000行，短句。\n")));
    dialog->cancelButton->click();
    QTRY_VERIFY(!dialog);

    // Closing the book must disable both commands again.
    action(reader, "closeBookAction")->trigger();
    QVERIFY(!action(reader, "Copy1")->isEnabled());
    QVERIFY(!action(reader, "Saveas")->isEnabled());
}

QUILLORY_TEST_MAIN(CopyTest)
#include "tst_copy.moc"
