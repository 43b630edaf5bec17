// Where the installed product's version is read. The version check and a
// description of the machine both read it through these, so they cannot differ.
#pragma once

#include <windows.h>

#include "platform/app.h"

namespace vt {

struct CInstalledVersions {
    // 1, 2 or 3: the first generation whose version key opens; 0 when none does.
    int generation = 0;
    CString key;  // that key, below the machine root
    // Generations 1 and 2: the key's default value, when it can be read.
    // Generation 3: the names of the key's subkeys.
    CStringArray versions;
};

CInstalledVersions ReadInstalledVersions(HKEY machineRoot);

struct CAboutRelease {
    CString path;    // empty when the folder leaves no room for the file name
    CString release; // as written in the file
    CString version; // its leading digits
};

// The About file's Release in folder, cut at its first non-digit: the letters
// that fully applied updates appended do not change the version.
CAboutRelease ReadAboutRelease(const char* folder);

// The installed version that AvailableVer items are matched against.
struct CComparedVersion {
    CString version;
    // Where it was read, in words: "registry", or the About file's Release.
    CString source;
    CString aboutPath;  // generation 3: the About file read (empty when none could be)
};

} // namespace vt
