// What the program's switches tell the library. The export's signature is
// fixed (an older library named by DllName must still load), so they travel in
// the process environment, which the program and the library share; a library
// that knows nothing of them shows its window and writes where LogFile says.
#pragma once

#include <string>

namespace vt {

constexpr const char kQuietVariable[] = "VT_QUIET";       // "1": no window at all
constexpr const char kLogFileVariable[] = "VT_LOG_FILE";  // the record's full path

// Sets both for the run (or clears them, so that nothing inherited from whoever
// started the program counts).
void HandSwitchesToLibrary(bool quiet, const std::string& logFile);

bool QuietRun();

// The record's path that /log gave; empty when none did.
std::string LogFileSwitch();

} // namespace vt
