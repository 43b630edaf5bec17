#include "engine/decide/file_plan.h"

#include <cstring>

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/path_parts.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr size_t kPathSize = 260;  // every path of a file: at most 259 characters
constexpr int kMaxStagingNumber = 1024;

// The folder is made one level deep before the copy, so only a folder whose
// parent is there can be made. An empty folder is the root of the current
// drive; a folder without any '\\' is not judged.
FolderState GetFolderState(const std::string& folder, const CDiskView& disk,
                           const CCharRules& rules)
{
    if (folder.empty() || disk.IsFolder(folder))
        return FolderState::Present;
    if (disk.Exists(folder))
        return FolderState::CannotBeMade;  // a file of that name
    std::string parent = folder;
    if (rules.EndsWith(parent.c_str(), '\\') || rules.EndsWith(parent.c_str(), '/'))
        parent.pop_back();
    // Windows takes '/' for a separator too.
    const char* backslash = rules.FindLastChar(parent.c_str(), '\\');
    const char* forward = rules.FindLastChar(parent.c_str(), '/');
    const char* slash = forward != nullptr && (backslash == nullptr || forward > backslash)
                            ? forward
                            : backslash;
    if (slash == nullptr)
        return FolderState::WillBeMade;
    // The backslash stays, so that the parent of C:\x is the root C:\ and not
    // the current folder of drive C:.
    parent.resize(static_cast<size_t>(slash - parent.c_str()) + 1);
    return disk.IsFolder(parent) ? FolderState::WillBeMade : FolderState::CannotBeMade;
}

// Where the move over the target is a single step (the NT family), a second
// name for what it holds costs no bytes, and once the move has taken the
// target's name the old file is there under the kept name alone. Elsewhere
// the target is deleted before the move: only a copy survives that.
KeepBy KeepsBy(ReplaceMechanism mechanism)
{
    return mechanism == ReplaceMechanism::MoveNow ? KeepBy::SecondName : KeepBy::Copy;
}

} // namespace

ReplaceMechanism ChooseMechanism(bool ntPlatform, bool waits, bool targetFound)
{
    // The platform decides how renames are done: NT-family systems newer than the
    // version code knows never read Wininit.ini.
    if (ntPlatform)
        return waits ? ReplaceMechanism::MoveAtRestart : ReplaceMechanism::MoveNow;
    return waits && targetFound ? ReplaceMechanism::WininitRename
                                : ReplaceMechanism::DeleteAndMoveNow;
}

bool NameCopies(CFilePlan& plan, const std::string& base, CDiskView& disk,
                const CCharRules& rules)
{
    // Beside the target in its own spelling: a drive's root keeps its '\\', and
    // a second one would give a name the system stores otherwise.
    const std::string folder = FolderOf(plan.target, rules);
    if (!GetStagingName(folder, base, disk, plan.staging)) {
        plan.problem = FileProblem::NoStagingName;
        return false;
    }
    // A target replaced now keeps what it held under a free name until the run
    // ends, so that a failure later in the run can put it back.
    if (!WaitsForRestart(plan.mechanism) && plan.targetFound) {
        plan.keptBy = KeepsBy(plan.mechanism);
        if (!GetStagingName(folder, base, disk, plan.keptAs, plan.staging)) {
            plan.problem = FileProblem::NoStagingName;
            return false;
        }
    }
    return true;
}

void RecordEffects(const CFilePlan& plan, CDiskView& disk)
{
    if (plan.folderState == FolderState::WillBeMade)
        disk.FolderWillExist(plan.folder);
    // A copy keeps its file's size and last-write time, and so does a move.
    disk.WillExist(plan.staging, plan.sourceStamp);
    if (!plan.keptAs.empty())
        disk.WillExist(plan.keptAs, plan.targetStamp);
    if (!WaitsForRestart(plan.mechanism))
        disk.WillExist(plan.target, plan.sourceStamp);
}

std::string ItemBaseName(const std::string& item, const CCharRules& rules)
{
    const char* slash = rules.FindLastChar(item.c_str(), '\\');
    return slash != nullptr ? std::string(slash + 1) : item;
}

bool HasWildcard(const std::string& base)
{
    // The existence tests would match other files.
    return base.find_first_of("*?") != std::string::npos;
}

bool ItemSourcePath(const std::string& item, const CRunContext& context, std::string& path)
{
    char text[kPathSize];
    path.clear();
    if (!FormatText(text, sizeof text, "%s\\%s", context.controlDir.c_str(), item.c_str()))
        return false;
    // Named where it really is, as every path of a plan: an update folder in the
    // system folder is the 32-bit one under WOW64.
    path = context.redirection.RealPath(text, context.rules);
    return path.size() < kPathSize;
}

std::string TargetOf(const std::string& item, const std::string& destination,
                     const CCharRules& rules)
{
    const std::string base = ItemBaseName(item, rules);
    const char* separator = rules.EndsWith(destination.c_str(), '\\') ? "" : "\\";
    char path[kPathSize];
    if (!FormatText(path, sizeof path, "%s%s%s", destination.c_str(), separator, base.c_str()))
        return std::string();
    return path;
}

bool GetStagingName(const std::string& folder, const std::string& base, CDiskView& disk,
                    std::string& name, const std::string& alsoTaken)
{
    name.clear();
    // The numbers a search of an earlier item passed over are still taken: the
    // first free one is the same, found without asking again.
    const std::string pattern = folder + "\\*_" + base;
    for (int n = disk.FirstUntried(pattern); n < kMaxStagingNumber; ++n) {
        char path[kPathSize];
        // A name that does not fit the path buffer would be another file: no name at all.
        if (!FormatText(path, sizeof path, "%s\\%d_%s", folder.c_str(), n, base.c_str()))
            return false;
        if (!alsoTaken.empty() && disk.SameName(path, alsoTaken))
            continue;
        if (!disk.Taken(path)) {
            // alsoTaken is taken only should the file's plan hold: what a
            // search for it passed over is not known to be.
            if (alsoTaken.empty())
                disk.TakenBelow(pattern, n);
            name = path;
            return true;
        }
    }
    return false;
}

CFilePlan PlanFile(const std::string& item, const std::string& destination,
                   const CRunContext& context, CDiskView& disk,
                   const CPendingRestart* restart)
{
    const CCharRules& rules = context.rules;
    CFilePlan plan;
    plan.item = item;
    plan.folder = destination;
    // Listed before anything of it is asked: a machine described in memory
    // learns from the listing that a destination is asked for.
    disk.ListFolder(destination);
    plan.folderState = GetFolderState(destination, disk, rules);
    const std::string base = ItemBaseName(item, rules);

    if (!ItemSourcePath(item, context, plan.source)) {
        plan.problem = FileProblem::SourcePathTooLong;
        return plan;
    }
    std::string sourceFolder;
    if (GetFolderOf(plan.source.c_str(), rules, sourceFolder))
        disk.ListFolder(sourceFolder);
    // Every copy of the run is made before the first file is put in place: a
    // source is what the disk holds now.
    const DWORD sourceAttributes = disk.AttributesNow(plan.source);
    plan.sourceFound = sourceAttributes != INVALID_FILE_ATTRIBUTES &&
                       (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    plan.sourceAttributes = plan.sourceFound ? sourceAttributes : INVALID_FILE_ATTRIBUTES;
    if (plan.sourceFound) {
        plan.sourceStamp = disk.StampNow(plan.source);
        plan.sourceSize = static_cast<DWORD>(plan.sourceStamp.size);
    }

    plan.target = TargetOf(item, destination, rules);
    if (plan.target.empty()) {
        plan.problem = FileProblem::TargetPathTooLong;
        return plan;
    }
    plan.targetAttributes = disk.Attributes(plan.target);
    plan.targetFound = plan.targetAttributes != INVALID_FILE_ATTRIBUTES;
    // What the target holds when this file reaches it: an earlier file of the
    // run may have put its own bytes there, which are the bytes kept of it.
    if (plan.targetFound) {
        plan.targetStamp = disk.Stamp(plan.target);
        plan.targetSize = static_cast<DWORD>(plan.targetStamp.size);
    }
    plan.mechanism = ChooseMechanism(context.ntPlatform, context.reboot != 0, plan.targetFound);
    if (disk.IsFolder(plan.target)) {
        plan.problem = FileProblem::TargetIsFolder;
        return plan;
    }
    if (plan.targetFound && restart != nullptr && restart->copies.Holds(plan.target)) {
        plan.problem = FileProblem::TargetIsPendingCopy;
        return plan;
    }
    if (restart != nullptr) {
        if (const CPendingMovePair* work = restart->sources.FirstWorkOn(plan.target)) {
            plan.problem = FileProblem::TargetIsPendingSource;
            plan.pendingWork = *work;
            return plan;
        }
        if (const CPendingMovePair* work = restart->foreignOnto.FirstWorkOn(plan.target)) {
            plan.problem = FileProblem::TargetIsPendingTarget;
            plan.pendingWork = *work;
            return plan;
        }
    }

    if (HasWildcard(base)) {
        plan.problem = FileProblem::Wildcard;
        return plan;
    }
    if (!NameCopies(plan, base, disk, rules))
        return plan;
    if (!plan.sourceFound) {
        plan.problem = FileProblem::SourceMissing;
        return plan;
    }
    RecordEffects(plan, disk);
    return plan;
}

} // namespace vt
