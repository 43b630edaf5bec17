// Carrying out a section's plan: each file copied beside its target under its
// staging name, then put in place the way its plan says. Nothing is decided here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/decide/plan.h"
#include "engine/run_context.h"
#include "engine/tell/run_progress.h"
#include "engine/act/wininit.h"

namespace vt {

// What became of one file of a plan.
struct CFileResult {
    bool ok = false;
    // The step that failed, in words ("the copy beside the target", ...), or the
    // plan's problem; empty when ok.
    std::string failedStep;
    DWORD error = 0;  // the system's error code of that step; 0 when there is none
};

// What became of a section: its outcome and each file's result, in the plan's order.
struct CSectionResult {
    SectionOutcome outcome = SectionOutcome::Skipped;
    std::vector<CFileResult> files;
};

// One file. A failed step leaves the target as it was, and removes the staging
// copy unless a restart is to use it.
CFileResult ExecuteFilePlan(const CFilePlan& plan, const CWininit& wininit);

// Every file of the section; a failed file does not stop the others. True when
// every file was replaced. Every name the section makes beside a target is
// recorded first. progress, unless null, hears of each file before and after.
bool ReplaceFiles(const CSectionPlan& plan, const CRunContext& context,
                  std::vector<CFileResult>* results = nullptr, CRunProgress* progress = nullptr);

// What the section comes to once it is carried out.
CSectionResult CarryOutSection(const CSectionPlan& plan, const CRunContext& context,
                               CRunProgress* progress = nullptr);

} // namespace vt
