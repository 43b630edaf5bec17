// The switches that software-distribution tools pass, in the forms they know
// from msiexec: a '/' or '-' before a name of any case.
#pragma once

#include <string>

#include "common/program_switches.h"

namespace vt {

struct CRunSwitches {
    bool quiet = false;         // /quiet: no window at all
    bool noRestart = false;     // /norestart: the restart neither offered nor made
    bool forceRestart = false;  // /forcerestart: the restart requested without asking
    bool usage = false;         // /?: the usage, and nothing else
    bool undo = false;          // /undo: this update taken back with its undo set
    bool keepUndo = false;      // /keepundo: an undo set kept whatever [Control] Undo says
    bool dropUndo = false;      // /dropundo: this update's undo set removed, nothing taken back
    std::string logFile;        // /log FILE: the run record goes there
    // The first word not understood (empty: all were); the run then changes nothing.
    std::string notUnderstood;
    // What is wrong with it, in words, with the switch it most likely meant:
    // 'unknown switch "/quite" (did you mean "/quiet"?)'.
    std::string problem;
};

// The switches of the command line's arguments (the program's name already
// taken off, as WinMain gives them). A word in double quotes may hold blanks.
// /quiet is known even when another word is not understood, so that a tool's
// mistake never shows a window it did not ask for.
CRunSwitches ParseRunSwitches(const char* arguments);

// What the switches ask of the library's run besides the update itself.
UndoAsk UndoAskOf(const CRunSwitches& switches);

} // namespace vt
