// The file operations a replacement is made of, in one place: each returns the
// system's error code with its failure, and reports to an optional observer
// right after it returns, so that a test can stop a run there, as a power loss
// or a kill would.
#pragma once

#include <windows.h>

#include "platform/system_error.h"

namespace vt {

// Called after each operation with its name ("CopyFileA", ...) and the path it
// changed. Null (the default) in the shipped binaries.
using FileOperationObserver = void (*)(const char* operation, const char* path);
void SetFileOperationObserver(FileOperationObserver observer);

// Called before each operation with its name and the path it would change: a
// non-zero answer makes the operation fail with that error code, without
// calling the system, so that a test can make one step fail where Wine cannot
// (a put-back that fails after a replacement succeeded). Null (the default) in
// the shipped binaries.
using FileOperationFailure = DWORD (*)(const char* operation, const char* path);
void SetFileOperationFailure(FileOperationFailure failure);

CSysResult CopyFileTo(const char* source, const char* destination, bool failIfExists);
CSysResult MoveFileTo(const char* source, const char* destination);
CSysResult MoveFileWithFlags(const char* source, const char* destination, DWORD flags);
CSysResult DeleteFileAt(const char* path);
// One folder level: its parent must be there.
CSysResult MakeFolderAt(const char* path);
// Only an empty folder goes.
CSysResult RemoveFolderAt(const char* path);
CSysResult SetAttributesAt(const char* path, DWORD attributes);
// A second name, link, for the file at existing: where the system has hard
// links (Windows 2000 and later) and the volume keeps them; elsewhere a failure
// (ERROR_CALL_NOT_IMPLEMENTED where the system has no such call).
CSysResult LinkFileTo(const char* existing, const char* link);
// Writes key=value in a profile file; a null value removes the key.
CSysResult WriteProfileLine(const char* file, const char* section, const char* key,
                            const char* value);
// Appends text to a file (made when absent) and makes it reach the disk.
CSysResult AppendToFile(const char* path, const char* text);

} // namespace vt
