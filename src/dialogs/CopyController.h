#pragma once

#include "dialogs/CopyDialog.h"
#include "platform/FileDialogs.h"

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;
class ReadingView;
struct ReadingState;

// Taking text out of the open book: a piece of it to the clipboard through
// the copy dialog, or all of it to a file of another name. Both take the
// text as stored (the view's text()); a Simplified/Traditional display mode
// changes only what is drawn.
class CopyController : public QObject {
    Q_OBJECT
public:
    // `window` is the main window, owner of the dialogs and message boxes.
    // The controller keeps both actions enabled only while a book is open.
    CopyController(ReadingState& state, ReadingView& view, QWidget& window, QAction& copyAction,
                   QAction& saveAsAction, QObject* parent = nullptr);
    ~CopyController() override;

    // The copy dialog while it is open.
    CopyDialog* dialog() const { return dialog_; }
    // Keeps the last chosen name for the next save.
    SaveFileDialog& saveDialog() { return saveDialog_; }
    // Asked before save-as replaces a file that exists (No is the default).
    static QString replaceQuestion(const QString& fileName);
    // The name save-as offers for `book`: its folder and name, as a .txt
    // file, and never the book's own file.
    static QString suggestedName(const QString& book);

public slots:
    // Opens a fresh copy dialog with the excerpt at the view's position,
    // modal to the application; it is destroyed when it closes.
    void showCopyDialog();
    // Asks for a file name and saves the whole text there; a failure is
    // reported and leaves an existing file of that name as it was.
    void saveAs();
    void updateCommands();

private:
    ReadingState& state_;
    ReadingView& view_;
    QWidget& window_;
    QAction& copyAction_;
    QAction& saveAsAction_;
    SaveFileDialog saveDialog_;
    // The book the dialog's name was last suggested for: within one book,
    // the name chosen last is offered again.
    QString suggestedFor_;
    QPointer<CopyDialog> dialog_;
};
