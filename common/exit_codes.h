// The program's exit codes: those software-distribution tools already know
// from msiexec, so that a tool decides on retry, restart or report unchanged.
#pragma once

namespace vt {

constexpr int kExitDone = 0;              // done, or nothing to update; no restart waits
constexpr int kExitRestartPending = 3010; // done; replacements wait for a restart not made
constexpr int kExitRestartStarted = 1641; // done; the restart was requested and accepted
constexpr int kExitAlreadyRunning = 1618; // another copy of the updater is running
constexpr int kExitNoControlFile = 1619;  // no control file, or its library cannot be called
constexpr int kExitFailed = 1603;         // the update failed
constexpr int kExitBadCommandLine = 1639; // a command line it does not understand
constexpr int kExitLogUnwritable = 1622;  // the record /log asks for cannot be written

} // namespace vt
