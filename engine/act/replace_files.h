// The executor: carries out a section's plan exactly. Each file is copied beside
// its target under its staging name, then put in place the way its plan says
// (moved now, moved at the restart, a Wininit.ini line, or deleted and moved in
// now). Nothing is decided here; what became of each file is returned.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/act/pending_moves.h"
#include "engine/decide/plan.h"
#include "engine/decide/section_result.h"
#include "engine/restart/wininit.h"
#include "engine/run_context.h"
#include "engine/tell/run_progress.h"

namespace vt {

// One file. A failed step leaves the target as it was, and removes the staging
// copy unless a restart is to use it; but a target replaced now whose earlier
// move for the restart cannot be taken back fails with its new bytes in place.
// A staging copy of a source that matched its hash is checked against it before
// it is used: one that differs is removed and the file fails.
CFileResult ExecuteFilePlan(const CFilePlan& plan, CWininit& wininit, CPendingMoves& moves);

// Every file of the section; a failed file does not stop the others. True when
// every file was replaced. Every name the section makes beside a target is
// listed in the staging list first; when the list cannot be written, no file is
// tried and each fails at "the staging list" with the system's code. progress,
// unless null, hears of each file before and after.
bool ReplaceFiles(const CSectionPlan& plan, const CRunContext& context,
                  std::vector<CFileResult>* results = nullptr, CRunProgress* progress = nullptr);

// What the section comes to once it is carried out.
CSectionResult CarryOutSection(const CSectionPlan& plan, const CRunContext& context,
                               CRunProgress* progress = nullptr);

} // namespace vt
