#pragma once

#include "navigation/RegularExpression.h"

#include <QDialog>
#include <QList>
#include <QTimer>
#include <memory>
#include <vector>

class HeadingModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class ReadingView;

// The table-of-contents dialog: runs a pattern over the open book's text,
// lists every heading it finds with its position, goes to a heading on a
// click, lets the reader prune the list and hands the listed positions over
// to be stored as free marks.
//
// On opening it runs every built-in pattern over the book, chooses the one
// whose headings look most like the book's chapters and lists them. When the
// headings run through twice (a list of contents at the book's head, then
// the body), the body's are listed.
//
// Listing runs in slices between the window's events, so the dialog stays
// usable while a pattern with hundreds of thousands of matches is listed;
// Esc stops a listing (and closes the dialog when none runs).
class ContentsDialog : public QDialog {
    Q_OBJECT
public:
    ContentsDialog(ReadingView& view, QWidget* parent = nullptr);
    ~ContentsDialog() override;

    struct Pattern {
        QString name; // as the pattern choice shows it
        QString expression;
    };
    // The patterns offered in the pattern choice, in order; on a tie the
    // first one wins the choice at opening.
    static QList<Pattern> builtInPatterns();

    // Positions (1-based) of the listed headings, line for line.
    QList<int> positions() const;
    // True while the patterns are tried or a listing runs.
    bool listing() const { return scan_ != nullptr; }

    // The built-in patterns by name, then "自定义" for the reader's own.
    QComboBox* patternChoice = nullptr;
    // The expression that "列取目录" runs; editing it makes it the reader's own.
    QLineEdit* patternEdit = nullptr;
    QPushButton* listButton = nullptr;
    QListView* headingList = nullptr;
    QLabel* countLabel = nullptr;
    QCheckBox* goOnClickBox = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* closeButton = nullptr;

public slots:
    // Lists the headings the pattern box's pattern finds ("列取目录"). A
    // pattern the engine rejects is reported and the list keeps what it had.
    void searchClick();
    // Stops a listing; what was found so far stays listed.
    void cancelListing();
    // Removes the selected line and its position.
    void deleteSelected();
    void reject() override;

signals:
    // "添加": the listed positions, in list order, are to be stored.
    void addRequested(const QList<int>& positions);

private:
    void choosePattern(int index);
    void finishListing(const MatchList& found);
    void listSlice();
    void lineClicked(const QModelIndex& index);
    void updateDeleteButton();
    void showCount();

    ReadingView& view_;
    HeadingModel* model_ = nullptr;
    std::unique_ptr<MatchScan> scan_;
    // While the built-in patterns are tried: the scan runs the pattern at
    // this index, and the matches of those before it wait here.
    int trying_ = -1;
    std::vector<MatchList> tried_;
    int taken_ = 0;   // matches of the scan already in the list
    int skipped_ = 0; // headings of a list of contents left out
    bool cancelled_ = false;
    QString ownPattern_;
    QTimer sliceTimer_;
};
