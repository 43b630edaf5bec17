#include "engine/decide/run_decision.h"

namespace vt {

CRunDecision DecideRun(const CSectionPlans& plans, bool sourcesPass, int reboot)
{
    CRunDecision decision;
    decision.copies = sourcesPass;
    CRunTally tally;
    decision.outcomes.reserve(plans.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        const CSectionPlan* plan = plans.Whole(i);
        SectionOutcome outcome = plan != nullptr ? plan->Outcome() : SectionOutcome::Skipped;
        // Nothing is copied: a section that would have applied fails with the rest.
        if (!sourcesPass && outcome != SectionOutcome::Skipped)
            outcome = SectionOutcome::Failed;
        decision.outcomes.push_back(outcome);
        tally.Add(outcome);
    }
    decision.result = tally.Result();
    decision.restartFlag = tally.RestartFlag(reboot);
    return decision;
}

} // namespace vt
