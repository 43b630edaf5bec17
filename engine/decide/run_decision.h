// What a run's plans come to before anything is done: the one decision that
// the library carries out and Vtcheck shows, so that the two can never tell a
// machine's outcome apart.
#pragma once

#include <vector>

#include "engine/decide/plan.h"
#include "engine/decide/section_plans.h"
#include "engine/decide/section_result.h"
#include "engine/decide/space_cost.h"
#include "engine/run_tally.h"

namespace vt {

// Why a run that has sections to apply copies nothing: an update changes
// everything it applies to, or nothing, and each of these is known before the
// first copy.
enum class RunStop {
    None,
    SourceFailsHash,  // a source fails its check against [Hashes]
    PlanFails,        // a section that applies cannot succeed (a file, its folder, its destination)
    ShortOfSpace,     // a volume has less room than the run's copies need
};

struct CRunDecision {
    RunStop stop = RunStop::None;
    // False when the run stops before its first copy: nothing at all is
    // copied, and every section that applies fails.
    bool copies = true;
    std::vector<SectionOutcome> outcomes;  // one per plan, in order
    int result = kNothingApplied;          // what SetUpdateFiles returns
    int restartFlag = 0;                   // and the restart flag it gives
};

// plans: every entry section of the run, decided; sourcesPass: every source
// they copy passed its check against [Hashes] (CheckSourcesBeforeCopy);
// volumes: what the copies need where (CostRun); reboot: [Control] Reboot.
CRunDecision DecideRun(const CSectionPlans& plans, bool sourcesPass,
                       const std::vector<CVolumeCost>& volumes, int reboot);

// What a section comes to when the run stops before its first copy (stop says
// why): a section that applies fails, each of its files not tried, the ones
// its plan gives a problem for that problem. The library's record and its
// executor both tell a stopped run by it.
CSectionResult NothingCopied(const CSectionPlan& plan, RunStop stop);

} // namespace vt
