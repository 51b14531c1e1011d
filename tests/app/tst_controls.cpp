// Controls a reader meets first, driven through the real main window: the
// table of contents on a real novel, the marks window and the shortcut
// dialog.

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "dialogs/SettingsController.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/ShortcutController.h"
#include "dialogs/ShortcutDialog.h"
#include "navigation/ContentsController.h"
#include "navigation/ContentsDialog.h"
#include "navigation/HeadingSequence.h"
#include "navigation/MarksWindow.h"
#include "platform/ShortcutValue.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// Each slot builds its own ReaderData and MainWindow on the stack, so the only thing carried from
// one test to the next is the data file, which init removes and cleanup's cleared message record
// keeps out of later counts.
class TestControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void contents_opensOnTheBodysChaptersAndGoesToOne();
    void shortcuts_shiftedKeyIsStoredAsShown_data();
    void shortcuts_shiftedKeyIsStoredAsShown();
    void shortcuts_backspaceOrDeleteClearsAndEscIsNoKey_data();
    void shortcuts_backspaceOrDeleteClearsAndEscIsNoKey();
    void shortcuts_keysAreNamedAsTheMenuNamesThem();
    void marks_oneClickGoesToTheMarkInAWindowThatFits();
    void fontDialog_startsOnTheFontInUseAndOkKeepsIt();

private:
    // The shortcut dialog, opened from the settings dialog as a reader does.
    ShortcutDialog* openShortcuts(MainWindow& reader);
    // Needs both dialogs open, as openShortcuts leaves them. The shortcut dialog closes with OK
    // when keep is true and with Cancel otherwise; the settings dialog beneath it is then always
    // cancelled. The shiftedKey test shows that a key kept with OK still reaches the menu even
    // though the settings dialog is cancelled afterwards.
    void closeShortcuts(MainWindow& reader, bool keep);
};

// Runs once before every slot. The Alt+回车 comparisons below depend on key names coming out
// translated.
void TestControls::initTestCase() {
    // As the reader runs: Qt's own texts (key names among them) in Chinese.
    Application::installQtTranslations(*qApp);
}

// QtTest calls this before each test function and before each data row, so every row starts
// without a data file.
void TestControls::init() {
    QFile::remove(dataFile()); // each test starts from the defaults
}

// Empties the record of message boxes so that counts of MessageBox::shown in the next test start
// at zero.
void TestControls::cleanup() {
    MessageBox::clearShown();
}

// Goes the way a reader does: settings button, then the shortcuts button inside the settings
// dialog. It returns null if either dialog did not appear, which is why callers QVERIFY the
// result.
ShortcutDialog* TestControls::openShortcuts(MainWindow& reader) {
    named<QToolButton>(reader, QStringLiteral("settingsButton"))->click();
    SettingsDialog* settings = part<SettingsController>(reader)->dialog();
    if (!settings)
        return nullptr;
    settings->shortcutsButton->click();
    return part<ShortcutController>(reader)->dialog();
}

void TestControls::closeShortcuts(MainWindow& reader, bool keep) {
    ShortcutDialog* dialog = part<ShortcutController>(reader)->dialog();
    (keep ? dialog->okButton : dialog->cancelButton)->click();
    // QTRY_VERIFY keeps the event loop turning until the controller holds no shortcut dialog. Only
    // then is the settings dialog cancelled, so the two closes happen in order.
    QTRY_VERIFY(!part<ShortcutController>(reader)->dialog());
    part<SettingsController>(reader)->dialog()->cancelButton->click();
    QTRY_VERIFY(!part<SettingsController>(reader)->dialog());
}

void TestControls::contents_opensOnTheBodysChaptersAndGoesToOne() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // 100 headings 第001回… in a list of contents, then 第一回 to 第四回.
    QVERIFY(openBook(reader, testDataPath(QStringLiteral("gbk-simplified/西游记.txt"))));
    // The button is found by object name, and the tooltip check confirms it is the one that
    // extracts contents from the file.
    auto* button = named<QToolButton>(reader, QStringLiteral("MenuButton"));
    QCOMPARE(button->toolTip(), QStringLiteral("从文件中提取目录"));
    auto* toolBar = named<QToolBar>(reader, QStringLiteral("ToolBar"));
    // The toolbar is shown first so that the check after the click can see that opening the dialog
    // hides it.
    toolBar->show();

    button->click();
    auto* contents = part<ContentsController>(reader);
    ContentsDialog* dialog = contents->dialog();
    QVERIFY(dialog);
    QVERIFY(!toolBar->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Waits until listing() turns false before the pattern, the count and the rows are read, so
    // they are the final ones.
    QTRY_VERIFY(!dialog->listing());
    QCOMPARE(dialog->patternChoice->currentText(), QStringLiteral("第N回/章/节/卷"));
    // The count names the four body chapters and the 100 front-list headings that were left out.
    // Because of this, row 0 must be 第一回 and not 第001回.
    QCOMPARE(dialog->countLabel->text(), QStringLiteral("共找到4处（略去书前目录100处）"));
    QAbstractItemModel* model = dialog->headingList->model();
    QVERIFY(model->index(0, 0).data().toString().startsWith(QStringLiteral("第一回")));

    // One click on 第三回 puts it on the page's first line.
    dialog->goOnClickBox->setChecked(true);
    QListView* list = dialog->headingList;
    // Row 2 is the third heading. With goOnClickBox checked, a single click at the centre of its
    // rectangle is enough to move the view.
    const QRect third = list->visualRect(model->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    auto* view = part<ReadingView>(reader);
    // The view must land exactly on the position the dialog keeps for row 2.
    QCOMPARE(view->position(), dialog->positions().at(2));
    // Positions are one-based (the marks test sets indexOf + 1), so mid(position - 1, 8) takes the
    // first eight characters of the heading itself. chapterNumber must read 3 from them.
    QCOMPARE(HeadingSequence::chapterNumber(view->text().mid(view->position() - 1, 8)), 3);

    // Resized, the dialog opens again at the reader's size.
    dialog->resize(dialog->width() + 120, dialog->height() + 60);
    const QSize chosen = dialog->size();
    dialog->closeButton->click();
    QTRY_VERIFY(!contents->dialog());
    button->click();
    QVERIFY(contents->dialog());
    QCOMPARE(contents->dialog()->size(), chosen);
    contents->dialog()->closeButton->click();
    QTRY_VERIFY(!contents->dialog());
}

void TestControls::shortcuts_shiftedKeyIsStoredAsShown_data() {
    // Each row pairs the shifted symbol the keyboard reports (Key_Exclam for Shift+1) with the
    // sequence the editor must hold: Shift plus the unshifted key.
    QTest::addColumn<int>("key"); // as the keyboard reports it, Shift held
    QTest::addColumn<QKeySequence>("bound");
    QTest::newRow("Shift+1") << int(Qt::Key_Exclam) << QKeySequence(Qt::SHIFT | Qt::Key_1);
    QTest::newRow("Shift+=") << int(Qt::Key_Plus) << QKeySequence(Qt::SHIFT | Qt::Key_Equal);
    QTest::newRow("Shift+/") << int(Qt::Key_Question) << QKeySequence(Qt::SHIFT | Qt::Key_Slash);
}

void TestControls::shortcuts_shiftedKeyIsStoredAsShown() {
    QFETCH(int, key);
    QFETCH(QKeySequence, bound);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    ShortcutDialog* dialog = openShortcuts(reader);
    QVERIFY(dialog);
    dialog->list->setCurrentRow(6); // 下一页
    // Sends the shifted key code together with ShiftModifier, as a real keyboard does.
    QTest::keyClick(dialog->keyEdit, Qt::Key(key), Qt::ShiftModifier);

    // The editor shows the key it will store, and the line and the menu
    // get that key.
    const QString shown = bound.toString(QKeySequence::NativeText);
    // The editor must already hold Shift+1 and not the bare symbol, before Set is pressed.
    QCOMPARE(dialog->keyEdit->keySequence(), bound);
    dialog->setButton->click();
    QVERIFY2(dialog->list->item(6)->text().endsWith(shown),
             qPrintable(dialog->list->item(6)->text()));
    closeShortcuts(reader, true);
    // The menu action gets the Shift+key form too, so the list, the editor and the menu all agree.
    QCOMPARE(action(reader, QStringLiteral("NextPage1"))->shortcut(), bound);
}

void TestControls::shortcuts_backspaceOrDeleteClearsAndEscIsNoKey_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    QTest::newRow("Delete") << int(Qt::Key_Delete);
}

void TestControls::shortcuts_backspaceOrDeleteClearsAndEscIsNoKey() {
    QFETCH(int, key);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    ShortcutDialog* dialog = openShortcuts(reader);
    QVERIFY(dialog);
    dialog->list->setCurrentRow(3); // 查找, Ctrl+F
    // The row starts out with its default binding, in the dialog's stored encoding, so clearing it
    // can be seen.
    QCOMPARE(dialog->editorValue(), quint16(0x4000 | 'F'));
    // Backspace or Delete empties the editor instead of being recorded as the new key.
    QTest::keyClick(dialog->keyEdit, Qt::Key(key));
    QVERIFY(dialog->keyEdit->keySequence().isEmpty());
    // Escape afterwards is recorded neither as a key nor as cancelling the dialog: the editor
    // stays empty and the dialog stays visible.
    QTest::keyClick(dialog->keyEdit, Qt::Key_Escape);
    QVERIFY(dialog->keyEdit->keySequence().isEmpty());
    QVERIFY(dialog->isVisible());
    dialog->setButton->click();
    // Setting an empty key leaves only the command's name on the row, with no key text after it.
    QCOMPARE(dialog->list->item(3)->text().trimmed(), QStringLiteral("查找"));
    closeShortcuts(reader, true);
    // After OK, the find action has no shortcut at all.
    QVERIFY(action(reader, QStringLiteral("Find1"))->shortcut().isEmpty());
}

void TestControls::shortcuts_keysAreNamedAsTheMenuNamesThem() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // A menu shows an action's key in Qt's own words.
    const QString inMenu = action(reader, QStringLiteral("FullScreen1"))
                               ->shortcut()
                               .toString(QKeySequence::NativeText);
    // The expected text is in Chinese because initTestCase installed Qt's translations.
    QCOMPARE(inMenu, QStringLiteral("Alt+回车"));
    ShortcutDialog* dialog = openShortcuts(reader);
    QVERIFY(dialog);
    // The list row for this command ends in the same words the menu uses.
    QVERIFY(dialog->list->item(2)->text().endsWith(QStringLiteral("Alt+回车")));
    // ShortcutValue::text turns the dialog's stored value for this binding into the same words as
    // QKeySequence's NativeText.
    QCOMPARE(ShortcutValue::text(0x8000 | 0x0D), inMenu);
    // Closed with Cancel, since nothing was changed.
    closeShortcuts(reader, false);
}

void TestControls::marks_oneClickGoesToTheMarkInAWindowThatFits() {
    QTemporaryDir dir;
    QString text;
    // 3000 lines push the second mark past position 10000, so its entry and the label carry a long
    // number that must still fit.
    for (int i = 1; i <= 3000; ++i)
        text += QStringLiteral("第%1行，一个不短也不长的句子。\n").arg(i);
    const QString path = writeText(dir, QStringLiteral("书.txt"), text);
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    QVERIFY(openBook(reader, path));
    auto* view = part<ReadingView>(reader);
    QList<int> marked;
    for (const QString& line : {QStringLiteral("第2行"), QStringLiteral("第2345行")}) {
        // Positions are one-based, so the index of the line plus one is its first character.
        // marked keeps the position the view actually settled on, and that position is the one
        // compared later.
        view->setPosition(int(text.indexOf(line)) + 1);
        marked << view->position();
        action(reader, QStringLiteral("Markit1"))->trigger();
    }
    QVERIFY(marked.at(1) > 10000);
    // Going back to the start makes the later jump to the second mark visible.
    view->setPosition(1);

    named<QToolButton>(reader, QStringLiteral("marksWindowButton"))->click();
    auto* marks = part<MarksWindow>(reader);
    QVERIFY(QTest::qWaitForWindowExposed(marks));
    QListWidget* list = marks->markList;
    QCOMPARE(list->count(), 2);
    // The centre of row 1 is mapped from the list viewport into the window's coordinates, and the
    // click is sent through the window handle, as a real click would arrive.
    const QPoint at = list->viewport()->mapTo(marks, list->visualItemRect(list->item(1)).center());
    QTest::mouseClick(marks->windowHandle(), Qt::LeftButton, {}, at);
    // A single click, not a double click, must move the view to the mark.
    QCOMPARE(view->position(), marked.at(1));

    // Nothing in it is cut.
    QCOMPARE(marks->countLabel->text(),
             QStringLiteral("共标记2个    此标记位置:%1").arg(marked.at(1)));
    // When the label's preferred width is no more than its actual width, no text is cut off.
    QVERIFY(marks->countLabel->sizeHint().width() <= marks->countLabel->width());
    const QFontMetrics metrics(list->font());
    // Each row's text must fit within the viewport width when measured in the list's own font.
    for (int row = 0; row < list->count(); ++row)
        QVERIFY(metrics.horizontalAdvance(list->item(row)->text()) <= list->viewport()->width());
}

void TestControls::fontDialog_startsOnTheFontInUseAndOkKeepsIt() {
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    QVERIFY(startShown(reader));
    // A data.dat from Windows names 宋体, which is drawn in a family of this
    // system's.
    readerData.state.settings.font.name = QStringLiteral("宋体");
    named<QToolButton>(reader, QStringLiteral("settingsButton"))->click();
    SettingsDialog* settings = part<SettingsController>(reader)->dialog();
    QVERIFY(settings);
    const QFont before = settings->chosenFont();
    QCOMPARE(before.family(), QStringLiteral("宋体"));
    // QFontInfo reports the family the system actually draws with, which can differ from the
    // stored name.
    const QString drawnIn = QFontInfo(before).family();

    // 设置字体, then 确定 without touching anything.
    QString shownFamily;
    // click() blocks inside the modal QFontDialog until it closes. A zero timer fires inside that
    // dialog's event loop, records the family it starts on and accepts it.
    QTimer::singleShot(0, this, [&] {
        auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        QVERIFY(fonts);
        shownFamily = fonts->currentFont().family();
        fonts->accept();
    });
    settings->fontButton->click();
    // The font dialog starts on the family actually drawn, because the stored name may not be
    // among this system's families.
    QCOMPARE(shownFamily, drawnIn);
    // Accepting without changes keeps the stored name and point size; the drawn family does not
    // replace them.
    QCOMPARE(settings->chosenFont().family(), before.family());
    QCOMPARE(settings->chosenFont().pointSize(), before.pointSize());
    settings->cancelButton->click();
}

QUILLORY_TEST_MAIN(TestControls)
#include "tst_controls.moc"
