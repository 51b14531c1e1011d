#pragma once

// A voice for tests: it records what it is asked, and an utterance ends
// only when the test ends it (finishUtterance), so nothing depends on how
// fast the event loop runs. Nothing is heard and nothing waits.

#include "platform/Voice.h"

#include <QStringList>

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
        speaking_ = false;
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
        speaking_ = true;
    }

    // Ends the utterance being spoken, as the engine does when it has said
    // it; false when nothing is being spoken (none started, or the engine
    // was disconnected since).
    bool finishUtterance() {
        if (!speaking_)
            return false;
        speaking_ = false;
        emit endStream();
        return true;
    }
    // Ends utterance after utterance until the voice falls silent, at most
    // `limit` of them; returns how many were ended.
    int finishAll(int limit = 100000) {
        int ended = 0;
        while (ended < limit && finishUtterance())
            ++ended;
        return ended;
    }
    bool speaking() const { return speaking_; }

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
    bool speaking_ = false;
};
