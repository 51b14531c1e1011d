// What sync adds to opening a book: the time openChosen takes with sync
// off, with the WebDAV server (Debian's Apache httpd with mod_dav) on
// 127.0.0.1, and with the same server behind a relay that holds every piece
// of data 200 ms each way; then how long the sync itself takes to finish
// in the background, and how long an exit by termination signal takes
// while the server never answers.
//
//   bench_sync [size_mb] [runs]
//
// A novel of size_mb MiB (default 20) is made from the GBK 红楼梦. Every
// figure is printed as one "<name> <value> <unit>" line (medians of `runs`
// opens each, default 7, the three settings taking turns). Runs headless unless QT_QPA_PLATFORM
// says otherwise.

#include "Novel.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "support/CannedHttpServer.h"
#include "support/DavServer.h"
#include "support/DelayingProxy.h"
#include "sync/SyncController.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void put(const char* name, double value, const char* unit) {
    std::printf("%s %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

template <class T> T* only(const QObject& window) {
    return window.findChildren<T*>().value(0);
}

struct Figures {
    std::vector<double> opens;
    std::vector<double> synced; // from the open until the sync is done
};

void useServer(MainWindow& reader, const QUrl& url) {
    SyncSettings s;
    s.url = url.toString();
    s.user = QString::fromUtf8(DavServer::kUser);
    s.enabled = !url.isEmpty();
    only<SyncController>(reader)->applySettings(s, QString::fromUtf8(DavServer::kPassword));
}

// One open and close of the book with sync set to `url` (empty: off).
void measure(MainWindow& reader, const QString& book, const QUrl& url, Figures& figures) {
    auto* books = only<BookSession>(reader);
    auto* sync = only<SyncController>(reader);
    useServer(reader, url);
    QElapsedTimer clock;
    clock.start();
    books->openChosen(book);
    figures.opens.push_back(clock.nsecsElapsed() / 1e6);
    if (!QTest::qWaitFor([&] { return !sync->engine().busy(); }, 60000))
        std::fprintf(stderr, "the sync did not end\n");
    figures.synced.push_back(clock.nsecsElapsed() / 1e6);
    books->closeBook();
    if (!QTest::qWaitFor([&] { return !sync->engine().busy(); }, 60000))
        std::fprintf(stderr, "the sync at close did not end\n");
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.path()));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Not beside the network library, as the program is.
    qputenv("QUILLORY_NETWORK_LIBRARY", QUILLORY_NETWORK_LIBRARY_FILE);
    const double sizeMb = argc > 1 ? std::atof(argv[1]) : 20;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    const QString path = tmp.filePath(QStringLiteral("novel.txt"));
    if (!makeNovel(novelSource("gbk-simplified/红楼梦.txt"), path, qint64(sizeMb * 1024 * 1024))) {
        std::fprintf(stderr, "cannot make the novel\n");
        return 1;
    }
    Application app(argc, argv);
    Fonts::install();
    MessageBox::setScripted(true);

    DavServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start apache2: %s\n", qPrintable(server.error()));
        return 1;
    }
    DelayingProxy far(server.port(), 200);

    ReaderData data;
    MainWindow reader(data, {QStringLiteral("quillory")});
    if (reader.initialize())
        return 1;
    reader.resize(800, 600);
    reader.show();
    QApplication::processEvents();

    put("file_mb", sizeMb, "MB");
    // The first sync of the book writes its document; the opens measured
    // come after it, taking turns so that a busy machine weighs on each.
    Figures off, local, delayed, first;
    measure(reader, path, server.url(), first);
    for (int i = 0; i < runs; ++i) {
        measure(reader, path, QUrl(), off);
        measure(reader, path, server.url(), local);
        measure(reader, path, server.url(far.port()), delayed);
    }
    put("open_sync_off_ms", median(off.opens), "ms");
    put("open_sync_local_ms", median(local.opens), "ms");
    put("open_sync_200ms_ms", median(delayed.opens), "ms");
    put("open_extra_local_ms", median(local.opens) - median(off.opens), "ms");
    put("open_extra_200ms_ms", median(delayed.opens) - median(off.opens), "ms");
    put("synced_after_open_local_ms", median(local.synced), "ms");
    put("synced_after_open_200ms_ms", median(delayed.synced), "ms");

    // An exit by signal while the server takes the request and never
    // answers.
    CannedHttpServer silent(CannedHttpServer::kNever);
    SyncSettings s;
    s.url = silent.url().toString();
    s.user = QString::fromUtf8(DavServer::kUser);
    s.enabled = true;
    only<SyncController>(reader)->applySettings(s, QStringLiteral("x"));
    only<BookSession>(reader)->openChosen(path);
    if (!QTest::qWaitFor([&] { return silent.requests() > 0; }, 60000))
        std::fprintf(stderr, "the silent server got no request\n");
    QElapsedTimer clock;
    clock.start();
    reader.closeBySignal();
    put("exit_by_signal_server_silent_ms", clock.nsecsElapsed() / 1e6, "ms");
    return 0;
}
