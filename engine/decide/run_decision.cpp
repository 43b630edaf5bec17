#include "engine/decide/run_decision.h"

namespace vt {

namespace {

// A section kept by its reason alone is skipped.
SectionOutcome OutcomeOf(const CSectionPlans& plans, size_t i)
{
    const CSectionPlan* plan = plans.Whole(i);
    return plan != nullptr ? plan->Outcome() : SectionOutcome::Skipped;
}

RunStop WhyNothingIsCopied(const CSectionPlans& plans, bool sourcesPass,
                           const std::vector<CVolumeCost>& volumes)
{
    if (!sourcesPass)
        return RunStop::SourceFailsHash;
    for (size_t i = 0; i < plans.size(); ++i) {
        if (OutcomeOf(plans, i) == SectionOutcome::Failed)
            return RunStop::PlanFails;
    }
    for (const CVolumeCost& volume : volumes) {
        if (volume.Short())
            return RunStop::ShortOfSpace;
    }
    return RunStop::None;
}

} // namespace

CRunDecision DecideRun(const CSectionPlans& plans, bool sourcesPass,
                       const std::vector<CVolumeCost>& volumes, int reboot)
{
    CRunDecision decision;
    decision.stop = WhyNothingIsCopied(plans, sourcesPass, volumes);
    decision.copies = decision.stop == RunStop::None;
    CRunTally tally;
    decision.outcomes.reserve(plans.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        SectionOutcome outcome = OutcomeOf(plans, i);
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

CSectionResult NothingCopied(const CSectionPlan& plan, RunStop stop)
{
    CSectionResult result;
    if (plan.Outcome() == SectionOutcome::Skipped)
        return result;
    result.outcome = SectionOutcome::Failed;
    if (!plan.FilesWillBeTried())
        return result;
    const FailedStep notTried =
        stop == RunStop::SourceFailsHash ? FailedStep::AnotherSourceFailed : FailedStep::RunStopped;
    for (const CFilePlan& file : plan.files) {
        CFileResult failed;
        failed.failedStep = file.WillBeTried() ? notTried : FailedStep::PlanProblem;
        failed.problem = file.problem;
        result.files.push_back(failed);
    }
    return result;
}

} // namespace vt
