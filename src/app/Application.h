#pragma once

#include <QApplication>

class QTranslator;

// The application object. It carries the program's names and icon, speaks
// Chinese in Qt's own dialogs and menus; an error that escapes an event
// handler is shown in the error box and the program goes on, nothing
// crosses the event loop.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Loads Qt's Simplified Chinese translations (file dialogs, message-box
    // buttons, a line edit's context menu) into `app`, whatever the
    // system's language: the reader's own texts are Chinese throughout.
    // False when the translation files are not installed.
    static bool installQtTranslations(QCoreApplication& app);
};
