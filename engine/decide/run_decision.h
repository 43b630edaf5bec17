// What a run's plans come to before anything is done: the one decision that
// the library carries out and Vtcheck shows, so that the two can never tell a
// machine's outcome apart.
#pragma once

#include <vector>

#include "engine/decide/plan.h"
#include "engine/decide/section_plans.h"
#include "engine/run_tally.h"

namespace vt {

struct CRunDecision {
    // False when a source fails its check against [Hashes]: nothing at all is
    // copied, and every section that applies fails.
    bool copies = true;
    std::vector<SectionOutcome> outcomes;  // one per plan, in order
    int result = kNothingApplied;          // what SetUpdateFiles returns
    int restartFlag = 0;                   // and the restart flag it gives
};

// plans: every entry section of the run, decided; sourcesPass: every source
// they copy passed its check against [Hashes] (CheckSourcesBeforeCopy);
// reboot: [Control] Reboot.
CRunDecision DecideRun(const CSectionPlans& plans, bool sourcesPass, int reboot);

} // namespace vt
