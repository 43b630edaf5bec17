// The files an update would leave on this machine: what Vtcheck --detect
// compares and its detection script checks.
#pragma once

#include <string>
#include <vector>

#include "engine/decide/plan.h"
#include "tools/vtcheck/report/report.h"

namespace vtcheck {

struct CUpdateFiles {
    int applying = 0;  // the entry sections that apply here
    // The first of them that would fail; null when none would.
    const vt::CSectionPlan* failing = nullptr;
    std::string sections;  // those that apply, as "[1], [3]"
    // Each target once: where two items name one file, the last one's source
    // is what the run leaves there (the planner's replacedBy).
    std::vector<const vt::CFilePlan*> files;
};

CUpdateFiles FilesOfTheUpdate(const CCheckReport& report);

} // namespace vtcheck
