// Where the updater finds its control file.
#pragma once

#include <windows.h>

#include <cstddef>

namespace vt {

// The control file lies beside the program under the program's name with the
// extension "ini": Vtrefresh.exe (or Vtrefresh.ex) gives Vtrefresh.ini. A path
// without a '.' is used unchanged. False when the result does not fit.
bool MakeControlFilePath(const char* programPath, char* out, size_t outSize);

enum class ControlFile { Absent, Readable, Unreadable };

struct CControlFileState {
    ControlFile state = ControlFile::Absent;
    DWORD error = ERROR_SUCCESS;  // why it cannot be read
};

// Whether the control file at path is there and can be read whole: opened for
// reading with others reading and writing it too. A folder of that name, or a
// file another program holds without sharing, is there but cannot be read.
CControlFileState ControlFileState(const char* path);

} // namespace vt
