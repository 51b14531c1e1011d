#pragma once

#include <functional>

class QObject;

// Turns the signals that end a session (SIGTERM, SIGINT, SIGHUP: logout,
// kill, Ctrl+C in a terminal) into a call on the event loop, so that the
// program can close the normal way and store what it must. Does nothing
// where there are no such signals.
namespace TerminationSignals {

// `onSignal` runs on the thread of `context`, once per signal received.
void install(QObject* context, std::function<void()> onSignal);

} // namespace TerminationSignals
