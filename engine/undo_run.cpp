#include "engine/undo_run.h"

#include <vector>

#include "common/program_switches.h"
#include "common/undo_record.h"
#include "engine/act/carry_out.h"
#include "engine/act/staging_list.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/space_cost.h"
#include "engine/decide/undo_plan.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_tally.h"
#include "engine/tell/outcome_text.h"
#include "engine/tell/run_record.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/path_parts.h"

namespace vt {

namespace {

// The folders of the set that hold its files (VtUndo\NAME on each volume),
// and the VtUndo folders they are in: only an empty one goes, so another
// set's stays.
struct CSetFolders {
    std::vector<std::string> sets;
    std::vector<std::string> tops;
};

CSetFolders SetFoldersOf(const CUndoRecord& record, const std::string& recordPath,
                         const CCharRules& rules)
{
    CSetFolders folders;
    const auto add = [&](std::vector<std::string>& list, const std::string& folder) {
        for (const std::string& known : list) {
            if (rules.EqualNoCase(known.c_str(), folder.c_str()))
                return;
        }
        list.push_back(folder);
    };
    for (const CKeptFile& file : record.files) {
        if (!file.kept.empty())
            add(folders.sets, FolderOf(file.kept, rules));
    }
    for (const std::string& folder : folders.sets)
        add(folders.tops, FolderOf(folder, rules));
    add(folders.tops, FolderOf(recordPath, rules));
    return folders;
}

// The set's files and the folders that hold them. A stop after it leaves a
// record whose targets are all back, which a second /undo (or /dropundo)
// finishes. False when a file stays.
bool RemoveKeptFiles(const CUndoRecord& record, const CSetFolders& folders)
{
    bool whole = true;
    for (const CKeptFile& file : record.files) {
        if (!file.kept.empty() && PathExists(file.kept.c_str()))
            whole = static_cast<bool>(DeleteFileAt(file.kept.c_str())) && whole;
    }
    if (!whole)
        return false;
    for (const std::string& folder : folders.sets)
        static_cast<void>(RemoveFolderAt(folder.c_str()));
    return true;
}

// The set's record, last, then the VtUndo folders once empty.
bool RemoveRecord(const std::string& recordPath, const CSetFolders& folders)
{
    const std::string scratch = UndoRecordScratch(recordPath);
    if (PathExists(scratch.c_str()))
        static_cast<void>(DeleteFileAt(scratch.c_str()));
    if (!DeleteFileAt(recordPath.c_str()))
        return false;
    for (const std::string& folder : folders.tops)
        static_cast<void>(RemoveFolderAt(folder.c_str()));
    return true;
}

// A removal stopped after the record went leaves the set's folders in the
// Windows folder, empty: they go when nothing is kept (only empty ones do).
void RemoveEmptySetFolders(const CRunContext& context, const CUndoPlan& plan)
{
    if (plan.recordPath.empty())
        return;
    const std::string top = FolderOf(plan.recordPath, context.rules);
    if (PathExists(plan.setFolder.c_str()))
        static_cast<void>(RemoveFolderAt(plan.setFolder.c_str()));
    if (PathExists(top.c_str()))
        static_cast<void>(RemoveFolderAt(top.c_str()));
}

// A target back now gets the read-only, hidden and system attributes it had
// before the update (one a stopped undo put back may still lack them).
void GiveBackAttributes(const CUndoPlan& plan, CLibraryRecord& record)
{
    for (const CUndoFile& file : plan.files) {
        const bool back = (file.step == UndoFileStep::PutBack && !file.atRestart) ||
                          file.step == UndoFileStep::AlreadyBack;
        if (!back || file.kept.oldAttributes == 0)
            continue;
        if (!SetAttributesAt(file.kept.target.c_str(), file.kept.oldAttributes))
            record.Note("undo: " + file.kept.target +
                        ": its bytes are back, its read-only, hidden or system attributes not");
    }
}

// A file the update added goes: now, or, held by another program on the NT
// family, at the next restart. False when it stays.
bool RemoveAdded(const CUndoFile& file, bool ntPlatform, bool& atRestart)
{
    const char* target = file.kept.target.c_str();
    if (DeleteFileAt(target))
        return true;
    if (ntPlatform && MoveFileWithFlags(target, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        atRestart = true;
        return true;
    }
    return false;
}

} // namespace

int UndoUpdate(CRunContext& context, CRunProgress& progress, int* restartOut)
{
    // What earlier runs left beside their targets goes first, as in a run.
    SweepStagingLeftovers(context);
    context.swept = true;
    const CMachineFacts machine = ReadMachineFacts(context.machineRoot);
    CLibraryRecord record(context);
    record.Begin(context, machine);
    record.Note("undo: taking the update back");

    CUndoPlan plan = PlanUndo(context);
    if (plan.stop == UndoStop::NothingKept) {
        RemoveEmptySetFolders(context, plan);
        record.EndUndo(kNothingKept, 0, "undo: nothing to take back", plan.why);
        return kNothingKept;
    }
    const std::vector<CVolumeCost>& volumes = plan.volumes;
    if (plan.Stops()) {
        const RunStop stop =
            plan.decision.stop != RunStop::None ? plan.decision.stop : RunStop::PlanFails;
        for (const CSectionPlan& section : plan.plans)
            record.Section(section, NothingCopied(section, stop));
        record.Space(volumes);
        record.EndUndo(kSomethingFailed, 0, "undo: stopped, nothing changed",
                       plan.stop == UndoStop::ShortOfSpace ? RunStopText(stop, volumes) : plan.why);
        return kSomethingFailed;
    }
    record.Note("undo: the undo set " + plan.recordPath + " of \"" + plan.record.title +
                "\", kept " + plan.record.time);
    const CRunResult run = CarryOutRun(plan.plans, context, &progress);
    CRunTally tally;
    size_t i = 0;
    for (const CSectionPlan& section : plan.plans) {
        record.Section(section, run.sections[i]);
        tally.Add(run.sections[i].outcome);
        ++i;
    }
    record.Space(volumes);
    if (tally.Result() == kSomethingFailed) {
        const int restartFlag = run.putBackAtRestart > 0 ? 1 : 0;
        if (restartOut != nullptr)
            *restartOut = restartFlag;
        record.EndUndo(kSomethingFailed, restartFlag, "undo: " + RunUndoneLead(run),
                       RunUndoneText(run));
        return kSomethingFailed;
    }

    // Every kept file is back (or waits for the restart as the copy beside its
    // target): what the update added goes, then the folders it made, emptied.
    bool atRestart = false;
    for (const CSectionPlan& section : plan.plans) {
        for (const CFilePlan& file : section.files)
            atRestart = atRestart || WaitsForRestart(file.mechanism);
    }
    std::string stays;
    for (const CUndoFile& file : plan.files) {
        if (file.step == UndoFileStep::AlreadyBack) {
            record.Note("undo: " + file.kept.target + ": already as it was before the update");
            continue;
        }
        if (file.step != UndoFileStep::Remove)
            continue;
        bool later = false;
        if (RemoveAdded(file, context.ntPlatform, later))
            record.Note("undo: " + file.kept.target + ": removed (the update added it)" +
                        (later ? ", at the next restart" : ""));
        else
            stays += (stays.empty() ? "" : ", ") + file.kept.target;
        atRestart = atRestart || later;
    }
    for (auto it = plan.record.madeFolders.rbegin(); it != plan.record.madeFolders.rend(); ++it)
        static_cast<void>(RemoveFolderAt(it->c_str()));
    const int restartFlag = atRestart ? 1 : 0;
    if (restartOut != nullptr)
        *restartOut = restartFlag;
    if (!stays.empty()) {
        // The set stays, so that a second /undo, once nothing holds them,
        // removes what is left.
        record.EndUndo(kSomethingFailed, restartFlag,
                       "undo: every kept file was put back, but not everything the update added "
                       "could be removed",
                       stays);
        return kSomethingFailed;
    }
    // The attributes come back once the set's files are gone (a kept second
    // name shares its target's, and one read-only again could not be
    // removed), and before its record goes, so that a second /undo still
    // gives them back after a stop.
    const CSetFolders folders = SetFoldersOf(plan.record, plan.recordPath, context.rules);
    const bool filesGone = RemoveKeptFiles(plan.record, folders);
    GiveBackAttributes(plan, record);
    if (!filesGone || !RemoveRecord(plan.recordPath, folders))
        record.Note("undo: the undo set could not be removed whole (" + plan.recordPath +
                    "): /dropundo removes it");
    TellLetterOff(plan.letterLast);
    record.EndUndo(kAllApplied, restartFlag, "undo", restartFlag != 0
                                                        ? "taken back; files in use at the next restart"
                                                        : "taken back");
    return kAllApplied;
}

int DropUndoSet(CRunContext& context)
{
    const CMachineFacts machine = ReadMachineFacts(context.machineRoot);
    CLibraryRecord record(context);
    record.Begin(context, machine);
    // Removing the set needs its record and nothing of the targets.
    const CUndoPlan plan = FindUndoSet(context);
    if (plan.stop == UndoStop::NothingKept) {
        RemoveEmptySetFolders(context, plan);
        record.EndUndo(kNothingKept, 0, "undo set: nothing to remove", plan.why);
        return kNothingKept;
    }
    if (plan.Stops()) {
        // Without a record it can read, nothing proves a file the set's.
        record.EndUndo(kSomethingFailed, 0, "undo set: not removed", plan.why);
        return kSomethingFailed;
    }
    const CSetFolders folders = SetFoldersOf(plan.record, plan.recordPath, context.rules);
    if (!RemoveKeptFiles(plan.record, folders) || !RemoveRecord(plan.recordPath, folders)) {
        record.EndUndo(kSomethingFailed, 0, "undo set: not removed whole", plan.recordPath);
        return kSomethingFailed;
    }
    record.EndUndo(kAllApplied, 0, "undo set: removed", plan.recordPath);
    return kAllApplied;
}

} // namespace vt
