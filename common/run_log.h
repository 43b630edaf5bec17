// Where the run record goes ([Control] LogFile), for the program and the
// library alike, and how a part of it is added.
#pragma once

#include <windows.h>

#include <string>

#include "common/control_reader.h"
#include "platform/mbcs.h"

namespace vt {

// Past this size the record is renamed aside before a run adds to it.
constexpr DWORD kLogRollSize = 1024 * 1024;
// The words every run's block begins with: a file that begins otherwise is not
// a run record, and is never written, renamed or replaced by one.
constexpr const char kRecordLead[] = "Vtrefresh run: ";

// MakeRoomInLog and LogWriteProblem (platform/log_file.h) with the record's
// own limit and first words.
[[nodiscard]] bool MakeRoomInRecord(const std::string& path);
std::string RecordWriteProblem(const std::string& path);

// The record's full path for the control file control reads (a full path, or
// empty for none): the program's /log
// when it gave one (common/program_switches.h), else LogFile as read, a
// leading %WINDIR% or %TEMP% replaced by that folder, a relative path taken
// from the control file's folder. Empty when there is to be no record: the key
// is absent or empty, its value is cut by its buffer, or the path would be 260
// characters or more.
std::string LogFilePath(const CControlReader& control, const CCharRules& rules);

// The same from a LogFile value, for the control file's folder controlDir
// (without a trailing '\').
std::string ResolveLogFilePath(const std::string& value, const std::string& controlDir,
                               const CCharRules& rules);

// The system's Windows folder, without a trailing '\'; empty when it cannot be had.
std::string SystemWindowsFolder(const CCharRules& rules);

// The library, which alone knows the update's targets, sets this process
// environment variable (to "1") when the record is one of them: from then on
// neither it nor the program, in the same process, adds to the record. The
// program clears it before it calls the library.
constexpr const char kRecordStoppedVariable[] = "VT_RUN_RECORD_STOPPED";
void MarkRecordStopped();
void ClearRecordStopped();
bool RecordStopped();

// Where the program's head of this run's block lies in the record: from the
// size the record had before it to the size it had after. The library, which
// finds a record that is one of the update's targets only once it has planned,
// takes exactly those bytes back (TakeBackRecordHead), so that a product file
// that begins like a record is left as it was. Cleared when no head was written.
constexpr const char kRecordHeadVariable[] = "VT_RUN_RECORD_HEAD";
void MarkRecordHead(ULONGLONG before, ULONGLONG after);
void ClearRecordHead();
// Cuts the record at path back to where the program's head began, when the
// file is still exactly as the program left it (its size where the head ended,
// and the head's first words there). True when it was cut.
[[nodiscard]] bool TakeBackRecordHead(const std::string& path);

// Adds text to the record at path; nothing at all when path is empty or the
// file cannot be written.
void AppendToLog(const std::string& path, const std::string& text);

} // namespace vt
