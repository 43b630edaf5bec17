#include "tools/vtcheck/report/text_output.h"

#include <string>

#include "common/control_text.h"
#include "common/text_lines.h"
#include "engine/tell/outcome_text.h"
#include "engine/tell/plan_text.h"
#include "tools/vtcheck/report/skip_groups.h"

namespace vtcheck {

namespace {

const char* ResultMeaning(int result)
{
    switch (result) {
    case vt::kNothingApplied: return "nothing applies";
    case vt::kAllApplied: return "every section that applies would succeed";
    default: return "a section would fail";
    }
}

// The sweep the next run starts with: every line of the staging list and what
// becomes of it.
void AddSweepText(vt::CTextLines& out, const vt::CSweepPlan& sweep)
{
    if (!sweep.listFound) {
        out.Add(0, "staging list: " + (sweep.listFile.empty() ? std::string("no Windows folder")
                                                              : sweep.listFile + " (none)"));
        return;
    }
    out.Add(0, "staging list: " + sweep.listFile);
    out.Add(1, "the next run's sweep would remove " + std::to_string(sweep.toRemove.size()) +
                   " file(s)");
    if (!sweep.pendingUnreadable.empty())
        out.Add(1, "nothing is removed: " + sweep.pendingUnreadable);
    for (const vt::CSweepItem& item : sweep.items)
        out.Add(1, item.path + ": " + vt::SweepVerdictText(item.verdict) +
                       (item.withdrawsRestartWork
                            ? "; the work this updater left for the restart with it is withdrawn"
                            : ""));
}

// The skipped sections by reason, each reason with the sections it skips.
void AddSkipGroups(vt::CTextLines& out, const CCheckReport& report)
{
    constexpr size_t kRangesShown = 8;
    const std::vector<CSkipGroup> groups = SkipGroups(report, kRangesShown);
    size_t skipped = 0;
    for (const CSkipGroup& group : groups)
        skipped += group.count;
    out.Add(1, std::to_string(skipped) + " sections skipped, for " + std::to_string(groups.size()) +
                   (groups.size() == 1 ? " reason" : " reasons") + " (--all lists each)");
    for (const CSkipGroup& group : groups) {
        out.Add(2, std::to_string(group.count) + (group.count == 1 ? " section" : " sections") +
                       " skipped: " + group.why);
        out.Add(3, RangesText(group));
    }
}

} // namespace

std::string RenderText(const CCheckReport& report, bool listAll)
{
    vt::CTextLines out;
    out.Add(0, "Vtcheck: " + report.controlFile);
    if (!report.readable) {
        out.Add(0, "cannot read the control file: " + report.error);
        out.Add(0, "the program's exit code: " + RunExitCodeText(report));
        out.Add(0, "exit code: " + std::to_string(report.ExitCode()));
        return out.Text();
    }
    vt::AddControlText(out, report.control.settings, report.control.libraryFound);
    vt::AddMachineText(out, report.machine);
    AddSweepText(out, report.sweep);
    out.Add(0, "sections");
    const bool grouped = GroupsSkipped(report, listAll);
    for (size_t i = 0; i < report.sections.size(); ++i) {
        if (grouped && report.sections.SkipReasonOf(i) != vt::CSectionPlans::npos)
            continue;
        vt::AddSectionText(out, report.sections.At(i), report.OutcomeOf(i));
    }
    if (grouped)
        AddSkipGroups(out, report);
    out.Add(1, "[" + report.endsAt + "] ends the list: no Method");
    vt::AddSpaceLines(out, 0, report.volumes);
    if (report.keptSet.asked && report.keptSet.keeps && report.keptSet.continues)
        out.Add(0, "undo set: kept in the set an earlier run of this update began (" +
                       report.keptSet.recordPath + "): only what it does not hold yet");
    else if (report.keptSet.asked)
        out.Add(0, report.keptSet.keeps
                       ? "undo set: kept (" + report.keptSet.recordPath +
                             "): Vtrefresh /undo can take the update back"
                       : "undo set: none kept: " + report.keptSet.why);
    // The order of the run: a failure anywhere leaves the product as it was.
    if (!report.volumes.empty())
        out.Add(0, "order: every copy beside its target first, then the replacements; a step "
                   "that fails takes back every step before it");
    if (report.stop != vt::RunStop::None)
        out.Add(0, "nothing changed: " + vt::RunStopText(report.stop, report.volumes));
    out.Add(0, "result: " + std::to_string(report.result) + " (" + ResultMeaning(report.result) +
                   "), restart flag " + std::to_string(report.restartFlag));
    out.Add(0, "the program's exit code: " + RunExitCodeText(report));
    if (report.warnings.empty()) {
        out.Add(0, "warnings: none");
    } else {
        out.Add(0, "warnings: " + std::to_string(report.warnings.size()));
        for (const CWarning& warning : report.warnings)
            out.Add(1, std::string(WarningKindName(warning.kind)) + ": " + warning.text);
    }
    out.Add(0, "exit code: " + std::to_string(report.ExitCode()));
    return out.Text();
}

} // namespace vtcheck
