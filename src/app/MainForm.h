#pragma once

#include "platform/FileChooser.h"
#include "storage/Database.h"

#include <QMainWindow>
#include <QStringList>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class NavigationFilter;
class TReadText;

// The main window: composition root of the reader. It wires the view, the
// document reader and the platform layers together; their logic lives in
// them.
class TReader : public QMainWindow {
    Q_OBJECT
public:
    explicit TReader(const QStringList& arguments, QWidget* parent = nullptr);
    ~TReader() override;

    // Start-up, run before the window is first shown. Returns an exit code
    // when the process is to end at once ("-h").
    std::optional<int> FormCreate();

    // Opens a file and shows it; false when it could not be read. The book
    // that was open before is closed in every case.
    bool OpenFile(const QString& Filename);
    // The open command: the open dialog, again after every failure, until a
    // file opens or the dialog is cancelled.
    void OpenFile1Execute();
    // Stores and closes the open book; 1 when a book was closed.
    int CloseBook();
    // Refills the history menu from the database and trims the history.
    void LoadHistory();
    // Stores the view's position as mark `num` of the open book (0 is the
    // reading position); false when no book is open.
    bool WriteMark(int num);
    // Moves the view to the stored position of mark `num`.
    bool GotoMark(int num);
    void RebuildDatabaseExecute();
    void ArchDatabaseExecute();
    void H1Click(QAction* item);
    void N2Click();
    void N3Click();

    // The file names the history menu shows, most recent first.
    QStringList historyNames() const;

    static QString usageText();
    static QString readErrorText();
    static QString tooLargeText();

    // Controls, by their design names.
    TReadText* Read = nullptr;
    QScrollBar* MainScrollbar = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolButton* bsSkinMenuSpeedButton1 = nullptr;
    QToolButton* bsSkinSpeedButton4 = nullptr;
    QToolButton* oms = nullptr;
    QToolButton* sms = nullptr;
    QToolButton* MenuButton = nullptr;
    QToolButton* bsSkinSpeedButton1 = nullptr;
    QToolButton* bsSkinSpeedButton2 = nullptr;
    QToolButton* bsSkinMenuSpeedButton2 = nullptr;
    QToolButton* bsSkinSpeedButton3 = nullptr;
    QWidget* FindBar = nullptr;
    QLineEdit* findtext = nullptr;
    QStatusBar* bsSkinStatusBar1 = nullptr;
    QLabel* status = nullptr;
    QScrollBar* process1 = nullptr;
    QLabel* process2 = nullptr;
    QLineEdit* bsSkinEdit1 = nullptr;
    QMenu* HistoryList = nullptr;
    QMenu* RMarkList = nullptr;
    QMenu* SMarkList = nullptr;
    QMenu* HelpList = nullptr;
    QMenu* MainPop = nullptr;
    QMenu* O2 = nullptr;
    QAction* H[5] = {};
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* OpenFile1 = nullptr;
    QAction* RebuildDatabase = nullptr;
    QAction* ArchDatabase = nullptr;
    TOpenDialog OpenDialog1;
    Database DB1;

    static QString driverMissingText();

signals:
    // The window has closed and stored everything: the program may end.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<int> openDatabase(const QString& first);
    void applyLoadedSettings();
    void applyBookLookToSettings(const struct BookLook& look);
    struct BookLook lookFromSettings() const;
    void openFirstBook(const QString& first);
    void buildActions();
    void buildToolBar();
    void buildClientArea();
    void buildStatusBar();
    void placeScrollBar();
    void applySettingsToView();
    void setStatus(const QString& text, bool showNow = false);
    void bsSkinSpeedButton3Click();

    QStringList arguments_;
    QWidget* clientArea_ = nullptr;
    NavigationFilter* navigation_ = nullptr;
};
