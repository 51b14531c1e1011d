#include "dialogs/UpdateCheck.h"

#include "platform/CodePage.h"
#include "platform/HttpTransport.h"

#include <QStringDecoder>
#include <algorithm>
#include <utility>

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

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { conclude(Ending::Late); });
}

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

UpdateCheck::Result UpdateCheck::resultOf(const std::optional<QString>& page) {
    Result result;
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

bool UpdateCheck::start(const QUrl& url) {
    if (isRunning())
        return false;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        concludeLater(resultOf(std::nullopt));
        return true;
    }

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
        Result result;
        result.outcome = Outcome::NoNetwork;
        concludeLater(result);
        return true;
    }
    state_ = State::Receiving;
    ++requests_;
    bytes_.clear();
    reply_ = transport_->send(request);
    reply_->setHandlers([this] { readMore(); }, [this] { conclude(Ending::Finished); });
    deadline_.start(DeadlineMs);
    // A request that failed on the spot may have ended already; its end is
    // taken from the event loop all the same, unless that request is over.
    if (reply_->isFinished())
        QMetaObject::invokeMethod(
            this,
            [this, request = requests_] {
                if (request == requests_)
                    conclude(Ending::Finished);
            },
            Qt::QueuedConnection);
    return true;
}

void UpdateCheck::readMore() {
    bytes_ += reply_->read(MaxPageBytes + 1 - bytes_.size());
    if (bytes_.size() > MaxPageBytes)
        conclude(Ending::Cut);
}

void UpdateCheck::concludeLater(const Result& result) {
    state_ = State::Concluding;
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            state_ = State::Idle;
            emit finished(result);
        },
        Qt::QueuedConnection);
}

void UpdateCheck::conclude(Ending ending) {
    // A late call (the deadline and the end in one pass of the event loop)
    // finds the check over.
    if (state_ != State::Receiving)
        return;
    state_ = State::Idle;
    deadline_.stop();
    // The reply is kept until its answer is read; what it does from here on
    // is no news to anyone.
    std::unique_ptr<HttpReply> reply = std::move(reply_);
    reply->setHandlers(nullptr, nullptr);
    QByteArray bytes = std::exchange(bytes_, QByteArray());

    std::optional<QString> page;
    if (ending == Ending::Cut) {
        // A page longer than an update page ever is: its whole lines count.
        bytes.truncate(MaxPageBytes);
        const qsizetype end = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(std::max<qsizetype>(end, 0));
        if (reply->networkError() == 0 && reply->status() / 100 == 2)
            page = UpdateInfo::decode(bytes);
    } else if (ending == Ending::Finished && reply->networkError() == 0) {
        bytes += reply->read(MaxPageBytes + 1 - bytes.size());
        if (bytes.size() <= MaxPageBytes)
            page = UpdateInfo::decode(bytes);
    }
    // Going, the reply ends the request if it still runs: nothing more is
    // read while the reader looks at the result.
    reply.reset();
    emit finished(resultOf(page));
}
