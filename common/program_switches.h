// What the program's switches tell the library. The export's signature is
// fixed (an older library named by DllName must still load), so they travel in
// the process environment, which the program and the library share; a library
// that knows nothing of them shows its window and writes where LogFile says.
#pragma once

#include <string>

namespace vt {

constexpr const char kQuietVariable[] = "VT_QUIET";       // "1": no window at all
constexpr const char kLogFileVariable[] = "VT_LOG_FILE";  // the record's full path
// "keep", "undo" or "drop"; unset: an update run as the control file asks.
constexpr const char kUndoVariable[] = "VT_UNDO";

// What the program asks of the library's run besides the update itself.
enum class UndoAsk {
    None,  // the control file's [Control] Undo decides whether a set is kept
    Keep,  // /keepundo: an undo set is kept whatever the control file says
    Undo,  // /undo: the update is taken back with its undo set
    Drop,  // /dropundo: the update's undo set is removed, nothing taken back
};

// What the library returns to /undo when no undo set of this update is kept
// (and to /dropundo when there is none to remove): its other results are an
// update's (engine/run_tally.h).
constexpr int kNothingKept = 3;

// The undo ask for the run (UndoAsk::None clears it), and the letter's answer
// cleared with it.
void HandUndoToLibrary(UndoAsk ask);

UndoAsk UndoAskOfRun();

// What an undo tells the program back, the same way: whether the update's
// letter comes off the build version. It does only where this update put it
// there: one the build version already ended with before the update stays.
constexpr const char kLetterOffVariable[] = "VT_UNDO_LETTER";  // "off" or "stays"
void TellLetterOff(bool off);

enum class LetterOff {
    Untold,  // a library that knows nothing of it: the letter comes off where it is last
    Off,
    Stays,
};
LetterOff LetterOffOfUndo();

// Sets both for the run (or clears them, so that nothing inherited from whoever
// started the program counts).
void HandSwitchesToLibrary(bool quiet, const std::string& logFile);

bool QuietRun();

// The record's path that /log gave; empty when none did.
std::string LogFileSwitch();

} // namespace vt
