#pragma once

#include "dialogs/UpdateCheck.h"
#include "storage/WebAddresses.h"

#include <QObject>
#include <QUrl>

class Database;
class QWidget;
class AboutDialog;

// The commands of the help menu: the help page, the check for a newer
// version and the about box. The three addresses are settings of data.dat,
// read at start-up.
class HelpController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window, owner of the about box and the message
    // boxes. The about box is made here, once, and lives as long as `window`.
    HelpController(Database& db, QWidget& window, QObject* parent = nullptr);
    ~HelpController() override;

    static QString upToDateText();
    static QString newerVersionText(const QString& version);
    static QString unreachableText();
    static QString noNetworkText();
    // The status line while a check runs.
    static QString checkingText();
    // An address of data.dat that is not opened.
    static QString refusedAddressText(const QString& address);
    // Whether `url` is one the desktop's opener may get from data.dat: an
    // http or https address with a host.
    static bool isWebAddress(const QUrl& url);

    const WebAddresses& addresses() const { return addresses_; }
    AboutDialog* aboutBox() const { return aboutBox_; }
    // True while an update check waits for its reply.
    bool checking() const { return check_.isRunning(); }
    // What the help command opens for helpPageUrl: an http or https
    // address as it is; a web page file (.html, .htm) named relative to the
    // files that come with the program, absolutely or by a file: address,
    // as a file address. Empty when that file is missing or is no web page,
    // and for any other address.
    QUrl helpPageAddress() const;

public slots:
    // Reads the addresses from data.dat, adding the rows it lacks; a table
    // that cannot be read leaves the defaults.
    void loadAddresses();
    // Opens the help page in the desktop's browser; a missing shipped page
    // is reported.
    void showHelpPage();
    // Asks the update page whether a newer build exists and, when it does,
    // offers its download page. Returns at once: the answer is shown when
    // it comes, and the window goes on meanwhile. A click while a check runs
    // does nothing.
    void checkForUpdate();
    void showAbout();

signals:
    // A check has ended, its message shown and answered.
    void updateCheckFinished();
    // What the status line says: checkingText() while a check runs, empty
    // when it has ended.
    void statusChanged(const QString& text);

private:
    void showUpdateResult(const UpdateCheck::Result& result);

    Database& db_;
    QWidget& window_;
    WebAddresses addresses_;
    UpdateCheck check_;
    AboutDialog* aboutBox_ = nullptr;
};
