// The catalogue at scale: a watched folder of 10,000 .txt files, half of
// them already recorded, scanned and the new half added; then 10,000 books
// listed in the catalogue window. Runs headless.

#include "documents/BookSession.h"
#include "library/BookScan.h"
#include "library/CatalogueController.h"
#include "library/CatalogueWindow.h"
#include "platform/FileDialogs.h"
#include "platform/Fonts.h"
#include "storage/Database.h"
#include "storage/ReadingState.h"
#include "storage/Schema.h"
#include "storage/SqliteLibrary.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Files with an even index are recorded beforehand, so the scan should find 5000 new ones.
constexpr int kFiles = 10000;

// Reads the timer without restarting it, so successive calls give cumulative times.
double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Processor time of this process, in ms: on a machine busy with other work
// it says what the code costs when wall-clock times do not.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Process CPU time covers all threads, unlike thread CPU time.
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // An empty value is also replaced with offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::install();
    // The SQLite library must be loaded before the database is opened.
    if (!SqliteLibrary::load()) {
        std::fprintf(stderr, "no SQLite\n");
        return 1;
    }
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/books/");
    QDir().mkpath(folder);
    Database db;
    // Prints the error and yields 1, which main returns.
    const auto fail = [](const DatabaseError& e) {
        std::fprintf(stderr, "data.dat: %s\n", qPrintable(e.message()));
        return 1;
    };
    if (const DbResult<> made = db.open(work.filePath(QStringLiteral("data.dat"))); !made.ok())
        return fail(made.error());
    if (const DbResult<> made = Schema::createTables(db); !made.ok())
        return fail(made.error());

    // Long Chinese names, as novels have; every other one already recorded.
    if (const DbResult<> begun = db.execute(QStringLiteral("BEGIN;")); !begun.ok())
        return fail(begun.error());
    // The files are created empty, while the recorded rows claim a fixed size of 100000. All the
    // inserts share one transaction and commit once.
    for (int i = 0; i < kFiles; ++i) {
        const QString name = folder + QStringLiteral("第%1部 斗气大陆之天下无双传奇.txt").arg(i);
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        if (i % 2 == 0) {
            const DbResult<> inserted =
                db.execute(QStringLiteral("insert into fileinfo (文件名,作者,大小,小说类型) "
                                          "values (?,'某作者',100000,3)"),
                           {name});
            if (!inserted.ok())
                return fail(inserted.error());
        }
    }
    if (const DbResult<> committed = db.execute(QStringLiteral("COMMIT;")); !committed.ok())
        return fail(committed.error());

    const BookScan scan(db, {QStringLiteral(".umd"), QStringLiteral(".chm")});
    QElapsedTimer t;
    t.start();
    double cpu = cpuMs();
    // scanMs covers getNewFiles alone. totalMs reads the same timer after addRecords, so it
    // includes the scan, and the CPU figure spans both.
    const DbResult<QStringList> scanned = scan.getNewFiles(folder);
    if (!scanned.ok())
        return fail(scanned.error());
    const QStringList& fresh = scanned.value();
    const double scanMs = msSince(t);
    if (const DbResult<> added = scan.addRecords(fresh, Sets()); !added.ok())
        return fail(added.error());
    const double totalMs = msSince(t);
    const double totalCpu = cpuMs() - cpu;
    std::printf("scan of %d files (%lld new): %.1f ms; with the inserts: %.1f ms, %.1f ms of "
                "processor time (limit 1000)\n",
                kFiles, static_cast<long long>(fresh.size()), scanMs, totalMs, totalCpu);

    // The catalogue window listing every book.
    ReadingState state;
    // The view and the catalogue are children of this widget and are freed with it.
    QWidget window;
    window.setGeometry(400, 100, 650, 450);
    auto* view = new ReadingView(&window);
    auto* catalogue = new CatalogueWindow(&window);
    OpenFileDialog openDialog;
    BookSession::HistoryActions history;
    // Every history entry and closeBook gets a QAction owned by the window.
    for (QAction*& entry : history.entries)
        entry = new QAction(&window);
    history.closeBook = new QAction(&window);
    // The session and the controller are constructed from the state, database, view and window
    // declared above, all of which outlive them.
    BookSession session(state, db, *view, window, openDialog, history);
    CatalogueController controller(state, db, window, *catalogue, session, *view, openDialog, {});
    // Shown and settled before timing, so the window's first layout and paint fall outside the
    // list figures.
    window.show();
    QApplication::processEvents();

    t.restart();
    cpu = cpuMs();
    // listMs covers building the list. shownMs, read from the same start after processing events,
    // adds the paint.
    controller.toggleCatalogue();
    const double listMs = msSince(t);
    const double listCpu = cpuMs() - cpu;
    QApplication::processEvents();
    const double shownMs = msSince(t);
    t.restart();
    controller.loadList();
    const double reloadMs = msSince(t);
    std::printf("catalogue of %d books: listed in %.1f ms, %.1f ms of processor time (limit "
                "200), shown in %.1f ms; reload %.1f ms\n",
                catalogue->bookList->count() - 1, listMs, listCpu, shownMs, reloadMs);
    t.restart();
    // Times the three steps of a reload separately: the query with filter 0, building the lines,
    // and refilling the list widget.
    const DbResult<QList<FileInfo>> loaded = Catalogue::loadBooks(db, Catalogue::filterSql(0));
    if (!loaded.ok())
        return fail(loaded.error());
    const QList<FileInfo>& all = loaded.value();
    const double q = msSince(t);
    t.restart();
    const QStringList lines = Catalogue::listLines(all);
    const double l = msSince(t);
    t.restart();
    catalogue->bookList->clear();
    catalogue->bookList->addItems(lines);
    const double a = msSince(t);
    std::printf("  of a reload: query %.1f ms, lines %.1f ms, list items %.1f ms\n", q, l, a);
    // Returns 2 when either CPU limit (1000 ms for scan and inserts, 200 ms for listing) is
    // missed. Setup failures return 1.
    return totalCpu < 1000 && listCpu < 200 ? 0 : 2;
}
