#pragma once

#include "navigation/RegularExpression.h"

#include <QDialog>
#include <QList>
#include <QTimer>
#include <memory>

class HeadingModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class ReadingView;

// The table-of-contents dialog: runs a pattern over the open book's text,
// lists every heading it finds with its position, goes to a heading on a
// click, lets the reader prune the list and hands the listed positions over
// to be stored as free marks.
//
// Listing runs in slices between the window's events, so the dialog stays
// usable while a pattern with hundreds of thousands of matches is listed;
// Esc stops a listing (and closes the dialog when none runs).
class ContentsDialog : public QDialog {
    Q_OBJECT
public:
    ContentsDialog(ReadingView& view, QWidget* parent = nullptr);
    ~ContentsDialog() override;

    // The patterns offered in the pattern box, in order: the two every
    // reader knows, then ours for the headings those two miss.
    static QStringList builtInPatterns();

    // Positions (1-based) of the listed headings, line for line.
    QList<int> positions() const;
    bool listing() const { return scan_ != nullptr; }

    QComboBox* patternBox = nullptr;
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
    void listSlice();
    void lineClicked(const QModelIndex& index);
    void updateDeleteButton();
    void showCount();

    ReadingView& view_;
    HeadingModel* model_ = nullptr;
    std::unique_ptr<MatchScan> scan_;
    int taken_ = 0; // matches of the scan already in the list
    bool cancelled_ = false;
    QTimer sliceTimer_;
};
