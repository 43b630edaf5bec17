// The program's exit codes: those software-distribution tools already know
// from msiexec, so that a tool decides on retry, restart or report unchanged.
#pragma once

#include <cstddef>

namespace vt {

constexpr int kExitDone = 0;
constexpr int kExitRestartPending = 3010;
constexpr int kExitRestartStarted = 1641;
constexpr int kExitAlreadyRunning = 1618;
constexpr int kExitNoControlFile = 1619;
constexpr int kExitFailed = 1603;
constexpr int kExitNothingKept = 1605;
constexpr int kExitBadCommandLine = 1639;
constexpr int kExitLogUnwritable = 1622;

// Each code and what it means, as the run record gives it after the code.
struct CExitCode {
    int code;
    const char* meaning;
};
constexpr CExitCode kExitCodes[] = {
    {kExitDone, "done, or nothing to update; no restart waits"},
    {kExitRestartPending, "done; replacements wait for a restart not made"},
    {kExitRestartStarted, "done; the restart was requested and accepted"},
    {kExitAlreadyRunning, "another copy of the updater is running"},
    {kExitNoControlFile, "no control file, or its library cannot be called"},
    {kExitFailed, "the update failed"},
    {kExitNothingKept, "no undo set of this update is kept"},
    {kExitBadCommandLine, "a command line it does not understand"},
    {kExitLogUnwritable, "the record /log asks for cannot be written"},
};

// The meaning of code; empty for a code the program never returns.
inline const char* ExitCodeMeaning(int code)
{
    for (const CExitCode& exit : kExitCodes) {
        if (exit.code == code)
            return exit.meaning;
    }
    return "";
}

} // namespace vt
