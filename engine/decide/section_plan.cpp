#include "engine/decide/section_plan.h"

#include <memory>
#include <utility>

#include "common/control_file.h"
#include "engine/decide/checks.h"
#include "engine/decide/destination.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/sweep_plan.h"
#include "platform/files.h"

namespace vt {

std::string FindCutValue(const CEntrySection& entry)
{
    const struct {
        const char* key;
        const CListValue& list;
        size_t size;
    } lists[] = {
        {kKeyOs, entry.os, kListSize},         {kKeyAvailableVer, entry.availableVer, kListSize},
        {kKeyPort, entry.port, kListSize},     {kKeyMdl, entry.mdl, kListSize},
        {kKeyModel, entry.model, kListSize},   {kKeyFile, entry.file, kFileListSize},
    };
    for (const auto& list : lists) {
        if (!list.list.fits)
            return std::string(list.key) + " is longer than " + std::to_string(list.size - 1) +
                   " characters: it cannot be read whole";
    }
    return std::string();
}

std::shared_ptr<const CPendingRestart> ReadPendingRestart(const CRunContext& context)
{
    const CPendingWork pending =
        context.swept ? ReadPendingWork(context) : PendingWorkAfterSweep(context);
    // The claimed copies the work moves: this updater's own work, superseded by
    // a later run rather than stood aside for.
    CFileSet copies(PendingStagingCopies(context, pending), context.rules);
    CPendingSources foreignOnto = CPendingSources::Onto(pending, copies, context.rules);
    return std::make_shared<const CPendingRestart>(CPendingRestart{
        std::move(copies), CPendingSources(pending, context.rules), std::move(foreignOnto)});
}

std::shared_ptr<const CPendingRestart> NoPendingRestart(const CCharRules& rules)
{
    const CPendingWork none;
    return std::make_shared<const CPendingRestart>(CPendingRestart{
        CFileSet({}, rules), CPendingSources(none, rules), CPendingSources(none, rules)});
}

CRunPlanner::CRunPlanner(const CRunContext& context, const CMachineFacts& machine)
    : m_context(context),
      m_machine(machine),
      m_disk(context.rules, std::make_shared<CDiskNow>(context.rules, MachineReads(context)))
{
}

CRunPlanner::CRunPlanner(const CRunContext& context, const CMachineFacts& machine,
                         std::shared_ptr<CDiskNow> now,
                         std::shared_ptr<const CPendingRestart> restart)
    : m_context(context),
      m_machine(machine),
      m_disk(context.rules, std::move(now)),
      m_restart(std::move(restart))
{
}

CRunPlanner::~CRunPlanner() = default;

CSectionPlan CRunPlanner::Plan(const CEntrySection& entry, const CControlReader& control)
{
    // A section that cannot be read whole is never checked.
    if (!FindCutValue(entry).empty())
        return Plan(entry, control, CCheckVerdict());
    return Plan(entry, control, CheckEntrySection(entry, m_context, m_machine));
}

CSectionPlan CRunPlanner::Plan(const CEntrySection& entry, const CControlReader& control,
                               const CCheckVerdict& verdict)
{
    CSectionPlan plan;
    plan.section = entry.name;
    plan.entry = entry;
    plan.unreadable = FindCutValue(entry);
    if (!plan.unreadable.empty())
        return plan;
    plan.applies = verdict.passes;
    plan.whySkipped = verdict.why;
    if (plan.applies)
        PlanActions(plan, control);
    return plan;
}

void CRunPlanner::PlanActions(CSectionPlan& plan, const CControlReader& control)
{
    CDestination destination =
        GetDestination(plan.entry.destination, control, m_context, m_machine);
    plan.destinationFound = destination.found;
    plan.destination = destination.folder;
    plan.destinationTrace = std::move(destination.trace);
    plan.files.clear();
    plan.landingFolder.clear();
    if (!plan.destinationFound)
        return;
    // One spelling for every path made from it: the system stores its own form
    // of what it is handed, and the staging list, the sweep and the restart's
    // lists are compared with each other.
    plan.landingFolder = m_context.redirection.RealPath(
        NormalFolder(plan.destination, m_context.rules), m_context.rules);
    if (m_restart == nullptr)
        m_restart = ReadPendingRestart(m_context);
    // The section's targets first: a copy named like one of them would be in
    // its way when it is put in place.
    for (const std::string& item : plan.entry.file.items) {
        const std::string target = TargetOf(item, plan.landingFolder, m_context.rules);
        if (!target.empty())
            m_disk.Reserve(target);
    }
    for (const std::string& item : plan.entry.file.items)
        plan.files.push_back(
            PlanFile(item, plan.landingFolder, m_context, m_disk, m_restart.get()));
}

CSectionPlan PlanSection(const CEntrySection& entry, const CControlReader& control,
                         const CRunContext& context, const CMachineFacts& machine)
{
    CRunPlanner planner(context, machine);
    return planner.Plan(entry, control);
}

} // namespace vt
