// Find in text: the pattern layer over CR and CR LF text, the steps from match
// to match, and the find bar driven through its controller with a real view,
// its search on a worker: the steps asked for meanwhile, and a search
// overtaken by another book or another search text.

#include "navigation/FindBar.h"
#include "navigation/FindController.h"
#include "navigation/RegularExpression.h"
#include "navigation/TextFinder.h"
#include "platform/MessageBox.h"
#include "storage/ReadingState.h"
#include "support/TestMain.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <memory>

namespace {

using Found = QList<QPair<int, QString>>; // firstIndex, Value

// Copies each match's first index and value into a list of pairs, in the match list's own order.
// QCOMPARE can then compare whole results and print both sides when they differ.
Found found(const MatchList& matches) {
    Found out;
    for (int i = 0; i < matches.count(); ++i)
        out.append({matches.firstIndex(i), matches.value(i)});
    return out;
}

// Five matches of 「第.章」 at known offsets, each on a line of its own.
const QString FiveChapters =
    QStringLiteral("序\r第一章\r甲乙丙\r第二章\r丁\r第三章\r戊己\r第四章\r庚\r第五章\r");

// What the book or the search text did to a search under way.
enum class Overtaken { Edited, OtherBook, Closed };

// Lets every search worker end and whatever it sent this thread arrive.
void drainSearches() {
    // waitForDone returns once every pool task has finished. Anything those tasks queued to this
    // thread is still waiting in the event queue. The lambda is queued after them, so by the time
    // arrived turns true, the earlier queued deliveries have also been handled.
    QThreadPool::globalInstance()->waitForDone();
    bool arrived = false;
    QMetaObject::invokeMethod(
        qApp, [&] { arrived = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(arrived);
}

} // namespace

// Found and Overtaken are used as QTest data columns and with QFETCH, which needs both to be
// registered metatypes.
Q_DECLARE_METATYPE(Found)
Q_DECLARE_METATYPE(Overtaken)

class TestFind : public QObject {
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void badPattern_namesTheProblem_data();
    void badPattern_namesTheProblem();
    void scan_inSlicesFindsWhatOnePassFinds();

    void step_data();
    void step();

    void init();
    void cleanup();
    void bar_enterStepsAndStatusShowsTheMatch();
    void bar_notFoundTellsTheReaderAndSearchesAgainNextTime();
    void bar_badPatternShowsItsMessageAndKeepsThePage();
    void bar_fromStartIsOneShot();
    void bar_editingOrAnotherBookDropsTheMatches();
    void bar_stepsAskedWhileSearchingFollowInOrder();
    void bar_searchOvertakenIsDropped_data();
    void bar_searchOvertakenIsDropped();
    void bar_commandFollowsTheBook();

private:
    // Passed to the controller by reference in init(), so clearing currentFileName here is seen by
    // the controller (bar_commandFollowsTheBook relies on that).
    ReadingState state_;
    // Owns the view, the bar and the action as its children. cleanup() destroys the controller
    // before this, because the controller holds references to all four.
    std::unique_ptr<QWidget> window_;
    ReadingView* view_ = nullptr;
    FindBar* bar_ = nullptr;
    QAction* action_ = nullptr;
    std::unique_ptr<FindController> find_;
};

// ---------------------------------------------------------------- the pattern layer

void TestFind::matches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Found>("expected");

    QTest::newRow("case-insensitive")
        << QStringLiteral("xABCx abc") << QStringLiteral("abc") << Found{{1, "ABC"}, {6, "abc"}};
    // Each 「第X章」 plus its CR takes four code units, so the second chapter starts at 4. 「第十二章」 has
    // two characters between 第 and 章, which one dot cannot span.
    QTest::newRow("dot is one character")
        << QStringLiteral("第一章\r第二章\r第十二章") << QStringLiteral("第.章")
        << Found{{0, "第一章"}, {4, "第二章"}};
    // The greedy .* may not run across the CR, so 第 and 章 on different lines never pair up.
    QTest::newRow("dot stops at CR")
        << QStringLiteral("第一\r章") << QStringLiteral("第.*章") << Found{};
    QTest::newRow("dot stops at CR LF")
        << QStringLiteral("第一\r\n章") << QStringLiteral("第.*章") << Found{};
    // The second match starts at 9: 「第一章 甲」 is 5 units, its CR 1, and 「正文」 plus its CR 3.
    QTest::newRow("star stays in its line")
        << QStringLiteral("第一章 甲\r正文\r第二章 乙") << QStringLiteral("第.*章.*")
        << Found{{0, "第一章 甲"}, {9, "第二章 乙"}};
    // In the pattern, \n consumes a lone CR or a whole CR LF. The single match is therefore five
    // units long and ends after the LF.
    QTest::newRow("\\n matches CR and CR LF whole")
        << QStringLiteral("甲\r乙\r\n丙") << QStringLiteral("甲\\n乙\\n")
        << Found{{0, "甲\r乙\r\n"}};
    QTest::newRow("\\r\\n matches a bare CR")
        << QStringLiteral("甲\r乙") << QStringLiteral("甲\\r\\n乙") << Found{{0, "甲\r乙"}};
    // Both CR and LF count as line end, so the CR LF at 5 and 6 splits the text. 「ef」 starts at 7.
    QTest::newRow("[^\\n] is not a line end")
        << QStringLiteral("ab\rcd\r\nef") << QStringLiteral("[^\\n]+")
        << Found{{0, "ab"}, {3, "cd"}, {7, "ef"}};
    // In the regex this is an escaped backslash followed by a literal n. It matches the
    // backslash-n in the text, not the CR in the second word.
    QTest::newRow("escaped backslash before n")
        << QStringLiteral("a\\nb a\rb") << QStringLiteral("a\\\\nb") << Found{{0, "a\\nb"}};
    // 「第三件」 has no 回, so only 楔子 matches as a second hit. It sits at 7: 「第十二回 甲」 is 6 units plus
    // its CR.
    QTest::newRow("CJK class, alternation, plus")
        << QStringLiteral("第十二回 甲\r楔子\r第三件") << QStringLiteral("第[一二三十]+回|楔子")
        << Found{{0, "第十二回"}, {7, "楔子"}};
    // An empty pattern is accepted by setPattern, but every empty match it yields is left out of
    // the result.
    QTest::newRow("empty matches are dropped") << QStringLiteral("abc") << QString() << Found{};
    // Each lone surrogate counts as one unit: x at 0, the high surrogate at 1, so the match starts
    // at 2.
    QTest::newRow("lone surrogates keep offsets")
        << QStringLiteral("x") + QChar(0xD800) + QStringLiteral("第一章") + QChar(0xDC00)
        << QStringLiteral("第.章") << Found{{2, "第一章"}};
    // U+20000 is stored as a surrogate pair of two units, yet the dot consumes both as one
    // character.
    QTest::newRow("pair outside the BMP is one character")
        << QStringLiteral("第\U00020000章") << QStringLiteral("第.章")
        << Found{{0, QStringLiteral("第\U00020000章")}};
}

void TestFind::matches() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(Found, expected);
    RegularExpression re;
    // setPattern returns false on a bad pattern and leaves the reason in errorText(), which is
    // printed if the row fails.
    QVERIFY2(re.setPattern(pattern), qPrintable(re.errorText()));
    QCOMPARE(found(re.execute(text)), expected);
}

void TestFind::badPattern_namesTheProblem_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("problem");
    QTest::newRow("open parenthesis") << QStringLiteral("第(一章") << QStringLiteral("缺少右括号");
    QTest::newRow("open class") << QStringLiteral("第[一二章") << QStringLiteral("右方括号");
    QTest::newRow("nothing to repeat") << QStringLiteral("*章") << QStringLiteral("可以重复");
    // As typed, the pattern is backslash, n, parenthesis. The message must point at the third of
    // these characters, the parenthesis, counting the pattern as written.
    QTest::newRow("after a line end") << QStringLiteral("\\n)") << QStringLiteral("第3个字符");
}

void TestFind::badPattern_namesTheProblem() {
    QFETCH(QString, pattern);
    QFETCH(QString, problem);
    RegularExpression re;
    QVERIFY(!re.setPattern(pattern));
    QVERIFY2(re.errorText().contains(problem), qPrintable(re.errorText()));
    // Besides naming the problem, the message must quote the pattern the reader typed.
    QVERIFY(re.errorText().contains(pattern));
}

void TestFind::scan_inSlicesFindsWhatOnePassFinds() {
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("第%1章 甲乙\r").arg(i);
    RegularExpression re;
    QVERIFY(re.setPattern(QStringLiteral("第\\d+章")));
    MatchScan scan(re, text);
    int slices = 0;
    // run(0) returns false while the scan is unfinished. The loop counts how many times it had to
    // be called again before the scan ended.
    while (!scan.run(0))
        ++slices;
    // More than one slice proves the scan really stopped part way, rather than finishing in one
    // call.
    QVERIFY(slices > 1);
    QCOMPARE(found(scan.matches()), found(re.execute(text)));
    // One match per line, numbers 0 to 4999.
    QCOMPARE(scan.matches().count(), 5000);
}

// ---------------------------------------------------------------- steps

void TestFind::step_data() {
    // Matches of 「第.章」 in FiveChapters start at positions 3, 11, 17, 24, 30.
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("fromStart");
    QTest::addColumn<int>("newPos");
    QTest::addColumn<QString>("status");

    // View positions are one more than match indices: 第一章 has index 2 after 「序」 and its CR, so it
    // sits at position 3. Here 0 means no new position, paired with a message that an end of the
    // text was reached.
    QTest::newRow("before the first, next") << 1 << true << false << 3 << "第一章";
    QTest::newRow("before the first, back") << 1 << false << false << 0 << "已经搜索到文章开头";
    // A step back skips the match at or just before pos and takes the one before it. From 17
    // (match 3) it gives 11; from 32 it gives 24, not 30; from 5 only match 1 lies behind, so the
    // start message comes instead. A step back sets an empty status.
    QTest::newRow("at match 3, back goes to 2") << 17 << false << false << 11 << "";
    // A step forward takes the first match strictly after pos: from 17, match 4 at 24.
    QTest::newRow("at match 3, next goes to 4") << 17 << true << false << 24 << "第四章";
    QTest::newRow("between 1 and 2, back") << 5 << false << false << 0 << "已经搜索到文章开头";
    QTest::newRow("between 1 and 2, next") << 5 << true << false << 11 << "第二章";
    QTest::newRow("after the last, next") << 32 << true << false << 0 << "已经搜索到文章最后";
    QTest::newRow("after the last, back") << 32 << false << false << 24 << "";
    // fromStart ignores pos. Forward it gives the first match; back it reports the start of the
    // text.
    QTest::newRow("from start, next") << 32 << true << true << 3 << "第一章";
    QTest::newRow("from start, back") << 32 << false << true << 0 << "已经搜索到文章开头";
}

void TestFind::step() {
    QFETCH(int, pos);
    QFETCH(bool, forward);
    QFETCH(bool, fromStart);
    QFETCH(int, newPos);
    QFETCH(QString, status);
    RegularExpression re;
    QVERIFY(re.setPattern(QStringLiteral("第.章")));
    TextFinder finder;
    finder.setMatches(re.execute(FiveChapters));
    QCOMPARE(finder.count(), 5);
    const TextFinder::Step step = finder.findStep(forward, pos, fromStart);
    QCOMPARE(step.newPos, newPos);
    QCOMPARE(step.status, status);
    // Every row here has five matches, so reaching an end is never reported as notFound.
    QVERIFY(!step.notFound);
}

// ---------------------------------------------------------------- the bar

void TestFind::init() {
    // MessageBox records each box it shows. Clearing the record first means each test counts only
    // its own boxes.
    MessageBox::clearShown();
    state_ = ReadingState();
    state_.currentFileName = QStringLiteral("/books/five.txt");
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 400);
    view_ = new ReadingView(window_.get());
    view_->resize(600, 360);
    view_->setText(FiveChapters);
    bar_ = new FindBar(window_.get());
    action_ = new QAction(window_.get());
    find_ = std::make_unique<FindController>(state_, *view_, *window_, *bar_, *action_);
    window_->show();
    // Called after show(). bar_commandFollowsTheBook expects the action enabled from here on.
    find_->bookOpened();
}

void TestFind::cleanup() {
    find_.reset();
    window_.reset();
}

void TestFind::bar_enterStepsAndStatusShowsTheMatch() {
    QSignalSpy status(find_.get(), &FindController::statusChanged);
    find_->toggleFindBar();
    QVERIFY(!bar_->isHidden());
    QVERIFY(action_->isChecked());
    QTRY_VERIFY(bar_->textBox->hasFocus());

    bar_->textBox->insert(QStringLiteral("第.章"));
    QTest::keyClick(bar_->textBox, Qt::Key_Return);
    // The search runs on a worker. Right after Return, only the searching message has been
    // emitted.
    QCOMPARE(status.last().first().toString(), QStringLiteral("正在搜索..."));
    QTRY_COMPARE(view_->position(), 3);
    // When the matches arrive, the count is reported first and then the first match is named, so
    // the count is the second-to-last emission.
    QCOMPARE(status.at(status.size() - 2).first().toString(), QStringLiteral("共搜索到5处"));
    QCOMPARE(status.last().first().toString(), QStringLiteral("第一章"));

    // The keypad Enter steps like Return. The position changes at once, with no QTRY, because the
    // kept matches are reused.
    QTest::keyClick(bar_->textBox, Qt::Key_Enter);
    QCOMPARE(view_->position(), 11);
    bar_->previousButton->click();
    QCOMPARE(view_->position(), 3);
    // Paging between steps is honoured: the next step goes on from the page.
    view_->setPosition(25);
    bar_->nextButton->click();
    QCOMPARE(view_->position(), 30);
    // Still five matches: none of the steps searched again.
    QCOMPARE(find_->finder().count(), 5);
}

void TestFind::bar_notFoundTellsTheReaderAndSearchesAgainNextTime() {
    bar_->textBox->setText(QStringLiteral("没有"));
    find_->findNext();
    // QTRY, because "not found" is known only after the worker returns.
    QTRY_COMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Information);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("没有找到搜索的内容！"));
    // The page stays at 1, the position of a freshly opened text.
    QCOMPARE(view_->position(), 1);
    QCOMPARE(find_->finder().count(), 0);

    // The book changed under the same search text: the next step searches.
    view_->setText(QStringLiteral("甲\r没有\r"));
    find_->findNext();
    // With no matches kept, findNext searches the current text again. 「没有」 has index 2 there, so
    // position 3. No second box is shown.
    QTRY_COMPARE(view_->position(), 3);
    QCOMPARE(MessageBox::shown().size(), 1);
}

void TestFind::bar_badPatternShowsItsMessageAndKeepsThePage() {
    view_->setPosition(11);
    bar_->textBox->setText(QStringLiteral("第(章"));
    find_->findNext();
    // No QTRY: a bad pattern is reported before any worker starts. The page, the count and the
    // typed text are all left as they were.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
    QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("缺少右括号")));
    QCOMPARE(view_->position(), 11);
    QCOMPARE(find_->finder().count(), 0);
    QCOMPARE(bar_->textBox->text(), QStringLiteral("第(章"));
}

void TestFind::bar_fromStartIsOneShot() {
    view_->setPosition(32);
    bar_->textBox->setText(QStringLiteral("第.章"));
    bar_->fromStartBox->setChecked(true);
    find_->findNext();
    // The box sends the step from the start even though the page is at 32. It is then cleared, so
    // the following step goes on from 3 to 11.
    QTRY_COMPARE(view_->position(), 3);
    QVERIFY(!bar_->fromStartBox->isChecked());
    find_->findNext();
    QCOMPARE(view_->position(), 11);
}

void TestFind::bar_editingOrAnotherBookDropsTheMatches() {
    bar_->textBox->setText(QStringLiteral("第.章"));
    find_->findNext();
    QTRY_COMPARE(find_->finder().count(), 5);
    bar_->textBox->setText(QStringLiteral("第五章"));
    // Editing the text empties the matches at once, without waiting for the event loop.
    QCOMPARE(find_->finder().count(), 0);
    find_->findNext();
    // The new search finds only 第五章, at 30.
    QTRY_COMPARE(view_->position(), 30);
    QCOMPARE(find_->finder().count(), 1);

    // Another book: the kept offsets would point into the old text.
    view_->setText(QStringLiteral("甲乙丙丁第五章"));
    find_->bookOpened();
    // bookOpened empties the matches at once. In the new text 第五章 has index 4, so position 5.
    QCOMPARE(find_->finder().count(), 0);
    view_->setPosition(1);
    find_->findNext();
    QTRY_COMPARE(view_->position(), 5);
}

void TestFind::bar_stepsAskedWhileSearchingFollowInOrder() {
    QSignalSpy status(find_.get(), &FindController::statusChanged);
    bar_->textBox->setText(QStringLiteral("第.章"));
    find_->findNext();
    // The matches can only arrive through the event loop, so the first search is still running
    // here.
    QVERIFY(find_->searching());
    // Asked before the matches are in: each waits its turn, none searches.
    find_->findNext();
    find_->findNext();
    find_->findPrevious();
    QTRY_VERIFY(!find_->searching());
    // On arrival the first search lands on 3, the two queued next steps on 11 and 17, and the
    // queued back step goes from 17 to 11 without naming a match.
    QCOMPARE(view_->position(), 11);
    QStringList said;
    for (const QList<QVariant>& emitted : status)
        said << emitted.first().toString();
    // A step back names no match.
    QCOMPARE(said, QStringList({QStringLiteral("正在搜索..."), QStringLiteral("共搜索到5处"),
                                QStringLiteral("第一章"), QStringLiteral("第二章"),
                                QStringLiteral("第三章")}));
}

void TestFind::bar_searchOvertakenIsDropped_data() {
    QTest::addColumn<Overtaken>("change");
    QTest::newRow("search text edited") << Overtaken::Edited;
    QTest::newRow("another book") << Overtaken::OtherBook;
    QTest::newRow("book closed") << Overtaken::Closed;
}

void TestFind::bar_searchOvertakenIsDropped() {
    QFETCH(Overtaken, change);
    QSignalSpy status(find_.get(), &FindController::statusChanged);
    bar_->textBox->setText(QStringLiteral("第.章"));
    find_->findNext();
    QVERIFY(find_->searching());
    // The matches of the search cannot have come: this thread has not
    // looked at its events since.
    switch (change) {
    case Overtaken::Edited:
        bar_->textBox->setText(QStringLiteral("第五章"));
        break;
    case Overtaken::OtherBook:
        view_->setText(QStringLiteral("甲乙丙丁第五章"));
        find_->bookOpened();
        break;
    case Overtaken::Closed:
        view_->setText(QString());
        find_->bookClosed();
        break;
    }
    // Dropping the running search happens inside the change itself, before any event is handled.
    QVERIFY(!find_->searching());
    // The dropped worker's result has now arrived and been handled, so the checks below would show
    // it if it had been applied.
    drainSearches();
    // Nothing of the dropped search shows: the page stays, no count, no box,
    // and the status line no longer says it searches.
    QCOMPARE(view_->position(), 1);
    QCOMPARE(find_->finder().count(), 0);
    QVERIFY(MessageBox::shown().isEmpty());
    // The last emission is an empty status, which replaces the searching message.
    QCOMPARE(status.last().first().toString(), QString());
    // With the book closed there is no text to search again.
    if (change == Overtaken::Closed)
        return;
    // The next step searches what is there now.
    find_->findNext();
    QTRY_COMPARE(find_->finder().count(), 1);
    // Position is index plus one: 30 when only the search text changed (第五章 has index 29), 5 in
    // the other book.
    QCOMPARE(view_->position(), int(view_->text().indexOf(QStringLiteral("第五章"))) + 1);
}

void TestFind::bar_commandFollowsTheBook() {
    QVERIFY(action_->isEnabled());
    find_->toggleFindBar();
    // A second toggle hides the bar again and unchecks the action.
    find_->toggleFindBar();
    QVERIFY(bar_->isHidden());
    QVERIFY(!action_->isChecked());
    // Cleared through the same ReadingState the controller was given, before bookClosed() is
    // called.
    state_.currentFileName.clear();
    find_->bookClosed();
    QVERIFY(!action_->isEnabled());
}

QUILLORY_TEST_MAIN(TestFind)
#include "tst_find.moc"
