#pragma once

#include <QApplication>

class QTranslator;

// The application object. It carries the program's names and icon, speaks
// Chinese in Qt's own dialogs and menus. Commands report their own
// failures; notify() is only the last resort for a fault of the program: what
// escapes an event handler is logged and shown in the error box, and the
// program goes on.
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
