#include "engine/decide/section_plan.h"

#include <utility>

#include "common/control_file.h"
#include "engine/decide/checks.h"
#include "engine/decide/destination.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/sweep_plan.h"
#include "platform/files.h"

namespace vt {

namespace {

// The first list of the section that was cut by its buffer, in words.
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

} // namespace

CSectionPlan PlanSection(const CEntrySection& entry, const CControlReader& control,
                         const CRunContext& context, const CMachineFacts& machine)
{
    CSectionPlan plan;
    plan.section = entry.name;
    plan.entry = entry;
    plan.unreadable = FindCutValue(entry);
    if (!plan.unreadable.empty())
        return plan;
    const CCheckVerdict verdict = CheckEntrySection(entry, context, machine);
    plan.applies = verdict.passes;
    plan.whySkipped = verdict.why;
    if (plan.applies)
        PlanActions(plan, control, context, machine);
    return plan;
}

CPendingRestart ReadPendingRestart(const CRunContext& context)
{
    const CPendingWork pending =
        context.swept ? ReadPendingWork(context) : PendingWorkAfterSweep(context);
    return CPendingRestart{CFileSet(PendingStagingCopies(context, pending), context.rules),
                           CPendingSources(pending, context.rules)};
}

namespace {

// The section's destination; false when none is found, and nothing more is planned.
bool FindDestination(CSectionPlan& plan, const CControlReader& control,
                     const CRunContext& context, const CMachineFacts& machine)
{
    CDestination destination =
        GetDestination(plan.entry.destination, control, context, machine);
    plan.destinationFound = destination.found;
    plan.destination = destination.folder;
    plan.destinationTrace = std::move(destination.trace);
    plan.files.clear();
    plan.landingFolder.clear();
    return plan.destinationFound;
}

void PlanFiles(CSectionPlan& plan, const CRunContext& context, const CPendingRestart& restart,
               CDiskView disk)
{
    // One spelling for every path made from it: the system stores its own form
    // of what it is handed, and the staging list, the sweep and the restart's
    // lists are compared with each other.
    plan.landingFolder =
        context.redirection.RealPath(NormalFolder(plan.destination, context.rules), context.rules);
    for (const std::string& item : plan.entry.file.items)
        plan.files.push_back(PlanFile(item, plan.landingFolder, context, disk, &restart));
}

} // namespace

void PlanActions(CSectionPlan& plan, const CControlReader& control, const CRunContext& context,
                 const CMachineFacts& machine)
{
    if (FindDestination(plan, control, context, machine))
        PlanFiles(plan, context, ReadPendingRestart(context), CDiskView(context.rules));
}

void PlanActions(CSectionPlan& plan, const CControlReader& control, const CRunContext& context,
                 const CMachineFacts& machine, const CPendingRestart& restart,
                 const std::shared_ptr<CDiskNow>& now)
{
    if (FindDestination(plan, control, context, machine))
        PlanFiles(plan, context, restart, CDiskView(context.rules, now));
}

} // namespace vt
