#pragma once

#include "navigation/ContentsDialog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class MarksController;
class QWidget;
class ReadingView;

// The table of contents: opens the dialog over the open book and stores the
// headings it hands back as the book's free marks.
class ContentsController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window, the dialog's owner.
    ContentsController(ReadingView& view, QWidget& window, MarksController& marks,
                       QObject* parent = nullptr);
    ~ContentsController() override;

    // The dialog while it is open.
    ContentsDialog* dialog() const { return dialog_; }

public slots:
    // Opens a fresh dialog, modal to the application, where and as large as
    // the reader left the last one; it is destroyed when it closes. An open one is brought to the
    // front instead.
    void showDialog();
    // Appends `positions` to the free marks (existing ones stay first; no
    // duplicate is dropped) and stores them.
    void addHeadings(const QList<int>& positions);

signals:
    // Shown at once, before the marks are written.
    void statusChanged(const QString& text);
    // The status line goes back to its messages.
    void statusRefreshRequested();

private:
    ReadingView& view_;
    QWidget& window_;
    MarksController& marks_;
    QPointer<ContentsDialog> dialog_;
    QRect dialogGeometry_; // of the last dialog, as the reader left it
};
