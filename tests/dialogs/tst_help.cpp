// The help menu: reading the update page (a table of pages), the update
// check against a local HTTP server on 127.0.0.1 (answers, failures, no
// server, a server that stalls, one that never ends, trickles or redirects
// in a loop, the window painting meanwhile and a second click), the
// addresses that may be opened, the about box, and the commands in the main
// window (F1 from the page and from the find bar).

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/HelpController.h"
#include "dialogs/UpdateCheck.h"
#include "navigation/FindBar.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/UrlOpener.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "support/AppFixtures.h"
#include "support/ReaderFixtures.h"
#include "support/TempDatabase.h"
#include "support/TestMain.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// How a PageServer answers.
enum class Answer {
    Page,         // `status` with `body`
    Stall,        // reads the request and never answers
    Endless,      // `body`, then blank lines for ever, as fast as they are taken
    Trickle,      // `body` one byte at a time, each after the last was sent,
                  // with a pause between, and never an end
    RedirectLoop, // a redirect to the same address
};

// A one-page HTTP server on 127.0.0.1, served by whatever event loop runs.
class PageServer {
public:
    PageServer(QByteArray body, int status = 200, Answer answer = Answer::Page)
        : body_(std::move(body)), status_(status), answer_(answer) {
        // The server object is the connection's context, so the handler cannot run after the
        // server is destroyed.
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { serve(); });
    }
    // Lets tests pass true for a stalling server and false for a plain page.
    PageServer(QByteArray body, int status, bool stall)
        : PageServer(std::move(body), status, stall ? Answer::Stall : Answer::Page) {}
    // Port 0 lets the system choose a free port. url() gives a usable address only after listen()
    // has succeeded.
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/reader/version.txt").arg(server_.serverPort());
    }
    // Counts complete request headers, not connections or reads.
    int requests() const { return requests_.size(); }
    // Called as each request has arrived.
    std::function<void()> onRequest;
    // Must only be called once at least one request has arrived.
    const QByteArray& lastRequest() const { return requests_.last(); }

private:
    void serve() {
        // Takes every pending connection, since one newConnection signal may stand for several.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Each connection has its own buffer, shared with its handler so it lives as long as
            // the connection does.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // A request counts only once the blank line ending its headers has arrived,
                // however many reads it took.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                requests_ << *buffer;
                if (onRequest)
                    onRequest();
                switch (answer_) {
                case Answer::Page:
                    break;
                case Answer::Stall:
                    // The request is recorded, but no answer is ever written and the socket stays
                    // open, so only the client's deadline can end the check.
                    return;
                case Answer::RedirectLoop:
                    // Redirects to the very address just requested, and closes each connection, so
                    // every redirect that is followed opens a new connection and counts as a new
                    // request.
                    socket->write("HTTP/1.1 302 Found\r\nLocation: " + url().toUtf8() +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                case Answer::Endless:
                case Answer::Trickle:
                    // No Content-Length and Connection: close, so only a close would end the body,
                    // and stream() never closes.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                  "Connection: close\r\n\r\n");
                    stream(socket, std::make_shared<qsizetype>(0));
                    return;
                }
                // The reason phrase is arbitrary. Content-Length matches the body exactly, so a
                // 404 arrives as a complete, well-formed answer.
                socket->write("HTTP/1.1 " + QByteArray::number(status_) +
                              " Whatever\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                              body_);
                socket->disconnectFromHost();
            });
        }
    }

    // The next piece of an endless or trickling page, once the last is out.
    void stream(QTcpSocket* socket, std::shared_ptr<qsizetype> sent) {
        // Endless: while sent is below the body size, the body is written; sent then becomes 1 +
        // size, and every later piece is 64 KiB of LF. With a 17-byte body, sent goes 0 → 18, and
        // 18 < 17 is false from then on.
        if (answer_ == Answer::Endless) {
            socket->write(*sent < body_.size() ? body_ : QByteArray(64 * 1024, '\n'));
            *sent += 1 + body_.size();
        } else {
            // Trickle: one byte per call, taken at sent modulo the body size, so the body repeats
            // for ever. With "id=5\n", a sent of 7 writes the byte at index 2.
            socket->write(body_.mid(*sent % body_.size(), 1));
            ++*sent;
        }
        // Queued, so stream() is never called again from inside the bytesWritten emission itself.
        QObject::connect(
            socket, &QTcpSocket::bytesWritten, socket,
            [this, socket, sent] {
                // Waits until the whole piece has been handed on. The handler then disconnects
                // itself, so that the connect in the next stream() call leaves exactly one
                // handler.
                if (socket->bytesToWrite() > 0)
                    return;
                QObject::disconnect(socket, &QTcpSocket::bytesWritten, socket, nullptr);
                if (answer_ == Answer::Endless)
                    stream(socket, sent);
                else
                    QTimer::singleShot(200, socket, [this, socket, sent] { stream(socket, sent); });
            },
            Qt::QueuedConnection);
    }

    QTcpServer server_;
    QByteArray body_;
    int status_;
    Answer answer_;
    QList<QByteArray> requests_;
};

// A port on 127.0.0.1 nothing listens on.
QString deadAddress() {
    // Binds a free port and closes it at once, so connecting to the returned address finds nothing
    // listening and is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/reader/version.txt").arg(port);
}

// Counts its paint events.
class PaintCounter : public QWidget {
public:
    int paints = 0;
    // Called after each paint.
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        if (onPaint)
            onPaint();
    }
};

// A data.dat with the given help-menu addresses, and the controller on it.
struct Fixture {
    TempDatabase temp;
    QWidget window;
    std::unique_ptr<HelpController> controller;

    explicit Fixture(const QList<QPair<QString, QString>>& rows) {
        // A fresh database for each fixture. The address rows are inserted before the controller
        // is built, because loadAddresses reads them right after.
        temp.reset();
        for (const auto& [name, value] : rows)
            checked(temp.db.execute(
                QStringLiteral("insert into systeminfo2(setname,value) values(?,?)"),
                {name, value}));
        controller = std::make_unique<HelpController>(temp.db, window);
        controller->loadAddresses();
    }

    // Runs an update check to its end, as the reader waits for its message;
    // false when the call waited for the answer, or the answer never came.
    bool checkForUpdate() {
        // The spy exists before the call, so a finish signalled inside the call is recorded too.
        QSignalSpy finished(controller.get(), &HelpController::updateCheckFinished);
        controller->checkForUpdate();
        // Returns false when the call blocked until the end, or ended without starting. A true
        // result therefore means the check ran while the event loop kept going.
        if (!controller->checking() || !finished.isEmpty())
            return false;
        // Allows four deadlines, so only a check that never finishes fails here.
        return finished.wait(4 * UpdateCheck::DeadlineMs);
    }
};

// The download page that the "yes" rows expect when the database holds no DownloadPageUrl row.
const QString kDownload = QStringLiteral("https://quillory.org/download.php");

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(SqliteLibrary::load()); }
    void init() {
        MessageBox::setScripted(true);
        UrlOpener::setScripted(true);
    }

    void value_data();
    void value();
    void publishedBuild_data();
    void publishedBuild();

    void check_answerOfTheServer_data();
    void check_answerOfTheServer();
    void check_noServerIsUnreachableAtOnce();
    void check_stallingServerIsUnreachableAfterTheTimeOut();
    void check_hostileServer_data();
    void check_hostileServer();
    void check_windowPaintsAndASecondClickDoesNothing();
    void check_downloadPageOpensOnlyWebAddresses_data();
    void check_downloadPageOpensOnlyWebAddresses();

    void helpPage_address_data();
    void helpPage_address();
    void about_boxShowsTheProgramAndItsLinks();
    void window_menuAndF1FromAnywhere();
};

// ---------------------------------------------------------------- the page

void HelpTest::value_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF lines") << "id=5\nversion=3.4\n"
                              << "version" << true << "3.4";
    QTest::newRow("CR LF lines") << "id=5\r\nversion=3.4\r\n"
                                 << "id" << true << "5";
    // A lone CR also ends a line, and the last line needs no line end at all.
    QTest::newRow("CR lines") << "id=5\rversion=3.4"
                              << "version" << true << "3.4";
    // Names match whatever their case.
    QTest::newRow("capitals") << "ID=5\nVersion=3.4"
                              << "id" << true << "5";
    QTest::newRow("first match wins") << "id=6\nid=7"
                                      << "id" << true << "6";
    // Only the first = splits name from value; later ones stay in the value.
    QTest::newRow("after the first =") << "version=3.4=beta"
                                       << "version" << true << "3.4=beta";
    // A present but empty value counts as found, unlike a missing name.
    QTest::newRow("empty value") << "version=\nid=5"
                                 << "version" << true << "";
    // Names must match whole: neither "ids" nor "myid" matches, and a line "id" with no = has no
    // value.
    QTest::newRow("name must be whole") << "ids=5\nmyid=6\nid"
                                        << "id" << false << "";
    QTest::newRow("blank lines and others") << "\n\nname=x\n\nid=8"
                                            << "id" << true << "8";
    QTest::newRow("empty page") << ""
                                << "id" << false << "";
}

void HelpTest::value() {
    QFETCH(QString, page);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, value);
    const std::optional<QString> read = UpdateInfo::value(page, name);
    QCOMPARE(read.has_value(), found);
    if (found)
        QCOMPARE(*read, value);
}

void HelpTest::publishedBuild_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("build");
    QTest::newRow("number") << "id=5" << 5;
    // Any id that is not a whole integer that fits in an int (a trailing letter, a missing or
    // empty id, or an overflowing one) gives 4. The check rows below treat id 4 as up to date. A
    // negative id is read as it stands.
    QTest::newRow("followed by a letter") << "id=5a" << 4;
    QTest::newRow("no id") << "version=3.4" << 4;
    QTest::newRow("empty") << "id=" << 4;
    QTest::newRow("too big for an integer") << "id=99999999999" << 4;
    QTest::newRow("negative") << "id=-2" << -2;
}

void HelpTest::publishedBuild() {
    QFETCH(QString, page);
    QFETCH(int, build);
    QCOMPARE(UpdateInfo::publishedBuild(page), build);
}

// ---------------------------------------------------------------- the check

void HelpTest::check_answerOfTheServer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("yes");
    // The message: up to date, unreachable, or the question.
    QTest::addColumn<QString>("question");
    const QString up = HelpController::upToDateText();
    const auto ask = [](const QString& version) {
        return HelpController::newerVersionText(version);
    };
    QTest::newRow("id 4") << QByteArray("id=4\r\nversion=3.3\r\n") << 200 << true << up;
    QTest::newRow("id 5, yes") << QByteArray("id=5\r\nversion=3.4\r\n") << 200 << true
                               << ask(QStringLiteral("3.4"));
    QTest::newRow("id 5, no") << QByteArray("id=5\r\nversion=3.4\r\n") << 200 << false
                              << ask(QStringLiteral("3.4"));
    QTest::newRow("capital names")
        << QByteArray("ID=5\nVERSION=3.4\n") << 200 << false << ask(QStringLiteral("3.4"));
    // "5a" falls back to 4, so the reader is told the program is up to date.
    QTest::newRow("5a") << QByteArray("id=5a\nversion=3.4\n") << 200 << true << up;
    // An id above 4 with no version line still asks, with an empty version.
    QTest::newRow("no version") << QByteArray("id=5\n") << 200 << true << ask(QString());
    QTest::newRow("no id") << QByteArray("version=3.4\n") << 200 << true << up;
    // The body of a non-200 answer is ignored even when it names a newer build; the check reports
    // the server as unreachable.
    QTest::newRow("HTTP error") << QByteArray("id=9\nversion=9.0\n") << 404 << true
                                << HelpController::unreachableText();
    // The page bytes are GB18030/GBK with no byte-order mark, and are still decoded correctly.
    QTest::newRow("GBK page") << CodePage::toGb18030(u"id=6\nversion=3.5 正式版\n") << 200 << false
                              << ask(QStringLiteral("3.5 正式版"));
    QTest::newRow("UTF-8 page") << QByteArray("\xEF\xBB\xBFid=6\nversion=3.5 正式版\n") << 200
                                << false << ask(QStringLiteral("3.5 正式版"));
}

void HelpTest::check_answerOfTheServer() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    PageServer server(body, status);
    QVERIFY(server.listen());
    Fixture f({{QStringLiteral("UpdateInfoUrl"), server.url()}});
    // The scripted answer is used only by rows that end in the question.
    MessageBox::setNextAnswer(yes);

    QVERIFY(f.checkForUpdate());

    QCOMPARE(server.requests(), 1);
    QVERIFY(server.lastRequest().startsWith("GET /reader/version.txt HTTP/1.1\r\n"));
    QVERIFY(server.lastRequest().contains("\r\nAccept: text/html, */*\r\n"));
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown shown = MessageBox::shown().first();
    // Up-to-date and unreachable are plain notices, Information and Error, and nothing is opened.
    // Any other row ends in the question.
    if (question == HelpController::upToDateText() ||
        question == HelpController::unreachableText()) {
        QCOMPARE(shown.kind, question == HelpController::upToDateText()
                                 ? MessageBox::Kind::Information
                                 : MessageBox::Kind::Error);
        QCOMPARE(shown.text, question);
        QVERIFY(UrlOpener::opened().isEmpty());
        return;
    }
    QCOMPARE(shown.kind, MessageBox::Kind::Question);
    QCOMPARE(shown.text, question);
    QCOMPARE(UrlOpener::opened(), yes ? QList<QUrl>{QUrl(kDownload)} : QList<QUrl>());
}

void HelpTest::check_noServerIsUnreachableAtOnce() {
    Fixture f({{QStringLiteral("UpdateInfoUrl"), deadAddress()}});
    QElapsedTimer clock;
    clock.start();
    QVERIFY(f.checkForUpdate());
    // A refused connection must be reported well within 1.5 s rather than waiting out the
    // time-out.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, HelpController::unreachableText());
}

void HelpTest::check_stallingServerIsUnreachableAfterTheTimeOut() {
    PageServer server("id=9\n", 200, true);
    QVERIFY(server.listen());
    Fixture f({{QStringLiteral("UpdateInfoUrl"), server.url()}});
    QElapsedTimer clock;
    clock.start();
    QVERIFY(f.checkForUpdate());
    const qint64 elapsed = clock.elapsed();
    // The check must not end before about 900 ms and must end before 3 s.
    QVERIFY2(elapsed >= 900 && elapsed < 3000, qPrintable(QString::number(elapsed)));
    QCOMPARE(server.requests(), 1);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, HelpController::unreachableText());
}

void HelpTest::check_hostileServer_data() {
    QTest::addColumn<int>("answer"); // Answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // An upper bound, since the check must stay within it but may stop earlier.
    QTest::addColumn<int>("requests"); // at most

    // Never ends: read up to the limit, its whole lines count.
    QTest::newRow("endless page") << int(Answer::Endless) << QByteArray("id=5\nversion=3.4\n")
                                  << HelpController::newerVersionText(QStringLiteral("3.4")) << 1;
    // Data keeps coming, never the end: the deadline ends the check.
    QTest::newRow("one byte at a time")
        << int(Answer::Trickle) << QByteArray("id=5\n") << HelpController::unreachableText() << 1;
    // The request and the redirects allowed. Whether the one too many is
    // asked for, and whether a request on a closed connection is sent
    // again, is Qt's affair: the loop is bounded, not counted.
    QTest::newRow("redirect loop")
        << int(Answer::RedirectLoop) << QByteArray() << HelpController::unreachableText()
        << 2 * (UpdateCheck::MaxRedirects + 1);
    // A version line of 10,000 characters, controls among them, is cut;
    // one of 200,000 is past what is read.
    const auto versionLine = [](int length) {
        // The version value is "3.4", a 0x01 control, a tab, then `length` letters x.
        return "id=5\nversion=" + QByteArray("3.4\x01\t") + QByteArray(length, 'x') + "\n";
    };
    QTest::newRow("long version") << int(Answer::Page) << versionLine(10000)
                                  << HelpController::newerVersionText(
                                         QStringLiteral("3.4  ") +
                                         QString(UpdateCheck::MaxVersionChars - 5, u'x') +
                                         QStringLiteral("…"))
                                  << 1;
    // The id line comes before the cut, so the question still appears, but the unfinished version
    // line is dropped and the version is empty.
    QTest::newRow("version past the limit") << int(Answer::Page) << versionLine(200000)
                                            << HelpController::newerVersionText(QString()) << 1;
}

void HelpTest::check_hostileServer() {
    QFETCH(int, answer);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, requests);
    PageServer server(body, 200, Answer(answer));
    QVERIFY(server.listen());
    Fixture f({{QStringLiteral("UpdateInfoUrl"), server.url()}});
    // Answering No keeps the question rows from opening any address.
    MessageBox::setNextAnswer(false);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(f.checkForUpdate());
    // Every hostile answer must end within the deadline plus 2 s of slack.
    QVERIFY2(clock.elapsed() < UpdateCheck::DeadlineMs + 2000,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(server.requests() >= 1 && server.requests() <= requests,
             qPrintable(QString::number(server.requests())));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, message);
    // The check flag must be cleared however the check ended.
    QVERIFY(!f.controller->checking());
}

void HelpTest::check_downloadPageOpensOnlyWebAddresses_data() {
    QTest::addColumn<QString>("download");
    QTest::addColumn<bool>("opened");
    // Only http and https addresses are opened. A file address, a plain path, javascript: or any
    // other scheme is refused after the Yes answer.
    QTest::newRow("https") << kDownload << true;
    QTest::newRow("http") << QStringLiteral("http://quillory.org/下载") << true;
    QTest::newRow("file") << QStringLiteral("file:///usr/bin/xterm") << false;
    QTest::newRow("program path") << QStringLiteral("/usr/bin/xterm") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("own scheme") << QStringLiteral("steam://run/1") << false;
}

void HelpTest::check_downloadPageOpensOnlyWebAddresses() {
    QFETCH(QString, download);
    QFETCH(bool, opened);
    PageServer server("id=5\nversion=3.4\n");
    QVERIFY(server.listen());
    Fixture f({{QStringLiteral("UpdateInfoUrl"), server.url()},
               {QStringLiteral("DownloadPageUrl"), download}});
    MessageBox::setNextAnswer(true);
    QVERIFY(f.checkForUpdate());
    if (opened) {
        QCOMPARE(UrlOpener::opened(), QList<QUrl>{QUrl(download)});
        QCOMPARE(MessageBox::shown().size(), 1);
        return;
    }
    QVERIFY(UrlOpener::opened().isEmpty());
    QCOMPARE(MessageBox::shown().size(), 2);
    // The refusal is a second box after the question, and names the refused address.
    QCOMPARE(MessageBox::shown().last().text, HelpController::refusedAddressText(download));
}

void HelpTest::check_windowPaintsAndASecondClickDoesNothing() {
    PageServer server("id=9\n", 200, true);
    QVERIFY(server.listen());
    Fixture f({{QStringLiteral("UpdateInfoUrl"), server.url()}});
    PaintCounter page;
    page.resize(200, 100);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Pending events, first paints included, are handled first, so paintsBefore counts only what
    // happened before the request.
    QCoreApplication::processEvents();

    // Values recorded while the check is still waiting. The -1 values mean "never recorded", so
    // the checks below fail if the timer never fired.
    int paintsBefore = 0;
    int paintsDuring = -1;
    bool checkingDuring = false;
    bool cursorDuring = false;
    bool armed = false;
    int finishedDuring = -1;
    QSignalSpy finished(f.controller.get(), &HelpController::updateCheckFinished);
    QSignalSpy status(f.controller.get(), &HelpController::statusChanged);
    // Once the request is out, the check is waiting: the page is asked to
    // paint, and the paint that follows is the proof the window lives.
    server.onRequest = [&] {
        paintsBefore = page.paints;
        // Only the first paint counts. (The handler cannot clear itself: it
        // would destroy the closure it runs in.)
        page.onPaint = [&] {
            // armed makes sure only one timer is scheduled, even though later paints still call
            // the handler.
            if (paintsDuring != -1 || armed)
                return;
            armed = true;
            // A zero-delay timer runs after the paint has returned, and still inside the check's
            // wait.
            QTimer::singleShot(0, &page, [&] {
                paintsDuring = page.paints;
                checkingDuring = f.controller->checking();
                cursorDuring = QApplication::overrideCursor() != nullptr;
                // The second click: back at once, no request, no message.
                f.controller->checkForUpdate();
                // Zero shows the second click neither finished the running check nor reported
                // anything of its own.
                finishedDuring = finished.count();
            });
        };
        page.update();
    };
    QVERIFY(f.checkForUpdate());

    QVERIFY(paintsDuring > paintsBefore);
    QVERIFY(checkingDuring);
    QVERIFY(cursorDuring);
    // The busy cursor seen during the wait must be gone once the check has ended.
    QVERIFY(!QApplication::overrideCursor());
    // Exactly two status changes: the checking text when the check starts, then an empty text when
    // it ends.
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.first().first().toString(), HelpController::checkingText());
    QCOMPARE(status.last().first().toString(), QString());
    QCOMPARE(finishedDuring, 0);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.controller->checking());
    // The second click sent no request of its own, and showed no message.
    QCOMPARE(server.requests(), 1);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, HelpController::unreachableText());
}

// ---------------------------------------------------------------- help and about

void HelpTest::helpPage_address_data() {
    QTest::addColumn<QString>("value");
    // "{shipped}" is a folder beside this test program; empty: nothing opens.
    QTest::addColumn<QString>("opened");
    QTest::newRow("web page") << "https://help.quillory.org/help.php"
                              << "https://help.quillory.org/help.php";
    // A relative value is resolved against the program's folder and opened as a file address.
    QTest::newRow("shipped page") << "{shipped}/index.html"
                                  << "file://{exe}/{shipped}/index.html";
    // A missing shipped file opens nothing and shows an error naming the configured value.
    QTest::newRow("shipped page missing") << "{shipped}/gone.html"
                                          << "";
    // A plain absolute path becomes a file address, with its non-ASCII characters percent-encoded.
    QTest::newRow("absolute file") << "/opt/帮助/index.html"
                                   << "file:///opt/%E5%B8%AE%E5%8A%A9/index.html";
    QTest::newRow("file address") << "file:///opt/help/index.htm"
                                  << "file:///opt/help/index.htm";
    // Refused: "!" and the refusal.
    QTest::newRow("program") << "/usr/bin/xterm"
                             << "!";
    QTest::newRow("program by file address") << "file:///usr/bin/xterm"
                                             << "!";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "!";
    QTest::newRow("own scheme") << "steam://run/1"
                                << "!";
}

void HelpTest::helpPage_address() {
    QFETCH(QString, value);
    QFETCH(QString, opened);
    // Files that come with the program are looked for beside it.
    const QString exe = QCoreApplication::applicationDirPath();
    // The template's X's are replaced by the system, and the folder and its page are removed when
    // the test function ends.
    QTemporaryDir shipped(exe + QStringLiteral("/shipped-XXXXXX"));
    QVERIFY(shipped.isValid());
    writeText(shipped, QStringLiteral("index.html"), QStringLiteral("<p>帮助</p>"));
    // The relative name replaces "{shipped}" in both columns, while "{exe}" is replaced by the
    // absolute folder of the program.
    const QString folder = QDir(exe).relativeFilePath(shipped.path());
    value.replace(QStringLiteral("{shipped}"), folder);
    opened.replace(QStringLiteral("{shipped}"), folder).replace(QStringLiteral("{exe}"), exe);

    Fixture f({{QStringLiteral("HelpPageUrl"), value}});
    // showHelpPage reads the address that the fixture stored as HelpPageUrl.
    f.controller->showHelpPage();
    if (opened == QStringLiteral("!")) {
        QVERIFY(UrlOpener::opened().isEmpty());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, HelpController::refusedAddressText(value));
        return;
    }
    if (opened.isEmpty()) {
        QVERIFY(UrlOpener::opened().isEmpty());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
        QVERIFY(MessageBox::shown().first().text.contains(value));
        return;
    }
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(UrlOpener::opened(), QList<QUrl>{QUrl(opened)});
}

void HelpTest::about_boxShowsTheProgramAndItsLinks() {
    Fixture f({});
    AboutDialog* box = f.controller->aboutBox();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("关于"));
    QCOMPARE(box->version->text(), QStringLiteral(" V3.3.0 Final"));
    QCOMPARE(box->productName->text(), QStringLiteral("Quillory"));
    QCOMPARE(box->comments->text(),
             QStringLiteral("仅将本程序献给各位喜爱看电子书的朋友们，如果有好的意见或建议，"
                            "欢迎发送邮件告知，谢谢！"));
    QCOMPARE(box->programIcon->size(), QSize(64, 64));
    QVERIFY(box->okButton->isDefault());
    QCOMPARE(box->okButton->text(), QStringLiteral("确定"));

    // Each link opens its own address.
    const QList<QLabel*> links = {box->emailLink, box->chatLink, box->webSiteLink};
    const QStringList names = {"emailLink", "chatLink", "webSiteLink"};
    for (int i = 0; i < links.size(); ++i) {
        QCOMPARE(links[i]->objectName(), names[i]);
        const QString text = links[i]->text();
        // The address is taken from the label's own rich text: the characters from just after
        // href=" up to the next double quote.
        const qsizetype href = text.indexOf(QStringLiteral("href=\"")) + 6;
        // The signal is emitted directly, as a click on the link would, and each address must
        // reach the URL opener in this order.
        emit links[i]->linkActivated(text.mid(href, text.indexOf(u'"', href) - href));
    }
    QList<QUrl> expected;
    for (const QString& link : AboutDialog::linkAddresses())
        expected << QUrl(link);
    QCOMPARE(UrlOpener::opened(), expected);
    // The first link must be a mail address.
    QCOMPARE(expected.first().scheme(), QStringLiteral("mailto"));

    // Shown modally, hidden by its button, shown again the same.
    bool wasModal = false;
    // showAbout blocks in a modal loop, so this zero-delay timer fires inside that loop. It checks
    // that the box is the active modal widget, then closes it with its button.
    QTimer::singleShot(0, box, [&] {
        wasModal = box->isVisible() && QApplication::activeModalWidget() == box;
        box->okButton->click();
    });
    f.controller->showAbout();
    QVERIFY(wasModal);
    QVERIFY(!box->isVisible());
    // A second request returns the same box, not a new one.
    QCOMPARE(f.controller->aboutBox(), box);
}

// ---------------------------------------------------------------- the window

void HelpTest::window_menuAndF1FromAnywhere() {
    const QString help = QStringLiteral("https://help.quillory.org/help.php");
    {
        // The help address is stored before the window is built, because the window loads it on
        // start. The block closes this connection before the window opens the file.
        QDir().mkpath(Paths::dataFolder());
        Database db;
        QVERIFY(db.open(dataFile()).ok());
        QVERIFY(Schema::createTables(db).ok());
        QVERIFY(db.execute(QStringLiteral("insert into systeminfo2(setname,value) values(?,?)"),
                           {QStringLiteral("HelpPageUrl"), help})
                    .ok());
    }
    ReaderData readerData;
    MainWindow reader(readerData, {QStringLiteral("quillory")});
    const QList<QAction*> menu = named<QMenu>(reader, "HelpList")->actions();
    // Four entries: help, update check, a separator, then about.
    QCOMPARE(menu.size(), 4);
    QCOMPARE(menu[0], action(reader, "HelpCtrl"));
    QCOMPARE(menu[1], action(reader, "CheckWeb"));
    QVERIFY(menu[2]->isSeparator());
    QCOMPARE(menu[3], action(reader, "About"));
    QCOMPARE(action(reader, "HelpCtrl")->text(), QStringLiteral("帮助主题(&H)..."));
    QCOMPARE(action(reader, "CheckWeb")->text(), QStringLiteral("检查更新(&C)..."));
    QCOMPARE(action(reader, "About")->text(), QStringLiteral("关于..."));
    QVERIFY(startShown(reader));
    QCOMPARE(part<HelpController>(reader)->addresses().helpPageUrl, help);

    // F1 must open help both from the reading view and from the find bar's text box, without
    // showing any message.
    part<ReadingView>(reader)->setFocus();
    QTest::keyClick(reader.windowHandle(), Qt::Key_F1);
    QCOMPARE(UrlOpener::opened(), QList<QUrl>{QUrl(help)});

    action(reader, "Find1")->trigger();
    part<FindBar>(reader)->textBox->setFocus();
    QTRY_VERIFY(part<FindBar>(reader)->textBox->hasFocus());
    QTest::keyClick(reader.windowHandle(), Qt::Key_F1);
    QCOMPARE(UrlOpener::opened(), (QList<QUrl>{QUrl(help), QUrl(help)}));
    QVERIFY(MessageBox::shown().isEmpty());

    // The button drops the menu down.
    bool menuShown = false;
    // Clicking the button runs the menu's popup, so this zero-delay timer fires while the menu is
    // shown, records that, and closes it.
    QTimer::singleShot(0, named<QMenu>(reader, "HelpList"), [&] {
        menuShown = named<QMenu>(reader, "HelpList")->isVisible();
        named<QMenu>(reader, "HelpList")->close();
    });
    named<QToolButton>(reader, "helpButton")->click();
    QVERIFY(menuShown);
}

QUILLORY_TEST_MAIN(HelpTest)
#include "tst_help.moc"
