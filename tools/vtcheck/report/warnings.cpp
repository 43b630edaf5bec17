// Every check, one section at a time, and the warnings in the order they are told.
#include "tools/vtcheck/report/warnings.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/library_path.h"
#include "common/quote.h"
#include "common/record_guard.h"
#include "engine/control/hash_list.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/section_plan.h"
#include "tools/vtcheck/report/warning_checks.h"

namespace vtcheck {

namespace {

// The section's destination and files as they would be if it applied here:
// every section the updater reads is checked, whatever this machine is. Files
// are planned into the empty folder when no destination is found.
vt::CSectionPlan PlanAsIfApplied(const vt::CSectionPlan& plan, const vt::CControlReader& control,
                                 const vt::CRunContext& context,
                                 const vt::CMachineFacts& machine,
                                 const std::shared_ptr<const vt::CPendingRestart>& restart,
                                 const std::shared_ptr<vt::CDiskNow>& now)
{
    vt::CSectionPlan whatIf = plan;
    // Each on its own, as if it were the only section of the run.
    if (!whatIf.applies)
        vt::CRunPlanner(context, machine, now, restart).PlanActions(whatIf, control);
    if (!whatIf.destinationFound) {
        vt::CDiskView disk(context.rules, now);
        for (const std::string& item : whatIf.entry.file.items)
            whatIf.files.push_back(vt::PlanFile(item, "", context, disk));
    }
    return whatIf;
}

} // namespace

std::vector<CWarning> FindWarnings(const vt::CControlReader& control,
                                   const vt::CRunContext& context,
                                   const vt::CMachineFacts& machine, const CCheckReport& report)
{
    CWarningList list;
    CheckControlSettings(report.control, list);
    CheckControlKeys(control, list);

    const vt::CHashList hashes = vt::ReadHashList(control, context.rules);
    const std::string& library = report.control.settings.libraryPath;
    vt::CRecordGuard guard =
        report.control.settings.logFile.empty()
            ? vt::CRecordGuard(context.rules)
            : vt::UpdateFilesGuard(
                  context.control, context.controlFile,
                  library.empty() ? std::string() : vt::LibraryFileLoaded(library, context.rules),
                  context.windowsDir, context.machineRoot, context.rules);

    // One section at a time, planned as if it applied, checked and let go: a
    // control file of many sections is never held planned whole. What is told
    // keeps the order of the kinds: the never-read sections first, which need
    // every reference, then each section's own, then those across sections.
    // Nothing changes while Vtcheck looks: the restart's pending work is read
    // once, and each name on the disk asked once for all the sections.
    const std::shared_ptr<const vt::CPendingRestart> restart = vt::ReadPendingRestart(context);
    const auto now = std::make_shared<vt::CDiskNow>(context.rules);
    std::set<std::string> referenced;
    std::vector<CWarning> ownWarnings;
    std::vector<CWarning> sameTargets;
    std::vector<CWarning> hashFailed;
    std::vector<CWarning> hashMissing;
    std::set<std::string> items;
    for (size_t i = 0; i < report.sections.size(); ++i) {
        // A skipped section is kept by its reason alone: read again for its
        // values, and skipped for the reason the checks gave it.
        vt::CSectionPlan plan = report.sections.At(i);
        if (report.sections.Whole(i) == nullptr)
            plan.entry = vt::ReadEntrySection(control, plan.section, context.rules);
        const vt::CSectionPlan whatIf = PlanAsIfApplied(plan, control, context, machine, restart, now);
        for (const vt::CMacroUse& use : whatIf.destinationTrace.macros) {
            if (use.kind == vt::MacroKind::SectionReference)
                referenced.insert(context.rules.FoldAsciiUpper(use.name));
        }
        CWarningList own;
        CheckLists(whatIf, context.rules, own);
        CheckTrace(control, whatIf.section, whatIf.destinationTrace, context.rules, own);
        CheckFiles(whatIf.section, whatIf.destinationFound ? whatIf.landingFolder : std::string(),
                   whatIf.files, context.rules, own);
        for (CWarning& warning : own.Take())
            ownWarnings.push_back(std::move(warning));
        if (!report.control.settings.logFile.empty() && whatIf.destinationFound) {
            for (const vt::CFilePlan& file : whatIf.files)
                guard.Forbid(file.target, "a target of the update (" + Bracket(whatIf.section) +
                                              " " + vt::Quote(file.item) + ")");
        }
        CheckHashFailed(plan, hashFailed);
        CheckHashItems(whatIf, hashes, context.rules, items, hashMissing);
    }

    CheckSameTargets(report.sections, context.rules, sameTargets);
    CheckNeverRead(control, report, referenced, context.rules, list);
    CheckUnknownKeys(control, report.sections.size(), referenced, context.rules, list);
    for (const std::vector<CWarning>* told : {&ownWarnings, &sameTargets}) {
        for (const CWarning& warning : *told)
            list.Add(warning.kind, warning.section, warning.text);
    }
    CheckRecord(report, guard, list);
    for (const std::vector<CWarning>* told : {&hashFailed, &hashMissing}) {
        for (const CWarning& warning : *told)
            list.Add(warning.kind, warning.section, warning.text);
    }
    CheckHashUnused(hashes, items, context.rules, list);
    CheckSpace(report.volumes, list);
    return list.Take();
}

} // namespace vtcheck
