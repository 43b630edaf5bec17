// Where the installed product keeps its About file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/mbcs.h"

namespace vt {

// The About file's path, in a buffer of this size.
constexpr size_t kAboutPathSize = 260;

// folder + "\" (unless its last character is one) + "VtAbout.ini" into out.
// False, with out empty, for an empty folder (a product folder that cannot be
// read is no folder), or when the path would not fit: it is never cut into
// another file's name.
bool MakeAboutFilePath(const char* folder, char* out, size_t outSize, const CCharRules& rules);

// The About file that a fully applied update's letter goes to where no Build
// Version key opens: the one in the generation-3 product folder (ProgramFolder).
// Empty when that folder cannot be read, or is too long for the file's name.
std::string LetterAboutFile(HKEY machineRoot, const CCharRules& rules);

} // namespace vt
