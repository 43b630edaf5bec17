#include "common/program_switches.h"

#include <windows.h>

namespace vt {

namespace {

// A record's path is shorter than this (the record's own limit is MAX_PATH).
constexpr DWORD kValueSize = 1024;

} // namespace

void HandSwitchesToLibrary(bool quiet, const std::string& logFile)
{
    SetEnvironmentVariableA(kQuietVariable, quiet ? "1" : nullptr);
    SetEnvironmentVariableA(kLogFileVariable, logFile.empty() ? nullptr : logFile.c_str());
}

bool QuietRun()
{
    char value[4] = {};
    const DWORD n = GetEnvironmentVariableA(kQuietVariable, value, sizeof value);
    return n == 1 && value[0] == '1';
}

std::string LogFileSwitch()
{
    char value[kValueSize] = {};
    const DWORD n = GetEnvironmentVariableA(kLogFileVariable, value, sizeof value);
    // A value that does not fit is none: a cut path would be another file.
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void HandUndoToLibrary(UndoAsk ask)
{
    const char* value = nullptr;
    switch (ask) {
    case UndoAsk::None: break;
    case UndoAsk::Keep: value = "keep"; break;
    case UndoAsk::Undo: value = "undo"; break;
    case UndoAsk::Drop: value = "drop"; break;
    }
    SetEnvironmentVariableA(kUndoVariable, value);
    SetEnvironmentVariableA(kLetterOffVariable, nullptr);
}

void TellLetterOff(bool off)
{
    SetEnvironmentVariableA(kLetterOffVariable, off ? "off" : "stays");
}

LetterOff LetterOffOfUndo()
{
    char value[8] = {};
    const DWORD n = GetEnvironmentVariableA(kLetterOffVariable, value, sizeof value);
    if (n == 0 || n >= sizeof value)
        return LetterOff::Untold;
    const std::string told(value, n);
    if (told == "off")
        return LetterOff::Off;
    return told == "stays" ? LetterOff::Stays : LetterOff::Untold;
}

UndoAsk UndoAskOfRun()
{
    char value[8] = {};
    const DWORD n = GetEnvironmentVariableA(kUndoVariable, value, sizeof value);
    if (n == 0 || n >= sizeof value)
        return UndoAsk::None;
    const std::string ask(value, n);
    if (ask == "keep")
        return UndoAsk::Keep;
    if (ask == "undo")
        return UndoAsk::Undo;
    if (ask == "drop")
        return UndoAsk::Drop;
    return UndoAsk::None;
}

} // namespace vt
