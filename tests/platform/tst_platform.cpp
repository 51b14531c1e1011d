// The thin layers over the system: fonts, paths, scripted message boxes and
// file dialogs.

#include "platform/FileDialogs.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TestMain.h"

#include <QFontInfo>
#include <QFontMetrics>

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void fonts_windowsChineseNamesShowSimplifiedChineseGlyphs_data();
    void fonts_windowsChineseNamesShowSimplifiedChineseGlyphs();
    void paths_dataFolderFollowsXdgDataHome();
    void messageBox_scriptedAnswersInOrderThenNo();
    void openDialog_filterAndScriptedAnswers();
    void saveDialog_scriptedAnswersAreItsOwn();
};

void TestPlatform::fonts_windowsChineseNamesShowSimplifiedChineseGlyphs_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("family");
    // Each Windows Chinese font name, as stored, must resolve to a Noto CJK SC family, so these
    // rows need those fonts installed on the test machine.
    QTest::newRow("宋体") << "宋体"
                          << "Noto Serif CJK SC";
    QTest::newRow("新宋体") << "新宋体"
                            << "Noto Serif CJK SC";
    QTest::newRow("黑体") << "黑体"
                          << "Noto Sans CJK SC";
    QTest::newRow("微软雅黑") << "微软雅黑"
                              << "Noto Sans CJK SC";
}

void TestPlatform::fonts_windowsChineseNamesShowSimplifiedChineseGlyphs() {
    QFETCH(QString, stored);
    QFETCH(QString, family);
    QFont font(stored);
    // At a pixel size of 16, one full-width ideograph advances exactly 16 pixels, which the next
    // checks rely on.
    font.setPixelSize(16);
    QCOMPARE(QFontInfo(font).family(), family);
    const QFontMetrics fm(font);
    QVERIFY(fm.inFont(QChar(u'啊')));
    QCOMPARE(fm.horizontalAdvance(QStringLiteral("啊")), 16);
    // Character spacing is part of the measured width.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    QCOMPARE(QFontMetrics(font).horizontalAdvance(QStringLiteral("啊")), 18);
}

void TestPlatform::paths_dataFolderFollowsXdgDataHome() {
    // The test needs XDG_DATA_HOME set. cleanPath drops a trailing slash, so "/tmp/x/" is expected
    // as "/tmp/x/Quillory/".
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!home.isEmpty());
    QCOMPARE(Paths::dataFolder(), QDir::cleanPath(home) + QStringLiteral("/Quillory/"));
}

void TestPlatform::messageBox_scriptedAnswersInOrderThenNo() {
    MessageBox::setScripted(true);
    // Queued answers are used in order: the first two questions take true and false, and the third
    // finds the queue empty and gets no.
    MessageBox::setNextAnswer(true);
    MessageBox::setNextAnswer(false);
    QVERIFY(MessageBox::question(nullptr, QStringLiteral("一")));
    QVERIFY(!MessageBox::question(nullptr, QStringLiteral("二")));
    QVERIFY(!MessageBox::question(nullptr, QStringLiteral("三")));
    MessageBox::error(nullptr, QStringLiteral("错了"));
    // shown() records every box, including the error, giving four entries. The error's caption is
    // 错误, whatever its text.
    QCOMPARE(MessageBox::shown().size(), 4);
    QCOMPARE(MessageBox::shown().at(3).kind, MessageBox::Kind::Error);
    QCOMPARE(MessageBox::shown().at(3).caption, QStringLiteral("错误"));
    QCOMPARE(MessageBox::shown().at(3).text, QStringLiteral("错了"));
}

void TestPlatform::openDialog_filterAndScriptedAnswers() {
    OpenFileDialog dialog;
    dialog.filters = {{QStringLiteral("文本文件(*.txt)"), {QStringLiteral("*.txt")}},
                      {QStringLiteral("网页(*.htm;*.html)"),
                       {QStringLiteral("*.htm"), QStringLiteral("*.html")}}};
    // Each filter becomes its label, then its patterns in parentheses separated by spaces, with
    // filters joined by ";;". The label's own semicolons are left as they are.
    QCOMPARE(qtFilter(dialog.filters),
             QStringLiteral("文本文件(*.txt) (*.txt);;网页(*.htm;*.html) (*.htm *.html)"));

    OpenFileDialog::setScripted(true);
    OpenFileDialog::setNextFileName(QStringLiteral("/books/a.txt"));
    OpenFileDialog::setNextFileName(QString());
    // choose succeeds and sets fileName only for a non-null answer. A cancel leaves the previous
    // name in place.
    QVERIFY(dialog.choose(nullptr));
    QCOMPARE(dialog.fileName, QStringLiteral("/books/a.txt"));
    QVERIFY(!dialog.choose(nullptr)); // a null answer cancels
    QVERIFY(!dialog.choose(nullptr)); // and so does an empty queue
    QCOMPARE(dialog.fileName, QStringLiteral("/books/a.txt"));
    // askedCount counts every call to choose, cancelled ones included: one success plus two
    // cancels gives 3.
    QCOMPARE(OpenFileDialog::askedCount(), 3);
}

void TestPlatform::saveDialog_scriptedAnswersAreItsOwn() {
    OpenFileDialog open;
    SaveFileDialog save;
    OpenFileDialog::setScripted(true);
    SaveFileDialog::setScripted(true);
    OpenFileDialog::setNextFileName(QStringLiteral("/books/opened.txt"));
    // Each dialog class has its own queue. This call finds the save queue empty and takes nothing
    // from the open queue, which still holds "/books/opened.txt" for the open dialog.
    QVERIFY(!save.choose(nullptr)); // the open dialog's answer is not the save's
    SaveFileDialog::setNextFileName(QStringLiteral("/books/saved.txt"));
    QVERIFY(open.choose(nullptr));
    QCOMPARE(open.fileName, QStringLiteral("/books/opened.txt"));
    QVERIFY(save.choose(nullptr));
    QCOMPARE(save.fileName, QStringLiteral("/books/saved.txt"));
    // The save count of 2 includes its earlier failed call.
    QCOMPARE(SaveFileDialog::askedCount(), 2);
    QCOMPARE(OpenFileDialog::askedCount(), 1);
}

QUILLORY_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
