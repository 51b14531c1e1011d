#pragma once

#include "documents/DocumentReader.h"
#include "documents/TextDecoder.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// What a worker does to a part: counting its units, or decoding it.
enum class DecodeStage { Counting, Decoding };

// How BookDecoder cuts and decodes a book.
struct DecodeOptions {
    // A file of this many text bytes or fewer is decoded at once, on the
    // thread that opens it: sooner done than handed to a worker.
    qint64 atOnceBytes = qint64(1) << 20;
    // Larger ones are cut into parts of about this size; the first page
    // waits for the decode of one or two.
    qint64 partBytes = qint64(256) << 10;
    // UTF-16 units on either side of the position decoded before the
    // first hand-over.
    int margin = 32768;
    // 0: TextDecoder::decodingThreads().
    int threads = 0;
    // Runs on a worker before each part counted or decoded after the first
    // span, which a test may hold there. It must return for the decoder to
    // be destroyed.
    std::function<void(DecodeStage)> beforePart;
};

// Decodes a book's file on a worker thread, the part that holds the reading
// position first, so that the page there shows long before the rest of a
// large book is decoded.
//
// The file is cut into parts of about Options::partBytes, each starting a
// line (TextDecoder). The worker counts the UTF-16 units of the parts up to
// the position, which runs at memory speed, decodes the parts around the
// position at the offsets those counts give and hands them over (spanGrown);
// then it counts the other parts, which gives the text's length, and decodes
// them, the nearest first, each handed over as it is done, until the whole
// text is there (completed). Every part is decoded at the offset the counts
// of all parts before it give, so positions are those of a whole decode.
//
// Threads: the text's buffer is made by the worker and handed to this object
// with the first span; from then on workers write into it only the units of
// parts not yet handed over. Every hand-over is a queued call to this
// object's thread, which thus reads a part only after it was written, and
// never while anything writes it.
//
// After the first hand-over the workers wait until the events it caused on
// this object's thread are done, the paint of the page among them: on a
// machine of few cores, the rest of the decode would otherwise take the
// processor from the first page.
class BookDecoder : public QObject {
    Q_OBJECT
public:
    using Options = DecodeOptions;

    explicit BookDecoder(QObject* parent = nullptr);
    // Stops the workers and waits for them: at most a chunk of a part each.
    ~BookDecoder() override;

    // Opens the file and reads its start: what can be told at once.
    // `chosenEncoding` is an encoding id to read it in, empty to detect it.
    DocumentReader::Status open(const QString& fileName, const QString& chosenEncoding);
    // Decodes the open file around the 1-based `position` (past the end of
    // the text: around its start). A small file is decoded at once on this
    // thread (decodesAtOnce), and is complete on return unless the status
    // says why not; a larger one on a worker, which reports through the
    // signals.
    DocumentReader::Status start(int position, const Options& options = Options());
    bool decodesAtOnce(const Options& options) const {
        return file_.size() - format_.skip <= options.atOnceBytes;
    }

    // The id of the encoding the text is read in (EncodingDetector). A file
    // without a mark that looked like UTF-8 may prove not to be, and is then
    // decoded again from the start in the encoding its start shows.
    QString encoding() const { return encoding_; }
    bool isComplete() const { return complete_; }
    // The text handed over: units [begin(), end()) of units(), 0-based,
    // valid until takeText, the next spanGrown(true) or the decoder goes.
    const char16_t* units() const { return reinterpret_cast<const char16_t*>(buffer_.constData()); }
    int begin() const { return begin_; }
    int end() const { return end_; }
    // The text's length, or -1 until every part is counted.
    int length() const { return length_; }
    // Asks the workers to stop, without waiting for them.
    void abandon();
    // How much of the file is decoded, 0 to 100.
    int percent() const;
    // The whole text, once complete; the decoder holds nothing after.
    QString takeText();

signals:
    // More of the text was handed over; `newBuffer` on the first hand-over
    // (and after a fresh start in another encoding): units() moved and the
    // span holds the position asked for.
    void spanGrown(bool newBuffer);
    // The length is known.
    void lengthCounted(int length);
    void completed();
    // A read failed (the file went away or changed) or the text cannot be
    // held; nothing more follows.
    void failed(DocumentReader::Status status);

protected:
    void customEvent(QEvent* event) override;

private:
    struct Job {
        TextDecoder::SourceFactory open;
        qint64 size = 0;
        QByteArray head;
        TextDecoder::Format format;
        qint64 position = 0; // 0-based
        Options options;
    };
    void work(Job job);
    // On a worker, after the first hand-over: waits until the events it
    // caused are done; false once the decode is abandoned.
    bool waitAfterFirstSpan();
    // Hand-overs, on this object's thread.
    void takeFirstSpan(QString buffer, std::vector<qint64> cuts, std::vector<qint64> offsets,
                       bool allCounted, size_t first, size_t last, const QString& encoding);
    void takeCounts(std::vector<qint64> cuts, std::vector<qint64> offsets);
    void takePart(size_t part);
    void finish();
    void fail(DocumentReader::Status status);
    void updateSpan();

    DocumentReader::OpenFile file_;
    QByteArray head_;
    TextDecoder::Format format_;
    QString chosen_;
    QString encoding_;
    std::thread worker_;
    std::atomic<bool> abandon_{false};
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool held_ = false; // a worker waits after the first hand-over

    QString buffer_;
    std::vector<qint64> cuts_;    // those found: past the position until the length is counted
    std::vector<qint64> offsets_; // of the counted parts, and the end of the last
    std::vector<char> decoded_;
    size_t first_ = 0; // the decoded parts around the position: [first_, last_]
    size_t last_ = 0;
    int begin_ = 0;
    int end_ = 0;
    int length_ = -1;
    bool complete_ = false;
};
