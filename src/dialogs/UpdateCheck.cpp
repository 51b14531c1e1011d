#include "dialogs/UpdateCheck.h"

#include "platform/CodePage.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace UpdateInfo {

std::optional<QString> Value(const QString& page, QStringView name) {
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

int PublishedBuild(const QString& page) {
    const std::optional<QString> id = Value(page, u"id");
    if (!id)
        return BuildNumber;
    bool ok = false;
    const int build = id->toInt(&ok, 10);
    return ok ? build : BuildNumber;
}

QString Decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return CodePage::fromGb18030(bytes);
}

} // namespace UpdateInfo

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {
    manager_.setProxy(QNetworkProxy::NoProxy);
}

UpdateCheck::Result UpdateCheck::Run(const QUrl& url) {
    Result result;
    bool abandoned = false;
    const std::optional<QString> page = Fetch(url, &abandoned);
    if (abandoned) {
        result.outcome = Outcome::Abandoned;
        return result;
    }
    if (!page || UpdateInfo::PublishedBuild(*page) <= UpdateInfo::BuildNumber)
        return result;
    result.outcome = Outcome::NewerVersion;
    result.version = UpdateInfo::Value(*page, u"version").value_or(QString());
    return result;
}

std::optional<QString> UpdateCheck::Fetch(const QUrl& url, bool* abandoned) {
    // A call made while another waits (from the event loop below) is one
    // the running check answers.
    if (abandoned)
        *abandoned = running_;
    if (running_ || !url.isValid() || url.isRelative())
        return std::nullopt;

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    // Counted from the last data received, not from the start.
    request.setTransferTimeout(TransferTimeoutMs);

    running_ = true;
    QNetworkReply* reply = manager_.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    running_ = false;

    // The loop also ends when the application quits while it waits.
    if (!reply->isFinished()) {
        if (abandoned)
            *abandoned = true;
        reply->abort();
        reply->deleteLater();
        return std::nullopt;
    }
    std::optional<QString> page;
    if (reply->error() == QNetworkReply::NoError)
        page = UpdateInfo::Decode(reply->readAll());
    reply->deleteLater();
    return page;
}
