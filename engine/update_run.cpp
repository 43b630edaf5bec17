#include "engine/update_run.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/act/replace_files.h"
#include "engine/act/staging_record.h"
#include "engine/control/entry_section.h"
#include "engine/decide/section_plan.h"
#include "engine/tell/run_record.h"
#include "platform/files.h"

namespace vt {

CSectionPlan PlanEntrySection(const std::string& section, const CControlReader& control,
                              const CRunContext& context, const CMachineFacts& machine)
{
    const CEntrySection entry = ReadEntrySection(control, section, context.rules);
    return PlanSection(entry, control, context, machine);
}

CSectionSteps CSectionSteps::Standard()
{
    CSectionSteps steps;
    steps.plan = PlanEntrySection;
    steps.carryOut = [](const CSectionPlan& plan, const CRunContext& context,
                        CRunProgress& progress) { return CarryOutSection(plan, context, &progress); };
    return steps;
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

namespace {

// Only the outcome is known: the plan names the section alone, and the outcome
// waits for the section to be carried out.
CSectionSteps ScriptedSteps(CUpdateLibrary::SectionApplier apply)
{
    auto outcomes = std::make_shared<std::map<std::string, SectionOutcome>>();
    CSectionSteps steps;
    steps.plan = [apply, outcomes](const std::string& section, const CControlReader& control,
                                   const CRunContext& context, const CMachineFacts& machine) {
        const SectionOutcome outcome = apply(section, control, context, machine);
        (*outcomes)[section] = outcome;
        CSectionPlan plan;
        plan.section = section;
        plan.fits = outcome != SectionOutcome::Skipped;
        plan.destinationFound = plan.fits;
        return plan;
    };
    steps.carryOut = [outcomes](const CSectionPlan& plan, const CRunContext&, CRunProgress&) {
        CSectionResult result;
        result.outcome = (*outcomes)[plan.section];
        return result;
    };
    return steps;
}

} // namespace

CUpdateLibrary::CUpdateLibrary(CRunEnvironment environment, SectionApplier apply)
    : CUpdateLibrary(std::move(environment), ScriptedSteps(std::move(apply)))
{
}

CUpdateLibrary::CUpdateLibrary(CRunEnvironment environment, CSectionSteps steps)
    : m_environment(std::move(environment)), m_steps(std::move(steps))
{
    char program[MAX_PATH];
    if (!GetModulePath(nullptr, program, sizeof program))
        return;
    if (const char* slash = CCharRules(m_environment.codePage).FindLastChar(program, '\\'))
        m_controlDir.assign(program, static_cast<size_t>(slash - program));
}

int CUpdateLibrary::SetUpdateFiles(const char* controlFile, const char* title,
                                   int* restartOut)
{
    if (restartOut != nullptr)
        *restartOut = 0;
    CRunProgress progress(title, m_environment.progressDisplay, m_environment.clock);
    CRunContext context;
    if (!MakeRunContext(controlFile, m_controlDir, m_environment, context))
        return kNothingApplied;
    m_controlDir = context.controlDir;
    // What earlier runs left beside their targets and no restart will use.
    SweepStagingLeftovers(context);

    const CControlReader control(context.controlFile);
    const CMachineFacts machine = ReadMachineFacts(context.machineRoot);
    CLibraryRecord record(context);
    record.Begin(context, machine);

    // Every section is decided before the first file is copied, so that the bytes
    // of the whole run are known. A decision holds until a section changes the
    // disk; the sections after that one are decided again, on the disk as it
    // leaves it, as if each had been decided just before it was carried out.
    std::vector<CSectionPlan> plans;
    const std::string endsAt = control.VisitEntrySections([&](const std::string& section) {
        progress.Checking(section);
        plans.push_back(m_steps.plan(section, control, context, machine));
        progress.Planned(plans.back());
    });

    CRunTally tally;
    bool diskChanged = false;
    for (CSectionPlan& plan : plans) {
        if (diskChanged) {
            progress.Checking(plan.section);
            CSectionPlan again = m_steps.plan(plan.section, control, context, machine);
            progress.Replanned(plan, again);
            plan = std::move(again);
        }
        const CSectionResult result = m_steps.carryOut(plan, context, progress);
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
