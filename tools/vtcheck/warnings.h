// What is wrong with the control file itself, whatever this machine is.
#pragma once

#include <vector>

#include "engine/replacelib.h"
#include "tools/vtcheck/report.h"

namespace vtcheck {

// report must hold the control settings and the section plans already. lib is
// the library object they were read with; nothing is changed through it.
std::vector<CWarning> FindWarnings(vt::CReplaceLibApp& lib, const CCheckReport& report);

} // namespace vtcheck
