#pragma once

// A book session with what it drives, built the way the main window builds
// it: a window holding a 600×400 view, the history menu's actions, the open
// dialog and a reading state of its own.

#include "documents/BookSession.h"
#include "platform/FileDialogs.h"
#include "storage/ReadingState.h"
#include "view/ReadingView.h"

#include <QAction>
#include <QWidget>
#include <memory>

struct SessionFixture {
    ReadingState state;
    std::unique_ptr<QWidget> window;
    ReadingView* view = nullptr;
    OpenFileDialog dialog;
    BookSession::HistoryActions history;
    std::unique_ptr<BookSession> session;

    // Everything afresh over `db`; `filters` are the open dialog's.
    void build(Database& db, const QList<FileFilter>& filters = {}) {
        state = ReadingState();
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        view = new ReadingView(window.get());
        view->resize(600, 400);
        for (QAction*& entry : history.entries)
            entry = new QAction(window.get());
        history.closeBook = new QAction(window.get());
        dialog.filters = filters;
        session = std::make_unique<BookSession>(state, db, *view, *window, dialog, history);
    }
    // The session goes before the view and window it holds.
    void tearDown() {
        session.reset();
        window.reset();
    }
};
