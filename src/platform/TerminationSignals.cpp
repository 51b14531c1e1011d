/*
 * Uses a socket pair as a self-pipe. The signal handler writes one byte, and a QSocketNotifier on
 * the other end reads it on the event loop and calls the callback.
 */
#include "platform/TerminationSignals.h"

#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here: one write, its result unused.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

namespace TerminationSignals {

void install(QObject* context, std::function<void()> onSignal) {
    // The pair is made only once; a later install reuses it and adds another notifier. If the pair
    // cannot be made, no handler is installed and the signals keep their default action.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [onSignal = std::move(onSignal)] {
                         char byte;
                         if (::read(g_pipe[0], &byte, 1) == 1)
                             onSignal();
                     });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted instead of making them fail.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace TerminationSignals

#else

namespace TerminationSignals {
void install(QObject*, std::function<void()>) {}
} // namespace TerminationSignals

#endif
