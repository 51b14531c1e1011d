#pragma once

#include "dialogs/UpdateCheck.h"
#include "storage/WebAddresses.h"

#include <QObject>
#include <QUrl>

class Database;
class QWidget;
class TAboutBox;

// The commands of the help menu: the help page, the check for a newer
// version and the about box. The three addresses are settings of data.dat,
// read at start-up.
class HelpController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window, owner of the about box and the message
    // boxes. The about box is made here, once, and lives as long as `window`.
    HelpController(Database& db, QWidget& window, QObject* parent = nullptr);

    static QString upToDateText();
    static QString newerVersionText(const QString& version);

    const WebAddresses& addresses() const { return addresses_; }
    TAboutBox* aboutBox() const { return aboutBox_; }
    // True while an update check waits for its reply.
    bool checking() const { return check_.Running(); }
    // What the help command opens for HelpPageUrl: a web address as it is;
    // a file name relative to the files that come with the program (or an
    // absolute one) as a file address. Empty when that file is missing.
    QUrl helpPageAddress() const;

public slots:
    // Reads the addresses from data.dat, adding the rows it lacks; a table
    // that cannot be read leaves the defaults.
    void loadAddresses();
    // Opens the help page in the desktop's browser; a missing shipped page
    // is reported.
    void showHelpPage();
    // Asks the update page whether a newer build exists and, when it does,
    // offers its download page. A click while a check runs does nothing.
    void checkForUpdate();
    void showAbout();

signals:
    // A check has ended, its message shown and answered.
    void updateCheckFinished();

private:
    Database& db_;
    QWidget& window_;
    WebAddresses addresses_;
    UpdateCheck check_;
    TAboutBox* aboutBox_ = nullptr;
};
