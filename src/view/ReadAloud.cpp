#include "view/ReadAloud.h"

namespace {

// A paragraph longer than this many characters is read a sentence or so at
// a time; none is read in more than LongestUtterance at once.
constexpr int LongUtterance = 200;
constexpr int LongestUtterance = 1000;

bool endsSentence(QChar c) {
    return QStringView(u"。！？；…!?;").contains(c);
}

bool closesQuote(QChar c) {
    return QStringView(u"”’」』）)\"'").contains(c);
}

// Where to end an utterance of text[from, end): after the last sentence
// end (and its closing quotes) within LongUtterance characters, else after
// the first one beyond; `end` when there is none.
int sentenceCut(const QString& text, int from, int end) {
    int cut = end;
    for (int k = from; k < end; ++k) {
        if (!endsSentence(text.at(k)))
            continue;
        int after = k + 1;
        while (after < end && (endsSentence(text.at(after)) || closesQuote(text.at(after))))
            ++after;
        if (after - from > LongUtterance) {
            if (cut == end)
                cut = after;
            break;
        }
        cut = after;
        k = after - 1;
    }
    return cut;
}

} // namespace
#include "platform/Voice.h"
#include "view/ReadingView.h"

ReadAloud::ReadAloud(ReadingView& view, QObject* parent) : QObject(parent), view_(view) {
    // Every move of the page goes through the view's position setter, which
    // raises changed: the utterance in progress no longer decides where
    // the next one starts.
    connect(&view_, &ReadingView::changed, this, [this] { pageAtUtterance_ = false; });
}

void ReadAloud::setVoice(Voice* voice) {
    if (voice_)
        disconnect(voice_, nullptr, this, nullptr);
    voice_ = voice;
    voicesListed_ = false;
    voiceNames_.clear();
    voiceInformation_.clear();
    if (!voice)
        return;
    voice->setEventInterests(Voice::AllEvents);
    voiceRate_ = voice->rate();
    voiceVolume_ = voice->volume();
    connect(voice, &Voice::endStream, this, &ReadAloud::utteranceEnded);
}

void ReadAloud::listVoices() {
    if (voicesListed_ || !voice_)
        return;
    voicesListed_ = true;
    // The language first, in Chinese: the engine names its voices in English.
    for (const VoiceToken& token : voice_->voices())
        voiceNames_ << QStringLiteral("%1：%2").arg(token.languageNames(), token.description);
    if (!voiceNames_.isEmpty())
        setVoiceIndex(voiceIndex_);
}

const QStringList& ReadAloud::voiceNames() {
    listVoices();
    return voiceNames_;
}

int ReadAloud::voiceIndex() {
    listVoices();
    return voiceIndex_;
}

QString ReadAloud::voiceInformation() {
    listVoices();
    return voiceInformation_;
}

void ReadAloud::setVoiceIndex(int index) {
    if (!voicesListed_) {
        voiceIndex_ = index;
        return;
    }
    if (voiceNames_.isEmpty())
        return;
    if (index >= voiceNames_.size())
        index = static_cast<int>(voiceNames_.size()) - 1;
    voiceIndex_ = index;
    const QList<VoiceToken> voices = voice_->voices();
    if (index < 0 || index >= voices.size()) {
        voice_->setVoice(VoiceToken());
        voiceInformation_.clear();
        return;
    }
    const VoiceToken& token = voices.at(index);
    voice_->setVoice(token);
    const QChar end = u'\n';
    voiceInformation_ = QStringLiteral("名称: ") + token.attribute(QStringLiteral("Name")) + end +
                        QStringLiteral("厂商: ") + token.attribute(QStringLiteral("Vendor")) + end +
                        QStringLiteral("性别: ") + token.attribute(QStringLiteral("Gender")) + end +
                        QStringLiteral("语言: ") + token.languageNames();
}

void ReadAloud::setVoiceVolume(int value) {
    voiceVolume_ = qBound(0, value, 100);
    if (voice_)
        voice_->setVolume(voiceVolume_);
}

void ReadAloud::speak() {
    if (!voice_)
        return;
    // Speaking again while reading starts afresh at the page: a second
    // utterance queued behind the first would leave the page a paragraph
    // ahead of the voice.
    if (speaking_)
        voice_->disconnectEngine();
    voice_->connectEngine();
    listVoices();
    setVoiceIndex(voiceIndex_);
    voice_->setVolume(voiceVolume_);
    voice_->setRate(voiceRate_);
    speaking_ = true;
    speakNext();
}

void ReadAloud::stop() {
    if (voice_)
        voice_->disconnectEngine();
    speaking_ = false;
    pageAtUtterance_ = false;
}

void ReadAloud::speakNext() {
    if (!speaking_)
        return;
    if (!voice_) {
        stop();
        return;
    }
    pageAtUtterance_ = true;
    const int pos = view_.position();
    const int length = view_.length();
    if (pos >= length) {
        stop();
        return;
    }
    // The rest of the paragraph from the position, without its carriage
    // return; to the end of the text when none follows. A long paragraph
    // (a book without line ends is one) goes a sentence or so at a time, and
    // no more of it is looked at than one utterance can take.
    const QString& text = view_.text();
    const int from = pos - 1;
    const int limit = qMin(length, from + LongestUtterance);
    int end = from;
    while (end < limit && text.at(end) != QChar(13))
        ++end;
    bool whole = end >= length || text.at(end) == QChar(13);
    if (!whole || end - from > LongUtterance) {
        const int cut = sentenceCut(text, from, end);
        if (cut > from && cut < end) {
            end = cut;
            whole = false;
        }
    }
    utteranceEndsParagraph_ = whole;
    utterance_ = text.mid(from, end - from);
    voice_->speak(utterance_);
}

void ReadAloud::utteranceEnded() {
    // The end of an utterance spoken for someone else (the voice dialog's
    // trial) moves nothing.
    if (!speaking_)
        return;
    if (pageAtUtterance_) {
        int next = view_.position() + static_cast<int>(utterance_.size());
        if (utteranceEndsParagraph_) {
            // Past the carriage return, and past the line feed of a CR LF
            // pair: a page must not start with the rest of a line end.
            ++next;
            if (next <= view_.length() && view_.text().at(next - 1) == QChar(10))
                ++next;
        }
        view_.setPosition(next);
    }
    speakNext();
}
