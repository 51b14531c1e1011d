#pragma once

// A voice for tests: it records what it is asked and ends each utterance
// through the event loop, as a real engine's thread would post it. Nothing
// is heard and nothing waits.

#include "platform/Voice.h"

#include <QStringList>
#include <QTimer>

// No Q_OBJECT: it adds no signals, and test headers are not run through moc.
class FakeVoice : public Voice {
public:
    // Voices named "voice 0" .. "voice count-1".
    explicit FakeVoice(int count = 3, QObject* parent = nullptr) : Voice(parent) {
        for (int i = 0; i < count; ++i) {
            VoiceToken t;
            t.id = QStringLiteral("id%1").arg(i);
            t.name = QStringLiteral("voice %1").arg(i);
            t.description = t.name + QStringLiteral(" (cmn)");
            t.vendor = QStringLiteral("eSpeak NG");
            t.gender = QStringLiteral("女");
            t.language = QStringLiteral("804");
            tokens << t;
        }
    }

    void connectEngine() override { ++connects; }
    void disconnectEngine() override {
        ++disconnects;
        ++generation_;
    }
    void setEventInterests(int mask) override { interests = mask; }
    QList<VoiceToken> voices() override {
        ++listings;
        return tokens;
    }
    void setVoice(const VoiceToken& voice) override { selected = voice; }
    int rate() const override { return rate_; }
    void setRate(int rate) override { rate_ = rate; }
    int volume() const override { return volume_; }
    void setVolume(int volume) override { volume_ = volume; }
    void speak(const QString& text) override {
        spoken << text;
        const int generation = generation_;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == generation_)
                emit endStream();
        });
    }

    QList<VoiceToken> tokens;
    QStringList spoken;
    VoiceToken selected;
    int connects = 0;
    int disconnects = 0;
    int listings = 0;
    int interests = 0;

private:
    int rate_ = 0;
    int volume_ = 100;
    int generation_ = 0;
};
