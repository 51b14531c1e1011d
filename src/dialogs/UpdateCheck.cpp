#include "dialogs/UpdateCheck.h"

#include "platform/CodePage.h"
#include "platform/HttpTransport.h"

#include <QEventLoop>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>

namespace UpdateInfo {

std::optional<QString> value(const QString& page, QStringView name) {
    qsizetype start = 0;
    const qsizetype size = page.size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && page.at(end) != u'\r' && page.at(end) != u'\n')
            ++end;
        const QStringView line = QStringView(page).mid(start, end - start);
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).toString();
        // CR LF is one line end.
        if (end + 1 < size && page.at(end) == u'\r' && page.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return std::nullopt;
}

int publishedBuild(const QString& page) {
    const std::optional<QString> id = value(page, u"id");
    if (!id)
        return BuildNumber;
    bool ok = false;
    const int build = id->toInt(&ok, 10);
    return ok ? build : BuildNumber;
}

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return CodePage::fromGb18030(bytes);
}

} // namespace UpdateInfo

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {}

UpdateCheck::~UpdateCheck() = default;

namespace {

// A version from the page, fit for a message box line.
QString shownVersion(QString version) {
    for (QChar& c : version) {
        if (!c.isPrint() && !c.isSpace())
            c = u' ';
        else if (c.isSpace())
            c = u' ';
    }
    version = version.trimmed();
    if (version.size() > UpdateCheck::MaxVersionChars) {
        qsizetype cut = UpdateCheck::MaxVersionChars;
        // A surrogate pair is never cut in half.
        if (version.at(cut - 1).isHighSurrogate())
            --cut;
        version = version.left(cut) + QStringLiteral("…");
    }
    return version;
}

} // namespace

UpdateCheck::Result UpdateCheck::run(const QUrl& url) {
    Result result;
    bool abandoned = false;
    bool noNetwork = false;
    const std::optional<QString> page = fetch(url, &abandoned, &noNetwork);
    if (abandoned) {
        result.outcome = Outcome::Abandoned;
        return result;
    }
    if (noNetwork) {
        result.outcome = Outcome::NoNetwork;
        return result;
    }
    if (!page) {
        result.outcome = Outcome::Unreachable;
        return result;
    }
    if (UpdateInfo::publishedBuild(*page) <= UpdateInfo::BuildNumber)
        return result;
    result.outcome = Outcome::NewerVersion;
    result.version = shownVersion(UpdateInfo::value(*page, u"version").value_or(QString()));
    return result;
}

std::optional<QString> UpdateCheck::fetch(const QUrl& url, bool* abandoned, bool* noNetwork) {
    // A call made while another waits (from the event loop below) is one
    // the running check answers.
    if (abandoned)
        *abandoned = running_;
    if (noNetwork)
        *noNetwork = false;
    if (running_ || !url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;

    HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "text/html, */*"}};
    // Counted from the last data received, not from the start.
    request.transferTimeoutMs = TransferTimeoutMs;
    request.redirects = HttpRequest::Redirects::NoLessSafe;
    request.maxRedirects = MaxRedirects;
    request.direct = true;
    // Buffered no more than this ahead of the reads below.
    request.readBufferBytes = MaxPageBytes;

    if (!transport_)
        transport_ = HttpTransport::create();
    if (!transport_) {
        if (noNetwork)
            *noNetwork = true;
        return std::nullopt;
    }
    running_ = true;
    const std::unique_ptr<HttpReply> reply = transport_->send(request);
    QByteArray bytes;
    bool cut = false;
    bool late = false;
    QEventLoop loop;
    reply->setHandlers(
        [&] {
            bytes += reply->read(MaxPageBytes + 1 - bytes.size());
            if (bytes.size() > MaxPageBytes) {
                cut = true;
                loop.quit();
            }
        },
        [&] { loop.quit(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        late = true;
        loop.quit();
    });
    deadline.start(DeadlineMs);
    if (!reply->isFinished())
        loop.exec();
    running_ = false;
    deadline.stop();
    // What the reply does from here on is no news to anyone.
    reply->setHandlers(nullptr, nullptr);

    std::optional<QString> page;
    if (cut) {
        // A page longer than an update page ever is: its whole lines count.
        bytes.truncate(MaxPageBytes);
        const qsizetype end = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(std::max<qsizetype>(end, 0));
        if (reply->networkError() == 0 && reply->status() / 100 == 2)
            page = UpdateInfo::decode(bytes);
    } else if (!late && !reply->isFinished()) {
        // The loop also ends when the application quits while it waits.
        if (abandoned)
            *abandoned = true;
    } else if (!late && reply->networkError() == 0) {
        bytes += reply->read(MaxPageBytes + 1 - bytes.size());
        if (bytes.size() <= MaxPageBytes)
            page = UpdateInfo::decode(bytes);
    }
    // Going, the reply ends the request if it still runs.
    return page;
}
