#include "dialogs/HelpController.h"

#include "dialogs/AboutBox.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/UrlOpener.h"
#include "storage/Database.h"

#include <QDir>
#include <QWidget>

HelpController::HelpController(Database& db, QWidget& window, QObject* parent)
    : QObject(parent), db_(db), window_(window) {
    aboutBox_ = new TAboutBox(&window_);
}

QString HelpController::upToDateText() {
    return QStringLiteral("您使用的已经是最新版了，无需更新");
}

QString HelpController::newerVersionText(const QString& version) {
    return QStringLiteral("发现新版本") + version + QStringLiteral("，是否转到下载页？");
}

void HelpController::loadAddresses() {
    try {
        addresses_ = WebAddresses::Load(db_);
    } catch (const DatabaseError&) {
        addresses_ = WebAddresses();
    }
}

QUrl HelpController::helpPageAddress() const {
    const QString value = addresses_.HelpPageUrl.trimmed();
    if (QDir::isAbsolutePath(value))
        return QUrl::fromLocalFile(value);
    const QUrl url(value);
    if (!url.isRelative())
        return url;
    const QString shipped = Paths::shippedFile(value);
    return shipped.isEmpty() ? QUrl() : QUrl::fromLocalFile(shipped);
}

void HelpController::showHelpPage() {
    const QUrl url = helpPageAddress();
    if (url.isEmpty()) {
        MessageBox::error(
            &window_,
            QStringLiteral("找不到帮助页面“%1”，请重新安装本程序。").arg(addresses_.HelpPageUrl));
        return;
    }
    UrlOpener::OpenUrl(url);
}

void HelpController::checkForUpdate() {
    if (check_.Running())
        return;
    const UpdateCheck::Result result = check_.Run(QUrl(addresses_.UpdateInfoUrl.trimmed()));
    switch (result.outcome) {
    case UpdateCheck::Outcome::Abandoned:
        return;
    case UpdateCheck::Outcome::UpToDate:
        MessageBox::information(&window_, upToDateText());
        break;
    case UpdateCheck::Outcome::NewerVersion:
        if (MessageBox::question(&window_, newerVersionText(result.version)))
            UrlOpener::OpenUrl(QUrl(addresses_.DownloadPageUrl.trimmed()));
        break;
    }
    emit updateCheckFinished();
}

void HelpController::showAbout() {
    aboutBox_->exec();
}
