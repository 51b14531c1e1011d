#pragma once

// Fixtures of the tests that drive the whole main window.

#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "documents/BookSession.h"
#include "navigation/ReadingClock.h"
#include "navigation/StatusMessages.h"
#include "support/WindowParts.h"
#include "view/ReadingView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

// The commands of the five history entries and bookmark slots; `index`
// counts from 0, as the menus list them.
inline QAction* historyAction(const QObject& reader, int index) {
    return action(reader, QStringLiteral("H%1").arg(index + 1));
}
inline QAction* saveBookmarkAction(const QObject& reader, int index) {
    return action(reader, QStringLiteral("SaveMark%1").arg(index + 1));
}
inline QAction* openBookmarkAction(const QObject& reader, int index) {
    return action(reader, QStringLiteral("openBookmarkAction%1").arg(index + 1));
}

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
    part<StatusMessages>(reader)->rotationTimer().stop();
    part<ReadingClock>(reader)->timer().stop();
    QCoreApplication::processEvents();
    return true;
}

// As the open commands do; then the page laid out at the view's final size.
inline bool openBook(MainWindow& reader, const QString& path) {
    if (!part<BookSession>(reader)->openChosen(path))
        return false;
    QCoreApplication::processEvents();
    ReadingView* view = part<ReadingView>(reader);
    view->setPosition(view->position());
    return view->isActive();
}

inline void moveOverView(MainWindow& reader, const QPoint& local) {
    ReadingView* view = part<ReadingView>(reader);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(view->mapToGlobal(local)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
}
