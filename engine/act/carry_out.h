// Carrying out a run's plans, all or nothing: every copy of the run is made
// beside its target before the first target is replaced or the first
// replacement registered for the restart; what each target replaced now held
// is kept until the run ends. A step that fails takes back every step before
// it, so that the product is left as the run found it.
#pragma once

#include <vector>

#include "engine/decide/plan.h"
#include "engine/decide/section_plans.h"
#include "engine/decide/section_result.h"
#include "engine/decide/undo_keep.h"
#include "engine/run_context.h"
#include "engine/tell/run_progress.h"

namespace vt {

// plans: every entry section of the run, decided. progress, unless null, hears
// of each file as it is copied. set, unless null, is the run's undo set: its
// record is written once every copy is made, before the first target changes,
// and it stays only when the run is through.
CRunResult CarryOutRun(const CSectionPlans& plans, const CRunContext& context,
                       CRunProgress* progress = nullptr, const CKeptSetPlan* set = nullptr);

// One section's plan carried out as a run of its own; true when every file was
// replaced. results, unless null, receives each file's.
[[nodiscard]] bool ReplaceFiles(const CSectionPlan& plan, const CRunContext& context,
                  std::vector<CFileResult>* results = nullptr, CRunProgress* progress = nullptr);

} // namespace vt
