/*
 * Hands a BookDecoder's work to a ReadingView. start() takes the decoder as a child and connects
 * its signals. Each grown span goes to the view, and the status line hears of a percent only when
 * it changes. The counted length and completion are passed on, and on completion the whole text
 * moves into the view. stop() and the destructor cut the decoder loose and tell it to abandon its
 * work.
 */
#include "documents/BackgroundDecode.h"

#include "view/ReadingView.h"

BackgroundDecode::BackgroundDecode(ReadingView& view, QObject* parent)
    : QObject(parent), view_(view) {
    // A move or command that waits for the rest of the text says how far
    // the decode is.
    connect(&view_, &ReadingView::waitingForText, this,
            [this] { emit statusChanged(decodingText(), true); });
}

BackgroundDecode::~BackgroundDecode() {
    if (decoder_) {
        // The view drops the decoder's buffer first, so it never reads memory that goes with the
        // decoder.
        view_.setText(QString());
        decoder_->abandon();
    }
}

void BackgroundDecode::start(std::unique_ptr<BookDecoder> decoder, int position,
                             const BookDecoder::Options& options) {
    decoder_ = decoder.release();
    decoder_->setParent(this);
    // -1 is below any percent, so the first span always reports one.
    decodingPercent_ = -1;
    connect(decoder_, &BookDecoder::spanGrown, this, &BackgroundDecode::showDecodedSpan);
    connect(decoder_, &BookDecoder::lengthCounted, this, [this](int length) {
        view_.showDecoded(decoder_->units(), decoder_->begin(), decoder_->end(), length);
        emit lengthCounted(length);
    });
    connect(decoder_, &BookDecoder::completed, this, &BackgroundDecode::decodeCompleted);
    connect(decoder_, &BookDecoder::failed, this, &BackgroundDecode::failed);
    decoder_->start(position, options);
}

QString BackgroundDecode::decodingText() const {
    return QStringLiteral("正在读取全文…（%1%）").arg(decoder_ ? decoder_->percent() : 0);
}

void BackgroundDecode::showDecodedSpan(bool newBuffer) {
    view_.showDecoded(decoder_->units(), decoder_->begin(), decoder_->end(), decoder_->length());
    if (newBuffer)
        emit textReplaced(decoder_->encoding(), decoder_->length());
    const int percent = decoder_->percent();
    if (percent != decodingPercent_) {
        decodingPercent_ = percent;
        emit statusChanged(decodingText(), false);
    }
}

void BackgroundDecode::decodeCompleted() {
    BookDecoder* decoder = decoder_;
    // Cleared first: isRunning() turns false, and the destructor no longer empties the view, which
    // now holds the finished text.
    decoder_ = nullptr;
    decoder->disconnect(this);
    view_.finishDecoding(decoder->takeText());
    // deleteLater, because this runs inside the decoder's own signal.
    decoder->deleteLater();
    emit completed();
}

void BackgroundDecode::stop() {
    if (!decoder_)
        return;
    // The view lets go of the buffer before the decoder goes with it.
    decoder_->disconnect(this);
    decoder_->abandon();
    decoder_->deleteLater();
    decoder_ = nullptr;
}
