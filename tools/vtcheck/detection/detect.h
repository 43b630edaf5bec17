// Vtcheck --detect: whether running the update would change nothing on this
// machine, the question a software-distribution tool's detection rule asks
// before it runs an update and again after.
#pragma once

#include <string>

#include "engine/run_context.h"
#include "tools/vtcheck/report/report.h"

namespace vtcheck {

struct CDetection {
    // No entry section applies; or every file an applying section would
    // replace holds the update's bytes (after the work pending for the next
    // restart), and the build version carries the update's letter or would not
    // take it.
    bool unchanged = false;
    // One line: why nothing would change; otherwise the first thing that would.
    std::string line;
};

// report is Vtcheck's report on context's control file.
CDetection Detect(const vt::CRunContext& context, const CCheckReport& report);

} // namespace vtcheck
