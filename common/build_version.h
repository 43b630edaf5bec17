// The installed product's build version, where the build-version letter goes:
// the "Build Version" key of generations 1 and 2, else the About file's Release.
#pragma once

#include <windows.h>

#include <string>

#include "platform/mbcs.h"

namespace vt {

struct CBuildVersion {
    bool read = false;
    std::string text;
    std::string where;      // the key, or the About file
    std::string aboutFile;  // when the letter goes to an About file
};

// The build version as a letter's stamp would find it now.
CBuildVersion ReadBuildVersion(HKEY machineRoot, const CCharRules& rules);

// The last character of version when it is an ASCII letter (a double-byte
// character's trail byte never counts); 0 otherwise.
char LastLetter(const std::string& version, const CCharRules& rules);

} // namespace vt
