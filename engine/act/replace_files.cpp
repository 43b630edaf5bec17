#include "engine/act/replace_files.h"

#include <string>

#include "engine/act/staging_check.h"
#include "platform/file_ops.h"
#include "platform/files.h"

namespace vt {

namespace {

// Read-only (hidden, system) targets are made normal so that they can be replaced.
constexpr DWORD kInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

CFileResult Failure(FailedStep step, DWORD error)
{
    CFileResult result;
    result.failedStep = step;
    result.error = error;
    return result;
}

// The short form of path, or the failure of the system's call that had to give it.
CSysResult GetShortPath(const std::string& path, std::string& shortPath)
{
    shortPath = ShortPath(path);
    return shortPath.empty() ? CSysResult::Failed(GetLastError()) : CSysResult();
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

// A [Rename] line that puts the staging copy over the target at the next start.
CSysResult RegisterWininitRename(const CFilePlan& plan, CFileSteps& steps, CWininit& wininit)
{
    std::string shortStaging;
    if (const CSysResult found = GetShortPath(plan.target, steps.shortTarget); !found)
        return found;
    if (const CSysResult found = GetShortPath(plan.staging, shortStaging); !found)
        return found;
    steps.earlierLine = wininit.Source(steps.shortTarget);
    steps.wininitWasThere = wininit.Exists();
    return wininit.SetRename(steps.shortTarget, shortStaging, true);
}

// Without the NT family a file cannot be moved over another, so replacing a
// target takes two steps: the file there goes, the other takes its place.
// Between them the target would be missing after a kill or a power loss, so
// the way back is laid first: a [Rename] line that moves kept (a copy of what
// the target holds) over it at the next start; once the other file is in
// place, the target's line becomes after (none when empty). Copying over the
// target instead could leave it half-written. A line that cannot be given its
// value after the swap fails it, and the way back stays: kept, and the line
// that moves it over the target at the next start.
CSysResult SwapWithWayBack(const CFilePlan& plan, const std::string& incoming,
                           const std::string& kept, const std::string& after, CFileSteps& steps,
                           CWininit& wininit)
{
    std::string shortKept;
    CSysResult laid = GetShortPath(plan.target, steps.shortTarget);
    if (laid)
        laid = GetShortPath(kept, shortKept);
    if (!laid)
        return laid;
    const std::string before = wininit.Source(steps.shortTarget);
    const bool wasThere = wininit.Exists();
    if (const CSysResult set = wininit.SetRename(steps.shortTarget, shortKept, false); !set)
        return set;
    const CSysResult deleted = DeleteFileAt(plan.target.c_str());
    CSysResult replaced = deleted;
    if (replaced)
        replaced = MoveFileTo(incoming.c_str(), plan.target.c_str());
    // Another file may have taken the target's name between the two steps: the
    // old bytes then stay under kept, and so does the line that puts them back
    // at the next start.
    if (!replaced && deleted && !MoveFileTo(kept.c_str(), plan.target.c_str())) {
        steps.wayBackLeft = true;
        return replaced;
    }
    // In place, the way back's work is done; not, the line the target had
    // before stays as it was.
    const std::string& line = replaced ? after : before;
    const CSysResult restored = line.empty() ? wininit.Withdraw(steps.shortTarget, wasThere)
                                             : wininit.SetRename(steps.shortTarget, line, false);
    if (!restored) {
        steps.wayBackLeft = true;
        return replaced ? restored : replaced;
    }
    return replaced;
}

// Keeps what the target holds under the plan's kept name, the way the plan
// chose; a second name the volume cannot make, a copy. A target a program
// holds gets its second name too: the move over it then fails, and the name
// goes with the failed run (RemoveKeptCopy), at once or at the restart.
CSysResult KeepWhatTheTargetHolds(const CFilePlan& plan)
{
    const char* target = plan.target.c_str();
    if (plan.keptBy == KeepBy::SecondName && LinkFileTo(target, plan.keptAs.c_str()))
        return CSysResult();
    return CopyFileTo(target, plan.keptAs.c_str(), true);
}

// Replaces a target now, what it holds kept under the plan's kept name.
CSysResult ReplaceNow(const CFilePlan& plan, CFileSteps& steps, CWininit& wininit)
{
    const char* staging = plan.staging.c_str();
    const char* target = plan.target.c_str();
    if (plan.keptAs.empty()) {
        // Nothing there to keep: the target is made by the move.
        return plan.mechanism == ReplaceMechanism::MoveNow
                   ? MoveFileWithFlags(staging, target, MOVEFILE_REPLACE_EXISTING)
                   : MoveFileTo(staging, target);
    }
    if (const CSysResult kept = KeepWhatTheTargetHolds(plan); !kept)
        return kept;
    steps.kept = true;
    if (plan.mechanism == ReplaceMechanism::MoveNow)
        return MoveFileWithFlags(staging, target, MOVEFILE_REPLACE_EXISTING);
    // The line that named an earlier run's copy for this target comes back
    // should the run be put back; the copy goes once the run is through, since
    // it is older than what the target now holds, and so does the line.
    std::string shortTarget;
    if (GetShortPath(plan.target, shortTarget))
        steps.earlierLine = wininit.Source(shortTarget);
    steps.wininitWasThere = wininit.Exists();
    return SwapWithWayBack(plan, plan.staging, plan.keptAs, std::string(), steps, wininit);
}

} // namespace

CFileResult StageFile(const CFilePlan& plan, CFileSteps& steps)
{
    // The copy has nowhere to go without its folder: the plan counted on it.
    if (plan.folderState == FolderState::WillBeMade) {
        if (const CSysResult made = MakeFolderAt(plan.folder.c_str()); !made)
            return Failure(FailedStep::Folder, made.Error());
        steps.folderMade = true;
    }
    // The staging name was free when the run was planned; a file that has taken
    // it since is not ours to overwrite.
    const char* staging = plan.staging.c_str();
    if (const CSysResult copied = CopyFileTo(plan.source.c_str(), staging, true); !copied) {
        // Whatever a failed copy left under the name is ours: what cannot go
        // now stays claimed, and the run's undo tries again.
        if (copied.Error() != ERROR_FILE_EXISTS && copied.Error() != ERROR_ALREADY_EXISTS &&
            !DeleteFileAt(staging))
            steps.copied = PathExists(staging);
        return Failure(FailedStep::Copy, copied.Error());
    }
    steps.copied = true;
    // The copy takes the source's attributes; a read-only one could not be moved.
    constexpr DWORD kReadOnly = FILE_ATTRIBUTE_READONLY;
    const DWORD attributes = plan.sourceAttributes;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kReadOnly) != 0) {
        if (const CSysResult writable = SetAttributesAt(staging, attributes & ~kReadOnly); !writable)
            return Failure(FailedStep::Copy, writable.Error());
    }
    return CheckStagingCopy(plan);
}

CFileResult PlaceFile(const CFilePlan& plan, CFileSteps& steps, CWininit& wininit)
{
    const char* target = plan.target.c_str();
    const DWORD targetAttributes = plan.targetAttributes;
    // A target that stays read-only fails at the step that puts the copy in
    // place, with the system's own code.
    steps.madeNormal = targetAttributes != INVALID_FILE_ATTRIBUTES &&
                       (targetAttributes & kInTheWay) != 0 &&
                       static_cast<bool>(SetAttributesAt(target, FILE_ATTRIBUTE_NORMAL));
    CSysResult placed;
    switch (plan.mechanism) {
    case ReplaceMechanism::MoveNow:
    case ReplaceMechanism::DeleteAndMoveNow: placed = ReplaceNow(plan, steps, wininit); break;
    case ReplaceMechanism::MoveAtRestart:
    case ReplaceMechanism::WininitRename:
        // What the target holds now is what the undo set keeps, made before
        // the restart is told to replace it.
        if (plan.undo == UndoKeep::Kept) {
            placed = KeepWhatTheTargetHolds(plan);
            if (!placed)
                break;
            steps.kept = true;
        }
        placed = plan.mechanism == ReplaceMechanism::MoveAtRestart
                     ? MoveFileWithFlags(plan.staging.c_str(), target,
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT)
                     : RegisterWininitRename(plan, steps, wininit);
        break;
    }
    if (placed) {
        steps.placed = true;
        // A copy that took the target's place is no longer a copy.
        if (!WaitsForRestart(plan.mechanism))
            steps.copied = false;
        return CFileResult();
    }
    // A target that stays as it was keeps its attributes too, and nothing of it
    // is kept beside it. Its bytes are whole either way: attributes that cannot
    // be given back leave it normal, and the run's failure stands as it is.
    if (steps.madeNormal)
        static_cast<void>(SetAttributesAt(target, targetAttributes));
    steps.madeNormal = false;
    if (steps.kept && !steps.wayBackLeft)
        static_cast<void>(RemoveKeptCopy(plan, steps));  // what stays keeps its claim
    return Failure(PutInPlaceStep(plan.mechanism), placed.Error());
}

CFileResult SettleFile(const CFilePlan& plan, const CFileSteps& steps, CPendingMoves& moves)
{
    if (!steps.placed)
        return CFileResult();
    switch (plan.mechanism) {
    case ReplaceMechanism::MoveNow:
    case ReplaceMechanism::DeleteAndMoveNow:
        // The restart must not put an earlier update's file back over this one.
        if (const CSysResult withdrawn = moves.Supersede(plan.target); !withdrawn)
            return Failure(FailedStep::EarlierMove, withdrawn.Error());
        if (!steps.earlierLine.empty())
            moves.RemoveEarlierCopy(steps.earlierLine);
        break;
    case ReplaceMechanism::MoveAtRestart:
        // An earlier run's move onto the target would make the restart move two
        // copies in turn and leave one behind: this run's move takes its place.
        // Should the value not be written, both stay, and the later one wins.
        static_cast<void>(moves.Supersede(plan.target, plan.staging));
        break;
    case ReplaceMechanism::WininitRename:
        // The copy the replaced line named is named by none now.
        if (!steps.earlierLine.empty() && ShortPath(steps.earlierLine) != ShortPath(plan.staging))
            moves.RemoveEarlierCopy(steps.earlierLine);
        break;
    }
    return CFileResult();
}

bool PutBackFile(const CFilePlan& plan, CFileSteps& steps, CWininit& wininit,
                 std::vector<CPendingMovePair>& withdraw)
{
    if (!steps.placed)
        return true;
    const char* target = plan.target.c_str();
    bool back = true;
    switch (plan.mechanism) {
    case ReplaceMechanism::MoveNow:
        back = steps.kept ? static_cast<bool>(MoveFileWithFlags(plan.keptAs.c_str(), target,
                                                                MOVEFILE_REPLACE_EXISTING))
                          : static_cast<bool>(DeleteFileAt(target));
        break;
    case ReplaceMechanism::DeleteAndMoveNow:
        if (!steps.kept) {
            back = static_cast<bool>(DeleteFileAt(target));
            break;
        }
        // What the target held comes back as the new file came in: under a way
        // back, which here is the kept file itself. The line an earlier run left
        // for the target comes back with it, or the put-back is not done.
        back = static_cast<bool>(
            SwapWithWayBack(plan, plan.keptAs, plan.keptAs, steps.earlierLine, steps, wininit));
        break;
    case ReplaceMechanism::MoveAtRestart:
        withdraw.push_back(CPendingMovePair{plan.staging, plan.target, false});
        break;
    case ReplaceMechanism::WininitRename:
        if (!steps.earlierLine.empty())
            back = static_cast<bool>(wininit.SetRename(steps.shortTarget, steps.earlierLine, true));
        else
            back = static_cast<bool>(wininit.Withdraw(steps.shortTarget, steps.wininitWasThere));
        break;
    }
    if (!back)
        return false;
    if (!WaitsForRestart(plan.mechanism))
        steps.kept = false;  // moved back into place
    // The target holds what it held: attributes that cannot be given back
    // leave it normal, which does not make the put-back undone.
    if (steps.madeNormal)
        static_cast<void>(SetAttributesAt(target, plan.targetAttributes));
    steps.placed = false;
    return true;
}

bool PutBackAtRestart(const CFilePlan& plan, CFileSteps& steps, CWininit& wininit)
{
    if (!steps.placed)
        return false;
    const char* target = plan.target.c_str();
    switch (plan.mechanism) {
    case ReplaceMechanism::MoveNow:
        return steps.kept ? static_cast<bool>(MoveFileWithFlags(
                                plan.keptAs.c_str(), target,
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT))
                          : static_cast<bool>(
                                MoveFileWithFlags(target, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    case ReplaceMechanism::DeleteAndMoveNow: {
        // A line is keyed by its target. A target the run made would need a
        // "NUL" line, whose key every other installer's deletion shares: it
        // stays as the run left it.
        std::string shortAside;
        if (!steps.kept || !GetShortPath(plan.keptAs, shortAside) ||
            (steps.shortTarget.empty() && !GetShortPath(plan.target, steps.shortTarget)))
            return false;
        return static_cast<bool>(wininit.SetRename(steps.shortTarget, shortAside, true));
    }
    case ReplaceMechanism::MoveAtRestart:
    case ReplaceMechanism::WininitRename: break;
    }
    return false;
}

bool RemoveKeptCopy(const CFilePlan& plan, CFileSteps& steps)
{
    const char* kept = plan.keptAs.c_str();
    if (DeleteFileAt(kept)) {
        steps.kept = false;
        return true;
    }
    // A second name shares the target's file, and so whatever holds it: a
    // holder that writes to it changes the size and time the name is claimed
    // by, and no sweep could prove the name this updater's again. The restart
    // takes the name alone; the target keeps its bytes.
    if (plan.keptBy == KeepBy::SecondName &&
        MoveFileWithFlags(kept, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        steps.kept = false;
    return false;
}

void RemoveStaged(const CFilePlan& plan, CFileSteps& steps)
{
    if (steps.copied && DeleteFileAt(plan.staging.c_str()))
        steps.copied = false;
    if (steps.folderMade && RemoveFolderAt(plan.folder.c_str()))
        steps.folderMade = false;
}

} // namespace vt
