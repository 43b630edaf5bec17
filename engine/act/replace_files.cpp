#include "engine/act/replace_files.h"

#include <string>

#include "engine/act/staging_check.h"
#include "engine/act/staging_list.h"
#include "platform/file_ops.h"
#include "platform/files.h"

namespace vt {

namespace {

// Another staging copy that an earlier run registered for this target is
// replaced by this one: the line that named it is gone, so nothing would ever
// use or remove it.
void RemoveReplacedSource(const std::string& earlier, const std::string& now,
                          CPendingMoves& moves)
{
    if (!earlier.empty() && !now.empty() && ShortPath(earlier) != now)
        moves.RemoveEarlierCopy(earlier);
}

// The short form of path, or the failure of the system's call that had to give it.
CSysResult GetShortPath(const std::string& path, std::string& shortPath)
{
    shortPath = ShortPath(path);
    return shortPath.empty() ? CSysResult::Failed(GetLastError()) : CSysResult();
}

// A [Rename] line that puts the staging copy over the target at the next start.
CSysResult RegisterWininitRename(const CFilePlan& plan, CWininit& wininit, CPendingMoves& moves)
{
    std::string shortTarget;
    std::string shortStaging;
    if (const CSysResult found = GetShortPath(plan.target, shortTarget); !found)
        return found;
    if (const CSysResult found = GetShortPath(plan.staging, shortStaging); !found)
        return found;
    const std::string earlier = wininit.Source(shortTarget);
    if (const CSysResult set = wininit.SetRename(shortTarget, shortStaging, true); !set)
        return set;
    RemoveReplacedSource(earlier, shortStaging, moves);
    return CSysResult();
}

// Without the NT family a file cannot be moved over another, so replacing a
// target now takes two steps: the old file goes, the staging copy takes its
// place. Between them the target would be missing after a kill or a power loss,
// so the way back is laid first: a copy of the old file, and a [Rename] line
// that puts it back at the next start; the line is withdrawn once the staging
// copy is in place. Copying over the target instead could leave it half-written.
CSysResult ReplaceNowWithWayBack(const CFilePlan& plan, CWininit& wininit, CPendingMoves& moves)
{
    const char* staging = plan.staging.c_str();
    const char* target = plan.target.c_str();
    if (plan.aside.empty())
        return MoveFileTo(staging, target);
    const char* aside = plan.aside.c_str();
    if (const CSysResult copied = CopyFileTo(target, aside, true); !copied)
        return copied;
    std::string shortTarget;
    std::string shortAside;
    CSysResult laid = GetShortPath(plan.target, shortTarget);
    if (laid)
        laid = GetShortPath(plan.aside, shortAside);
    const std::string earlier = laid ? wininit.Source(shortTarget) : std::string();
    const bool wininitWasThere = wininit.Exists();
    if (laid)
        laid = wininit.SetRename(shortTarget, shortAside, false);
    if (!laid) {
        DeleteFileAt(aside);
        return laid;
    }
    const CSysResult deleted = DeleteFileAt(target);
    CSysResult replaced = deleted;
    if (replaced)
        replaced = MoveFileTo(staging, target);
    // Another file may have taken the target's name between the two steps: the
    // old bytes then stay aside, and so does the line that puts them back at the
    // next start (and their claim, the copy being there).
    if (!replaced && deleted && !MoveFileTo(aside, target))
        return replaced;
    // The line an earlier run left for this target comes back when the target
    // stays as it was; when it was replaced, that line's copy is older than it.
    if (replaced || earlier.empty())
        wininit.Withdraw(shortTarget, wininitWasThere);
    else
        wininit.SetRename(shortTarget, earlier, false);
    if (replaced && !earlier.empty())
        moves.RemoveEarlierCopy(earlier);
    DeleteFileAt(aside);
    return replaced;
}

// The step that puts the staging copy in place.
FailedStep PutInPlaceStep(ReplaceMechanism mechanism)
{
    switch (mechanism) {
    case ReplaceMechanism::MoveNow: return FailedStep::MoveNow;
    case ReplaceMechanism::MoveAtRestart: return FailedStep::MoveAtRestart;
    case ReplaceMechanism::WininitRename: return FailedStep::WininitLine;
    case ReplaceMechanism::DeleteAndMoveNow: return FailedStep::FolderRenames;
    }
    return FailedStep::MoveNow;
}

CSysResult PutInPlace(const CFilePlan& plan, CWininit& wininit, CPendingMoves& moves)
{
    const char* staging = plan.staging.c_str();
    const char* target = plan.target.c_str();
    switch (plan.mechanism) {
    case ReplaceMechanism::MoveNow:
        return MoveFileWithFlags(staging, target, MOVEFILE_REPLACE_EXISTING);
    case ReplaceMechanism::MoveAtRestart:
        return MoveFileWithFlags(staging, target,
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
    case ReplaceMechanism::WininitRename:
        return RegisterWininitRename(plan, wininit, moves);
    case ReplaceMechanism::DeleteAndMoveNow: {
        const CSysResult replaced = ReplaceNowWithWayBack(plan, wininit, moves);
        if (!replaced)
            DeleteFileAt(staging);  // a failure must not leave it behind
        return replaced;
    }
    }
    return CSysResult::Failed(ERROR_INVALID_FUNCTION);
}

CFileResult Failure(FailedStep step, DWORD error)
{
    CFileResult result;
    result.failedStep = step;
    result.error = error;
    return result;
}

CFileResult NotTried(FileProblem problem)
{
    CFileResult result;
    result.failedStep = FailedStep::PlanProblem;
    result.problem = problem;
    return result;
}

} // namespace

CFileResult ExecuteFilePlan(const CFilePlan& plan, CWininit& wininit, CPendingMoves& moves)
{
    if (!plan.WillBeTried())
        return NotTried(plan.problem);
    const char* source = plan.source.c_str();
    const char* staging = plan.staging.c_str();
    const char* target = plan.target.c_str();
    if (plan.folderState == FolderState::WillBeMade)
        CreateDirectoryA(plan.folder.c_str(), nullptr);  // one level, as planned
    // The staging name was free when the section was planned; a file that has
    // taken it since is not ours to overwrite.
    if (const CSysResult copied = CopyFileTo(source, staging, true); !copied) {
        // Without its staging copy the file would be reported replaced while nothing
        // would ever replace it. Whatever a failed copy left under the name is ours.
        if (copied.Error() != ERROR_FILE_EXISTS && copied.Error() != ERROR_ALREADY_EXISTS)
            DeleteFileAt(staging);
        return Failure(FailedStep::Copy, copied.Error());
    }
    // The copy takes the source's attributes; a read-only one could not be moved.
    constexpr DWORD kReadOnly = FILE_ATTRIBUTE_READONLY;
    if (plan.sourceAttributes != INVALID_FILE_ATTRIBUTES && (plan.sourceAttributes & kReadOnly) != 0)
        SetFileAttributesA(staging, plan.sourceAttributes & ~kReadOnly);
    if (CFileResult checked = CheckStagingCopy(plan); !checked.Ok()) {
        DeleteFileAt(staging);
        return checked;
    }
    // Read-only (hidden, system) targets are made normal so that they can be replaced.
    constexpr DWORD kInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const DWORD targetAttributes = plan.targetAttributes;
    const bool madeNormal =
        targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & kInTheWay) != 0 &&
        SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);

    const CSysResult placed = PutInPlace(plan, wininit, moves);
    if (placed) {
        // The restart must not put an earlier update's file back over this one.
        if (!WaitsForRestart(plan.mechanism)) {
            if (const CSysResult withdrawn = moves.Supersede(plan.target); !withdrawn)
                return Failure(FailedStep::EarlierMove, withdrawn.Error());
        }
        // An earlier run's move onto the target would make the restart move two
        // copies in turn and leave one behind: this run's move takes its place.
        // Should the value not be written, both stay, and the later one wins.
        if (plan.mechanism == ReplaceMechanism::MoveAtRestart)
            moves.Supersede(plan.target, plan.staging);
        return CFileResult();
    }
    // A target that stays as it was keeps its attributes too.
    if (madeNormal)
        SetFileAttributesA(target, targetAttributes);
    return Failure(PutInPlaceStep(plan.mechanism), placed.Error());
}

namespace {

// The claims of a file's copies, made before them: the staging copy takes the
// source's size and last-write time, the copy set aside the target's.
void AddClaims(const CFilePlan& file, std::vector<CStagingClaim>& claims)
{
    CStagingClaim staging;
    staging.path = file.staging;
    staging.target = file.target;
    ReadFileStamp(file.source.c_str(), staging.stamp);
    claims.push_back(staging);
    if (!file.aside.empty()) {
        CStagingClaim aside;
        aside.path = file.aside;
        aside.target = file.target;
        ReadFileStamp(file.target.c_str(), aside.stamp);
        claims.push_back(aside);
    }
}

// The claims a file's step leaves nothing for: a copy put in place or removed
// (an earlier run's among them), and a staging name another file took before
// the copy (that file is not ours).
void AddSpentClaims(const CFilePlan& file, const CFileResult& result, CPendingMoves& moves,
                    std::vector<std::string>& spent)
{
    const std::vector<std::string> removed = moves.TakeRemoved();
    spent.insert(spent.end(), removed.begin(), removed.end());
    if (result.Ok()) {
        // Known without asking the disk, where a name no file has costs Wine a
        // search of the whole folder: a copy replaced now is in place and the
        // old file set aside is gone; one for the restart keeps its claim.
        if (!WaitsForRestart(file.mechanism)) {
            spent.push_back(file.staging);
            if (!file.aside.empty())
                spent.push_back(file.aside);
        }
        return;
    }
    const bool nameTaken = result.failedStep == FailedStep::Copy &&
                           (result.error == ERROR_FILE_EXISTS || result.error == ERROR_ALREADY_EXISTS);
    if (nameTaken || !PathExists(file.staging.c_str()))
        spent.push_back(file.staging);
    if (!file.aside.empty() && !PathExists(file.aside.c_str()))
        spent.push_back(file.aside);
}

} // namespace

bool ReplaceFiles(const CSectionPlan& plan, const CRunContext& context,
                  std::vector<CFileResult>* results, CRunProgress* progress)
{
    // Every name the section will make is claimed before the first is made.
    std::vector<CStagingClaim> claims;
    for (const CFilePlan& file : plan.files) {
        if (file.WillBeTried())
            AddClaims(file, claims);
    }
    // A copy the list does not name could outlive a stop with nothing to remove
    // it: when the list cannot be written, no file is tried.
    const CStagingList list(context);
    const CSysResult listed = list.Add(claims);

    // The pauses around the section's Wininit.ini changes are paid once, after
    // its last file.
    CWininit wininit(context);
    CPendingMoves moves(context);
    std::vector<std::string> spent;
    bool ok = true;
    for (size_t i = 0; i < plan.files.size(); ++i) {
        const CFilePlan& file = plan.files[i];
        if (progress != nullptr)
            progress->StartFile(plan, i);
        const bool tried = listed && file.WillBeTried();
        CFileResult result = listed || !file.WillBeTried()
                                 ? ExecuteFilePlan(file, wininit, moves)
                                 : Failure(FailedStep::StagingList, listed.Error());
        if (tried)
            AddSpentClaims(file, result, moves, spent);
        if (progress != nullptr)
            progress->FileDone(file);
        ok = ok && result.Ok();
        if (results != nullptr)
            results->push_back(std::move(result));
    }
    // The section's spent claims go in one write, not flushed file by file. A
    // stop before it leaves lines whose copies are gone (put in place), which
    // the next sweep drops: it proves a file is the copy claimed before it
    // removes anything.
    list.Withdraw(spent);
    wininit.FinishChanges();
    return ok;
}

CSectionResult CarryOutSection(const CSectionPlan& plan, const CRunContext& context,
                               CRunProgress* progress)
{
    CSectionResult result;
    if (!plan.unreadable.empty()) {
        result.outcome = SectionOutcome::Failed;
        return result;
    }
    if (!plan.applies)
        return result;
    const bool ok = plan.FilesWillBeTried() && ReplaceFiles(plan, context, &result.files, progress);
    result.outcome = ok ? SectionOutcome::Applied : SectionOutcome::Failed;
    return result;
}

} // namespace vt
