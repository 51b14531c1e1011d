#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QModelIndex;
class QShowEvent;

// The marks window: lists the free marks of the open book. It keeps no book
// and no database; the main window hands it the lines and answers its
// signals (and reloads the lines from inside them).
class MarksWindow : public QWidget {
    Q_OBJECT
public:
    explicit MarksWindow(QWidget* parent = nullptr);

    // Controls, by their design names.
    QListWidget* markList = nullptr;
    QLabel* countLabel = nullptr;
    QMenu* contextMenu = nullptr;
    QAction* deleteMarkAction = nullptr;     // delete the selected mark
    QAction* deleteAllMarksAction = nullptr; // delete every mark

    // One line per free mark; positions[i] is the book position of line i.
    // The window takes the width its lines and its count line need.
    void setMarks(const QStringList& lines, const QList<int>& positions);
    int count() const;

    // Frame of the window when it is shown beside the main window: its right
    // edge on the main window's left edge, same top and height; never off
    // `screen` (the available desktop), so next to a main window near the
    // left edge it starts at the screen's edge.
    static QRect placement(const QRect& mainFrame, int width, const QRect& screen);

signals:
    // One click on a line.
    void gotoMark(int index);
    void deleteMark(int index);
    void deleteAllMarks();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Row of the selected line, -1 when none is selected.
    int selectedIndex() const;
    void showCount();
    void fitWidth();
    void showSelectedPosition();
    void goToChosenMark(const QModelIndex& index);
    void popUpContextMenu(const QPoint& pos);
    // Shared by deleteMarkAction (tag 1) and deleteAllMarksAction (tag 2).
    void deleteOnRequest(QAction* sender);

    QList<int> positions_;
};
