#pragma once

#include <QApplication>

// The application object. It carries the program's names; an error that
// escapes an event handler is shown in the error box and the program goes
// on, nothing crosses the event loop.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
