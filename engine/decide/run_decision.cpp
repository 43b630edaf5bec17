#include "engine/decide/run_decision.h"

namespace vt {

namespace {

RunStop WhyNothingIsCopied(const std::vector<CSectionPlan>& plans, bool sourcesPass,
                           const std::vector<CVolumeCost>& volumes)
{
    if (!sourcesPass)
        return RunStop::SourceFailsHash;
    for (const CSectionPlan& plan : plans) {
        if (plan.Outcome() == SectionOutcome::Failed)
            return RunStop::PlanFails;
    }
    for (const CVolumeCost& volume : volumes) {
        if (volume.Short())
            return RunStop::ShortOfSpace;
    }
    return RunStop::None;
}

} // namespace

CRunDecision DecideRun(const std::vector<CSectionPlan>& plans, bool sourcesPass,
                       const std::vector<CVolumeCost>& volumes, int reboot)
{
    CRunDecision decision;
    decision.stop = WhyNothingIsCopied(plans, sourcesPass, volumes);
    decision.copies = decision.stop == RunStop::None;
    CRunTally tally;
    for (const CSectionPlan& plan : plans) {
        SectionOutcome outcome = plan.Outcome();
        // Nothing is copied: a section that would have applied fails with the rest.
        if (!decision.copies && outcome != SectionOutcome::Skipped)
            outcome = SectionOutcome::Failed;
        decision.outcomes.push_back(outcome);
        tally.Add(outcome);
    }
    decision.result = tally.Result();
    decision.restartFlag = tally.RestartFlag(reboot);
    return decision;
}

} // namespace vt
