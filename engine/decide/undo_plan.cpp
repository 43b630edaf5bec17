#include "engine/decide/undo_plan.h"

#include <map>

#include "common/about_release.h"
#include "common/build_version.h"
#include "common/control_settings.h"
#include "common/version_letter.h"
#include "engine/decide/after_restart.h"
#include "engine/decide/disk_view.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/sweep_plan.h"
#include "engine/decide/undo_keep.h"
#include "platform/disk_space.h"
#include "platform/files.h"
#include "platform/path_parts.h"

namespace vt {

namespace {

CUndoPlan& Stop(CUndoPlan& plan, UndoStop stop, std::string why)
{
    plan.stop = stop;
    plan.why = std::move(why);
    return plan;
}

bool HashOf(const std::string& path, Sha256Digest& digest)
{
    DWORD error = 0;
    return HashFileSha256(path.c_str(), &digest, &error);
}

// The copy beside the target that puts the kept content back, planned as an
// update's file is: the kept file is its source.
CFilePlan PutBackPlan(const CUndoFile& file, const CRunContext& context, CDiskView& disk)
{
    const CCharRules& rules = context.rules;
    CFilePlan plan;
    plan.target = file.kept.target;
    plan.folder = FolderOf(plan.target, rules);
    plan.item = ItemBaseName(plan.target, rules);
    plan.source = file.kept.kept;
    disk.ListFolder(plan.folder);
    plan.sourceAttributes = disk.AttributesNow(plan.source);
    plan.sourceFound = plan.sourceAttributes != INVALID_FILE_ATTRIBUTES;
    plan.sourceStamp = disk.StampNow(plan.source);
    plan.sourceSize = static_cast<DWORD>(plan.sourceStamp.size);
    plan.targetAttributes = disk.Attributes(plan.target);
    plan.targetFound = plan.targetAttributes != INVALID_FILE_ATTRIBUTES;
    if (plan.targetFound) {
        plan.targetStamp = disk.Stamp(plan.target);
        plan.targetSize = static_cast<DWORD>(plan.targetStamp.size);
    }
    plan.mechanism = ChooseMechanism(context.ntPlatform, file.atRestart, plan.targetFound);
    if (!plan.sourceFound) {
        plan.problem = FileProblem::SourceMissing;
        return plan;
    }
    if (disk.IsFolder(plan.target)) {
        plan.problem = FileProblem::TargetIsFolder;
        return plan;
    }
    if (!NameCopies(plan, plan.item, disk, rules))
        return plan;
    RecordEffects(plan, disk);
    return plan;
}

// The About file the update put in place, which the program then stamped with
// the update's letter: without that letter, it is the update's content.
bool StampedUpdateContent(const CKeptFile& kept, const std::string& aboutFile, char letter,
                          const CCharRules& rules)
{
    if (letter == '\0' || aboutFile.empty() || !SameFile(kept.target, aboutFile, rules))
        return false;
    std::string text;
    if (!ReadWholeFile(kept.target.c_str(), kAboutMaxSize, text) ||
        UnstampRelease(text, letter, rules, nullptr) != ReleaseUnstamp::Unstamped)
        return false;
    CSha256 hasher;
    hasher.Update(text.data(), text.size());
    return hasher.Final() == kept.newSha;
}

// Where the target stands against the record: the update's content is there
// (it is put back, or removed), the old one is (nothing to do), or neither.
bool JudgeTarget(CUndoFile& file, const CRunContext& context, const CBuildVersion& version,
                 char letter, std::string& why)
{
    const CKeptFile& kept = file.kept;
    const bool there = PathExists(kept.target.c_str());
    Sha256Digest now{};
    if (there && !HashOf(kept.target, now)) {
        why = kept.target + " cannot be read to be checked (a program that holds it may have "
                            "to be closed first)";
        return false;
    }
    if (there && (now == kept.newSha ||
                  StampedUpdateContent(kept, version.aboutFile, letter, context.rules))) {
        file.step = kept.how == KeptHow::Added ? UndoFileStep::Remove : UndoFileStep::PutBack;
        file.atRestart = HeldByAnother(kept.target.c_str(), context.ntPlatform);
        return true;
    }
    const bool old = kept.how == KeptHow::Added ? !there : there && now == kept.oldSha;
    if (old) {
        file.step = UndoFileStep::AlreadyBack;
        return true;
    }
    why = kept.target + (there ? " has changed since the update (another update, or a program, "
                                 "wrote it): take back any later update first"
                               : " is gone since the update");
    return false;
}

} // namespace

CUndoPlan FindUndoSet(const CRunContext& context)
{
    CUndoPlan plan;
    Sha256Digest key{};
    if (context.windowsDir.empty())
        return Stop(plan, UndoStop::NothingKept,
                    "the Windows folder is not known, where undo sets are kept");
    if (!UndoKeyOf(context, key))
        return Stop(plan, UndoStop::NothingKept, "the control file cannot be read");
    plan.recordPath = UndoRecordPath(context.windowsDir, key);
    plan.setFolder = UndoSetFolder(context.windowsDir, key);
    if (!PathExists(plan.recordPath.c_str()))
        return Stop(plan, UndoStop::NothingKept,
                    "no undo set of this update is kept here (" + plan.recordPath + ")");
    const CUndoRecordRead read = ReadUndoRecord(plan.recordPath);
    if (!read.ok)
        return Stop(plan, UndoStop::RecordDamaged,
                    "the undo set's record " + plan.recordPath + " is damaged: " + read.problem);
    plan.record = read.record;
    if (OneLineField(ReadControlTitle(context.control)) != plan.record.title ||
        key != plan.record.key)
        return Stop(plan, UndoStop::OtherUpdate,
                    "the undo set " + plan.recordPath + " was kept for \"" + plan.record.title +
                        "\", not for this update");

    // A record anyone may edit: a kept file is only ever taken from, and
    // removed in, its set's own folder on its target's volume.
    for (const CKeptFile& kept : plan.record.files) {
        if (kept.kept.empty())
            continue;
        const std::string folder = KeptSetFolderOn(VolumeRoot(kept.target), context, key);
        if (!context.rules.EqualNoCase(FolderOf(kept.kept, context.rules).c_str(), folder.c_str()))
            return Stop(plan, UndoStop::RecordDamaged,
                        "the undo set's record " + plan.recordPath + " names " + kept.kept +
                            ", which is not in the set's folder " + folder);
    }
    return plan;
}

CUndoPlan PlanUndo(const CRunContext& context)
{
    CUndoPlan plan = FindUndoSet(context);
    if (plan.Stops())
        return plan;

    // What the restart is still to do on a target would come after the undo
    // and carry the update back in.
    const CPendingWork pending = PendingWorkAfterSweep(context);
    if (!pending.unreadable.empty())
        return Stop(plan, UndoStop::RestartPending,
                    "the work pending for the restart cannot be read: " + pending.unreadable);
    const CAfterRestart after(pending, context.rules);
    for (const CKeptFile& kept : plan.record.files) {
        const CFileAfterRestart there = after.Of(kept.target);
        if (!there.present || !SameFile(there.from, kept.target, context.rules))
            return Stop(plan, UndoStop::RestartPending,
                        "the next restart replaces or removes " + kept.target +
                            ": restart Windows first, then take the update back");
    }

    plan.letter = ReadControlLetter(context.control, context.rules);
    const CBuildVersion version = ReadBuildVersion(context.machineRoot, context.rules);
    for (const CKeptFile& kept : plan.record.files) {
        CUndoFile file;
        file.kept = kept;
        std::string why;
        if (!JudgeTarget(file, context, version, plan.letter, why))
            return Stop(plan, UndoStop::TargetChanged, why);
        if (file.step == UndoFileStep::PutBack) {
            Sha256Digest held{};
            if (!PathExists(kept.kept.c_str()))
                return Stop(plan, UndoStop::KeptDamaged,
                            "what " + kept.target + " held is no longer kept (" + kept.kept + ")");
            if (!HashOf(kept.kept, held) || held != kept.oldSha)
                return Stop(plan, UndoStop::KeptDamaged,
                            "what is kept of " + kept.target + " (" + kept.kept +
                                ") is not what it held: it was changed since");
        }
        plan.files.push_back(file);
    }

    // The letter comes off only where it is the build version's last; a later
    // update's letter after it means that update came later, and goes back first.
    if (plan.letter != '\0') {
        const char last = LastLetter(version.text, context.rules);
        // A build version that ended with the letter before the update was not
        // stamped by it: the letter stays.
        plan.letterLast = last == plan.letter &&
                          !(version.read && version.text == plan.record.buildVersion);
        if (last != plan.letter && CarriesLetter(version.text.c_str(), plan.letter, context.rules))
            return Stop(plan, UndoStop::LetterNotLast,
                        std::string("the build version ") + version.text + " (" + version.where +
                            ") ends with a later update's letter " + last +
                            ": take that update back first");
    }

    CDiskView disk(context.rules);
    std::map<std::string, size_t> sections;  // folded folder: its section
    std::vector<CSectionPlan> byFolder;
    for (const CUndoFile& file : plan.files) {
        if (file.step != UndoFileStep::PutBack)
            continue;
        CFilePlan put = PutBackPlan(file, context, disk);
        const std::string folder = FolderOf(file.kept.target, context.rules);
        const std::string folded = context.rules.FoldAsciiUpper(folder);
        auto found = sections.find(folded);
        if (found == sections.end()) {
            CSectionPlan section;
            section.section = "undo " + folder;
            section.applies = true;
            section.destinationFound = true;
            section.destination = folder;
            section.landingFolder = folder;
            byFolder.push_back(section);
            found = sections.emplace(folded, byFolder.size() - 1).first;
        }
        if (!put.WillBeTried() && plan.stop == UndoStop::None)
            Stop(plan, UndoStop::PlanFails, file.kept.target + " cannot be put back");
        byFolder[found->second].files.push_back(put);
    }
    plan.plans = CSectionPlans(std::move(byFolder));
    if (plan.Stops())
        return plan;
    plan.volumes = CostRun(plan.plans, context);
    plan.decision = DecideRun(plan.plans, true, plan.volumes, 0);
    if (plan.decision.stop == RunStop::ShortOfSpace) {
        std::string roots;
        for (const CVolumeCost& volume : plan.volumes) {
            if (volume.Short())
                roots += (roots.empty() ? "" : ", ") + volume.root;
        }
        return Stop(plan, UndoStop::ShortOfSpace,
                    "there is less room on " + roots + " than the copies beside the targets need");
    }
    return plan;
}

} // namespace vt
