// What carrying out a section's plan came to: the executor makes it, the run
// tally and the run record read it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/run_tally.h"

namespace vt {

// What became of one file of a plan.
struct CFileResult {
    bool ok = false;
    // The step that failed, in words ("the copy beside the target", ...), or the
    // plan's problem; empty when ok.
    std::string failedStep;
    DWORD error = 0;  // the system's error code of that step; 0 when there is none
    // How the step failed when the system gave no error for it; empty otherwise.
    std::string detail;
};

// What became of a section: its outcome and each file's result, in the plan's order.
struct CSectionResult {
    SectionOutcome outcome = SectionOutcome::Skipped;
    std::vector<CFileResult> files;
};

} // namespace vt
