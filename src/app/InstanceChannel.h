#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// The meeting point of the readers started on one data folder. The first
// one listens; a later start, when only one reader may run, hands its book
// (or nothing, to bring the window up) to it and ends.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The local socket's name, derived from the data folder, so that readers
    // on different data folders never meet.
    static QString serverName(const QString& dataFolder);

    enum class Outcome {
        Listening,  // no reader runs on this folder: this one answers later starts
        Alongside,  // another reader runs and this one runs beside it
        HandedOver, // the running reader took the book: this start ends
    };
    // With `oneInstance`, hands `book` to a reader already running on
    // `dataFolder`; without, runs beside it. A reader that does not answer
    // counts as none.
    Outcome claim(const QString& dataFolder, bool oneInstance, const QString& book);

signals:
    // A later start handed over `book` (empty: only come to the front).
    void bookHandedOver(const QString& book);

private:
    void answer();

    QLocalServer* server_ = nullptr;
};
