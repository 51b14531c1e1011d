#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ReaderData.h"
#include "platform/Fonts.h"
#include "platform/NativeNames.h"
#include "platform/TerminationSignals.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    Application app(argc, argv);
    Fonts::install();

    // The command line as bytes: a name that is not UTF-8 still leads to its
    // file (QApplication::arguments() would have lost its bytes).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << NativeNames::fromNative(QByteArray(argv[i]));
    // The data.dat connection and the reading state outlive the window.
    ReaderData data;
    MainWindow reader(data, arguments);
    // The window shows first; the book opens once it is painted.
    if (const std::optional<int> exitCode = reader.initialize(true))
        return *exitCode;

    // Closing the main window ends the program, whatever else is open, once
    // sync has sent the last changes or given up; a logout, kill or Ctrl+C
    // closes it the normal way, so nothing is lost.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&reader, &MainWindow::readyToQuit, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Whatever the close meets (a lock held elsewhere, a slow disk), the
    // program ends within seconds of the signal.
    bool watchdogStarted = false;
    TerminationSignals::install(&reader, [&reader, watchdogStarted]() mutable {
        if (!watchdogStarted) {
            watchdogStarted = true;
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(8));
                std::fputs("quillory: closing took too long, ending now\n", stderr);
                std::_Exit(EXIT_FAILURE);
            }).detach();
        }
        reader.closeBySignal();
    });

    reader.show();
    return QApplication::exec();
}
