#pragma once

#include "platform/FileChooser.h"
#include "storage/Database.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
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
class TMarkF;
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

    // Marks of the open book.
    void LoadMarkList(int LoadType);
    void UpdateMarkList();
    void DeleteMark(int num);
    void DeleteAllMarks();
    void AutoMark1Timer();
    // Shows or hides the marks window beside the main window.
    void bsSkinSpeedButton1Click();

    // Progress, status line and reading clock.
    void ReadChanged();
    void process2Click();
    void ClearStatusTimer();
    void RunTimeTimer();
    // Automatic page turning, switched by the command and the double click.
    void AutoCrossPage1Execute();

    // Enables the commands that need an open book exactly while one is open.
    void updateBookCommands();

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
    QAction* SaveMark[5] = {}; // SaveMark1..SaveMark5
    QAction* R[5] = {};        // R11..R51 of RMarkList
    QAction* Markit1 = nullptr;
    QAction* AutoCrossPage1 = nullptr;
    QAction* nextline1 = nullptr;
    QAction* NextPage1 = nullptr;
    QAction* NextParagraph = nullptr;
    QAction* preline1 = nullptr;
    QAction* PrePage1 = nullptr;
    TMarkF* MarkF = nullptr;
    TOpenDialog OpenDialog1;
    Database DB1;

    QTimer AutoMark1;
    QTimer ClearStatus;
    QTimer RunTime;
    int ClearStatusTag = 0;   // the rotating message shown last, 0..4
    qint64 RunTimeTag = 0;    // seconds of reading counted
    int AutoCrossPageTag = 0; // the turning command's own on/off state
    bool CrossPause = false;  // turning paused by a held mouse button
    qint64 ReadTag = 0;       // tick count of the last mouse move over the view
    // Milliseconds of a monotonic clock; tests may replace it.
    std::function<qint64()> TickCount;
    bool cursorHidden() const { return cursorHidden_; }

    static QString driverMissingText();

signals:
    // The window has closed and stored everything: the program may end.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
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
    void giveLookToView(bool bookOpening);
    void setStatus(const QString& text, bool showNow = false);
    void bsSkinSpeedButton3Click();
    void buildMarkActions();
    void buildTimers();
    void connectProgressBars();
    void barAction(QScrollBar* bar, int action);
    void moveViewFromBar(QScrollBar* bar);
    void process1Change();
    bool jumpBoxKey(int key);
    void viewMouseEvent(QEvent* event);
    void showStatusMessage(int tag);
    void setCursorHidden(bool hidden);

    QStringList arguments_;
    bool cursorHidden_ = false;
    QWidget* clientArea_ = nullptr;
    NavigationFilter* navigation_ = nullptr;
};
