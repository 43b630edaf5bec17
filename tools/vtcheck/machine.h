// This machine as the library reads it.
#pragma once

#include "engine/replacelib.h"
#include "tools/vtcheck/report.h"

namespace vtcheck {

// Everything the checks of an entry section may read, read the same way and
// from the same root (lib.m_hMachineRoot), with the version code and platform
// that lib.BeginRun found.
CMachineReport DescribeMachine(const vt::CReplaceLibApp& lib);

} // namespace vtcheck
