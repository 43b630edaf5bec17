#include "engine/tell/outcome_text.h"

#include "platform/system_error.h"

namespace vt {

namespace {

// What the next restart does to a file it names as its source.
// What the restart does, as the target's problem tells it: to the target, or
// (onto) to another file that it moves onto the target.
std::string PendingWorkText(const CPendingMovePair& work, bool onto)
{
    const std::string how = work.wininit ? " (a [Rename] line of Wininit.ini)" : " (a delayed move)";
    if (onto)
        return work.source + " is to be moved onto it" + how;
    return work.target.empty() ? "it is to be deleted" + how
                               : "it is to be moved onto " + work.target + how;
}

std::string ProblemText(FileProblem problem, const CFilePlan& file)
{
    std::string text = FileProblemText(problem);
    if (problem == FileProblem::TargetIsPendingSource || problem == FileProblem::TargetIsPendingTarget)
        text += ": " + PendingWorkText(file.pendingWork, problem == FileProblem::TargetIsPendingTarget);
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
    case FileProblem::TargetIsPendingTarget:
        return "the next restart is to move another file onto the target (work pending for it "
               "whose source is no staging copy of this updater's)";
    case FileProblem::HashMissing:
        return "RequireHashes is set and [Hashes] gives no hash for it";
    case FileProblem::HashFailed: return "its source fails the check against [Hashes]";
    }
    return "";
}

std::string FileProblemText(const CFilePlan& file)
{
    return ProblemText(file.problem, file);
}

const char* FolderCannotBeMadeText()
{
    return "cannot be made (its parent is missing, or a file has its name)";
}

std::string SectionProblemText(const CSectionPlan& plan)
{
    if (!plan.unreadable.empty())
        return plan.unreadable;
    if (!plan.applies)
        return std::string();
    if (!plan.destinationFound) {
        // The resolution's last note says where it stopped.
        const std::vector<std::string>& notes = plan.destinationTrace.notes;
        std::string why = notes.empty() ? std::string() : notes.back();
        why.erase(0, why.find_first_not_of(' '));
        return "destination not found" + (why.empty() ? std::string() : ": " + why);
    }
    for (const CFilePlan& file : plan.files) {
        if (!file.WillBeTried())
            return file.item + ": " + FileProblemText(file);
        if (file.folderState == FolderState::CannotBeMade)
            return file.item + ": its folder " + file.folder + " " + FolderCannotBeMadeText();
    }
    return std::string();
}

const char* FailedStepText(FailedStep step)
{
    switch (step) {
    case FailedStep::None:
    case FailedStep::PlanProblem:
    case FailedStep::AnotherSourceFailed:
    case FailedStep::RunStopped:
    case FailedStep::Undone: return "";
    case FailedStep::StagingList: return "the staging list";
    case FailedStep::Folder: return "the folder made before the copy";
    case FailedStep::Copy: return "the copy beside the target";
    case FailedStep::StagingCheck: return "the check of the copy beside the target";
    case FailedStep::UndoRecord: return "the undo set's record";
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
    case FailedStep::RunStopped:
        return "not tried: a section that applies cannot succeed: nothing is copied";
    case FailedStep::Undone:
        switch (result.putBack) {
        case PutBack::Done: break;
        case PutBack::AtRestart:
            return "not taken back now: another file of the run failed, and the target is in "
                   "use: what it held waits under its claim as old content (" + plan.keptAs +
                   "), and the next restart puts it back";
        case PutBack::Failed:
            return "not taken back: another file of the run failed, and what the target held " +
                   (plan.keptAs.empty() ? std::string("was nothing: the new file stays")
                                       : "is kept under its claim as old content (" + plan.keptAs + ")");
        }
        return "taken back: another file of the run failed: nothing changed";
    default: break;
    }
    const std::string step = std::string("failed at ") + FailedStepText(result.failedStep) + ": ";
    if (!result.detail.empty())
        return step + result.detail;
    return step + "error " + std::to_string(result.error) + ": " + SystemErrorText(result.error);
}

namespace {

std::string VolumeName(const CVolumeCost& volume)
{
    // A volume without a root still needs a name in front of the colon.
    return volume.root.empty() ? std::string("the current drive") : volume.root;
}

std::string Bytes(ULONGLONG n)
{
    // Only 1 takes the singular; zero reads "0 bytes".
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

} // namespace

std::string VolumeCostText(const CVolumeCost& volume)
{
    std::string text = Bytes(volume.needed) + " for " + std::to_string(volume.copies) +
                       (volume.copies == 1 ? " file's copies" : " files' copies") + ", ";
    // Returns before the free space is used, since no figure was read; the error code and its text
    // stand in its place.
    if (!volume.spaceRead)
        return text + "free space not known (error " + std::to_string(volume.error) + ": " +
               SystemErrorText(volume.error) + "): not a reason to stop";
    text += Bytes(volume.space.freeBytes) + (volume.space.capped ? " or more" : "") + " free";
    // The subtraction is unsigned, so it relies on Short() holding only when needed exceeds
    // freeBytes. With 5000 needed and 3000 free the line ends "short by 2000 bytes".
    if (volume.Short())
        text += ": short by " + Bytes(volume.needed - volume.space.freeBytes);
    return text;
}

void AddSpaceLines(CTextLines& out, int level, const std::vector<CVolumeCost>& volumes)
{
    // Keeps a "space" heading with no lines under it out of the text.
    if (volumes.empty())
        return;
    out.Add(level, "space");
    for (const CVolumeCost& volume : volumes)
        out.Add(level + 1, VolumeName(volume) + ": " + VolumeCostText(volume));
}

std::string RunStopText(RunStop stop, const std::vector<CVolumeCost>& volumes)
{
    switch (stop) {
    case RunStop::None: return "";
    case RunStop::SourceFailsHash:
        return "a source of the update fails its check against [Hashes]: nothing is replaced, "
               "and every copy is removed";
    case RunStop::PlanFails: return "a section that applies cannot succeed: nothing was copied";
    case RunStop::ShortOfSpace: break;
    }
    std::string text;
    for (const CVolumeCost& volume : volumes) {
        if (!volume.Short())
            continue;
        text += text.empty() ? "short of space on " : "; and on ";
        text += VolumeName(volume) + " (the copies need " + Bytes(volume.needed) + ", " +
                Bytes(volume.space.freeBytes) + " free)";
    }
    return text + ": nothing was copied";
}

std::string RunUndoneText(const CRunResult& run)
{
    switch (run.undone) {
    case RunUndone::No: return "";
    case RunUndone::PlanFails: return RunStopText(RunStop::PlanFails, {});
    case RunUndone::StagingList: return "the staging list cannot be written: nothing was copied";
    case RunUndone::CopyFailed: return "a copy failed: every copy the run made was removed";
    case RunUndone::HashFailed: return RunStopText(RunStop::SourceFailsHash, {});
    case RunUndone::UndoRecord:
        return "the undo set's record cannot be written: every copy the run made was removed";
    case RunUndone::ReplacementFailed: break;
    }
    std::string text = "a replacement failed";
    if (run.putBack > 0)
        text += " and " + std::to_string(run.putBack) +
                (run.putBack == 1 ? " target was" : " targets were") + " put back";
    else if (run.notPutBack == 0)
        text += " before any target was replaced";
    const int kept = run.notPutBack - run.putBackAtRestart;
    const auto targets = [](int n) {
        return std::to_string(n) + (n == 1 ? " target" : " targets");
    };
    if (run.putBackAtRestart > 0)
        text += "; " + targets(run.putBackAtRestart) +
                " could not be put back now: what it held waits beside it under its claim, and "
                "the next restart puts it back";
    if (kept > 0)
        text += "; " + targets(kept) +
                " could not be put back: what it held is kept beside it under its claim";
    return text;
}

std::string RunUndoneLead(const CRunResult& run)
{
    if (run.notPutBack == 0)
        return "nothing changed";
    if (run.notPutBack == run.putBackAtRestart)
        return "the product is whole again only after the next restart";
    return "not everything was put back";
}

} // namespace vt
