#include "engine/tell/outcome_text.h"

#include "platform/system_error.h"

namespace vt {

namespace {

// What the next restart does to a file it names as its source.
std::string PendingWorkText(const CPendingMovePair& work)
{
    const std::string how = work.wininit ? " (a [Rename] line of Wininit.ini)" : " (a delayed move)";
    return work.target.empty() ? "it is to be deleted" + how
                               : "it is to be moved onto " + work.target + how;
}

std::string ProblemText(FileProblem problem, const CFilePlan& file)
{
    std::string text = FileProblemText(problem);
    if (problem == FileProblem::TargetIsPendingSource)
        text += ": " + PendingWorkText(file.pendingWork);
    return text;
}

} // namespace

const char* FileProblemText(FileProblem problem)
{
    switch (problem) {
    case FileProblem::None: return "";
    case FileProblem::SourcePathTooLong:
        return "the source path would be longer than 259 characters";
    case FileProblem::TargetPathTooLong:
        return "the target path would be longer than 259 characters";
    case FileProblem::Wildcard: return "the file name holds a wildcard character";
    case FileProblem::NoStagingName:
        return "no free staging name: 0_ to 1023_ are taken, or the path would be longer than "
               "259 characters";
    case FileProblem::SourceMissing: return "the source file is missing";
    case FileProblem::TargetIsFolder: return "a folder has the target's name";
    case FileProblem::TargetIsPendingCopy:
        return "the target is a copy this updater made for the next restart to move";
    case FileProblem::TargetIsPendingSource:
        return "the next restart is to move or delete the target (work pending for it)";
    case FileProblem::HashMissing:
        return "RequireHashes is set and [Hashes] gives no hash for it";
    case FileProblem::HashFailed: return "its source fails the check against [Hashes]";
    case FileProblem::HashNotChecked:
        return "its source was not hashed before the first copy of the run";
    }
    return "";
}

std::string FileProblemText(const CFilePlan& file)
{
    return ProblemText(file.problem, file);
}

const char* FailedStepText(FailedStep step)
{
    switch (step) {
    case FailedStep::None:
    case FailedStep::PlanProblem:
    case FailedStep::AnotherSourceFailed: return "";
    case FailedStep::StagingList: return "the staging list";
    case FailedStep::Copy: return "the copy beside the target";
    case FailedStep::StagingCheck: return "the check of the copy beside the target";
    case FailedStep::MoveNow: return "the move over the target";
    case FailedStep::MoveAtRestart: return "the move registered for the restart";
    case FailedStep::WininitLine: return "the Wininit.ini line";
    case FailedStep::FolderRenames: return "the renames in the folder";
    case FailedStep::EarlierMove: return "the earlier move registered for the restart";
    }
    return "";
}

std::string FileOutcomeText(const CFilePlan& plan, const CFileResult& result)
{
    switch (result.failedStep) {
    case FailedStep::None:
        return WaitsForRestart(plan.mechanism) ? "staged, replaced at the restart" : "replaced";
    case FailedStep::PlanProblem: return "not tried: " + ProblemText(result.problem, plan);
    case FailedStep::AnotherSourceFailed:
        return "not tried: a source of the update fails the check against [Hashes]: nothing is "
               "copied";
    default: break;
    }
    const std::string step = std::string("failed at ") + FailedStepText(result.failedStep) + ": ";
    if (!result.detail.empty())
        return step + result.detail;
    return step + "error " + std::to_string(result.error) + ": " + SystemErrorText(result.error);
}

} // namespace vt
