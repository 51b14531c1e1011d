#include "view/ReadAloud.h"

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
    const QString end = QStringLiteral("\n\r");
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
    // return; to the end of the text when none follows.
    const QString& text = view_.text();
    int i = 1;
    while (pos + i <= length && text.at(pos + i - 1) != QChar(13))
        ++i;
    utterance_ = text.mid(pos - 1, i);
    voice_->speak(utterance_);
}

void ReadAloud::utteranceEnded() {
    // The end of an utterance spoken for someone else (the voice dialog's
    // trial) moves nothing.
    if (!speaking_)
        return;
    if (pageAtUtterance_)
        view_.setPosition(view_.position() + static_cast<int>(utterance_.size()) + 1);
    speakNext();
}
