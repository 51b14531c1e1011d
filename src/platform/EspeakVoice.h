#pragma once

#include "platform/Voice.h"

#include <QElapsedTimer>
#include <QHash>

// The voice over the eSpeak NG library.
//
// The library is loaded and started on first use (connectEngine, voices,
// speak), never when the object is made, so that a run that never reads
// aloud never pays for it, nor for the sound libraries it brings. When it
// cannot be loaded, the first use says so (notice) and the voice stays
// unavailable. The library holds one engine per process: the first
// EspeakVoice to start it decides its output for the rest of the run.
//
// Audio goes through eSpeak NG's own playback. When no audio device can be
// opened (no sound server, no sound card), or when asked for Silent output,
// the text is synthesised to memory and thrown away, and the end of each
// utterance is reported after the time the utterance would have taken to
// play, so that whoever follows the voice still moves at its pace.
//
// eSpeak NG calls back on a thread of its own; the callback only posts to
// this object, whose handlers run on the user-interface thread.
class EspeakVoice : public Voice {
    Q_OBJECT
public:
    enum class Output { Automatic, Silent };

    explicit EspeakVoice(Output output = Output::Automatic, QObject* parent = nullptr);
    ~EspeakVoice() override;

    void connectEngine() override;
    void disconnectEngine() override;
    void setEventInterests(int mask) override;
    QList<VoiceToken> voices() override;
    void setVoice(const VoiceToken& voice) override;
    int rate() const override { return rate_; }
    void setRate(int rate) override;
    int volume() const override { return volume_; }
    void setVolume(int volume) override;
    void speak(const QString& text) override;

    // The engine started and its data was found.
    bool available();
    // Utterances are synthesised without sound.
    bool soundless() const;

    // eSpeak NG's words per minute for a rate of -10..10: linear on each side
    // of its normal speed, from its minimum to its maximum.
    static int engineRate(int rate);
    // The hexadecimal language identifier for an eSpeak NG language code
    // ("cmn" gives "804"); the code itself when it has none.
    static QString languageId(const QString& code);
    static bool isChineseLanguage(const QString& code);
    // The name a Chinese reader knows a voice by ("普通话" for "cmn"); the
    // engine's own name for voices of other languages.
    static QString voiceName(const QString& code, const QString& engineName);

    // Posted by the engine's thread; runs on the user-interface thread.
    void utteranceSynthesised(unsigned id, qint64 samples);

private:
    bool start();
    void applyVoice();
    void finishUtterance(unsigned id);

    Output output_;
    bool started_ = false;
    int rate_ = 0;
    int volume_ = 100;
    bool listed_ = false;
    QList<VoiceToken> voices_;
    QString voiceId_;
    QString appliedVoiceId_;
    bool voiceApplied_ = false;
    // Utterances up to this id ended before a disconnect: their ends are
    // dropped.
    unsigned droppedUpTo_ = 0;
    unsigned lastId_ = 0;
    // Soundless output: when each utterance was asked for, and when the
    // sound of the one before would have ended (ms on clock_).
    QElapsedTimer clock_;
    QHash<unsigned, qint64> askedAt_;
    qint64 soundEndsAt_ = 0;
};
