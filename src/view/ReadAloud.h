#pragma once

#include "platform/Voice.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class ReadingView;

// Reading the view's book aloud, one paragraph per utterance, the page
// following the voice: when an utterance ends the view moves to the start
// of the next paragraph, unless the reader moved the page meanwhile, in
// which case the next utterance starts wherever the page now begins.
//
// Positions are the view's: 1-based UTF-16 code units. A paragraph ends at a
// carriage return (13); in text with CR LF line ends every utterance after
// the first begins with the line feed left over.
//
// The voice list is read from the voice the first time it is needed, not
// when the voice is given, so that an engine is never started by a reader
// that does not read aloud. An index set before then is kept and applied
// when the list is read.
class ReadAloud : public QObject {
    Q_OBJECT
public:
    // `view` outlives this object.
    explicit ReadAloud(ReadingView& view, QObject* parent = nullptr);

    // The voice read with (not owned); none reads nothing.
    Voice* voice() const { return voice_; }
    void setVoice(Voice* voice);

    // Descriptions of the installed voices, in the voice's order.
    const QStringList& voiceNames();
    // The selected voice: beyond the list the last one; negative selects
    // none, so the voice's default is used.
    int voiceIndex();
    void setVoiceIndex(int index);
    // Name, vendor, gender and language of the selected voice, one to a
    // line (LF between them).
    QString voiceInformation();
    // -10..10, given to the voice at the next Speak.
    int voiceRate() const { return voiceRate_; }
    void setVoiceRate(int rate) { voiceRate_ = rate; }
    // 0..100, clamped.
    int voiceVolume() const { return voiceVolume_; }
    void setVoiceVolume(int value);

    // Reading aloud is on.
    bool reading() const { return speaking_; }
    // The text of the utterance being spoken.
    const QString& utterance() const { return utterance_; }

public slots:
    // Starts reading at the view's position; while reading, starts again
    // there (the utterance in progress is cut off).
    void speak();
    void stop();
    void speakNext();
    // The end of an utterance.
    void utteranceEnded();

private:
    void listVoices();

    ReadingView& view_;
    QPointer<Voice> voice_;
    bool voicesListed_ = false;
    QStringList voiceNames_;
    int voiceIndex_ = 0;
    int voiceRate_ = 0;
    int voiceVolume_ = 100;
    QString voiceInformation_;
    bool pageAtUtterance_ = false;
    // The utterance reaches its paragraph's end (its carriage return is
    // passed over when it ends).
    bool utteranceEndsParagraph_ = true;
    bool speaking_ = false;
    QString utterance_;
};
