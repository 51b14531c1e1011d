#include "view/ReadAloud.h"

#include "platform/Voice.h"
#include "view/TReadText.h"

ReadAloud::ReadAloud(TReadText& view, QObject* parent) : QObject(parent), view_(view) {
    // Every move of the page goes through the view's position setter, which
    // raises OnChanged: the utterance in progress no longer decides where
    // the next one starts.
    connect(&view_, &TReadText::OnChanged, this, [this] { FVoiceChanged = false; });
}

void ReadAloud::SetVoice(Voice* voice) {
    if (FVoice)
        disconnect(FVoice, nullptr, this, nullptr);
    FVoice = voice;
    FVoiceListed = false;
    FVoiceLists.clear();
    FVoiceInfor.clear();
    if (!voice)
        return;
    voice->setEventInterests(Voice::AllEvents);
    FVoiceRate = voice->rate();
    FVoiceVol = voice->volume();
    connect(voice, &Voice::endStream, this, &ReadAloud::VoiceEndStream);
}

void ReadAloud::listVoices() {
    if (FVoiceListed || !FVoice)
        return;
    FVoiceListed = true;
    for (const VoiceToken& token : FVoice->voices())
        FVoiceLists << token.description;
    if (!FVoiceLists.isEmpty())
        SetVoiceIndex(FVoiceIndex);
}

const QStringList& ReadAloud::VoiceLists() {
    listVoices();
    return FVoiceLists;
}

int ReadAloud::VoiceIndex() {
    listVoices();
    return FVoiceIndex;
}

QString ReadAloud::VoiceInformation() {
    listVoices();
    return FVoiceInfor;
}

void ReadAloud::SetVoiceIndex(int index) {
    if (!FVoiceListed) {
        FVoiceIndex = index;
        return;
    }
    if (FVoiceLists.isEmpty())
        return;
    if (index >= FVoiceLists.size())
        index = static_cast<int>(FVoiceLists.size()) - 1;
    FVoiceIndex = index;
    const QList<VoiceToken> voices = FVoice->voices();
    if (index < 0 || index >= voices.size()) {
        FVoice->setVoice(VoiceToken());
        FVoiceInfor.clear();
        return;
    }
    const VoiceToken& token = voices.at(index);
    FVoice->setVoice(token);
    const QString end = QStringLiteral("\n\r");
    FVoiceInfor = QStringLiteral("名称: ") + token.attribute(QStringLiteral("Name")) + end +
                  QStringLiteral("厂商: ") + token.attribute(QStringLiteral("Vendor")) + end +
                  QStringLiteral("性别: ") + token.attribute(QStringLiteral("Gender")) + end +
                  QStringLiteral("语言: ") + token.attribute(QStringLiteral("Language")) + end +
                  end + QStringLiteral("语言说明:804=中文 409=英语");
}

void ReadAloud::SetVoiceVol(int value) {
    FVoiceVol = qBound(0, value, 100);
    if (FVoice)
        FVoice->setVolume(FVoiceVol);
}

void ReadAloud::Speak() {
    if (!FVoice)
        return;
    // Speaking again while reading starts afresh at the page: a second
    // utterance queued behind the first would leave the page a paragraph
    // ahead of the voice.
    if (FVoiceStart)
        FVoice->disconnectEngine();
    FVoice->connectEngine();
    listVoices();
    SetVoiceIndex(FVoiceIndex);
    FVoice->setVolume(FVoiceVol);
    FVoice->setRate(FVoiceRate);
    FVoiceStart = true;
    SpeakNext();
}

void ReadAloud::Stop() {
    if (FVoice)
        FVoice->disconnectEngine();
    FVoiceStart = false;
    FVoiceChanged = false;
}

void ReadAloud::SpeakNext() {
    if (!FVoiceStart)
        return;
    if (!FVoice) {
        Stop();
        return;
    }
    FVoiceChanged = true;
    const int pos = view_.Pos();
    const int length = view_.Length();
    if (pos >= length) {
        Stop();
        return;
    }
    // The rest of the paragraph from the position, without its carriage
    // return; to the end of the text when none follows.
    const QString& text = view_.Text();
    int i = 1;
    while (pos + i <= length && text.at(pos + i - 1) != QChar(13))
        ++i;
    FReadText = text.mid(pos - 1, i);
    FVoice->speak(FReadText);
}

void ReadAloud::VoiceEndStream() {
    // The end of an utterance spoken for someone else (the voice dialog's
    // trial) moves nothing.
    if (!FVoiceStart)
        return;
    if (FVoiceChanged)
        view_.SetPos(view_.Pos() + static_cast<int>(FReadText.size()) + 1);
    SpeakNext();
}
