#pragma once

class QCoreApplication;

namespace kx57::QuitSignals {

// SIGTERM, SIGINT and SIGHUP quit the application the ordinary way (stop the
// program, save, stop the kernel) instead of killing it mid-work. The handler
// only writes a byte to a pipe; a second signal of the same kind ends the
// process at once, for a quit that hangs. Call first thing in main(), before
// the application object exists, so that no early signal is lost.
void install();

// Quits the event loop of `application` once one of those signals arrived,
// also one that came before this call.
void quitOnSignal(QCoreApplication& application);

} // namespace kx57::QuitSignals
