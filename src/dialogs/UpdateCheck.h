#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <memory>
#include <optional>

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

// One check of the update-information page. The request runs while a local
// event loop waits for it, so the window keeps painting and taking input;
// the caller is back when the reply is in, has failed, or the deadline has
// passed. Nothing the server sends is trusted: at most MaxPageBytes are
// read, redirects are few, and the whole check ends by its deadline.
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
        Abandoned,    // the wait was ended from outside (the program quits), or
                      // another check was still running
        NoNetwork,    // the network library is missing or of another build
    };
    struct Result {
        Outcome outcome = Outcome::UpToDate;
        QString version;
    };

    explicit UpdateCheck(QObject* parent = nullptr);
    ~UpdateCheck() override;

    // GETs `url` and reads the page. A newer build without a `version` line
    // has an empty version; a version longer than MaxVersionChars is cut,
    // and characters that are no text (controls, line separators) become
    // blanks.
    Result run(const QUrl& url);
    // The page at `url` as text (its first MaxPageBytes, cut after the last
    // whole line when longer); nothing on any failure, and nothing with
    // `abandoned` set when the wait was ended from outside or another
    // request is still waiting, or with `noNetwork` set when the network
    // library cannot be loaded.
    std::optional<QString> fetch(const QUrl& url, bool* abandoned = nullptr,
                                 bool* noNetwork = nullptr);

    // True while Run or Fetch waits for its reply.
    bool isRunning() const { return running_; }

private:
    // Made by the first check: the network stack, its proxy lookup and its
    // TLS are loaded only when the reader asks for an update.
    std::unique_ptr<HttpTransport> transport_;
    bool running_ = false;
};
