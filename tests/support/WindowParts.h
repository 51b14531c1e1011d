#pragma once

// The parts of the real main window, found the way skins and users find
// them: widgets, menus and actions by their object names, controllers by
// their type. The window keeps its members to itself; tests go through
// these.

#include <QAction>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The one child of `window` of type T (a controller, the page, a dialog that
// is open). Stops the test when there is none or more than one.
template <class T> T* part(const QObject& window) {
    const QList<T*> found = window.findChildren<T*>();
    if (found.size() != 1) {
        qFatal("expected one %s in %s, found %d", T::staticMetaObject.className(),
               qPrintable(window.objectName()), int(found.size()));
    }
    return found.first();
}

// The child of `window` named `objectName` ("Read", "status", "MainPop").
// Stops the test when there is none.
template <class T = QWidget> T* named(const QObject& window, const QString& objectName) {
    T* found = window.findChild<T*>(objectName);
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(objectName));
    return found;
}

// The action named `objectName` ("Find1", "SaveMark1", "H1").
inline QAction* action(const QObject& window, const QString& objectName) {
    return named<QAction>(window, objectName);
}
