// Where the installed product's version and folder are read. The checks, the
// destination and a description of the machine all read them through these.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/product_folder.h"
#include "platform/mbcs.h"
#include "platform/registry.h"

namespace vt {

struct CInstalledVersions {
    // 1, 2 or 3: the first generation whose version key opens; 0 when none does.
    int generation = 0;
    std::string key;  // that key, below the machine root
    // Generations 1 and 2: the key's default value, when it can be read.
    // Generation 3: the names of the key's subkeys.
    std::vector<std::string> versions;
    // Generation 3 on a machine that is described rather than read (Vtcheck's
    // matrix): the About file's Release it stands for. Unset: the About file in
    // the product's folder is read, as a run reads it.
    std::optional<std::string> describedRelease;
};

CInstalledVersions ReadInstalledVersions(HKEY machineRoot);

struct CAboutRelease {
    std::string path;    // empty when the folder leaves no room for the file name
    std::string release; // as written in the file
    std::string version; // its leading digits
};

// The About file's Release in folder, cut at its first non-digit: the letters
// that fully applied updates appended do not change the version.
CAboutRelease ReadAboutRelease(const char* folder, const CCharRules& rules);

// The version a Release stands for: its leading decimal digits.
std::string ReleaseVersion(const std::string& release);

// The installed version that AvailableVer items are matched against.
struct CComparedVersion {
    std::string version;
    // Where it was read, in words: "registry", or the About file's Release.
    std::string source;
    std::string aboutPath;  // generation 3: the About file read (empty when none could be)
};

// Empty unless exactly one version is installed. Generation 3 reads the About
// file of folder now, so a file an earlier section replaced is seen as it is.
CComparedVersion GetComparedVersion(const CInstalledVersions& installed,
                                    const CProductFolder& folder, const CCharRules& rules);

} // namespace vt
