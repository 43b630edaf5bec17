#include "engine/decide/undo_keep.h"

#include <map>
#include <set>

#include "common/about_file.h"
#include "common/control_settings.h"
#include "common/undo_record.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/replaced_again.h"
#include "platform/disk_space.h"
#include "platform/files.h"
#include "platform/path_parts.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr size_t kPathSize = 260;  // every path of a file: at most 259 characters

// A second name costs no bytes, but only NTFS has them, and before Windows
// 2000 no system made them: the system's version decides, not whether the
// call can be found (some systems that cannot make one still export it).
bool KeepsBySecondName(const CRunContext& context, const std::string& root)
{
    const bool before2000 = context.winVer == kWinNt4 || context.winVer == kWinNtFamily;
    return context.ntPlatform && !before2000 && VolumeFileSystem(root) == "NTFS";
}

// Where each volume's files go, and the numbers taken there so far.
struct CSetVolume {
    std::string root;
    std::string folder;
    bool secondName = false;
    // A folder a stopped removal left may still hold names: only then is
    // each name asked for.
    bool folderThere = false;
    int next = 1;
};

CSetVolume* VolumeOf(std::vector<CSetVolume>& volumes, const std::string& root,
                     const CRunContext& context, const Sha256Digest& key)
{
    for (CSetVolume& volume : volumes) {
        if (context.rules.EqualNoCase(volume.root.c_str(), root.c_str()))
            return &volume;
    }
    CSetVolume volume;
    volume.root = root;
    volume.folder = KeptSetFolderOn(root, context, key);
    volume.secondName = KeepsBySecondName(context, root);
    volume.folderThere = PathExists(volume.folder.c_str());
    volumes.push_back(volume);
    return &volumes.back();
}

// A free name in the set's folder for what target holds: the number keeps
// names apart, the base name tells an administrator what the file was.
bool KeptName(CSetVolume& volume, const std::string& target, const CCharRules& rules,
              std::string& name)
{
    const std::string base = ItemBaseName(target, rules);
    for (; volume.next < 100000; ++volume.next) {
        char path[kPathSize];
        if (!FormatText(path, sizeof path, "%s\\%d_%s", volume.folder.c_str(), volume.next,
                        base.c_str()))
            return false;
        if (!volume.folderThere || !PathExists(path)) {
            ++volume.next;
            name = path;
            return true;
        }
    }
    return false;
}

CKeptSetPlan NoSet(CKeptSetPlan plan, std::string why)
{
    plan.keeps = false;
    plan.why = std::move(why);
    plan.folders.clear();
    return plan;
}

} // namespace

std::string KeptSetFolderOn(const std::string& root, const CRunContext& context,
                            const Sha256Digest& key)
{
    const std::string windowsRoot = VolumeRoot(context.windowsDir);
    if (!root.empty() && context.rules.EqualNoCase(root.c_str(), windowsRoot.c_str()))
        return UndoSetFolder(context.windowsDir, key);
    std::string folder = root;
    if (!context.rules.EndsWith(folder.c_str(), '\\'))
        folder += '\\';
    return folder + kUndoFolderName + "\\" + UndoSetName(key);
}

bool UndoKeyOf(const CRunContext& context, Sha256Digest& key)
{
    DWORD error = 0;
    return HashFileSha256(context.controlFile.c_str(), &key, &error);
}

CKeptSetPlan PlanKeptSet(CSectionPlans& plans, const CRunContext& context)
{
    CKeptSetPlan set;
    set.asked = context.undoAsked;
    if (!set.asked)
        return set;
    if (context.windowsDir.empty())
        return NoSet(set, "the Windows folder is not known, where the undo set's record goes");
    if (!UndoKeyOf(context, set.key))
        return NoSet(set, "the control file cannot be read to name the undo set");
    set.recordPath = UndoRecordPath(context.windowsDir, set.key);
    std::map<std::string, CKeptFile> earlier;  // folded target: its entry in a stopped run's set
    if (PathExists(set.recordPath.c_str())) {
        const CUndoRecordRead read = ReadUndoRecord(set.recordPath);
        if (!read.ok || read.record.state != UndoSetState::Making)
            return NoSet(set, "the undo set an earlier run of this update kept stays (" +
                                  set.recordPath +
                                  "): taking the update back leads to the product as it was "
                                  "before it");
        set.continues = true;
        for (const CKeptFile& file : read.record.files)
            earlier.emplace(context.rules.FoldAsciiUpper(file.target), file);
    }
    // Decided whole before a plan is marked: a set that cannot be kept leaves
    // every plan as it was.
    struct CMark {
        CFilePlan* file;
        UndoKeep undo;
        std::string kept;
        KeepBy by;
    };
    std::vector<CMark> marks;
    std::vector<CSetVolume> volumes;
    // Only the first file of the run onto a target finds what it held; the
    // later ones, the run's own bytes.
    std::vector<CSectionPlan*> whole;
    std::vector<const CSectionPlan*> given;
    for (size_t s = 0; s < plans.size(); ++s) {
        if (CSectionPlan* plan = plans.Whole(s)) {
            whole.push_back(plan);
            given.push_back(plan);
        }
    }
    std::set<const CFilePlan*> later;
    for (const std::vector<CTargetWrite>& writes : SameTargets(given, Writes::Tried, context.rules)) {
        for (size_t w = 1; w < writes.size(); ++w)
            later.insert(&whole[writes[w].plan]->files[writes[w].file]);
    }
    for (CSectionPlan* plan : whole) {
        if (!plan->FilesWillBeTried())
            continue;
        // Every file of a section lands in its landing folder, on one volume.
        const std::string root = VolumeRoot(plan->landingFolder);
        CSetVolume* volume = nullptr;
        for (CFilePlan& file : plan->files) {
            if (!file.WillBeTried() || later.count(&file) != 0)
                continue;
            if (root.empty() || IsRemoteVolume(root))
                return NoSet(set, file.target + " is on a share, where no undo set is kept: "
                                                "none is kept for this run");
            if (volume == nullptr)
                volume = VolumeOf(volumes, root, context, set.key);
            if (set.continues) {
                // Only what the stopped run had not kept yet, and still there
                // as its record says the target held it.
                const auto entry = earlier.find(context.rules.FoldAsciiUpper(file.target));
                if (entry == earlier.end() || entry->second.how == KeptHow::Added ||
                    !file.targetFound || PathExists(entry->second.kept.c_str()))
                    continue;
                Sha256Digest now{};
                DWORD error = 0;
                if (!HashFileSha256(file.target.c_str(), &now, &error) || now != entry->second.oldSha)
                    continue;
                marks.push_back(CMark{&file, UndoKeep::Kept, entry->second.kept,
                                      volume->secondName ? KeepBy::SecondName : KeepBy::Copy});
                continue;
            }
            if (!file.targetFound) {
                marks.push_back(CMark{&file, UndoKeep::Added, std::string(), file.keptBy});
                continue;
            }
            std::string kept;
            if (!KeptName(*volume, file.target, context.rules, kept))
                return NoSet(set, "no free name in " + volume->folder + " for what " +
                                      file.target + " holds");
            marks.push_back(CMark{&file, UndoKeep::Kept, kept,
                                  volume->secondName ? KeepBy::SecondName : KeepBy::Copy});
        }
    }
    // The About file the letter goes to is stamped in place after the run: one
    // that waits for the restart is still the live file then, and a second
    // name would take the letter in. It keeps a copy.
    const std::string aboutFile = ReadControlLetter(context.control, context.rules) != '\0'
                                      ? LetterAboutFile(context.machineRoot, context.rules)
                                      : std::string();
    for (CMark& mark : marks) {
        if (mark.undo == UndoKeep::Kept && !aboutFile.empty() &&
            WaitsForRestart(mark.file->mechanism) &&
            SameFile(mark.file->target, aboutFile, context.rules))
            mark.by = KeepBy::Copy;
    }
    set.keeps = true;
    for (CMark& mark : marks) {
        mark.file->undo = mark.undo;
        if (mark.undo == UndoKeep::Kept) {
            mark.file->keptAs = mark.kept;
            mark.file->keptBy = mark.by;
        }
    }
    for (const CSetVolume& volume : volumes) {
        std::string parent;
        if (GetFolderOf(volume.folder.c_str(), context.rules, parent))
            set.folders.push_back(parent);
        set.folders.push_back(volume.folder);
    }
    // The record's own folder, whatever volume the targets are on.
    const std::string top = UndoFolderIn(context.windowsDir);
    bool listed = false;
    for (const std::string& folder : set.folders)
        listed = listed || context.rules.EqualNoCase(folder.c_str(), top.c_str());
    if (!listed)
        set.folders.insert(set.folders.begin(), top);
    return set;
}

} // namespace vt
