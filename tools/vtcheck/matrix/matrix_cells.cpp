/*
 * Plans one cell: builds a machine in memory from a kind of Windows and a product state, runs the
 * applying sections through the planner and the run's decision, and turns the result into a
 * CMatrixCell. Plans are added in the order of the applying list, so position i means the same
 * section in the plans, in the decision's outcomes and in that list. The helpers read the finished
 * plans for the cell's outcome, for folders that land elsewhere and for targets written twice.
 */
#include "tools/vtcheck/matrix/matrix_cells.h"

#include <memory>
#include <string>

#include "engine/decide/disk_view.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/planned_run.h"
#include "engine/decide/replaced_again.h"
#include "engine/decide/section_plan.h"
#include "engine/tell/outcome_text.h"
#include "platform/files.h"
#include "tools/vtcheck/matrix/described_machine.h"
#include "tools/vtcheck/matrix/matrix_machines.h"

namespace vtcheck {

namespace {

// The restart flag counts only when all sections were applied. A result that is neither "nothing"
// nor "all" makes the whole cell a failure, even if some of its sections succeeded.
CellOutcome OutcomeOf(const vt::CRunDecision& decision)
{
    if (decision.result == vt::kNothingApplied)
        return CellOutcome::Nothing;
    if (decision.result != vt::kAllApplied)
        return CellOutcome::Fail;
    return decision.restartFlag != 0 ? CellOutcome::AtRestart : CellOutcome::Now;
}

// Where a section's files land when that is not the folder its destination
// names, as the author wrote it: under %WINDIR% where it is there.
std::string LandsIn(const vt::CSectionPlan& plan, const vt::CRunContext& machine)
{
    const vt::CCharRules& rules = machine.rules;
    // Without a resolved destination there is no named folder to compare with, and the empty
    // answer reads as "lands where named".
    if (!plan.destinationFound)
        return std::string();
    const std::string named = vt::NormalFolder(plan.destination, rules);
    if (rules.EqualNoCase(named.c_str(), plan.landingFolder.c_str()))
        return std::string();
    const std::string& windows = machine.redirection.windowsDir;
    // With a Windows folder of C:\WINDOWS, a landing folder of C:\WINDOWS\SysWOW64 is told as
    // %WINDIR%\SysWOW64. The empty test matters because each path starts with an empty text.
    if (!windows.empty() && rules.StartsWithNoCase(plan.landingFolder.c_str(), windows.c_str()))
        return "%WINDIR%" + plan.landingFolder.substr(windows.size());
    return plan.landingFolder;
}

void FindOverwrites(const vt::CSectionPlans& plans, const std::vector<size_t>& applying,
                    const vt::CCharRules& rules, CMatrixCell& cell)
{
    // The write records give positions in this list, so it keeps the order of the plans, and
    // applying[] turns a position back into a section index.
    std::vector<const vt::CSectionPlan*> whole;
    for (size_t i = 0; i < plans.size(); ++i)
        whole.push_back(plans.Whole(i));
    for (const auto& same : vt::SameTargets(whole, vt::Writes::Named, rules)) {
        // Each earlier write is set against the last one alone. If sections 1, 2 and 4 write one
        // target with three different items, two overwrites are recorded, 1 by 4 and 2 by 4, and
        // none of 1 by 2.
        const vt::CTargetWrite& last = same.back();
        const std::string& lastItem = whole[last.plan]->files[last.file].item;
        for (const vt::CTargetWrite& write : same) {
            const std::string& item = whole[write.plan]->files[write.file].item;
            // Two items of one section are a warning of their own (same-target),
            // and one item is one file, whichever sections copy it.
            if (write.plan == last.plan || rules.EqualNoCase(item.c_str(), lastItem.c_str()))
                continue;
            cell.overwrites.push_back(CCellOverwrite{applying[write.plan], item,
                                                     applying[last.plan], lastItem,
                                                     vt::ItemBaseName(lastItem, rules)});
        }
    }
}

} // namespace

CMatrixCell PlanCell(const CCellMachine& cellMachine, const std::vector<size_t>& applying,
                     const std::vector<vt::CEntrySection>& entries,
                     const vt::CSharedChecks& checks, const vt::CRunContext& context,
                     const vt::CHashList& list, vt::CSourceHashes& hashes)
{
    const CMachineKind& kind = cellMachine.kind;
    const vt::CCharRules& rules = context.rules;
    // The changes go to a copy, so the caller's context stays as it was for the next cell.
    vt::CRunContext machine = context;
    machine.winVer = kind.winVer;
    machine.ntPlatform = kind.ntPlatform;
    machine.redirection = DescribedRedirection(kind);
    // The copy of the context keeps a bare pointer to this object, so it must live until planning
    // and deciding are over.
    const CDescribedMachine described(
        context.controlDir, rules, machine.redirection.windowsDir,
        DescribedSystemFolder(kind),
        cellMachine.state.generation != 0 ? std::string(kDescribedProductFolder) : std::string());
    machine.machineReads = &described;
    const vt::CMachineFacts facts = DescribeProduct(cellMachine.state);
    vt::CRunPlanner planner(machine, facts, std::make_shared<vt::CDiskNow>(rules, described),
                            vt::NoPendingRestart(rules));
    vt::CSectionPlans plans;
    // The planner sets the verdict aside where a value is cut by its buffer.
    for (size_t s : applying)
        plans.Add(planner.Plan(entries[s], context.control, checks.Passed(cellMachine.product, s)));
    // This takes the plans as a set, so it comes after the last one is added and before the
    // decision reads them.
    vt::MarkReplacedAgain(plans, rules);
    const vt::CPlannedRun run = vt::DecidePlans(plans, machine, list, hashes, vt::Room::Unknown);

    CMatrixCell cell;
    cell.result = run.decision.result;
    cell.outcome = OutcomeOf(run.decision);
    for (size_t i = 0; i < applying.size(); ++i) {
        const vt::CSectionPlan& plan = *plans.Whole(i);
        CCellSection section;
        section.section = applying[i];
        section.outcome = run.decision.outcomes[i];
        if (section.outcome == vt::SectionOutcome::Failed) {
            section.why = vt::SectionProblemText(plan);
            // A section can fail with no problem of its own when the run as a whole stops; the
            // reason is then the run's.
            if (section.why.empty())
                section.why = vt::RunStopText(run.decision.stop, run.volumes);
        }
        // A non-empty landsIn also tells BuildMatrix to keep the 64-bit rows, so it is filled for
        // those machines alone.
        if (kind.wow64)
            section.landsIn = LandsIn(plan, machine);
        section.registryRead = plan.destinationTrace.registryRead;
        for (const vt::CMacroUse& use : plan.destinationTrace.macros) {
            // Names are folded so that references differing only in ASCII case count as one when
            // the findings gather them.
            if (use.kind == vt::MacroKind::SectionReference)
                section.references.push_back(rules.FoldAsciiUpper(use.name));
        }
        cell.sections.push_back(section);
    }
    FindOverwrites(plans, applying, rules, cell);
    return cell;
}

} // namespace vtcheck
