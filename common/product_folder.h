// Where the installed product's folder is registered. The library reads it for
// %APPDIR% and the About file it compares; the program, for the About file it
// marks with the update's letter.
#pragma once

#include <windows.h>

#include <string>

#include "platform/registry.h"

namespace vt {

struct CProductFolder {
    RegRead status = RegRead::Absent;  // Absent also when no key opens
    std::string key;   // the key read, below the machine root; empty when none opened
    std::string text;  // empty unless the status is Ok
    // The system's code when the value could not be read: ERROR_FILE_NOT_FOUND
    // when there is none; 0 when it was read, or no key opened.
    DWORD error = 0;
};

// The product's folder (%APPDIR%): the Root Directory of generations 1 and 2, or
// ProgramFolder of generation 3, from the first of those keys that opens.
CProductFolder ReadAppDirectory(HKEY machineRoot);

// ProgramFolder of the generation 3 key alone.
CProductFolder ReadProgramFolder(HKEY machineRoot);

} // namespace vt
