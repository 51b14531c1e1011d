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
#include "documents/BookDecoder.h"
#include "documents/BookSession.h"
#include "documents/TextDecoder.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QFile>
#include <QLabel>
#include <QSemaphore>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <atomic>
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

} // namespace

class TestBookDecode : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void open_showsTheStoredPageBeforeTheRestIsDecoded();

private:
    // The window, shown, over the test's data.dat.
    MainWindow& startReader();
    QString writeBook(const QString& name, const QByteArray& bytes);
    // Opens `path` and waits for its page.
    bool openAndShow(const QString& path);
    // Opens `path`, waits until it is decoded whole, moves to `position` and
    // closes it, which stores that position in data.dat.
    bool storePlace(const QString& path, int position);
    // From now on books are decoded in parts of `partBytes` on one thread,
    // and held after the parts around the position until the gate opens.
    void holdDecodes(qint64 partBytes = 8 * 1024);
    void openGate();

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

void TestBookDecode::holdDecodes(qint64 partBytes) {
    BookDecoder::Options options;
    options.partBytes = partBytes;
    options.threads = 1;
    options.beforePart = [this] {
        if (!gateOpen_)
            passes_.acquire();
    };
    part<BookSession>(*reader_)->setDecodeOptions(options);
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

QUILLORY_TEST_MAIN(TestBookDecode)
#include "tst_bookdecode.moc"
