// The [Control] section: the settings the updater program acts on. Read here
// for the program and for Vtcheck alike, with the program's own buffers, by the
// reader the library reads the control file by.
#pragma once

#include <string>

#include "common/control_reader.h"
#include "platform/mbcs.h"

namespace vt {

struct CControlSettings {
    std::string title;           // empty: the program's own caption stays
    std::string dllName;         // as read; "Vtswap.dll" when absent
    // Where the library is loaded from; empty when nothing is loaded.
    std::string libraryPath;
    int reboot = 1;
    std::string versionAddChar;  // as read
    char letter = '\0';          // the build-version letter it names; 0 for none
    std::string logFile;         // where the run record goes (LogFile); empty: none
};

// [Control] Title as the program shows it (cut at 1023 characters).
std::string ReadControlTitle(const CControlReader& control);

// The build-version letter [Control] VersionAddChar names, read as the program
// reads it; 0 for none.
char ReadControlLetter(const CControlReader& control, const CCharRules& rules);

// control reads the control file by its full path; programPath is the
// updater's own file, beside which a bare DllName is looked for.
CControlSettings ReadControlSettings(const CControlReader& control, const char* programPath,
                                     const CCharRules& rules);

} // namespace vt
