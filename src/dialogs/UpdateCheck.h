#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class HttpReply;
class HttpTransport;

// The update-information page: plain text, one "name=value" entry a line.
namespace UpdateInfo {

// This program's build number. A published build of this or less means
// there is no newer version.
constexpr int BuildNumber = 4;

// The value of the first line whose name (the text before its first "=")
// is `name`, compared without regard to letter case: everything after that
// "=". Lines end at CR, LF or CR LF. Nothing when no line has the name.
std::optional<QString> value(const QString& page, QStringView name);

// The published build number: `id` as a decimal integer; BuildNumber when
// the page has no `id` or its value is not an integer.
int publishedBuild(const QString& page);

// The page's bytes as text: UTF-8 when they are valid UTF-8 (a byte-order
// mark goes), else GB18030.
QString decode(const QByteArray& bytes);

} // namespace UpdateInfo

// One check of the update-information page, asynchronous: start() sends the
// request and returns; the reply's handlers and a deadline drive the check
// from the event loop, and its result comes as finished(). Nothing the
// server sends is trusted: at most MaxPageBytes are read, redirects are
// few, and the whole check ends by its deadline.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // Milliseconds without any data after which the request is given up.
    static constexpr int TransferTimeoutMs = 1000;
    // Milliseconds the whole check may take, however the server trickles.
    static constexpr int DeadlineMs = 5000;
    // The most of the page that is read; the rest is never asked for. An
    // update page is a few lines.
    static constexpr qint64 MaxPageBytes = 16 * 1024;
    // Redirects followed before the server counts as unreachable.
    static constexpr int MaxRedirects = 5;
    // The longest version shown; a longer one is cut.
    static constexpr qsizetype MaxVersionChars = 40;

    enum class Outcome {
        UpToDate,     // a build of BuildNumber or less, or a page without one
        NewerVersion, // a newer build is published; `version` names it
        Unreachable,  // no page: no connection, an HTTP error, too many
                      // redirects, a time-out or the deadline
        NoNetwork,    // the network library is missing or of another build
    };
    struct Result {
        Outcome outcome = Outcome::UpToDate;
        QString version;
    };

    explicit UpdateCheck(QObject* parent = nullptr);
    // A check still running ends here, its request with it, and reports
    // nothing.
    ~UpdateCheck() override;

    // GETs `url` and reads the page; the result follows as finished(),
    // always from the event loop, never within this call. False, and
    // nothing follows, while another check runs: one check at a time.
    bool start(const QUrl& url);
    // True from start() until finished() is emitted.
    bool isRunning() const { return state_ != State::Idle; }

    // The result for a page read (nothing: the page could not be had). A
    // newer build without a `version` line has an empty version; a version
    // longer than MaxVersionChars is cut, and characters that are no text
    // (controls, line separators) become blanks.
    static Result resultOf(const std::optional<QString>& page);

signals:
    void finished(const UpdateCheck::Result& result);

private:
    // Where a check stands. Receiving: the request is out and the page comes
    // in; Concluding: the check ended before anything was sent (an address
    // that is no web address, no network library), its result on its way
    // through the event loop.
    enum class State { Idle, Receiving, Concluding };
    // How the reply ended.
    enum class Ending {
        Finished, // the request ended: answer, failure or time-out
        Cut,      // more than MaxPageBytes came
        Late,     // the deadline passed first
    };

    void readMore();
    // Ends the check: the page out of what was read, the request dropped.
    void conclude(Ending ending);
    // Reports `result` from the event loop.
    void concludeLater(const Result& result);

    // Made by the first check: the network stack, its proxy lookup and its
    // TLS are loaded only when the reader asks for an update.
    std::unique_ptr<HttpTransport> transport_;
    // The request under way; declared after the transport that made it, so
    // that it goes first.
    std::unique_ptr<HttpReply> reply_;
    QByteArray bytes_;
    QTimer deadline_;
    State state_ = State::Idle;
    // Counts the requests sent: a call due for one finds whether it is the
    // one still running.
    int requests_ = 0;
};
