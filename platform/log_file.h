// A text file that only ever grows at its end, kept for people to read later.
// Nothing here may disturb what the caller is doing: every failure is silent.
#pragma once

#include <windows.h>

#include <string>

namespace vt {

// Appends text to path (made when absent), each "\n" written as CR LF, on a
// line of its own: a file whose last line lacks its end gets one first.
// False when the file is read-only, cannot be opened, or not all of it was written.
[[nodiscard]] bool AppendLogText(const char* path, const std::string& text);

// As AppendLogText, and flushed to the disk: ERROR_SUCCESS once every byte is
// there, else the system's code of the step that failed (ERROR_DISK_FULL for a
// write cut short, as on a full volume). What was written of it stays.
DWORD AppendLogTextFlushed(const char* path, const std::string& text);

// Takes back what was just appended to the file at path: cuts it to size bytes,
// the length it had before. False when it cannot be cut.
[[nodiscard]] bool CutLogTo(const char* path, ULONGLONG size);

// Whether the file at path is one such a record may be kept in: absent,
// empty, or beginning with lead, the words every block of the record starts
// with. Any other file is someone else's (a program, a library, a document),
// and a record is never written into it, renamed or rolled over it.
bool IsLogFileOrNone(const char* path, const char* lead);

// Whether a run may add to the record at path, after making room: a record
// that cannot be written (read-only, or its folder refuses it), or a file that
// is not a record (IsLogFileOrNone), is never rolled; one larger than limit
// bytes is renamed to path + ".old", replacing the generation kept before when
// that is a record too. False, with nothing changed, when the record cannot be
// written, is not a record, or is too large and cannot be rolled aside (the
// earlier generation is read-only, is not a record or cannot be replaced, the
// other name would be 260 characters or more): the record is then skipped
// rather than let grow. True for an absent record.
[[nodiscard]] bool MakeRoomInLog(const char* path, DWORD limit, const char* lead);

// Undoes MakeRoomInLog's roll-over: when nothing is at path and the generation
// rolled aside is, it takes path's name again (the one before it, which the
// roll-over replaced, is gone). False when nothing was put back.
[[nodiscard]] bool PutRolledLogBack(const char* path);

// Why the record at path could not be written by a run, in words (empty when
// it could), found without changing anything: its folder is missing or
// read-only, the file is a folder, read-only, not a record or cannot be opened
// for writing, or it is larger than limit bytes and cannot be rolled aside.
std::string LogWriteProblem(const char* path, DWORD limit, const char* lead);

// The local date and time as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeStamp();

} // namespace vt
