#pragma once

#include "documents/BookDecoder.h"

#include <QObject>
#include <QString>
#include <memory>

class ReadingView;

// The decode of the open book that goes on in the background once its page
// can show: it hands each span the decoder gives over to the view, and says
// on the status line how far it is.
class BackgroundDecode : public QObject {
    Q_OBJECT
public:
    explicit BackgroundDecode(ReadingView& view, QObject* parent = nullptr);
    // The view outlives the decode: it must not keep reading a buffer that
    // goes with the decoder.
    ~BackgroundDecode() override;

    // Takes over `decoder`, opened on the book, and starts it around the
    // 1-based `position`.
    void start(std::unique_ptr<BookDecoder> decoder, int position,
               const BookDecoder::Options& options);
    // The decode stops; the view must no longer show it.
    void stop();
    bool isRunning() const { return decoder_ != nullptr; }
    // The text's length is not counted yet.
    bool isCounting() const { return decoder_ && decoder_->length() < 0; }

signals:
    void statusChanged(const QString& text, bool showNow);
    // The first hand-over, or a new one after the file proved to be in
    // another encoding than it first looked: the view holds a new text, read
    // in `encoding` (an EncodingDetector id), of `length` UTF-16 units (-1:
    // not counted yet).
    void textReplaced(const QString& encoding, int length);
    // The length of the text is counted.
    void lengthCounted(int length);
    // The whole text is in the view.
    void completed();
    // A read failed: nothing more follows.
    void failed(DocumentReader::Status status);

private:
    // The view shows more of the text.
    void showDecodedSpan(bool newBuffer);
    void decodeCompleted();
    QString decodingText() const;

    ReadingView& view_;
    // A child, so that a decode stopped late still goes with its owner.
    BookDecoder* decoder_ = nullptr;
    int decodingPercent_ = -1; // last shown on the status line
};
