// The keys of a control file that no reading of it asks for: a misspelt key
// is read by nothing, and the value its author meant is then the default.
// The keys a section is read by are those its own reading names, so that a
// key a reading asks for is known the moment it is read.
#pragma once

#include <string>
#include <vector>

#include "common/control_reader.h"

namespace vt {

struct CUnknownKey {
    std::string key;      // as the file spells it
    std::string nearest;  // the known key it most likely meant; empty when none is close
};

// The names of section's lines that none of known names, compared as the
// profile functions compare keys (ASCII letters without regard to case), each
// once, in the file's order. The profile functions know no comments, but a line
// that begins with ';' is one to whoever wrote it: no key of its author's.
std::vector<CUnknownKey> UnknownKeys(const CControlReader& control, const std::string& section,
                                     const std::vector<std::string>& known);

// [Control]'s: every key but those of kControlKeys.
std::vector<CUnknownKey> UnknownControlKeys(const CControlReader& control);

// Those of a section that a destination refers to (%N%), which is read for its
// Method and the key Method names alone (ReadDestinationSpec).
std::vector<CUnknownKey> UnknownReferencedKeys(const CControlReader& control,
                                               const std::string& section);

// "key "AvailableVersion" is read by nothing (did you mean "AvailableVer"?)":
// what Vtcheck, the matrix and the run record say of it after the section's name.
std::string UnknownKeyText(const CUnknownKey& unknown);

} // namespace vt
