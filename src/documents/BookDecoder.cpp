/*
 * Carries out the decode described with the class. start() either decodes a small file at once or
 * runs work() on worker_. The worker counts parts, decodes the span around the position into a
 * buffer it allocates, and posts each result as a queued call: takeFirstSpan, takeCounts,
 * takePart, and then finish or fail. These calls update the span state that this object's thread
 * reads. Between the first span and the rest, held_ under holdMutex_ keeps the worker waiting
 * until ResumeEvent is handled. abandon_, set under the same mutex, ends both that wait and the
 * part decodes.
 */
#include "documents/BookDecoder.h"

#include "documents/EncodingDetector.h"
#include "platform/MemoryTrim.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <algorithm>
#include <limits>
#include <new>

using TextDecoder::PartStatus;

namespace {

// Posted by the first hand-over below the priority of a widget's update
// request, so that it comes after the paint the hand-over asked for.
const QEvent::Type ResumeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// One below Qt::LowEventPriority, so it is delivered after events posted at that priority.
constexpr int ResumePriority = Qt::LowEventPriority - 1;

} // namespace

BookDecoder::BookDecoder(QObject* parent) : QObject(parent) {}

BookDecoder::~BookDecoder() {
    // Abandon first, so a worker that is waiting or decoding returns and the join can end.
    abandon();
    if (worker_.joinable())
        worker_.join();
}

DocumentReader::Status BookDecoder::open(const QString& fileName, const QString& chosenEncoding) {
    const DocumentReader::Status status = file_.open(fileName);
    if (status != DocumentReader::Status::Ok)
        return status;
    // Only the start of the file is read here: enough to choose the format, and kept in head_ in
    // case a UTF-8 guess has to be replaced later.
    const std::optional<QByteArray> head =
        TextDecoder::head(file_.sources(), file_.size(), EncodingDetector::SampleSize);
    if (!head)
        return DocumentReader::Status::CannotRead;
    head_ = *head;
    chosen_ = chosenEncoding;
    format_ = TextDecoder::formatOf(head_, file_.size(), chosenEncoding);
    encoding_ = format_.id;
    return DocumentReader::Status::Ok;
}

DocumentReader::Status BookDecoder::start(int position, const Options& options) {
    if (decodesAtOnce(options)) {
        // One part: sooner done here than handed to a thread.
        std::optional<QString> text;
        try {
            text = TextDecoder::decode(file_.sources(), file_.size(), 1, chosen_, &encoding_);
        } catch (const std::bad_alloc&) {
            return DocumentReader::Status::TooLarge;
        }
        if (!text)
            return DocumentReader::Status::CannotRead;
        buffer_ = std::move(*text);
        begin_ = 0;
        // Begin, end and length all cover the whole text, and no signal is sent: the caller learns
        // of the result from the returned status alone.
        end_ = length_ = static_cast<int>(buffer_.size());
        complete_ = true;
        return DocumentReader::Status::Ok;
    }
    Job job;
    job.open = file_.sources();
    job.size = file_.size();
    job.head = head_;
    job.format = format_;
    // The position is 1-based; 0 or a negative value means the start.
    job.position = std::max(0, position - 1);
    job.options = options;
    if (job.options.threads <= 0)
        job.options.threads = TextDecoder::decodingThreads();
    // The worker is joined by finish(), fail() or the destructor.
    worker_ = std::thread(&BookDecoder::work, this, std::move(job));
    return DocumentReader::Status::Ok;
}

// Example: cuts {0, 262144, 524288} of a 1,048,576-byte file with part 0 decoded gives 262144 *
// 100 / 1048576 = 25.
int BookDecoder::percent() const {
    if (complete_)
        return 100;
    // Before the first span there are no parts to count.
    if (cuts_.size() < 2)
        return 0;
    qint64 done = 0;
    for (size_t k = 0; k < decoded_.size(); ++k) {
        if (decoded_[k])
            done += cuts_[k + 1] - cuts_[k];
    }
    // Until every cut is found, those known reach only past the position:
    // the share is of the whole file.
    return static_cast<int>(done * 100 / std::max<qint64>(1, file_.size() - cuts_.front()));
}

void BookDecoder::abandon() {
    {
        const std::lock_guard<std::mutex> lock(holdMutex_);
        // Set under the mutex, so a worker between testing its condition and waiting cannot miss
        // the notify.
        abandon_ = true;
    }
    holdChanged_.notify_all();
}

void BookDecoder::customEvent(QEvent* event) {
    if (event->type() != ResumeEvent)
        return QObject::customEvent(event);
    {
        const std::lock_guard<std::mutex> lock(holdMutex_);
        // The event arrives after the paint the first span asked for; clearing held_ lets the
        // worker go on with the rest.
        held_ = false;
    }
    holdChanged_.notify_all();
}

QString BookDecoder::takeText() {
    // The span is emptied so that nothing reads units() of the moved-from buffer.
    begin_ = end_ = 0;
    return std::move(buffer_);
}

// ---------------------------------------------------------------- the worker

bool BookDecoder::waitAfterFirstSpan() {
    std::unique_lock<std::mutex> lock(holdMutex_);
    // Abandonment wins even if held_ was cleared at the same time.
    holdChanged_.wait(lock, [this] { return !held_ || abandon_; });
    return !abandon_;
}

void BookDecoder::work(Job job) {
    using TextDecoder::decodePart;
    const Options& o = job.options;
    TextDecoder::Format format = job.format;
    // Posts `call` to this object's thread.
    auto post = [this](auto call) {
        // Queued calls to one receiver run in the order posted, so a part never arrives before its
        // first span.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    auto failWith = [&](PartStatus status) {
        // An abandoned decode ends quietly: nothing is posted.
        if (status != PartStatus::Abandoned)
            post([this] { fail(DocumentReader::Status::CannotRead); });
    };
    // Again in another encoding when a file read as UTF-8 proves not to be.
    for (;;) {
        // The cuts are found as the counts need them: up to the position
        // now, the rest once the page there is handed over.
        TextDecoder::CutFinder cutFinder(job.open, format, job.size, o.partBytes);
        // A reference into the finder's points, which reach() extends; parts are read only up to
        // what reach() returned.
        const std::vector<qint64>& cuts = cutFinder.points();
        std::vector<qint64> units;
        std::vector<qint64> offsets{0};
        bool handedOver = false;
        // count(from, to) fills units[k] for parts [from, to) without writing any text (null
        // destination). Only when every part succeeds are the offsets turned into running sums:
        // units {100, 250} give offsets {0, 100, 350}.
        auto count = [&](size_t from, size_t to) {
            units.resize(to, 0);
            offsets.resize(to + 1, 0);
            const PartStatus status = TextDecoder::forEachPart(to - from, o.threads, [&](size_t i) {
                const size_t k = from + i;
                // The hook is called only after the hand-over, so a test holding it cannot delay
                // the first page.
                if (handedOver && o.beforePart)
                    o.beforePart(DecodeStage::Counting);
                return decodePart(job.open, format, cuts[k], cuts[k + 1], nullptr, units[k],
                                  abandon_);
            });
            if (status == PartStatus::Ok) {
                for (size_t k = from; k < to; ++k)
                    offsets[k + 1] = offsets[k] + units[k];
            }
            return status;
        };

        // Counts up to the position, in batches that grow: a position near
        // the start costs a part's count.
        qint64 position = job.position;
        size_t counted = 0;
        PartStatus status = PartStatus::Ok;
        // Batches of 1, 2, 4 … up to 64 parts are counted until the counted units pass position +
        // margin. Example: position 100,000 with margin 32768 needs more than 132,768 units; with
        // parts of 90,000 units, a batch of 1 and then a batch of 2 count three parts (270,000).
        for (size_t batch = 1; offsets[counted] <= position + o.margin;
             batch = std::min<size_t>(batch * 2, 64)) {
            const size_t to = cutFinder.reach(counted + batch);
            if (to == counted)
                break; // every part counted
            status = count(counted, to);
            if (status != PartStatus::Ok)
                break;
            counted = to;
        }
        // A part that proves not to be UTF-8 restarts the whole loop in the head's encoding; the
        // counts made so far are dropped.
        if (status == PartStatus::NotUtf8) {
            format = TextDecoder::notUtf8Format(job.head);
            continue;
        }
        if (status != PartStatus::Ok)
            return failWith(status);
        const bool allCounted = cutFinder.complete() && counted == cutFinder.parts();
        // A position at or past the counted end is read from the start.
        if (allCounted && position >= offsets[counted])
            position = 0; // past the end: the page at the start
        // The parts that hold the margin on either side of the position.
        const auto partAt = [&](qint64 unit) {
            // upper_bound over the starts of the counted parts, minus one, gives the part that
            // starts at or before unit, never below 0. With offsets {0, 90000, 180000, 270000},
            // unit 132768 falls in part 1; a unit past the counted end falls in the last counted
            // part.
            const auto starts = offsets.begin() + static_cast<qsizetype>(counted);
            return static_cast<size_t>(std::max<qsizetype>(
                0, std::upper_bound(offsets.begin(), starts, unit) - offsets.begin() - 1));
        };
        const size_t first = partAt(std::max<qint64>(0, position - o.margin));
        const size_t last = partAt(position + o.margin);

        // Without the full count, the buffer gets room for the most units the file could decode
        // to, so later parts fit at their offsets without the buffer moving.
        const qint64 capacity =
            allCounted ? offsets[counted] : TextDecoder::maxUnits(format, job.size);
        QString buffer;
        try {
            buffer = QString(static_cast<qsizetype>(capacity), Qt::Uninitialized);
        } catch (const std::bad_alloc&) {
            post([this] { fail(DocumentReader::Status::TooLarge); });
            return;
        }
        char16_t* const text = reinterpret_cast<char16_t*>(buffer.data());
        // In bytes: two per UTF-16 unit.
        MemoryTrim::preferHugePages(text, static_cast<size_t>(capacity) * 2);
        auto decode = [&](size_t k) {
            return decodePart(job.open, format, cuts[k], cuts[k + 1], text + offsets[k], units[k],
                              abandon_);
        };
        // Only parts first to last are written now; the rest of the buffer stays uninitialized
        // until those parts are decoded.
        status = TextDecoder::forEachPart(last - first + 1, o.threads,
                                          [&](size_t i) { return decode(first + i); });
        if (status != PartStatus::Ok)
            return failWith(status == PartStatus::NotUtf8 ? PartStatus::ReadError : status);
        {
            const std::lock_guard<std::mutex> lock(holdMutex_);
            // Set before the post: if the ResumeEvent cleared held_ first, setting it afterwards
            // would leave the worker waiting for good.
            held_ = true;
        }
        // cuts is copied because the finder keeps extending its points. The buffer's data moves
        // with it, and text still points into that data for the later parts.
        post([this, buffer = std::move(buffer), cuts, offsets, allCounted, first, last,
              id = format.id]() mutable {
            takeFirstSpan(std::move(buffer), std::move(cuts), std::move(offsets), allCounted, first,
                          last, id);
        });
        if (!waitAfterFirstSpan())
            return;

        // The length, then the rest, nearest first.
        handedOver = true;
        // Finds every remaining cut.
        const size_t parts = cutFinder.reach(std::numeric_limits<size_t>::max());
        status = count(counted, parts);
        // A part that is not UTF-8 found after the hand-over restarts the loop too, and the new
        // first span then replaces the buffer (spanGrown(true)).
        if (status == PartStatus::NotUtf8) {
            format = TextDecoder::notUtf8Format(job.head);
            continue;
        }
        if (status != PartStatus::Ok)
            return failWith(status);
        if (offsets[parts] > capacity)
            return failWith(PartStatus::ReadError); // the file grew since
        post([this, cuts, offsets] { takeCounts(cuts, offsets); });
        std::vector<size_t> order;
        // Alternates between the parts after the span and those before it. Example: first = 3 and
        // last = 4 of 8 parts gives the order 5, 2, 6, 1, 7, 0.
        for (size_t after = last + 1, before = first; after < parts || before > 0;) {
            if (after < parts)
                order.push_back(after++);
            if (before > 0)
                order.push_back(--before);
        }
        status = TextDecoder::forEachPart(order.size(), o.threads, [&](size_t i) {
            if (o.beforePart)
                o.beforePart(DecodeStage::Decoding);
            const size_t k = order[i];
            const PartStatus s = decode(k);
            // Each part is posted once it is written; nothing writes it again, so this thread may
            // read it.
            if (s == PartStatus::Ok)
                post([this, k] { takePart(k); });
            return s;
        });
        if (status != PartStatus::Ok)
            return failWith(status == PartStatus::NotUtf8 ? PartStatus::ReadError : status);
        // Posted last, after every takePart.
        post([this] { finish(); });
        return;
    }
}

// ---------------------------------------------------------------- hand-overs

void BookDecoder::takeFirstSpan(QString buffer, std::vector<qint64> cuts,
                                std::vector<qint64> offsets, bool allCounted, size_t first,
                                size_t last, const QString& encoding) {
    // A buffer of an earlier start goes only after the span moved to this one.
    QString previous = std::move(buffer_);
    buffer_ = std::move(buffer);
    cuts_ = std::move(cuts);
    offsets_ = std::move(offsets);
    // Only the span starts out marked as decoded.
    decoded_.assign(cuts_.size() - 1, 0);
    for (size_t k = first; k <= last; ++k)
        decoded_[k] = 1;
    first_ = first;
    last_ = last;
    encoding_ = encoding;
    // Without the full count the length stays -1 until takeCounts.
    length_ = allCounted ? static_cast<int>(offsets_.back()) : -1;
    updateSpan();
    emit spanGrown(true);
    if (length_ >= 0)
        emit lengthCounted(length_);
    // Posted after spanGrown, so the repaint the view asked for is queued ahead of it.
    QCoreApplication::postEvent(this, new QEvent(ResumeEvent), ResumePriority);
}

void BookDecoder::takeCounts(std::vector<qint64> cuts, std::vector<qint64> offsets) {
    cuts_ = std::move(cuts);
    offsets_ = std::move(offsets);
    // resize keeps the marks already set; the parts found since start out undecoded.
    decoded_.resize(cuts_.size() - 1, 0);
    length_ = static_cast<int>(offsets_.back());
    emit lengthCounted(length_);
}

void BookDecoder::takePart(size_t part) {
    decoded_[part] = 1;
    // The span grows only across adjacent decoded parts. Example: with first_ = 3, parts 2 and 1
    // decoded and part 0 not, first_ becomes 1.
    while (first_ > 0 && decoded_[first_ - 1])
        --first_;
    while (last_ + 1 < decoded_.size() && decoded_[last_ + 1])
        ++last_;
    updateSpan();
    emit spanGrown(false);
}

void BookDecoder::updateSpan() {
    // The offset where first_ starts and the offset where last_ ends give the span in units.
    begin_ = static_cast<int>(offsets_[first_]);
    end_ = static_cast<int>(offsets_[last_ + 1]);
}

void BookDecoder::finish() {
    // The worker posted this as its last act, so the join waits only for it to return.
    if (worker_.joinable())
        worker_.join();
    buffer_.resize(length_); // within its room: nothing moves
    begin_ = 0;
    end_ = length_;
    complete_ = true;
    emit completed();
}

void BookDecoder::fail(DocumentReader::Status status) {
    // Joined before the signal, so a receiver may destroy this object.
    if (worker_.joinable())
        worker_.join();
    emit failed(status);
}
