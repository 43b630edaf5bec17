#include "engine/update_run.h"

#include <utility>
#include <vector>

#include "common/program_switches.h"
#include "engine/act/carry_out.h"
#include "engine/act/staging_list.h"
#include "engine/control/entry_section.h"
#include "engine/control/hash_list.h"
#include "engine/decide/planned_run.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/source_hashes.h"
#include "engine/decide/section_plan.h"
#include "engine/decide/replaced_again.h"
#include "engine/decide/section_plans.h"
#include "engine/decide/space_cost.h"
#include "engine/decide/undo_keep.h"
#include "engine/undo_run.h"
#include "engine/tell/outcome_text.h"
#include "engine/tell/run_progress.h"
#include "engine/tell/run_record.h"
#include "platform/files.h"
#include "platform/fs_redirection.h"
#include "platform/path_parts.h"

namespace vt {

CUpdateLibrary::CUpdateLibrary(CRunEnvironment environment)
    : m_environment(std::move(environment))
{
    char program[MAX_PATH];
    if (!GetModulePath(nullptr, program, sizeof program))
        return;
    GetFolderOf(program, CCharRules(m_environment.codePage), m_controlDir);
}

namespace {

// A target whose file changed since it was planned (the program's head taken
// back out of it): the claims of what the run keeps of it take its stamp. Only
// the run's first file onto it finds that file; a later one finds the bytes
// the one before it puts there.
void RestampTarget(CSectionPlans& plans, const std::string& path, const CCharRules& rules)
{
    CFileStamp stamp;
    if (!ReadFileStamp(path.c_str(), stamp))
        return;
    for (size_t i = 0; i < plans.size(); ++i) {
        CSectionPlan* plan = plans.Whole(i);
        if (plan == nullptr)
            continue;
        for (CFilePlan& file : plan->files) {
            if (SameFile(file.target, path, rules)) {
                if (file.targetFound) {
                    file.targetStamp = stamp;
                    file.targetSize = static_cast<DWORD>(stamp.size);
                }
                return;
            }
        }
    }
}

} // namespace

int CUpdateLibrary::SetUpdateFiles(const char* controlFile, const char* title,
                                   int* restartOut)
{
    if (restartOut != nullptr)
        *restartOut = 0;
    // A run no one is to see (the program's /quiet) shows no window at all.
    ProgressDisplayMaker display = m_environment.progressDisplay;
    if (QuietRun())
        display = [](const char*) { return std::unique_ptr<IProgressDisplay>(); };
    CRunProgress progress(title, display, m_environment.clock);
    CRunContext context;
    if (!MakeRunContext(controlFile, m_controlDir, m_environment, context))
        return kNothingApplied;
    if (context.undoAsk == UndoAsk::Undo || context.undoAsk == UndoAsk::Drop) {
        m_controlDir = context.controlDir;
        return context.undoAsk == UndoAsk::Undo ? UndoUpdate(context, progress, restartOut)
                                                : DropUndoSet(context);
    }
    // The control file is read as the program names it; from here on every file
    // of the run is named where it really is (a 32-bit library on 64-bit Windows
    // names the 32-bit system folder SysWOW64, the real one System32), and its
    // calls on them are made so.
    const CRealFileSystem realFiles;
    m_controlDir = context.controlDir;
    // What earlier runs left beside their targets and no restart will use.
    SweepStagingLeftovers(context);
    // What the sweep could not withdraw is still pending, and plans see it so.
    context.swept = true;

    const CControlReader& control = context.control;
    const CMachineFacts machine = ReadMachineFacts(context.machineRoot);
    // Every section is decided before the first file is copied, each on the disk
    // as the sections before it will leave it, so that the bytes of the whole
    // run are known and nothing is copied when any of it is known to fail.
    CRunPlanner planner(context, machine);
    CSectionPlans plans;
    const std::string endsAt = control.VisitEntrySections([&](const std::string& section) {
        progress.Checking(section);
        CSectionPlan plan = planner.Plan(ReadEntrySection(control, section, context.rules), control);
        progress.Planned(plan);
        plans.Add(std::move(plan));
    });
    MarkReplacedAgain(plans, context.rules);
    // What the run keeps to be taken back is planned with it, before the cost.
    const CKeptSetPlan keptSet = PlanKeptSet(plans, context);
    // The record starts once the targets are known: it is never one of them.
    CLibraryRecord record(context);
    const std::string recordPath = record.Path();
    bool headTakenBack = false;
    for (const CSectionPlan& plan : plans)
        headTakenBack = record.StopIfTarget(plan) || headTakenBack;
    if (headTakenBack)
        RestampTarget(plans, recordPath, context.rules);
    record.Begin(context, machine);
    record.KeptSet(keptSet);

    // The room every copy needs is costed, and every value of [Hashes] judged,
    // before the first copy: one that fails, and the run copies nothing at all,
    // rather than leave the product half updated. The sources themselves are
    // checked as their staging copies, all before the first target changes.
    const CHashList hashList = ReadHashList(control, context.rules);
    CSourceHashes hashes(context.rules);
    const CPlannedRun planned =
        DecidePlans(plans, context, hashList, hashes, Room::Costed, HashRead::StagingCopies);
    const std::vector<CVolumeCost>& volumes = planned.volumes;
    const CRunDecision& decision = planned.decision;
    if (!decision.copies) {
        for (const CSectionPlan& plan : plans)
            record.Section(plan, NothingCopied(plan, decision.stop));
        record.Space(volumes);
        record.End(endsAt, decision.result, decision.restartFlag,
                   RunStopText(decision.stop, volumes));
        if (restartOut != nullptr)
            *restartOut = decision.restartFlag;
        return decision.result;
    }
    const CRunResult run = CarryOutRun(plans, context, &progress, &keptSet);
    CRunTally tally;
    size_t i = 0;
    for (const CSectionPlan& plan : plans) {
        record.Section(plan, run.sections[i]);
        tally.Add(run.sections[i].outcome);
        ++i;
    }
    record.Space(volumes);
    // A run that failed and left what targets held for the restart to put
    // back asks for the restart too: the product is whole again only after it.
    const int restartFlag = run.putBackAtRestart > 0 ? 1 : tally.RestartFlag(context.reboot);
    record.End(endsAt, tally.Result(), restartFlag, RunUndoneText(run), RunUndoneLead(run));
    if (restartOut != nullptr)
        *restartOut = restartFlag;
    return tally.Result();
}

} // namespace vt
