// The table of contents: the built-in patterns over CR and CR LF text, the
// dialog's listing, pruning and going to a heading, storing the headings as
// free marks in a real data.dat, and our pattern on real novels.

#include "documents/BookRecords.h"
#include "documents/DocumentReader.h"
#include "navigation/ContentsController.h"
#include "navigation/ContentsDialog.h"
#include "navigation/HeadingSequence.h"
#include "navigation/MarkStore.h"
#include "navigation/MarksController.h"
#include "navigation/MarksWindow.h"
#include "navigation/RegularExpression.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "storage/SqliteLibrary.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "view/ReadingView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <algorithm>
#include <memory>

namespace {

using Headings = QList<QPair<QString, int>>; // line shown, position

// What the dialog lists.
Headings listed(ContentsDialog& dialog) {
    // Pairs row N of the list model with entry N of positions(), so the test relies on the two
    // staying in step; a position is 1-based, as the dialog gives it.
    QAbstractItemModel* model = dialog.headingList->model();
    const QList<int> positions = dialog.positions();
    Headings out;
    for (int row = 0; row < model->rowCount(); ++row)
        out.append({model->index(row, 0).data().toString(), positions.at(row)});
    return out;
}

// The line (0-based) that `position` (1-based) is on, whichever line ends
// the text has.
int lineOf(const QString& text, int position) {
    int line = 0;
    for (int i = 0; i < position - 1; ++i) {
        if (text.at(i) == u'\n' ||
            (text.at(i) == u'\r' && (i + 1 >= text.size() || text.at(i + 1) != u'\n')))
            ++line;
    }
    return line;
}

// Runs built-in pattern `index` through the pattern line and "列取目录".
void listWith(ContentsDialog& dialog, int index) {
    // Index 0 is the pattern the rows call "ours"; the data rows call index 2 "pattern 1" and
    // index 1 "pattern 2". The click lists without the dialog being shown.
    dialog.patternEdit->setText(ContentsDialog::builtInPatterns().at(index).expression);
    dialog.listButton->click();
}

} // namespace

// Lets Headings serve as a QTest data column type in addColumn<Headings> and QFETCH.
Q_DECLARE_METATYPE(Headings)

class TestContents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chapterNumber_readsEveryWayOfWritingIt_data();
    void chapterNumber_readsEveryWayOfWritingIt();
    void open_listsTheChaptersWithTheLikeliestPattern_data();
    void open_listsTheChaptersWithTheLikeliestPattern();
    void choice_namesListAtOnceAndTheReadersPatternStays();
    void list_builtInPatterns_data();
    void list_builtInPatterns();
    void list_lfBookAndItsCrLfTwinGiveTheSameHeadings();
    void list_badPatternKeepsTheList();
    void list_longListingRunsInSlicesAndEscStopsIt();
    void click_goesToTheHeadingClickedAfterADeletion();
    void add_storesEveryHeadingAsAFreeMarkEachTime();
    void ourPattern_findsEveryHeadingOfRealNovels_data();
    void ourPattern_findsEveryHeadingOfRealNovels();

private:
    ReadingView& view() { return *view_; }
    std::unique_ptr<ContentsDialog> dialogOver(const QString& text);

    // A fresh database is made per test by init() through reset();
    // add_storesEveryHeadingAsAFreeMarkEachTime writes book records and marks into it.
    TempDatabase temp_;
    ReadingState state_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as its Qt child, so cleanup() destroys it with the window; it is left
    // dangling until init() sets it again.
    ReadingView* view_ = nullptr;
};

void TestContents::initTestCase() {
    // A failure here aborts the whole run, since every test may need the library.
    QVERIFY(SqliteLibrary::load());
}

void TestContents::init() {
    temp_.reset();
    // Empties the recorded message boxes, so a test counting them, as list_badPatternKeepsTheList
    // does, sees only its own.
    MessageBox::clearShown();
    state_ = ReadingState();
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 400);
    view_ = new ReadingView(window_.get());
    view_->resize(600, 400);
}

void TestContents::cleanup() {
    window_.reset();
}

// The text goes into the view before the dialog is built over that view; the dialog is parented to
// window_ but owned by the returned pointer.
std::unique_ptr<ContentsDialog> TestContents::dialogOver(const QString& text) {
    view_->setText(text);
    return std::make_unique<ContentsDialog>(*view_, window_.get());
}

void TestContents::chapterNumber_readsEveryWayOfWritingIt_data() {
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("number");
    // Each row gives a heading and the chapter number it should read, or -1 when there is none.
    // "第一二零回" is read digit by digit as 1, 2, 0, giving 120, and "第一百零五回" gives 105; a number too
    // long to hold gives -1.
    QTest::newRow("units") << "第十二回 甲" << 12;
    QTest::newRow("zero-padded") << "第012回" << 12;
    QTest::newRow("full-width") << "第１２章" << 12;
    QTest::newRow("digit by digit") << "第一二零回" << 120;
    QTest::newRow("hundred and zero") << "第一百零五回" << 105;
    QTest::newRow("廿") << "第廿一回" << 21;
    QTest::newRow("blanks inside") << "第五十六  回" << 56;
    QTest::newRow("blank after 第") << "第 三 章" << 3;
    QTest::newRow("no number") << "楔子" << -1;
    QTest::newRow("第 without number") << "第甲乙" << -1;
    QTest::newRow("absurdly long") << "第99999999999999章" << -1;
}

void TestContents::chapterNumber_readsEveryWayOfWritingIt() {
    QFETCH(QString, heading);
    QFETCH(int, number);
    QCOMPARE(HeadingSequence::chapterNumber(heading), number);
}

void TestContents::open_listsTheChaptersWithTheLikeliestPattern_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern"); // the name chosen
    QTest::addColumn<QList<int>>("numbers");
    // Headings found in a list of contents before the chapters, which the count label reports
    // apart.
    QTest::addColumn<int>("skipped"); // headings of a list of contents left out

    // Only the text is kept; the read status is not checked here.
    const auto novel = [](const QString& file) {
        const DocumentReader::Result book = DocumentReader::read(testDataPath(file));
        return book.text;
    };
    const QList<int> oneToFive{1, 2, 3, 4, 5};
    QTest::newRow("红楼梦: 第N回 indented")
        << novel("gbk-simplified/红楼梦.txt") << "第N回/章/节/卷" << oneToFive << 0;
    // 100 headings 第001回… in a list of contents, then 第一回 to 第四回.
    QTest::newRow("西游记: contents at the head")
        << novel("gbk-simplified/西游记.txt") << "第N回/章/节/卷" << QList<int>{1, 2, 3, 4} << 100;
    QTest::newRow("西遊記 Big5") << novel("big5-traditional/西遊記.txt") << "第N回/章/节/卷"
                                 << QList<int>{1, 2, 3, 4, 5, 6} << 0;
    QTest::newRow("紅樓夢 bare headings")
        << novel("utf8-traditional-gutenberg/24264-0.txt") << "第N回/章/节/卷" << oneToFive << 0;

    // Headings in brackets are not at the start of their line; the body
    // mentions 第三章 once.
    QString bracketed;
    // Five chapters, each "【第c章】标题" and twenty body lines; after chapter 2 one body line mentions
    // 第三章 mid-line, so the mid-line pattern lists 3 twice: 1, 2, 3, 3, 4, 5.
    for (int c = 1; c <= 5; ++c) {
        bracketed +=
            QStringLiteral("【第%1章】标题\r").arg(c) + QStringLiteral("正文。\r").repeated(20);
        if (c == 2)
            bracketed += QStringLiteral("正如第三章所说。\r");
    }
    QTest::newRow("【第N章】 mid-line")
        << bracketed << "第…章（行中任意处）" << QList<int>{1, 2, 3, 3, 4, 5} << 0;

    // Volumes that number their chapters afresh are not a list of contents.
    QString volumes;
    // Two volumes, each with chapters 1 to 3 and forty body lines per chapter; the expected
    // skipped count of 0 means the restart at 第1章 must not be taken for a list of contents.
    for (int v = 1; v <= 2; ++v) {
        for (int c = 1; c <= 3; ++c)
            volumes += QStringLiteral("第%1章 标题\r").arg(c) +
                       QStringLiteral("长长的正文，讲了许多事情。\r").repeated(40);
    }
    QTest::newRow("volumes restart at 第1章")
        << volumes << "第N回/章/节/卷" << QList<int>{1, 2, 3, 1, 2, 3} << 0;
}

void TestContents::open_listsTheChaptersWithTheLikeliestPattern() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QList<int>, numbers);
    QFETCH(int, skipped);
    auto dialog = dialogOver(text);
    // Showing the dialog starts a listing at once; the wait allows 20 s for the real novels.
    dialog->show();
    QVERIFY(dialog->listing());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->listing(), 20000);

    QCOMPARE(dialog->patternChoice->currentText(), pattern);
    const auto builtIn = ContentsDialog::builtInPatterns();
    QCOMPARE(dialog->patternEdit->text(),
             builtIn.at(dialog->patternChoice->currentIndex()).expression);
    QList<int> listedNumbers;
    for (const auto& [heading, position] : listed(*dialog)) {
        listedNumbers.append(HeadingSequence::chapterNumber(heading));
        // mid(position - 1) turns the 1-based position into an index, so each listed heading must
        // start exactly where it points.
        QVERIFY2(text.mid(position - 1).startsWith(heading), qPrintable(heading));
    }
    QCOMPARE(listedNumbers, numbers);
    QCOMPARE(dialog->countLabel->text(),
             skipped
                 ? QStringLiteral("共找到%1处（略去书前目录%2处）").arg(numbers.size()).arg(skipped)
                 : QStringLiteral("共找到%1处").arg(numbers.size()));
}

// Each chapter is "第c章 标题" and a body line "第一件事，见第二章。". The strict pattern finds the 3 heading
// lines, and "第.*章.*" finds all 6 lines, since each holds 第 before 章.
void TestContents::choice_namesListAtOnceAndTheReadersPatternStays() {
    QString text;
    for (int c = 1; c <= 3; ++c)
        text += QStringLiteral("第%1章 标题\r第一件事，见第二章。\r").arg(c);
    auto dialog = dialogOver(text);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QTRY_VERIFY(!dialog->listing());
    QCOMPARE(dialog->positions().size(), 3);

    // Choosing a name lists at once, its expression shown for editing.
    QComboBox* choice = dialog->patternChoice;
    const int loose = choice->findText(QStringLiteral("第…章（行中任意处）"));
    // The entry must not be the first, so that the Down key presses below move to it; each change
    // of index is a choice that lists.
    QVERIFY(loose > 0);
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
    while (choice->currentIndex() < loose)
        QTest::keyClick(choice, Qt::Key_Down);
    QTRY_VERIFY(!dialog->listing());
    QCOMPARE(dialog->patternEdit->text(), QStringLiteral("第.*章.*"));
    QCOMPARE(dialog->positions().size(), 6);

    // Typed, a pattern is run as typed (no completion to one offered
    // before) and becomes the reader's own.
    dialog->patternEdit->clear();
    dialog->patternEdit->setFocus();
    // An input-method commit rather than key presses; the checks that follow show the text stays
    // "第" and the choice turns to "自定义".
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("第")); // as an input method types it
    QCoreApplication::sendEvent(dialog->patternEdit, &typed);
    QCOMPARE(dialog->patternEdit->text(), QStringLiteral("第"));
    QCOMPARE(choice->currentText(), QStringLiteral("自定义"));
    QTest::keyClick(dialog->patternEdit, Qt::Key_Return);
    QTRY_VERIFY(!dialog->listing());
    // Three 第 per chapter, one in the heading and two in the body line, over three chapters give
    // 9.
    QCOMPARE(dialog->positions().size(), 9); // every line but the last begins with 第
    QVERIFY(dialog->isVisible());

    // Back to a built-in name and to the reader's own.
    choice->setFocus();
    // Compared with no wait, so on a text this short the listing must end within the key press;
    // End picks the last entry, the reader's own, and brings back "第".
    QTest::keyClick(choice, Qt::Key_Home);
    QCOMPARE(dialog->positions().size(), 3);
    QTest::keyClick(choice, Qt::Key_End);
    QCOMPARE(dialog->patternEdit->text(), QStringLiteral("第"));
    QCOMPARE(dialog->positions().size(), 9);
}

void TestContents::list_builtInPatterns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pattern");
    QTest::addColumn<Headings>("expected");
    // Raw matches from RegularExpression; for index 1 they keep the CR or CR LF, while the listed
    // text drops it.
    QTest::addColumn<QStringList>("values"); // the matched texts, line ends included

    const QString first = QStringLiteral("第一章 开始\r\n正文\r\n");
    QTest::newRow("first line, pattern 1")
        << first << 2 << Headings{{"第一章 开始", 1}} << QStringList{"第一章 开始"};
    QTest::newRow("first line, pattern 2")
        << first << 1 << Headings{{"第一章 开始", 1}} << QStringList{"第一章 开始\r\n"};
    QTest::newRow("first line, CR only, pattern 2")
        << QStringLiteral("第一章 开始\r正文\r") << 1 << Headings{{"第一章 开始", 1}}
        << QStringList{"第一章 开始\r"};
    const QString comma = QStringLiteral("甲\r第12章,标题\r");
    QTest::newRow("digits and comma, pattern 2")
        << comma << 1 << Headings{{"第12章,标题", 3}} << QStringList{"第12章,标题\r"};
    const QString joined = QStringLiteral("甲\r第12章标题\r");
    // Index 1 needs a blank or comma after 章, so "第12章标题" is not listed; index 2 takes it.
    QTest::newRow("no separator, pattern 2") << joined << 1 << Headings{} << QStringList{};
    QTest::newRow("no separator, pattern 1")
        << joined << 2 << Headings{{"第12章标题", 3}} << QStringList{"第12章标题"};
    const QString last = QStringLiteral("甲\r第三章 完");
    QTest::newRow("last line, pattern 1")
        << last << 2 << Headings{{"第三章 完", 3}} << QStringList{"第三章 完"};
    // With no line end after the last line, index 1 finds nothing there.
    QTest::newRow("last line, pattern 2") << last << 1 << Headings{} << QStringList{};
    QTest::newRow("ours: indented, no sentence")
        << QStringLiteral(
               "　　第１回　甲\r  第001章 乙\r第一二零回\r第四回中既将此事表明，暂不写。\r"
               "第一件，任无大小\r第三日，重新上祭\r楔子\r第五十六  回　丙\r")
        << 0
        << Headings{{"第１回　甲", 3},
                    {"第001章 乙", 11},
                    {"第一二零回", 19},
                    {"楔子", 59},
                    {"第五十六  回　丙", 62}}
        << QStringList{"第１回　甲", "第001章 乙", "第一二零回", "楔子", "第五十六  回　丙"};
}

void TestContents::list_builtInPatterns() {
    QFETCH(QString, text);
    QFETCH(int, pattern);
    QFETCH(Headings, expected);
    QFETCH(QStringList, values);
    auto dialog = dialogOver(text);
    listWith(*dialog, pattern);
    // The dialog is never shown here, so the click must list to the end before it returns.
    QVERIFY(!dialog->listing());
    QCOMPARE(listed(*dialog), expected);
    QCOMPARE(dialog->countLabel->text(), QStringLiteral("共找到%1处").arg(expected.size()));

    // Runs the same expression directly to check the raw matches, which the listed text trims.
    RegularExpression re;
    QVERIFY(re.setPattern(ContentsDialog::builtInPatterns().at(pattern).expression));
    const MatchList matches = re.execute(text);
    QStringList matched;
    for (int i = 0; i < matches.count(); ++i)
        matched.append(matches.value(i));
    QCOMPARE(matched, values);
}

void TestContents::list_lfBookAndItsCrLfTwinGiveTheSameHeadings() {
    // Read from real files, as the reader reads them: a bare LF becomes CR.
    QTemporaryDir dir;
    QString body;
    for (int c = 1; c <= 12; ++c)
        body +=
            QStringLiteral("第%1章 标题%1\n　　第一件事，正文。第二章节之说\n正文正文\n").arg(c);
    const auto write = [&](const QString& name, const QString& text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    write(QStringLiteral("lf.txt"), body);
    write(QStringLiteral("crlf.txt"),
          QString(body).replace(QLatin1String("\n"), QLatin1String("\r\n")));
    // Reading turns a bare LF into CR, so the LF file comes back with no LF, while the CR LF file
    // keeps its pairs.
    const QString lf = DocumentReader::read(dir.filePath(QStringLiteral("lf.txt"))).text;
    const QString crlf = DocumentReader::read(dir.filePath(QStringLiteral("crlf.txt"))).text;
    QVERIFY(!lf.contains(u'\n'));
    QVERIFY(crlf.contains(QLatin1String("\r\n")));

    // Positions differ between the twins, since CR LF adds one character per line, so lines are
    // compared through lineOf instead of positions.
    for (int pattern : {0, 1, 2}) {
        auto a = dialogOver(lf);
        listWith(*a, pattern);
        const Headings fromLf = listed(*a);
        auto b = dialogOver(crlf);
        listWith(*b, pattern);
        const Headings fromCrLf = listed(*b);

        // The loose pattern also takes the body line's 第一件…第二章节之说.
        QCOMPARE(fromLf.size(), pattern == 2 ? 24 : 12);
        QCOMPARE(fromCrLf.size(), fromLf.size());
        for (int i = 0; i < fromLf.size(); ++i) {
            QCOMPARE(fromCrLf.at(i).first, fromLf.at(i).first);
            QCOMPARE(lineOf(crlf, fromCrLf.at(i).second), lineOf(lf, fromLf.at(i).second));
        }
        QCOMPARE(fromLf.first().first, QStringLiteral("第1章 标题1"));
    }
}

void TestContents::list_badPatternKeepsTheList() {
    auto dialog = dialogOver(QStringLiteral("第一章 甲\r第二章 乙\r"));
    dialog->listButton->click();
    QCOMPARE(listed(*dialog).size(), 2);
    // An unclosed bracket: the list must keep its two headings, and a single error box must name
    // the missing right bracket.
    dialog->patternEdit->setText(QStringLiteral("第[一二章"));
    dialog->listButton->click();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
    QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("右方括号")));
    QCOMPARE(listed(*dialog).size(), 2);
}

void TestContents::list_longListingRunsInSlicesAndEscStopsIt() {
    // Two million matches: far more than one slice lists.
    const QString text = QStringLiteral("第甲乙\r").repeated(2000000);
    auto dialog = dialogOver(text);
    dialog->show();
    dialog->patternEdit->setText(QStringLiteral("第"));
    dialog->listButton->click();
    // Right after the click only a first slice has run: some rows are listed and the label shows
    // the search in progress.
    QVERIFY(dialog->listing());
    const int afterFirstSlice = dialog->headingList->model()->rowCount();
    QVERIFY(afterFirstSlice > 0 && afterFirstSlice < 2000000);
    QVERIFY(dialog->countLabel->text().startsWith(QStringLiteral("正在查找")));

    // The window's events run between slices, and Esc stops the listing
    // without closing the dialog.
    QTRY_VERIFY(dialog->headingList->model()->rowCount() > afterFirstSlice);
    // While listing, Esc stops the listing; the later Esc, sent when nothing is listing, closes
    // the dialog.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->listing());
    QVERIFY(dialog->isVisible());
    const int kept = dialog->headingList->model()->rowCount();
    QCOMPARE(dialog->countLabel->text(), QStringLiteral("已停止：%1处").arg(kept));
    // A slice already due would run now.
    QCoreApplication::processEvents();
    QCOMPARE(dialog->headingList->model()->rowCount(), kept);
    // The rows kept are the first matches in order, so the last is at 4 × (kept − 1) + 1.
    QCOMPARE(dialog->positions().last(), 4 * (kept - 1) + 1);

    // Listed to the end, it holds every match; then Esc closes.
    dialog->listButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->listing(), 20000);
    QCOMPARE(dialog->headingList->model()->rowCount(), 2000000);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
}

void TestContents::click_goesToTheHeadingClickedAfterADeletion() {
    // Each chapter is "第N章 X\r" (6 characters) plus "正文\r" (3), so the headings lie at 1, 10 and
    // 19.
    auto dialog = dialogOver(QStringLiteral("第一章 甲\r正文\r第二章 乙\r正文\r第三章 丙\r正文\r"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->listButton->click();
    QCOMPARE(dialog->positions(), (QList<int>{1, 10, 19}));
    QListView* list = dialog->headingList;
    const auto clickRow = [&](int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    };

    // Selecting row 1 enables deletion, but with going-on-click off the view stays at 1.
    clickRow(1);
    QVERIFY(dialog->deleteButton->isEnabled());
    QCOMPARE(view().position(), 1); // 单击时转到章节处 is off
    dialog->deleteButton->click();
    QCOMPARE(dialog->positions(), (QList<int>{1, 19}));

    dialog->goOnClickBox->setChecked(true);
    // After the deletion row 1 holds 第三章, so the click must go to 19, not the 10 the row once
    // held.
    clickRow(1);
    QCOMPARE(view().position(), 19);
    QCOMPARE(listed(*dialog).at(1).first, QStringLiteral("第三章 丙"));
}

void TestContents::add_storesEveryHeadingAsAFreeMarkEachTime() {
    BookLook look;
    // Both file names are set before the book record is made, and the record's id keys every mark
    // below.
    state_.currentFileName = state_.chosenFileName = QStringLiteral("/books/three.txt");
    state_.settings.fileId =
        checked(BookRecords::findOrCreate(temp_.db, state_.currentFileName, look, false, 100));
    // A free mark at 5, stored first, must survive the additions.
    QVERIFY(MarkStore::writeMark(temp_.db, state_.settings.fileId, MarkSlot::Free, 5).ok());
    MarksWindow marksWindow;
    MarksController::Actions actions;
    // Five save and open bookmark actions plus the mark action are handed to the controller, all
    // parented to window_.
    for (int i = 0; i < 5; ++i) {
        actions.saveBookmark[i] = new QAction(window_.get());
        actions.openBookmark[i] = new QAction(window_.get());
    }
    actions.mark = new QAction(window_.get());
    MarksController marks(state_, temp_.db, *view_, *window_, marksWindow, actions);
    ContentsController contents(*view_, *window_, marks);
    QSignalSpy status(&contents, &ContentsController::statusChanged);
    QSignalSpy refresh(&contents, &ContentsController::statusRefreshRequested);
    view_->setText(QStringLiteral("第一章 甲\r正文\r第二章 乙\r正文\r"));
    marks.loadMarkList(MarksController::MarkListRefresh::WithMarksWindow);

    // Each round opens a modal dialog, lists the two headings and adds them; adding closes the
    // dialog and destroys it, so contents.dialog() turns null.
    for (int round = 1; round <= 2; ++round) {
        contents.showDialog();
        ContentsDialog* dialog = contents.dialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        dialog->listButton->click();
        dialog->addButton->click();
        QTRY_VERIFY(!contents.dialog()); // closed and destroyed
    }
    // The earlier 5 stays, and each round appends 1 and 10 without merging duplicates: 5, 1, 10,
    // 1, 10. The database and the controller's list must agree.
    const QList<int> expected{5, 1, 10, 1, 10};
    QCOMPARE(checked(MarkStore::loadMarks(temp_.db, state_.settings.fileId)).free, expected);
    QCOMPARE(marks.freeMarks(), expected);
    // One status message and one refresh request per addition, two in all.
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.first().first().toString(), QStringLiteral("正在添加目录信息到数据库..."));
    QCOMPARE(refresh.size(), 2);

    // "关闭" stores nothing.
    contents.showDialog();
    contents.dialog()->listButton->click();
    contents.dialog()->closeButton->click();
    QTRY_VERIFY(!contents.dialog());
    QCOMPARE(checked(MarkStore::loadMarks(temp_.db, state_.settings.fileId)).free, expected);
}

void TestContents::ourPattern_findsEveryHeadingOfRealNovels_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("chapters");
    // 西游记 (GBK) lists its 100 headings in a contents block before the
    // chapters.
    QTest::newRow("红楼梦 GBK, indented") << "gbk-simplified/红楼梦.txt" << 5 << 5;
    // The 100 headings of the contents block repeat chapter numbers 1 to 4 of the body, so 104
    // matches hold 100 distinct numbers.
    QTest::newRow("西游记 GBK, zero-padded, U+3000") << "gbk-simplified/西游记.txt" << 104 << 100;
    QTest::newRow("西遊記 Big5, two U+3000") << "big5-traditional/西遊記.txt" << 6 << 6;
    QTest::newRow("西游记 UTF-8 CR LF") << "utf8-crlf-simplified/西游记.txt" << 3 << 3;
    QTest::newRow("紅樓夢 digit by digit, bare")
        << "utf8-traditional-gutenberg/24264-0.txt" << 5 << 5;
    QTest::newRow("水滸傳 full stop") << "fragment-utf8-bom/水滸傳.txt" << 1 << 1;
}

void TestContents::ourPattern_findsEveryHeadingOfRealNovels() {
    QFETCH(QString, file);
    QFETCH(int, matches);
    QFETCH(int, chapters);
    const DocumentReader::Result book = DocumentReader::read(testDataPath(file));
    QCOMPARE(book.status, DocumentReader::Status::Ok);
    RegularExpression re;
    // The first built-in pattern, the one named "ours" in the rows above, run directly on the
    // decoded text.
    QVERIFY(re.setPattern(ContentsDialog::builtInPatterns().first().expression));
    const MatchList found = re.execute(book.text);

    // A set, so headings repeated in a contents block count once.
    QSet<int> numbers;
    for (int i = 0; i < found.count(); ++i) {
        const QString heading = found.value(i);
        // At the start of its line, after nothing but indentation.
        int before = found.firstIndex(i) - 1;
        while (before >= 0 && QStringView(u" \t　").contains(book.text.at(before)))
            --before;
        QVERIFY2(before < 0 || book.text.at(before) == u'\r' || book.text.at(before) == u'\n',
                 qPrintable(heading));
        numbers.insert(HeadingSequence::chapterNumber(heading));
    }
    QCOMPARE(found.count(), matches);
    // Chapters 1 to N, each found.
    QCOMPARE(numbers.size(), chapters);
    QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), chapters);
}

QUILLORY_TEST_MAIN(TestContents)
#include "tst_contents.moc"
