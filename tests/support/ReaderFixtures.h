#pragma once

// Fixtures of the tests that drive the whole main window.

#include "app/MainForm.h"
#include "documents/BookSession.h"
#include "navigation/ProgressController.h"
#include "view/TReadText.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

// Start-up, then the window shown and active (shortcuts and mouse need it).
inline bool startShown(TReader& reader) {
    if (reader.FormCreate().has_value())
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
inline bool openBook(TReader& reader, const QString& path) {
    reader.state().ChosenFileName = path;
    if (!reader.books->OpenFile(path))
        return false;
    QCoreApplication::processEvents();
    reader.view->SetPos(reader.view->Pos());
    return reader.view->Active();
}

inline void moveOverView(TReader& reader, const QPoint& local) {
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(reader.view->mapToGlobal(local)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(reader.view, &move);
}
