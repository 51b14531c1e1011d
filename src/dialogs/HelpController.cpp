/*
 * Serves the help menu: the help page, the update check and the about box. Addresses are read from
 * the database by loadAddresses(). helpPageAddress() accepts only an http(s) URL with a host or a
 * local .html/.htm file. showHelpPage() tells a missing page file apart from a refused address.
 * checkForUpdate() sets a busy cursor and status text; showUpdateResult(), connected to
 * UpdateCheck::finished, clears both, reports the outcome and emits updateCheckFinished.
 */
#include "dialogs/HelpController.h"

#include "dialogs/AboutDialog.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/UrlOpener.h"
#include "storage/Database.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

HelpController::HelpController(Database& db, QWidget& window, QObject* parent)
    : QObject(parent), db_(db), window_(window) {
    aboutBox_ = new AboutDialog(&window_);
    connect(&check_, &UpdateCheck::finished, this, &HelpController::showUpdateResult);
}

HelpController::~HelpController() {
    // A check cut short by the window going reports nothing: its cursor goes
    // here.
    if (check_.isRunning())
        QApplication::restoreOverrideCursor();
}

QString HelpController::upToDateText() {
    return QStringLiteral("您使用的已经是最新版了，无需更新");
}

QString HelpController::unreachableText() {
    return QStringLiteral("无法连接到更新服务器，请稍后再试。");
}

QString HelpController::noNetworkText() {
    return QStringLiteral("无法检查更新：本程序的网络程序库（libquillory-network）缺失或已损坏，"
                          "请重新安装本程序。");
}

QString HelpController::checkingText() {
    return QStringLiteral("正在检查更新...");
}

QString HelpController::refusedAddressText(const QString& address) {
    return QStringLiteral("“%1”不是网页地址，不能打开。请在设置中改为以 http:// 或 https:// "
                          "开头的地址。")
        .arg(address.left(200));
}

bool HelpController::isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // A file or mailto URL fails, and so does an http URL with no host.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString HelpController::newerVersionText(const QString& version) {
    return QStringLiteral("发现新版本") + version + QStringLiteral("，是否转到下载页？");
}

void HelpController::loadAddresses() {
    // When the rows cannot be read the defaults serve.
    addresses_ = WebAddresses::load(db_).valueOr(WebAddresses());
}

namespace {

// A local help page is a web page: the desktop opens it in the browser. Any
// other file (a program, a desktop entry) could be run by the opener.
bool isPageFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

} // namespace

QUrl HelpController::helpPageAddress() const {
    const QString value = addresses_.helpPageUrl.trimmed();
    QString file;
    // A plain absolute path is taken as a file, and a file: URL gives its local path. Any other
    // absolute URL must be a web address. A relative value is resolved through Paths::shippedFile.
    if (QDir::isAbsolutePath(value)) {
        file = value;
    } else {
        const QUrl url(value);
        if (url.isLocalFile())
            file = url.toLocalFile();
        else if (!url.isRelative())
            return isWebAddress(url) ? url : QUrl();
        else
            file = Paths::shippedFile(value);
    }
    // Only the suffix is checked here; the file's existence is not.
    return !file.isEmpty() && isPageFile(file) ? QUrl::fromLocalFile(file) : QUrl();
}

void HelpController::showHelpPage() {
    const QUrl url = helpPageAddress();
    // A web page file that is missing is the installation's fault; any
    // other address is refused.
    const QString value = addresses_.helpPageUrl.trimmed();
    const QUrl asUrl(value);
    // This repeats the file cases of helpPageAddress: the value names a .html/.htm file by path,
    // file URL or relative name. An empty address then means the file was not resolved, not that
    // the address was refused.
    const bool missingPage =
        isPageFile(asUrl.isLocalFile() ? asUrl.toLocalFile() : value) &&
        (QDir::isAbsolutePath(value) || asUrl.isLocalFile() || asUrl.isRelative());
    if (url.isEmpty() && !missingPage) {
        MessageBox::error(&window_, refusedAddressText(addresses_.helpPageUrl));
        return;
    }
    if (url.isEmpty()) {
        MessageBox::error(
            &window_,
            QStringLiteral("找不到帮助页面“%1”，请重新安装本程序。").arg(addresses_.helpPageUrl));
        return;
    }
    UrlOpener::openUrl(url);
}

void HelpController::checkForUpdate() {
    // When start() returns false no check began, so neither cursor nor status is set.
    if (!check_.start(QUrl(addresses_.updateInfoUrl.trimmed())))
        return;
    emit statusChanged(checkingText());
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void HelpController::showUpdateResult(const UpdateCheck::Result& result) {
    QApplication::restoreOverrideCursor();
    emit statusChanged(QString());
    switch (result.outcome) {
    case UpdateCheck::Outcome::UpToDate:
        MessageBox::information(&window_, upToDateText());
        break;
    case UpdateCheck::Outcome::Unreachable:
        MessageBox::error(&window_, unreachableText());
        break;
    case UpdateCheck::Outcome::NoNetwork:
        MessageBox::error(&window_, noNetworkText());
        break;
    case UpdateCheck::Outcome::NewerVersion:
        if (MessageBox::question(&window_, newerVersionText(result.version))) {
            const QUrl download(addresses_.downloadPageUrl.trimmed());
            // The download address must pass the same web-address test before it is opened.
            if (isWebAddress(download))
                UrlOpener::openUrl(download);
            else
                MessageBox::error(&window_, refusedAddressText(addresses_.downloadPageUrl));
        }
        break;
    }
    // This is emitted after every outcome, following its message.
    emit updateCheckFinished();
}

void HelpController::showAbout() {
    // exec() shows the one box made in the constructor modally and returns when it closes.
    aboutBox_->exec();
}
