#include "engine/decide/run_decision.h"

namespace vt {

CRunDecision DecideRun(const std::vector<CSectionPlan>& plans, bool sourcesPass, int reboot)
{
    CRunDecision decision;
    decision.copies = sourcesPass;
    CRunTally tally;
    for (const CSectionPlan& plan : plans) {
        SectionOutcome outcome = plan.Outcome();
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
