#pragma once

// Fixtures of the tests that drive the whole main window.

#include "app/MainWindow.h"
#include "documents/BookSession.h"
#include "navigation/ProgressController.h"
#include "view/ReadingView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

// Start-up, then the window shown and active (shortcuts and mouse need it).
inline bool startShown(MainWindow& reader) {
    if (reader.initialize().has_value())
        return false;
    reader.show();
    reader.activateWindow();
    if (!QTest::qWaitForWindowActive(&reader))
        return false;
    // The timers of the status line tick on their own; the tests call
    // their handlers instead.
    reader.progress->statusTimer().stop();
    reader.progress->clockTimer().stop();
    QCoreApplication::processEvents();
    return true;
}

// As the open commands do: the chosen name first, then the open; then the
// page laid out at the view's final size.
inline bool openBook(MainWindow& reader, const QString& path) {
    reader.state().chosenFileName = path;
    if (!reader.books->openFile(path))
        return false;
    QCoreApplication::processEvents();
    reader.view->setPosition(reader.view->position());
    return reader.view->isActive();
}

inline void moveOverView(MainWindow& reader, const QPoint& local) {
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(reader.view->mapToGlobal(local)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(reader.view, &move);
}
