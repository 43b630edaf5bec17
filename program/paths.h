// Where the updater finds its control file and its library.
#pragma once

#include <cstddef>

#include "platform/mbcs.h"

namespace vt {

// The control file lies beside the program under the program's name with the
// extension "ini": Vtrefresh.exe (or Vtrefresh.ex) gives Vtrefresh.ini. A path
// without a '.' is used unchanged. False when the result does not fit.
bool MakeControlFilePath(const char* programPath, char* out, size_t outSize);

// The file the library is loaded from. A bare file name is taken from the
// program's own folder, so that no library of that name elsewhere on the search
// path can stand in for it; a name with a folder is used as given. False (load
// nothing) for an empty name, or a name or path of 260 characters or more.
bool ResolveLibraryPath(const char* dllName, const char* programPath, char* out, size_t outSize,
                        const CCharRules& rules);

} // namespace vt
