// platform::base quit signals: SIGINT (Ctrl+C), SIGTERM and SIGHUP (the
// terminal went away) turned into a request to end that a loop takes when
// it is ready, in place of the default of dying where the program stands.
//
// The handler only notes the signal and makes a file descriptor readable
// (both async-signal-safe); the program's main loop polls the descriptor or
// asks QuitSignalPending now and then, and ends as its close button does.
// A second signal while the first is still untaken ends the program at once
// (the signal's default action), so a stuck program still yields to Ctrl+C.
//
// Threads: CatchQuitSignals once, from the main thread, before other threads
// start (they inherit nothing; signals reach the process). The queries are
// lock-free and may be called from any thread.
#pragma once

namespace platform::quit_signals {

// Installs the handlers. Later calls do nothing.
void CatchQuitSignals();
// Whether a signal came that no one has taken yet.
bool QuitSignalPending();
// Takes the pending signal: true once per signal, and the descriptor is
// no longer readable.
bool TakeQuitSignal();
// Readable while a signal is pending; -1 before CatchQuitSignals.
int QuitSignalFd();

}  // namespace platform::quit_signals
