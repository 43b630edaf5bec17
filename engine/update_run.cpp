#include "engine/update_run.h"

#include <utility>
#include <vector>

#include "common/program_switches.h"
#include "engine/act/replace_files.h"
#include "engine/act/staging_list.h"
#include "engine/control/entry_section.h"
#include "engine/control/hash_list.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/source_hashes.h"
#include "engine/decide/section_plan.h"
#include "engine/decide/section_plans.h"
#include "engine/tell/run_progress.h"
#include "engine/tell/run_record.h"
#include "platform/files.h"
#include "platform/path_parts.h"

namespace vt {

CSectionPlan PlanEntrySection(const std::string& section, const CControlReader& control,
                              const CRunContext& context, const CMachineFacts& machine)
{
    const CEntrySection entry = ReadEntrySection(control, section, context.rules);
    return PlanSection(entry, control, context, machine);
}

CSectionResult NothingCopied(const CSectionPlan& plan)
{
    CSectionResult result;
    if (plan.unreadable.empty() && !plan.applies)
        return result;
    result.outcome = SectionOutcome::Failed;
    if (!plan.FilesWillBeTried())
        return result;
    for (const CFilePlan& file : plan.files) {
        CFileResult failed;
        failed.failedStep =
            file.WillBeTried() ? FailedStep::AnotherSourceFailed : FailedStep::PlanProblem;
        failed.problem = file.problem;
        result.files.push_back(failed);
    }
    return result;
}

bool ChangesTheDisk(const CSectionPlan& plan)
{
    if (!plan.FilesWillBeTried())
        return false;
    for (const CFilePlan& file : plan.files) {
        if (file.WillBeTried())
            return true;
    }
    return false;
}

CUpdateLibrary::CUpdateLibrary(CRunEnvironment environment)
    : m_environment(std::move(environment))
{
    char program[MAX_PATH];
    if (!GetModulePath(nullptr, program, sizeof program))
        return;
    GetFolderOf(program, CCharRules(m_environment.codePage), m_controlDir);
}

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
    m_controlDir = context.controlDir;
    // What earlier runs left beside their targets and no restart will use.
    SweepStagingLeftovers(context);
    // What the sweep could not withdraw is still pending, and plans see it so.
    context.swept = true;

    const CControlReader& control = context.control;
    const CMachineFacts machine = ReadMachineFacts(context.machineRoot);
    // Every section is decided before the first file is copied, so that the bytes
    // of the whole run are known. A decision holds until a section changes the
    // disk; the sections after that one are decided again, on the disk as it
    // leaves it, as if each had been decided just before it was carried out.
    CSectionPlans plans;
    const std::string endsAt = control.VisitEntrySections([&](const std::string& section) {
        progress.Checking(section);
        CSectionPlan plan = PlanEntrySection(section, control, context, machine);
        progress.Planned(plan);
        plans.Add(std::move(plan));
    });
    // The record starts once the targets are known: it is never one of them.
    CLibraryRecord record(context);
    for (const CSectionPlan& plan : plans)
        record.StopIfTarget(plan);
    record.Begin(context, machine);

    CRunTally tally;
    // Every source is checked before the first copy: one that fails, and the
    // run copies nothing at all, rather than leave the product half updated.
    const CHashList hashList = ReadHashList(control, context.rules);
    CSourceHashes hashes(context.rules);
    const CRunDecision decision =
        DecideRun(plans, CheckSourcesBeforeCopy(plans, hashList, hashes), context.reboot);
    if (!decision.copies) {
        for (const CSectionPlan& plan : plans)
            record.Section(plan, NothingCopied(plan));
        record.End(endsAt, decision.result, decision.restartFlag);
        if (restartOut != nullptr)
            *restartOut = decision.restartFlag;
        return decision.result;
    }
    bool diskChanged = false;
    for (CSectionPlan& plan : plans) {
        if (diskChanged) {
            progress.Checking(plan.section);
            CSectionPlan again = PlanEntrySection(plan.section, control, context, machine);
            CheckSourcesAfterCopyBegan(again, hashList, hashes);
            progress.Replanned(plan, again);
            plan = std::move(again);
            record.StopIfTarget(plan);
        }
        const CSectionResult result = CarryOutSection(plan, context, &progress);
        diskChanged = diskChanged || ChangesTheDisk(plan);
        record.Section(plan, result);
        tally.Add(result.outcome);
        plan = CSectionPlan();  // done with: a large control file need not stay whole
    }

    const int restartFlag = tally.RestartFlag(context.reboot);
    record.End(endsAt, tally.Result(), restartFlag);
    if (restartOut != nullptr)
        *restartOut = restartFlag;
    return tally.Result();
}

} // namespace vt
