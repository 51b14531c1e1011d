// Opening books, in two modes.
//
//   bench_open [--runs N]
//
// The open as the reader meets it, on books of 5 KB, 50 MB and 500 MB made
// from the GBK 红楼梦 (the whole novel of the shared corpus beside the project
// when it is there, else the excerpt in tests/data). Each open runs in a
// process of its own, started as the program starts with a book on its
// command line, and prints, from the start of its main():
//   window_ms      the main window's first paint;
//   first_page_ms  the first paint of the view with the book's page on it,
//                  which for a large book comes before the rest is decoded;
//   open_to_first_page_ms  the same from the start of the open;
//   whole_text_ms  the whole text decoded and in the view;
//   peak_rss_mb    the process's peak resident memory after the open;
//   next_page_ms   one page turn near the start, on average, and
//                  next_page_cpu_ms its processor time;
// and then read_ms (a plain read of the cached file through a 1 MiB buffer:
// the floor) and, for the same bytes in memory, iconv_ms (glibc's GB18030 to
// UTF-16 conversion), decode_ms (the reader's decode) and decode_over_iconv;
// both conversions make their own buffer within their figure, and each is the
// best of three runs, taken in turn. The processor
// times (_cpu_ms) say what the work cost where the machine is busy. Every
// run's figures are printed, then the medians of N runs (3) and the targets,
// 1 met, 0 not.
//
//   bench_open size_mb [source_file] [--open-only]
//
// One large GB18030 novel in detail: decode time against glibc iconv, time from
// openFile to the first composed page, page turn costs (also with the page
// drawn in Traditional characters) and peak memory. A novel of size_mb MiB is made in a temporary
// folder by repeating source_file (default the GBK 红楼梦: the whole novel of the shared corpus
// when it is beside the project, else the excerpt in tests/data). Every figure is printed as one
// "<name> <value> <unit>" line; the target lines print 1 (met) or 0 (not met). Runs headless unless
// QT_QPA_PLATFORM says otherwise.
// --open-only stops after the open, the page turns and the memory figures, so
// that an outside tool (/usr/bin/time -v) sees the peak of the open alone.
//
// Order matters for the memory figures: the book is opened first, in a process
// that has never held the novel, and the peak RSS is read right after the
// open and the page turns. Only then is the book closed and the standalone
// decode timings run, whose repeated 50 MB buffers would otherwise raise the
// peak. The novel was just written, so every read comes from the page cache.

#include "Novel.h"
#include "app/Application.h"
#include "app/Lifecycle.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "documents/ConversionController.h"
#include "documents/DocumentReader.h"
#include "documents/EncodingDetector.h"
#include "documents/PositionStore.h"
#include "documents/ScriptConverter.h"
#include "documents/TextDecoder.h"
#include "navigation/MarksController.h"
#include "platform/Fonts.h"
#include "platform/MemoryTrim.h"
#include "platform/MessageBox.h"
#include "view/PageLayout.h"
#include "view/ReadingView.h"
#include "view/TurningController.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iconv.h>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double MiB = 1024.0 * 1024.0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename F> double timeMs(F&& f) {
    const Clock::time_point start = Clock::now();
    f();
    return msSince(start);
}

// `run` times one run itself and returns its milliseconds, so that what it
// sets up or frees stays out of the figure.
template <typename F> double bestOf3(F&& run) {
    double best = run();
    for (int i = 1; i < 3; ++i)
        best = std::min(best, run());
    return best;
}

void put(const char* name, double value, const char* unit) {
    std::printf("%s %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

void putBool(const char* name, bool met) {
    std::printf("%s %d bool\n", name, met ? 1 : 0);
}

double currentRssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / MiB;
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

// The lower bound for decoding: one iconv pass into a buffer that is already
// allocated. A byte iconv refuses is skipped, as the reader's decoder does.
double iconvDecodeMs(const QByteArray& bytes, char16_t* buffer) {
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open");
        std::exit(1);
    }
    const double ms = timeMs([&] {
        char* in = const_cast<char*>(bytes.constData());
        size_t inLeft = static_cast<size_t>(bytes.size());
        char* out = reinterpret_cast<char*>(buffer);
        size_t outLeft = static_cast<size_t>(bytes.size()) * 2;
        while (inLeft > 0 && iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
            if (errno != EILSEQ)
                break;
            ++in;
            --inLeft;
        }
    });
    iconv_close(cd);
    return ms;
}

// The processor time of the calling thread: on a busy machine it says what
// the work cost where the clock also counts the waits for a core.
double threadProcessorMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct TurnStats {
    double avgMs = 0;
    double maxMs = 0;
    double avgCpuMs = 0;     // the thread's processor time per call
    double avgPrepareMs = 0; // the processor time the view spent ahead of a call
    double avgChars = 0;     // characters the position moved per call
};

// Each call comes as a reader's turn does: after the view has done what it
// does while the page is read (it prepares the next page), which is timed
// on its own.
template <typename F> TurnStats timeTurns(ReadingView* view, int count, F&& turn) {
    TurnStats s;
    double total = 0;
    double cpu = 0;
    double prepare = 0;
    long moved = 0;
    for (int i = 0; i < count; ++i) {
        const double prepareStart = threadProcessorMs();
        while (view->preparingNextPage())
            QCoreApplication::processEvents();
        const double cpuStart = threadProcessorMs();
        prepare += cpuStart - prepareStart;
        const int before = view->position();
        const double ms = timeMs(turn);
        cpu += threadProcessorMs() - cpuStart;
        total += ms;
        s.maxMs = std::max(s.maxMs, ms);
        moved += std::abs(view->position() - before);
    }
    s.avgCpuMs = cpu / count;
    s.avgPrepareMs = prepare / count;
    s.avgMs = total / count;
    s.avgChars = static_cast<double>(moved) / count;
    return s;
}

} // namespace

// The detailed run of one novel (the second mode).
int detailedRun(int argc, char** argv) {
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    // The reader makes its data folder at start-up: keep it out of the home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.path()));

    double sizeMb = 50;
    bool openOnly = false;
    QString source;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const double v = std::strtod(argv[i], &end);
        if (qstrcmp(argv[i], "--open-only") == 0)
            openOnly = true;
        else if (end != argv[i] && *end == '\0' && v > 0)
            sizeMb = v;
        else
            source = QFile::decodeName(argv[i]);
    }
    if (source.isEmpty())
        source = novelSource("gbk-simplified/红楼梦.txt");
    const QString path = tmp.filePath(QStringLiteral("novel.txt"));
    if (!makeNovel(source, path, static_cast<qint64>(sizeMb * MiB))) {
        std::fprintf(stderr, "cannot make the novel from %s\n", qPrintable(source));
        return 1;
    }
    put("file_mb", static_cast<double>(QFile(path).size()) / MiB, "MB");

    Application app(argc, argv);
    Fonts::install();
    MessageBox::setScripted(true);

    // ---- open to first page, page turns, memory
    ReaderData data;
    MainWindow reader(data, {QStringLiteral("quillory")});
    if (reader.initialize())
        return 1;
    reader.resize(800, 600);
    reader.show();
    QApplication::processEvents();
    ReadingView* view = reader.findChild<ReadingView*>();

    // The view raises changed as soon as it holds the text: the part of the
    // open spent reading and decoding, before any page is composed.
    double textReadyMs = -1;
    Clock::time_point openStart;
    QObject::connect(view, &ReadingView::changed, view, [&] {
        if (textReadyMs < 0 && (view->length() > 1 || !view->isComplete()))
            textReadyMs = msSince(openStart);
    });

    // As every caller of openFile does: the book is kept under the chosen
    // name, and closeBook frees nothing without it.
    data.state.chosenFileName = path;

    const double baselineRss = currentRssMb();
    bool opened = false;
    openStart = Clock::now();
    const double firstPageMs = timeMs([&] {
        opened = reader.findChild<BookSession*>()->openFile(path);
        while (opened && !view->isActive())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    });
    while (opened && !view->isComplete())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!opened || view->page().isNull() || !view->isActive()) {
        std::fprintf(stderr, "the book did not open or showed no page\n");
        return 1;
    }
    const double utf16Mb = view->length() * 2.0 / MiB;
    put("first_page_ms", firstPageMs, "ms");
    put("first_page_text_ready_ms", textReadyMs, "ms");
    put("view_width", view->width(), "px");
    put("view_height", view->height(), "px");

    constexpr int Turns = 2000;
    view->setPosition(view->length() / 2);
    const TurnStats next = timeTurns(view, Turns, [&] { view->nextPage(); });
    // A jump forgets the way forward: the pages back are laid out, not
    // retraced.
    view->setPosition(view->position());
    const TurnStats pre = timeTurns(view, Turns, [&] { view->prePage(); });
    const TurnStats inPlace = timeTurns(view, Turns, [&] { view->setPosition(view->position()); });
    const TurnStats layoutOnly = timeTurns(view, Turns, [&] { view->countLines(); });
    put("next_page_ms", next.avgMs, "ms");
    put("next_page_max_ms", next.maxMs, "ms");
    put("pre_page_ms", pre.avgMs, "ms");
    put("pre_page_max_ms", pre.maxMs, "ms");
    put("layout_paint_ms", inPlace.avgMs, "ms");
    put("layout_paint_max_ms", inPlace.maxMs, "ms");
    put("next_page_cpu_ms", next.avgCpuMs, "ms");
    put("next_page_prepare_cpu_ms", next.avgPrepareMs, "ms");
    put("layout_paint_cpu_ms", inPlace.avgCpuMs, "ms");
    put("count_lines_us", layoutOnly.avgMs * 1000, "us");
    put("chars_per_page", next.avgChars, "chars");
    put("chars_per_pre_page", pre.avgChars, "chars");
    put("lines_per_page", static_cast<double>(view->lineStarts().size()) - 2, "lines");

    // ---- the typesetting rules: the figures above have them on, as a new
    // data folder does (the novel is hard-wrapped, so its lines are joined
    // too); the same turns with them off, and the per-book decision that
    // opening a text makes, on samples of it.
    {
        put("wrap_columns", view->wrapColumns(), "units");
        const double wrapMs =
            bestOf3([&] { return timeMs([&] { PageLayout::wrapColumns(view->text()); }); });
        put("wrap_columns_ms", wrapMs, "ms");
        view->setJustified(false);
        view->setCollapseBlanks(false);
        view->setRejoinLines(false);
        view->setPosition(view->length() / 2);
        const TurnStats pNext = timeTurns(view, Turns, [&] { view->nextPage(); });
        view->setPosition(view->position());
        const TurnStats pPre = timeTurns(view, Turns, [&] { view->prePage(); });
        const TurnStats pInPlace =
            timeTurns(view, Turns, [&] { view->setPosition(view->position()); });
        put("plain_next_page_ms", pNext.avgMs, "ms");
        put("plain_pre_page_ms", pPre.avgMs, "ms");
        put("plain_layout_paint_ms", pInPlace.avgMs, "ms");
        put("plain_next_page_cpu_ms", pNext.avgCpuMs, "ms");
        put("plain_layout_paint_cpu_ms", pInPlace.avgCpuMs, "ms");
        // Joined lines fill the page: compare the turns per character too.
        put("plain_chars_per_page", pNext.avgChars, "chars");
        // The same pages as with every rule on, only not justified: what
        // spreading the lines costs.
        view->setCollapseBlanks(true);
        view->setRejoinLines(true);
        view->setPosition(view->length() / 2);
        const TurnStats rNext = timeTurns(view, Turns, [&] { view->nextPage(); });
        put("ragged_next_page_cpu_ms", rNext.avgCpuMs, "ms");
        put("ragged_chars_per_page", rNext.avgChars, "chars");
        view->setJustified(true);
    }

    // ---- the same turns with every line converted to Traditional characters
    // as it is drawn; the first paint opens OpenCC's configuration.
    {
        view->setPosition(view->length() / 2);
        const double firstUseMs =
            timeMs([&] { reader.findChild<ConversionController*>()->showTraditional(); });
        const TurnStats cNext = timeTurns(view, Turns, [&] { view->nextPage(); });
        view->setPosition(view->position());
        const TurnStats cPre = timeTurns(view, Turns, [&] { view->prePage(); });
        const TurnStats cInPlace =
            timeTurns(view, Turns, [&] { view->setPosition(view->position()); });
        reader.findChild<ConversionController*>()->showAsStored();
        put("converted_first_paint_ms", firstUseMs, "ms");
        put("converted_next_page_ms", cNext.avgMs, "ms");
        put("converted_next_page_max_ms", cNext.maxMs, "ms");
        put("converted_pre_page_ms", cPre.avgMs, "ms");
        put("converted_pre_page_max_ms", cPre.maxMs, "ms");
        put("converted_layout_paint_ms", cInPlace.avgMs, "ms");
        put("converted_layout_paint_max_ms", cInPlace.maxMs, "ms");
        putBool("target_converted_page_turn_under_3ms", std::max(cNext.avgMs, cPre.avgMs) < 3.0);

        // The conversion alone, line by line as the page draws it, over pages
        // not seen before.
        ScriptConverter converter;
        double total = 0;
        double worst = 0;
        constexpr int Pages = 500;
        view->setPosition(view->length() / 4);
        for (int i = 0; i < Pages; ++i) {
            const std::vector<int>& lines = view->lineStarts();
            QStringList page;
            for (size_t l = 0; l + 1 < lines.size(); ++l)
                page << view->text().mid(lines[l] - 1, lines[l + 1] - lines[l]);
            const double ms = timeMs([&] {
                for (const QString& line : page)
                    converter.toTraditional(line);
            });
            total += ms;
            worst = std::max(worst, ms);
            view->nextPage();
        }
        put("convert_page_lines_ms", total / Pages, "ms");
        put("convert_page_lines_max_ms", worst, "ms");
    }

    // ---- pixel scrolling: every tick shifts the page up one pixel and
    // composes it again, at 20 ms a tick, on a page of about 1000 characters.
    reader.resize(1000, 760);
    QApplication::processEvents();
    view->setPosition(view->length() / 3);
    const std::vector<int>& starts = view->lineStarts();
    put("pixel_page_chars", starts[starts.size() - 2] - starts.front(), "chars");
    view->setTurningMode(TurningMode::ByPixel);
    view->setTurningInterval(20);
    view->setAutoTurning(true);
    const TurnStats ticks = timeTurns(view, Turns, [&] { view->turningTick(); });
    view->setAutoTurning(false);
    put("pixel_tick_ms", ticks.avgMs, "ms");
    put("pixel_tick_max_ms", ticks.maxMs, "ms");
    putBool("target_pixel_tick_well_under_20ms", ticks.maxMs < 10.0);
    reader.findChild<ConversionController*>()->showTraditional();
    view->setAutoTurning(true);
    const TurnStats cTicks = timeTurns(view, Turns, [&] { view->turningTick(); });
    view->setAutoTurning(false);
    reader.findChild<ConversionController*>()->showAsStored();
    put("converted_pixel_tick_ms", cTicks.avgMs, "ms");
    put("converted_pixel_tick_max_ms", cTicks.maxMs, "ms");

    // ---- the periodic store of a moved reading position (one UPDATE of
    // data.dat on the UI thread, every 30 s at most)
    {
        double total = 0;
        double worst = 0;
        constexpr int Stores = 50;
        for (int i = 0; i < Stores; ++i) {
            view->nextPage();
            const double ms =
                timeMs([&] { reader.findChild<PositionStore*>()->storePositionIfChanged(); });
            total += ms;
            worst = std::max(worst, ms);
        }
        put("position_store_ms", total / Stores, "ms");
        put("position_store_max_ms", worst, "ms");
    }

    const double peakRss = peakRssMb();
    put("baseline_rss_mb", baselineRss, "MB");
    put("peak_rss_mb", peakRss, "MB");
    put("utf16_mb", utf16Mb, "MB");
    put("peak_over_utf16", peakRss / utf16Mb, "ratio");
    put("peak_growth_over_utf16", (peakRss - baselineRss) / utf16Mb, "ratio");
    // ---- a 5 MB file without a single line end (2.5 million characters):
    // paging back lays out at most one block before the position.
    {
        static const QString pool =
            QStringLiteral("天地玄黄宇宙洪荒日月盈昃辰宿列张，寒来暑往秋收冬藏。");
        QString line;
        line.reserve(2'500'000);
        while (line.size() < 2'500'000)
            line += pool;
        view->setText(std::move(line));
        view->setPosition(view->length() - 100'000);
        const TurnStats back = timeTurns(view, 500, [&] { view->prePage(); });
        const TurnStats ahead = timeTurns(view, 500, [&] { view->nextPage(); });
        const TurnStats layoutOnlySL = timeTurns(view, 200, [&] { view->countLines(); });
        put("single_line_count_lines_us", layoutOnlySL.avgMs * 1000, "us");
        put("single_line_pre_page_ms", back.avgMs, "ms");
        put("single_line_pre_page_max_ms", back.maxMs, "ms");
        put("single_line_next_page_ms", ahead.avgMs, "ms");
        putBool("target_single_line_pre_page_under_20ms", back.maxMs < 20.0);
    }

    // Closing must give the text back before the decode timings below.
    reader.findChild<BookSession*>()->closeBook();
    put("rss_after_close_mb", currentRssMb(), "MB");
    if (openOnly)
        return 0;

    // ---- standalone decoding, best of three each
    QByteArray bytes;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        bytes = f.readAll();
    }
    double baselineMs = 0;
    {
        const std::unique_ptr<char16_t[]> buffer(new char16_t[static_cast<size_t>(bytes.size())]);
        baselineMs = bestOf3([&] { return iconvDecodeMs(bytes, buffer.get()); });
    }
    put("baseline_iconv_decode_ms", baselineMs, "ms");
    // The results are freed after each timed run, outside its figure.
    const double decodeMs = bestOf3([&] {
        QString text;
        return timeMs([&] { text = TextDecoder::decode(bytes); });
    });
    put("decode_ms", decodeMs, "ms");
    // Telling a legacy encoding from another: one look at the start of the
    // file, paid only by files that are not UTF-8.
    const double detectMs = bestOf3([&] {
        QString found;
        const double ms = timeMs([&] {
            found = EncodingDetector::detectLegacy(bytes.left(EncodingDetector::SampleSize));
        });
        if (found != QLatin1String("GB18030"))
            std::printf("detected %s\n", qPrintable(found));
        return ms;
    });
    put("detect_encoding_ms", detectMs, "ms");
    put("detect_over_decode", detectMs / decodeMs, "ratio");
    bytes = QByteArray();
    const double readMs = bestOf3([&] {
        DocumentReader::Result doc;
        return timeMs([&] { doc = DocumentReader::read(path); });
    });
    put("read_and_decode_ms", readMs, "ms");

    // The peak of the whole run, which the copies of the decode timings may
    // have raised: the figure /usr/bin/time -v reports.
    put("peak_rss_at_exit_mb", peakRssMb(), "MB");
    const double firstOverDecode = firstPageMs / baselineMs;
    put("first_page_over_decode", firstOverDecode, "ratio");

    // The page itself (layout and paint) is judged on its average; the maxima
    // above show outliers. next_page_ms and pre_page_ms also carry the
    // repaint of the status bar, whose bars and label follow every turn.
    putBool("target_first_page_within_2x_decode", firstOverDecode < 2.0);
    putBool("target_page_layout_paint_under_2ms", inPlace.avgMs < 2.0);
    putBool("target_peak_under_3x_utf16", peakRss / utf16Mb < 3.0);
    return 0;
}

namespace {

// ---------------------------------------------------------------- one open, as the program starts

const Clock::time_point processStart = Clock::now();

// Notes the first paint of the main window and the first paint of the view
// showing the book, each after the paint is done.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget& window, ReadingView& view) : window_(window), view_(view) {
        window.installEventFilter(this);
        view.installEventFilter(this);
    }
    double windowMs = -1;
    double firstPageMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painting_)
            return false;
        const bool isWindow = watched == &window_ && windowMs < 0;
        // The page of a large book shows while the rest is still decoded.
        const bool isPage = watched == &view_ && firstPageMs < 0 && view_.isActive();
        if (!isWindow && !isPage)
            return false;
        painting_ = true;
        watched->event(event);
        painting_ = false;
        if (isWindow)
            windowMs = msSince(processStart);
        if (isPage)
            firstPageMs = msSince(processStart);
        return true;
    }

private:
    QWidget& window_;
    ReadingView& view_;
    bool painting_ = false;
};

// The processor time of the whole process, all threads.
double processorMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// glibc's two-step GB18030 to UTF-16 conversion of `bytes`; a byte it refuses
// is skipped. Like the reader's decode, it makes its own buffer within the
// figure, with the same preference for huge pages: both pay for the memory of
// their text, and neither for reading the file.
double iconvMs(const QByteArray& bytes, double& cpuMs) {
    std::unique_ptr<char16_t[]> buffer;
    double ms = 0;
    const double cpuStart = processorMs();
    const double allocateMs = timeMs([&] {
        buffer.reset(new char16_t[static_cast<size_t>(bytes.size()) + 8]);
        MemoryTrim::preferHugePages(buffer.get(), (static_cast<size_t>(bytes.size()) + 8) * 2);
    });
    ms = allocateMs + iconvDecodeMs(bytes, buffer.get());
    cpuMs = processorMs() - cpuStart;
    return ms;
}

// The physical floor: the cached file read front to back through one buffer
// of 1 MiB, as the decoder reads it, so that no page fault of a buffer the
// size of the file is in the figure.
double readMs(const QString& book) {
    return timeMs([&] {
        QFile f(book);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const std::unique_ptr<char[]> chunk(new char[1 << 20]);
        while (f.read(chunk.get(), 1 << 20) > 0) {
        }
    });
}

int childRun(const QString& book, int argc, char** argv) {
    Application app(argc, argv);
    Fonts::install();
    MessageBox::setScripted(true);
    const double baselineRss = currentRssMb();

    // As main() starts the reader with a book on its command line.
    ReaderData data;
    MainWindow reader(data, {QStringLiteral("quillory"), book});
    ReadingView* view = reader.findChild<ReadingView*>();
    PaintWatch watch(reader, *view);
    // The open begins with its first status message, after the window's
    // first paint.
    double openStartMs = -1;
    QObject::connect(reader.findChild<BookSession*>(), &BookSession::statusChanged, view, [&] {
        if (openStartMs < 0)
            openStartMs = msSince(processStart);
    });
    double wholeTextMs = -1;
    QObject::connect(view, &ReadingView::changed, view, [&] {
        if (wholeTextMs < 0 && view->isComplete() && view->length() > 1)
            wholeTextMs = msSince(processStart);
    });
    reader.resize(800, 600);
    if (reader.initialize(true))
        return 1;
    reader.show();
    const Clock::time_point waitStart = Clock::now();
    while ((watch.windowMs < 0 || watch.firstPageMs < 0 || wholeTextMs < 0) &&
           msSince(waitStart) < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (watch.firstPageMs < 0 || wholeTextMs < 0) {
        std::fprintf(stderr, "the book did not open or showed no page\n");
        return 1;
    }
    put("window_ms", watch.windowMs, "ms");
    put("first_page_ms", watch.firstPageMs, "ms");
    put("open_to_first_page_ms", watch.firstPageMs - openStartMs, "ms");
    put("whole_text_ms", wholeTextMs, "ms");

    constexpr int Turns = 200;
    const TurnStats next = timeTurns(view, Turns, [&] { view->nextPage(); });
    put("next_page_ms", next.avgMs, "ms");
    put("next_page_max_ms", next.maxMs, "ms");
    // On a busy machine the clock counts the waits for a core as well.
    put("next_page_cpu_ms", next.avgCpuMs, "ms");
    put("next_page_prepare_cpu_ms", next.avgPrepareMs, "ms");

    const double fileMb = static_cast<double>(QFile(book).size()) / MiB;
    const double utf16Mb = view->length() * 2.0 / MiB;
    const double peak = peakRssMb();
    put("peak_rss_mb", peak, "MB");
    put("baseline_rss_mb", baselineRss, "MB");
    put("file_mb", fileMb, "MB");
    put("utf16_mb", utf16Mb, "MB");
    // What the open added, against its budget: the file and 1.1 times its
    // text.
    put("open_growth_over_budget", (peak - baselineRss) / (fileMb + 1.1 * utf16Mb), "ratio");
    reader.findChild<BookSession*>()->closeBook();

    // The same bytes in memory: read, converted by iconv, decoded.
    put("read_ms", readMs(book), "ms");
    QByteArray bytes;
    {
        QFile f(book);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    // A page's first read can cost more than its conversion (on a virtual
    // machine above all): whichever conversion came first would pay it, so
    // the bytes are read once before either, to count the lines.
    put("lines", static_cast<double>(std::count(bytes.cbegin(), bytes.cend(), '\n')), "lines");
    // The processor time too: on a busy machine it says what the work cost
    // where the clock also counts the waits for a core. Each conversion runs
    // three times, in turn with the other, and the best time of each counts:
    // a moment the machine spends elsewhere falls on one run, not on the
    // figure.
    constexpr int Rounds = 3;
    constexpr double Unset = std::numeric_limits<double>::infinity();
    double iconv = Unset, iconvCpuMs = Unset, decodeMs = Unset, decodeCpuMs = Unset;
    for (int round = 0; round < Rounds; ++round) {
        double cpu = 0;
        iconv = std::min(iconv, iconvMs(bytes, cpu));
        iconvCpuMs = std::min(iconvCpuMs, cpu);
        QString text;
        const double cpuStart = processorMs();
        decodeMs = std::min(decodeMs, timeMs([&] { text = TextDecoder::decode(bytes); }));
        decodeCpuMs = std::min(decodeCpuMs, processorMs() - cpuStart);
    }
    put("iconv_ms", iconv, "ms");
    put("iconv_cpu_ms", iconvCpuMs, "ms");
    put("decode_cpu_ms", decodeCpuMs, "ms");
    put("decode_ms", decodeMs, "ms");
    put("decode_over_iconv", decodeMs / iconv, "ratio");
    put("decode_cpu_over_iconv_cpu", decodeCpuMs / iconvCpuMs, "ratio");
    return 0;
}

// ---------------------------------------------------------------- the summary over three books

struct Book {
    const char* name;
    qint64 bytes;
};

using Figures = std::map<std::string, std::vector<double>>;

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int summaryRun(int runs, const char* self) {
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    const QString source = novelSource("gbk-simplified/红楼梦.txt");
    const Book books[] = {{"5KB", 5 * 1024}, {"50MB", 50 << 20}, {"500MB", qint64(500) << 20}};
    std::map<std::string, Figures> all;
    for (const Book& b : books) {
        const QString path = tmp.filePath(QString::fromLatin1(b.name) + QStringLiteral(".txt"));
        if (!makeNovel(source, path, b.bytes)) {
            std::fprintf(stderr, "cannot make the book %s\n", b.name);
            return 1;
        }
    }
    // Interleaved, so that a busy moment of the machine falls on every book.
    for (int run = 1; run <= runs; ++run) {
        for (const Book& b : books) {
            const QString path = tmp.filePath(QString::fromLatin1(b.name) + QStringLiteral(".txt"));
            QTemporaryDir data;
            const std::string command = std::string("XDG_DATA_HOME='") +
                                        QFile::encodeName(data.path()).constData() + "' '" + self +
                                        "' --child '" + QFile::encodeName(path).constData() + "'";
            FILE* child = popen(command.c_str(), "r");
            if (!child)
                return 1;
            char line[256];
            while (std::fgets(line, sizeof line, child)) {
                char name[128];
                double value = 0;
                if (std::sscanf(line, "%127s %lf", name, &value) == 2) {
                    all[b.name][name].push_back(value);
                    std::printf("run %d %s %s", run, b.name, line);
                }
            }
            if (pclose(child) != 0) {
                std::fprintf(stderr, "the open of %s failed\n", b.name);
                return 1;
            }
            std::fflush(stdout);
        }
    }
    const char* shown[] = {"window_ms",
                           "first_page_ms",
                           "open_to_first_page_ms",
                           "whole_text_ms",
                           "peak_rss_mb",
                           "next_page_ms",
                           "decode_over_iconv",
                           "read_ms",
                           "iconv_ms",
                           "decode_ms",
                           "iconv_cpu_ms",
                           "decode_cpu_ms",
                           "utf16_mb",
                           "baseline_rss_mb",
                           "open_growth_over_budget",
                           "decode_cpu_over_iconv_cpu",
                           "next_page_cpu_ms",
                           "next_page_prepare_cpu_ms"};
    for (const Book& b : books) {
        for (const char* name : shown)
            std::printf("%s %s %.2f\n", b.name, name, median(all[b.name][name]));
    }
    auto m = [&](const char* book, const char* name) { return median(all[book][name]); };
    putBool("target_first_page_500mb_within_1.5x_5kb",
            m("500MB", "first_page_ms") <= 1.5 * m("5KB", "first_page_ms"));
    // The page against the decode it no longer waits for: from the start
    // of the open, as the window shows before the book is read.
    putBool("target_first_page_50mb_within_0.25x_iconv",
            m("50MB", "open_to_first_page_ms") <= 0.25 * m("50MB", "iconv_ms"));
    putBool("target_decode_within_0.5x_iconv",
            m("50MB", "decode_over_iconv") <= 0.5 && m("500MB", "decode_over_iconv") <= 0.5);
    putBool("target_next_page_within_2ms", m("5KB", "next_page_ms") <= 2 &&
                                               m("50MB", "next_page_ms") <= 2 &&
                                               m("500MB", "next_page_ms") <= 2);
    putBool("target_open_memory_within_file_plus_1.1x_text",
            m("50MB", "open_growth_over_budget") <= 1 &&
                m("500MB", "open_growth_over_budget") <= 1);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return childRun(QFile::decodeName(argv[2]), 1, argv);
    int runs = 3;
    if (argc == 1 || (argc == 3 && qstrcmp(argv[1], "--runs") == 0)) {
        if (argc == 3)
            runs = std::max(1, std::atoi(argv[2]));
        return summaryRun(runs, argv[0]);
    }
    return detailedRun(argc, argv);
}
