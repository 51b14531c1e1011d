// A large book decoded in the background, driven through the real window:
// the page at the stored place shows while the rest is still being decoded,
// paging near it works at once, what needs the whole text waits for it, and
// every position is that of a whole decode.
//
// The decode is cut into small parts and held between them (a gate the test
// opens), so that the window is seen in its half-decoded state for as long as
// the test looks; nothing waits on a clock.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "dialogs/CopyDialog.h"
#include "documents/BookDecoder.h"
#include "documents/BookSession.h"
#include "documents/OpeningMessages.h"
#include "documents/SavedText.h"
#include "documents/TextDecoder.h"
#include "navigation/ContentsDialog.h"
#include "navigation/JumpBox.h"
#include "navigation/MarkStore.h"
#include "navigation/ProgressBars.h"
#include "navigation/StatusLine.h"
#include "platform/CodePage.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "storage/Database.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSemaphore>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The excerpt `relative` of tests/data repeated to at least `bytes` bytes.
QByteArray repeatedExcerpt(const QString& relative, qint64 bytes) {
    QFile f(testDataPath(relative));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(relative));
    const QByteArray excerpt = f.readAll();
    return excerpt.repeated(static_cast<qsizetype>(bytes / excerpt.size() + 1));
}

// Bytes in memory, as the decoder reads a file.
class MemorySource : public TextDecoder::ByteSource {
public:
    MemorySource(const char* begin, const char* end) : p_(begin), end_(end) {}
    qint64 read(char* into, qint64 max) override {
        const qint64 n = std::min<qint64>(max, end_ - p_);
        std::memcpy(into, p_, static_cast<size_t>(n));
        p_ += n;
        return n;
    }

private:
    const char* p_;
    const char* end_;
};

// Where a decode in parts of `partBytes` starts each part of `bytes`, in
// UTF-16 units from the start of the text.
std::vector<qint64> partStarts(const QByteArray& bytes, qint64 partBytes) {
    const TextDecoder::SourceFactory open = [&bytes](qint64 begin, qint64 end) {
        return std::make_unique<MemorySource>(bytes.constData() + begin, bytes.constData() + end);
    };
    TextDecoder::Format format = TextDecoder::formatOf(bytes, bytes.size());
    for (;;) {
        const std::vector<qint64> cuts =
            TextDecoder::cutPoints(open, format, bytes.size(), partBytes);
        std::vector<qint64> starts{0};
        const std::atomic<bool> go{false};
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            qint64 units = 0;
            if (TextDecoder::decodePart(open, format, cuts[k], cuts[k + 1], nullptr, units, go) ==
                TextDecoder::PartStatus::NotUtf8)
                break;
            starts.push_back(starts.back() + units);
        }
        if (starts.size() == cuts.size())
            return starts;
        format = TextDecoder::notUtf8Format(bytes);
    }
}

// A text with a line of characters past U+FFFF, in the row's encoding.
QByteArray withPairs(const QByteArray& excerpt, const QByteArray& pairLine, qint64 bytes) {
    const QByteArray unit = excerpt + pairLine;
    return unit.repeated(static_cast<qsizetype>(bytes / unit.size() + 1));
}

} // namespace

class TestBookDecode : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void open_showsTheStoredPageBeforeTheRestIsDecoded();
    void open_restIsDecodedAfterThePageIsPainted();
    void waiting_commandsThatNeedTheWholeTextRunOnceItIsIn_data();
    void waiting_commandsThatNeedTheWholeTextRunOnceItIsIn();
    void waiting_copyShowsAtOnceFromTheDecodedPage();
    void waiting_progressAndJumpBoxWaitForTheLength();
    void position_sameCharacterAsAWholeDecode_data();
    void position_sameCharacterAsAWholeDecode();
    void open_textThatProvesNotUtf8AfterItsPageShowedIsReadAgain();
    void open_fileCutShortWhileDecodedClosesTheBookWithAMessage();

private:
    // The window, shown, over the test's data.dat.
    MainWindow& startReader();
    QString writeBook(const QString& name, const QByteArray& bytes);
    // Opens `path` and waits for its page.
    bool openAndShow(const QString& path);
    // Opens `path`, waits until it is decoded whole, moves to `position` and
    // closes it, which stores that position in data.dat.
    bool storePlace(const QString& path, int position);
    // From now on books are decoded in parts of 8 KB on one thread, and
    // held after the parts around the position until the gate opens: their
    // decode only, or their count (and so their length) as well.
    void holdDecodes(bool countsToo = false);
    // A GBK book of 1.5 MB, read up to a third of it, open again and held
    // there; returns its whole text.
    // `atStart`: the stored place is the first character, not a third in.
    QString openHeldBook(bool countsToo = false, bool atStart = false);
    void openGate();
    // Holds decodes again; no decoder may be running.
    void closeGate();

    QTemporaryDir files_;
    // The gate outlives the window, whose decoder may wait at it.
    QSemaphore passes_;
    std::atomic<bool> gateOpen_{false};
    std::unique_ptr<ReaderData> data_;
    std::unique_ptr<MainWindow> reader_;
};

void TestBookDecode::cleanup() {
    openGate();
    reader_.reset();
    data_.reset();
    QFile::remove(dataFile());
    closeGate();
}

void TestBookDecode::closeGate() {
    gateOpen_ = false;
    passes_.acquire(passes_.available());
}

MainWindow& TestBookDecode::startReader() {
    data_ = std::make_unique<ReaderData>();
    reader_ = std::make_unique<MainWindow>(*data_, QStringList{QStringLiteral("quillory")});
    if (!startShown(*reader_))
        qFatal("the window did not start");
    return *reader_;
}

QString TestBookDecode::writeBook(const QString& name, const QByteArray& bytes) {
    const QString path = files_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool TestBookDecode::openAndShow(const QString& path) {
    if (!part<BookSession>(*reader_)->openChosen(path))
        return false;
    ReadingView* view = part<ReadingView>(*reader_);
    return QTest::qWaitFor([&] { return view->isActive(); }, 60000);
}

bool TestBookDecode::storePlace(const QString& path, int position) {
    ReadingView* view = part<ReadingView>(*reader_);
    if (!openAndShow(path) || !QTest::qWaitFor([&] { return view->isComplete(); }, 60000))
        return false;
    view->setPosition(position);
    part<BookSession>(*reader_)->closeBookByCommand();
    return true;
}

void TestBookDecode::holdDecodes(bool countsToo) {
    BookDecoder::Options options;
    options.atOnceBytes = 0;
    options.partBytes = 8 * 1024;
    options.threads = 1;
    options.beforePart = [this, countsToo](DecodeStage stage) {
        if (!gateOpen_ && (countsToo || stage == DecodeStage::Decoding))
            passes_.acquire();
    };
    part<BookSession>(*reader_)->setDecodeOptions(options);
}

QString TestBookDecode::openHeldBook(bool countsToo, bool atStart) {
    const QByteArray bytes = repeatedExcerpt(QStringLiteral("gbk-simplified/西游记.txt"), 1500000);
    const QString path = writeBook(QStringLiteral("西游记.txt"), bytes);
    const QString whole = TextDecoder::decode(bytes);
    startReader();
    if (!storePlace(path, atStart ? 1 : static_cast<int>(whole.size()) / 3))
        return QString();
    holdDecodes(countsToo);
    if (!openAndShow(path) || part<ReadingView>(*reader_)->isComplete())
        return QString();
    return whole;
}

void TestBookDecode::openGate() {
    gateOpen_ = true;
    passes_.release(1 << 20);
}

void TestBookDecode::open_showsTheStoredPageBeforeTheRestIsDecoded() {
    const QByteArray bytes = repeatedExcerpt(QStringLiteral("gbk-simplified/西游记.txt"), 1500000);
    const QString whole = TextDecoder::decode(bytes);
    const QString path = writeBook(QStringLiteral("西游记.txt"), bytes);
    MainWindow& reader = startReader();
    ReadingView* view = part<ReadingView>(reader);
    const int place = static_cast<int>(whole.size()) * 2 / 3;
    QVERIFY(storePlace(path, place));

    holdDecodes();
    QVERIFY(openAndShow(path));
    QVERIFY(!view->isComplete());
    QCOMPARE(view->position(), place);
    QCOMPARE(view->decodedText(place, 200), whole.mid(place - 1, 200));
    QVERIFY(named<QLabel>(reader, QStringLiteral("status"))
                ->text()
                .startsWith(QStringLiteral("正在读取全文…")));
    const std::vector<int> firstPage = view->lineStarts();

    // Pages near the first turn at once, the decode still held.
    view->nextPage();
    QCOMPARE(view->position(), firstPage[firstPage.size() - 2]);
    view->prePage();
    QCOMPARE(view->position(), place);
    QVERIFY(!view->isComplete());

    openGate();
    QTRY_VERIFY_WITH_TIMEOUT(view->isComplete(), 60000);
    QCOMPARE(view->text(), whole);
    QCOMPARE(view->position(), place);
    view->setPosition(place);
    QCOMPARE(view->lineStarts(), firstPage);
}

// Notes whether the view was painted with a book on it.
class PagePaints : public QObject {
public:
    explicit PagePaints(ReadingView& view) : view_(view) { view.installEventFilter(this); }
    std::atomic<bool> painted{false};

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && view_.isActive())
            painted = true;
        return false;
    }

private:
    ReadingView& view_;
};

void TestBookDecode::open_restIsDecodedAfterThePageIsPainted() {
    // On a machine of few cores the rest of the decode would take the
    // processor from the first page.
    const QByteArray bytes = repeatedExcerpt(QStringLiteral("gbk-simplified/西游记.txt"), 1500000);
    const QString path = writeBook(QStringLiteral("西游记.txt"), bytes);
    MainWindow& reader = startReader();
    ReadingView* view = part<ReadingView>(reader);
    auto paints = std::make_shared<PagePaints>(*view);
    // 1: the page was painted before the first part after it; 0: it was not.
    auto paintedFirst = std::make_shared<std::atomic<int>>(-1);
    BookDecoder::Options options;
    options.atOnceBytes = 0;
    options.partBytes = 8 * 1024;
    options.beforePart = [paints, paintedFirst](DecodeStage) {
        int unknown = -1;
        paintedFirst->compare_exchange_strong(unknown, paints->painted ? 1 : 0);
    };
    part<BookSession>(reader)->setDecodeOptions(options);

    QVERIFY(openAndShow(path));
    QTRY_VERIFY_WITH_TIMEOUT(view->isComplete(), 60000);
    QCOMPARE(paintedFirst->load(), 1);
    QCOMPARE(view->text(), TextDecoder::decode(bytes));
}

void TestBookDecode::waiting_commandsThatNeedTheWholeTextRunOnceItIsIn_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("last page") << QStringLiteral("End");
    QTest::newRow("find") << QStringLiteral("find");
    QTest::newRow("contents") << QStringLiteral("contents");
    QTest::newRow("save as") << QStringLiteral("save as");
}

void TestBookDecode::waiting_commandsThatNeedTheWholeTextRunOnceItIsIn() {
    QFETCH(QString, command);
    const QString whole = openHeldBook();
    QVERIFY(!whole.isEmpty());
    MainWindow& reader = *reader_;
    ReadingView* view = part<ReadingView>(reader);
    const int place = view->position();
    const QString saved = files_.filePath(QStringLiteral("另存.txt"));
    // The command's work is seen done.
    std::function<bool()> done;
    if (command == QLatin1String("End")) {
        QTest::keyClick(reader.windowHandle(), Qt::Key_End, Qt::NoModifier);
        done = [&] { return view->position() > place; };
    } else if (command == QLatin1String("find")) {
        action(reader, QStringLiteral("Find1"))->trigger();
        QLineEdit* box = named<QLineEdit>(reader, QStringLiteral("findtext"));
        box->setText(QStringLiteral("第三回"));
        QTest::keyClick(box, Qt::Key_Return);
        done = [&] { return view->position() > place; };
    } else if (command == QLatin1String("contents")) {
        named<QToolButton>(reader, QStringLiteral("MenuButton"))->click();
        done = [&] { return reader.findChild<ContentsDialog*>() != nullptr; };
    } else {
        SaveFileDialog::setNextFileName(saved);
        action(reader, QStringLiteral("Saveas"))->trigger();
        done = [&] { return QFile::exists(saved); };
    }
    QVERIFY(!done());
    QCOMPARE(view->position(), place);
    const QString status = named<QLabel>(reader, QStringLiteral("status"))->text();
    QVERIFY(status.startsWith(QStringLiteral("正在读取全文…")));
    // The share is of the whole file, not of the parts found so far.
    QVERIFY2(!status.contains(QStringLiteral("100%")), qPrintable(status));

    openGate();
    QTRY_VERIFY_WITH_TIMEOUT(done(), 60000);
    QVERIFY(view->isComplete());
    if (command == QLatin1String("End")) {
        const int last = view->position();
        view->setPosition(place);
        view->lastPage();
        QCOMPARE(view->position(), last);
    } else if (command == QLatin1String("find")) {
        QCOMPARE(view->text().mid(view->position() - 1).indexOf(QStringLiteral("第三回")),
                 whole.mid(place).indexOf(QStringLiteral("第三回")) + place - view->position() + 1);
    } else if (command == QLatin1String("contents")) {
        reader.findChild<ContentsDialog*>()->close();
    } else {
        const QString reference = files_.filePath(QStringLiteral("全文.txt"));
        QVERIFY(SavedText::save(whole, reference).isEmpty());
        QFile file(saved);
        QFile wholeFile(reference);
        QVERIFY(file.open(QIODevice::ReadOnly) && wholeFile.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == wholeFile.readAll());
    }
}

void TestBookDecode::waiting_copyShowsAtOnceFromTheDecodedPage() {
    const QString whole = openHeldBook();
    QVERIFY(!whole.isEmpty());
    ReadingView* view = part<ReadingView>(*reader_);
    action(*reader_, QStringLiteral("Copy1"))->trigger();
    CopyDialog* dialog = reader_->findChild<CopyDialog*>();
    QVERIFY(dialog);
    const CopyDialog expected(CopyDialog::excerpt(whole, view->position()));
    QCOMPARE(dialog->memo->toPlainText(), expected.memo->toPlainText());
    dialog->close();
}

void TestBookDecode::waiting_progressAndJumpBoxWaitForTheLength() {
    // At the start, the parts decoded are all the parts found before the
    // hand-over.
    const QString whole = openHeldBook(true, true);
    QVERIFY(!whole.isEmpty());
    MainWindow& reader = *reader_;
    ReadingView* view = part<ReadingView>(reader);
    QLabel* label = named<QLabel>(reader, QStringLiteral("process2"));
    QScrollBar* bar = named<QScrollBar>(reader, QStringLiteral("process1"));
    QCOMPARE(label->text(), ProgressBars::countingText());
    QVERIFY(!bar->isEnabled());
    // The share decoded is of the whole text, not of the parts found so far
    // (the span from the start is all that is decoded).
    const QString decoding = named<QLabel>(reader, QStringLiteral("status"))->text();
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("^正在读取全文…（(\\d+)%）$")).match(decoding);
    QVERIFY2(shown.hasMatch(), qPrintable(decoding));
    const qsizetype decoded = view->decodedText(1, int(whole.size())).size();
    QVERIFY(decoded < whole.size());
    QVERIFY2(std::abs(shown.captured(1).toInt() - int(decoded * 100 / whole.size())) <= 5,
             qPrintable(decoding));
    part<JumpBox>(reader)->show();
    QVERIFY(named<QLineEdit>(reader, QStringLiteral("jumpBox"))->isHidden());
    QVERIFY(named<QLabel>(reader, QStringLiteral("status"))
                ->text()
                .startsWith(QStringLiteral("正在读取全文…")));

    openGate();
    QTRY_VERIFY_WITH_TIMEOUT(view->isComplete(), 60000);
    QVERIFY(bar->isEnabled());
    QCOMPARE(bar->maximum(), whole.size());
    QCOMPARE(bar->value(), view->position());
    QCOMPARE(label->text(), StatusLine::progressLabel(view->position(), whole.size()));
}

void TestBookDecode::position_sameCharacterAsAWholeDecode_data() {
    QTest::addColumn<QByteArray>("bytes");
    auto excerpt = [](const char* name) {
        QFile f(testDataPath(QString::fromUtf8(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    constexpr qint64 Size = 600 * 1024;
    const QString pairs = QString::fromUtf8("\xF0\xA0\x80\x80\xF0\xAA\x9A\xA5\n");
    QTest::newRow("GBK") << withPairs(excerpt("gbk-simplified/西游记.txt"),
                                      CodePage::toGb18030(pairs), Size);
    // 8B FA is U+20087 in Big5-HKSCS.
    QTest::newRow("Big5") << withPairs(excerpt("big5-traditional/西遊記.txt"), "\x8B\xFA\n", Size);
    const QByteArray utf8 =
        withPairs(excerpt("utf8-crlf-simplified/西游记.txt"), pairs.toUtf8(), Size);
    QTest::newRow("UTF-8") << utf8;
    const QString text = QString::fromUtf8(utf8);
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        le += char(u & 0xFF);
        le += char(u >> 8);
        be += char(u >> 8);
        be += char(u & 0xFF);
    }
    QTest::newRow("UTF-16LE") << le;
    QTest::newRow("UTF-16BE") << be;
}

void TestBookDecode::position_sameCharacterAsAWholeDecode() {
    QFETCH(QByteArray, bytes);
    const QString whole = TextDecoder::decode(bytes);
    const QString path = writeBook(QStringLiteral("书.txt"), bytes);
    MainWindow& reader = startReader();
    ReadingView* view = part<ReadingView>(reader);
    BookSession* session = part<BookSession>(reader);
    QVERIFY(openAndShow(path));
    QTRY_VERIFY_WITH_TIMEOUT(view->isComplete(), 60000);
    const int fileId = data_->state.settings.fileId;
    session->closeBookByCommand();

    // A part's first unit and the one before it, in the middle of the book,
    // and both halves of a surrogate pair after them: a position on the
    // second half shows the pair.
    const std::vector<qint64> starts = partStarts(bytes, 8 * 1024);
    QVERIFY(starts.size() > 20);
    const int middle = static_cast<int>(starts[starts.size() / 2]);
    int pair = middle;
    while (pair + 1 < whole.size() &&
           !(whole.at(pair).isHighSurrogate() && whole.at(pair + 1).isLowSurrogate()))
        ++pair;
    QVERIFY(pair + 1 < whole.size());
    struct Place {
        int stored;
        int shown;
    };
    for (const Place place : {Place{middle + 1, middle + 1}, Place{middle, middle},
                              Place{pair + 1, pair + 1}, Place{pair + 2, pair + 1}}) {
        {
            Database db;
            QVERIFY(db.open(dataFile()).ok());
            QVERIFY(MarkStore::writeMark(db, fileId, MarkSlot::Position, place.stored).ok());
        }
        holdDecodes();
        QVERIFY(openAndShow(path));
        QVERIFY(!view->isComplete());
        QCOMPARE(view->position(), place.shown);
        QCOMPARE(view->decodedText(place.shown, 40), whole.mid(place.shown - 1, 40));

        openGate();
        QTRY_VERIFY_WITH_TIMEOUT(view->isComplete(), 60000);
        QCOMPARE(view->position(), place.shown);
        QVERIFY(view->text() == whole);
        session->closeBookByCommand();
        closeGate();
    }
}

void TestBookDecode::open_textThatProvesNotUtf8AfterItsPageShowedIsReadAgain() {
    // UTF-8 well past what detection samples, then GBK: the page shows read
    // as UTF-8, the count of the rest finds the GBK, and the whole book is
    // read again as a whole decode reads it.
    auto excerpt = [](const char* name, qint64 bytes) {
        return repeatedExcerpt(QString::fromUtf8(name), bytes);
    };
    const QByteArray bytes = excerpt("utf8-crlf-simplified/西游记.txt", 500 * 1024) +
                             excerpt("gbk-simplified/西游记.txt", 100 * 1024);
    const QString whole = TextDecoder::decode(bytes);
    const QString path = writeBook(QStringLiteral("混合.txt"), bytes);
    MainWindow& reader = startReader();
    ReadingView* view = part<ReadingView>(reader);
    const int place = 40000;
    QVERIFY(storePlace(path, place));

    holdDecodes(true);
    QVERIFY(openAndShow(path));
    QCOMPARE(view->position(), place);
    QVERIFY(view->decodedText(place, 40) != whole.mid(place - 1, 40));
    openGate();
    QTRY_VERIFY_WITH_TIMEOUT(view->isComplete(), 60000);
    QVERIFY(view->text() == whole);
    QCOMPARE(view->position(), place);
}

void TestBookDecode::open_fileCutShortWhileDecodedClosesTheBookWithAMessage() {
    const QString whole = openHeldBook();
    QVERIFY(!whole.isEmpty());
    const QString path = files_.filePath(QStringLiteral("西游记.txt"));
    QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
    MessageBox::clearShown();
    openGate();
    QTRY_VERIFY_WITH_TIMEOUT(!MessageBox::shown().isEmpty(), 60000);
    QCOMPARE(MessageBox::shown().last().text, OpeningMessages::readErrorText());
    ReadingView* view = part<ReadingView>(*reader_);
    QVERIFY(!view->isActive());
    QVERIFY(data_->state.currentFileName.isEmpty());
    QVERIFY(!action(*reader_, QStringLiteral("closeBookAction"))->isEnabled());
}

QUILLORY_TEST_MAIN(TestBookDecode)
#include "tst_bookdecode.moc"
