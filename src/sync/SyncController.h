#pragma once

#include "sync/LocalRecord.h"
#include "sync/SyncEngine.h"
#include "sync/SyncPassword.h"
#include "sync/SyncSettings.h"

#include <QObject>
#include <QTimer>
#include <optional>

class BookSession;
class Database;
class MarksController;
class ReadingView;
struct ReadingState;

// Sync in the reader's day: a book is synced when it opens (and the page
// goes to a position read later elsewhere), its changes go up at the
// thirty-second position store, when it closes and at exit. The network
// never holds up the page: everything runs on the event loop while the
// reader reads. Nor does it hold up the close: the window goes at once, and
// the program ends once the last changes are sent or a few seconds have
// passed (under a second after a termination signal).
class SyncController : public QObject {
    Q_OBJECT
public:
    SyncController(ReadingState& state, Database& db, ReadingView& view, BookSession& books,
                   MarksController& marks, QObject* parent = nullptr);

    const SyncSettings& settings() const { return settings_; }
    // Stores new settings and, unless `password` is empty, the password (in
    // the keyring; for this run in any case). Returns the reason in Chinese
    // when data.dat would not take them.
    QString applySettings(const SyncSettings& settings, const QString& password);

    SyncEngine& engine() { return engine_; }
    SyncPassword& password() { return password_; }

    // The exit comes by a termination signal: the time left at close is
    // short, also when the close already runs.
    void setClosingBySignal();
    // Gives what is still being sent its last moments (CloseGraceMs, or
    // SignalGraceMs after a termination signal) on the event loop, without
    // waiting for it here, then drops it; what was not sent waits in
    // data.dat for the next run. finishedAtClose follows, at once when
    // nothing is being sent.
    void finishAtClose();

    static constexpr int CloseGraceMs = 3000;
    static constexpr int SignalGraceMs = 900;

    static QString movedText() { return QStringLiteral("已同步到另一台电脑的阅读位置"); }
    static QString plainHttpText();
    static QString doneText() { return QStringLiteral("同步完成。"); }

public slots:
    // Start-up: the settings from data.dat, and books left waiting sent.
    void loadSettings();
    void bookOpened();
    void bookClosed();
    // After the thirty-second position store.
    void positionStored();
    // "立即同步": the open book, or else a look at the server; the result
    // comes as syncNowFinished.
    void syncNow();

signals:
    void statusChanged(const QString& text);
    void syncNowFinished(const QString& result);
    // The sync at close has ended: sent, failed or given up.
    void finishedAtClose();

private:
    // Runs `then` once the password is known; says so when there is none.
    void withPassword(std::function<void()> then, bool asked);
    SyncEngine::Excerpt excerpt() const;
    void queueOpenBook(bool asked);
    void reportPlainHttpOnce();
    void applied(const SyncEngine::Job& job, const SyncDocument& before, const SyncDocument& after);
    void finished(const SyncEngine::Job& job, const SyncEngine::Outcome& outcome);
    // The end of the close's last moments: the engine idle or their time up.
    void endClose();

    ReadingState& state_;
    Database& db_;
    ReadingView& view_;
    BookSession& books_;
    MarksController& marks_;
    SyncEngine engine_;
    SyncPassword password_;
    SyncSettings settings_;
    std::optional<QString> knownPassword_;
    std::optional<LocalRecord::Book> openBook_;
    QString bookText_; // the open book's text, kept for mark excerpts at close
    bool closingBySignal_ = false;
    QTimer closeGrace_;
    bool plainHttpSaid_ = false;
};
