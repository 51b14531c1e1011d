#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One installed speech voice as the engine describes it.
struct VoiceToken {
    // Engine-specific key that selects the voice; empty for the engine's
    // default voice.
    QString id;
    // The line a voice list shows for it.
    QString description;
    QString name;
    QString vendor;
    // "男" or "女"; empty when the engine does not say.
    QString gender;
    // Hexadecimal language identifiers ("804" Chinese, "409" English),
    // several separated by ";".
    QString language;

    // The attributes by their names: "Name", "Vendor", "Gender", "Language";
    // anything else is empty.
    QString attribute(const QString& attributeName) const;
    // The voice's languages as a reader names them ("中文", "英语"), several
    // joined by "、"; an identifier without a name shows as it is.
    QString languageNames() const;
};

// The speech engine the reader reads aloud with. All calls are made on the
// user-interface thread, and every signal arrives there.
//
// Speaking is asynchronous: speak() returns at once and endStream() follows
// once the text has been spoken. After disconnectEngine() no endStream() of
// an utterance spoken before it arrives.
class Voice : public QObject {
    Q_OBJECT
public:
    // The event mask that asks for every event.
    static constexpr int AllEvents = 33790;

    using QObject::QObject;

    // Starts the engine when it is not running; any other call connects
    // first where it needs the engine.
    virtual void connectEngine() = 0;
    // Ends speech in progress at once and forgets queued utterances.
    virtual void disconnectEngine() = 0;
    virtual void setEventInterests(int mask) = 0;
    virtual QList<VoiceToken> voices() = 0;
    // Later utterances use `voice`; an empty id selects the default voice.
    virtual void setVoice(const VoiceToken& voice) = 0;
    // -10..10, 0 the engine's normal speed.
    virtual int rate() const = 0;
    virtual void setRate(int rate) = 0;
    // 0..100.
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
    virtual void speak(const QString& text) = 0;

signals:
    // One utterance has been spoken.
    void endStream();
    // Something the reader should be told once, for the status line.
    void notice(const QString& text);
};
