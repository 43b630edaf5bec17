// File-system queries used by both binaries.
#pragma once

#include <windows.h>

namespace vt {

// True when a directory search for path finds an entry (file or folder).
// False for a null or empty path.
bool PathExists(const char* path);

// The full path of a module's file (null: the process's program). False, with an
// empty buffer, when it cannot be had or does not fit.
bool GetModulePath(HMODULE module, char* buffer, DWORD size);

} // namespace vt
