#include "tools/vtcheck/undo/undo_report.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "common/text_lines.h"
#include "engine/tell/outcome_text.h"
#include "tools/vtcheck/json_writer.h"

namespace vtcheck {

namespace {

// The layout's version: raised when a member changes meaning or goes away.
constexpr int kFormatVersion = 1;

// Why the undo would stop, as a stable name.
const char* StopName(vt::UndoStop stop)
{
    switch (stop) {
    case vt::UndoStop::None: return "none";
    case vt::UndoStop::NothingKept: return "nothing-kept";
    case vt::UndoStop::RecordDamaged: return "record-damaged";
    case vt::UndoStop::OtherUpdate: return "other-update";
    case vt::UndoStop::RestartPending: return "restart-pending";
    case vt::UndoStop::TargetChanged: return "target-changed";
    case vt::UndoStop::KeptDamaged: return "kept-damaged";
    case vt::UndoStop::LetterNotLast: return "letter-not-last";
    case vt::UndoStop::PlanFails: return "plan-fails";
    case vt::UndoStop::ShortOfSpace: return "short-of-space";
    }
    return "";
}

const char* StepName(vt::UndoFileStep step)
{
    switch (step) {
    case vt::UndoFileStep::PutBack: return "put-back";
    case vt::UndoFileStep::Remove: return "remove";
    case vt::UndoFileStep::AlreadyBack: return "already-back";
    }
    return "";
}

std::string StepText(const vt::CUndoFile& file)
{
    switch (file.step) {
    case vt::UndoFileStep::PutBack:
        return file.atRestart ? "put back at the next restart: another program holds it"
                              : "put back now";
    case vt::UndoFileStep::Remove:
        return file.atRestart
                   ? "removed at the next restart (the update added it): another program holds it"
                   : "removed (the update added it)";
    case vt::UndoFileStep::AlreadyBack: return "already as before the update";
    }
    return "";
}

const char* HowName(vt::KeptHow how)
{
    switch (how) {
    case vt::KeptHow::SecondName: return "second-name";
    case vt::KeptHow::Copy: return "copy";
    case vt::KeptHow::Added: return "added";
    }
    return "";
}

std::string LetterText(char letter)
{
    return letter == '\0' ? std::string() : std::string(1, letter);
}

// The plan reads the record unless it found none, or found it damaged.
bool RecordRead(const vt::CUndoPlan& plan)
{
    return plan.stop != vt::UndoStop::NothingKept && plan.stop != vt::UndoStop::RecordDamaged;
}

// One kept file of the record, with what the plan made of it: the plan judges
// the targets in the record's order and stops at the first it cannot take back,
// so a file past its judged ones has no step.
struct CTargetView {
    const vt::CKeptFile* kept = nullptr;
    const vt::CUndoFile* judged = nullptr;  // null: no step planned
    const vt::CFilePlan* putBack = nullptr;  // the copy that puts it back, if planned
};

std::vector<CTargetView> TargetsOf(const vt::CUndoPlan& plan)
{
    std::vector<CTargetView> targets;
    if (!RecordRead(plan))
        return targets;
    for (size_t i = 0; i < plan.record.files.size(); ++i) {
        CTargetView view;
        view.kept = &plan.record.files[i];
        if (i < plan.files.size())
            view.judged = &plan.files[i];
        targets.push_back(view);
    }
    // Each put-back is planned onto its target as the record spells it.
    std::unordered_map<std::string, const vt::CFilePlan*> putBacks;
    for (size_t section = 0; section < plan.plans.size(); ++section) {
        if (const vt::CSectionPlan* whole = plan.plans.Whole(section)) {
            for (const vt::CFilePlan& file : whole->files)
                putBacks.emplace(file.target, &file);
        }
    }
    for (CTargetView& view : targets) {
        if (view.judged == nullptr)
            continue;
        const auto found = putBacks.find(view.judged->kept.target);
        if (found != putBacks.end())
            view.putBack = found->second;
    }
    return targets;
}

// What the set keeps of the target, and whether the plan checked it: a kept
// file is checked against its SHA-256 only where it is to go back, and one
// that fails the check stops the plan.
std::string KeptText(const CTargetView& view)
{
    const vt::CKeptFile& kept = *view.kept;
    std::string text = "kept: " + kept.kept +
                       (kept.how == vt::KeptHow::SecondName ? " (a second name)" : " (a copy)") +
                       ", SHA-256 " + vt::Sha256Hex(kept.oldSha);
    if (view.judged == nullptr)
        return text;
    return text + (view.judged->step == vt::UndoFileStep::PutBack ? ": matches"
                                                                   : ": not needed, not checked");
}

void AddRecordText(vt::CTextLines& out, const vt::CUndoPlan& plan)
{
    // Where no set is kept, the record's path is in why, as the one looked for.
    if (plan.recordPath.empty() || plan.stop == vt::UndoStop::NothingKept)
        return;
    out.Add(0, "undo set: " + plan.recordPath);
    if (!RecordRead(plan))
        return;
    const vt::CUndoRecord& record = plan.record;
    out.Add(1, "title: \"" + record.title + "\"");
    out.Add(1, "time: " + record.time);
    out.Add(1, record.state == vt::UndoSetState::Kept
                   ? std::string("state: kept")
                   : std::string("state: making (what a run that stopped part-way left)"));
    out.Add(1, "letter: " + (record.letter == '\0' ? std::string("none") : LetterText(record.letter)));
    out.Add(1, "build version before: " +
                   (record.buildVersion.empty() ? std::string("none") : record.buildVersion));
}

void AddTargetsText(vt::CTextLines& out, const vt::CUndoPlan& plan)
{
    if (!RecordRead(plan))
        return;
    const std::vector<CTargetView> targets = TargetsOf(plan);
    if (targets.empty()) {
        out.Add(0, "targets: none");
        return;
    }
    out.Add(0, "targets");
    for (const CTargetView& view : targets) {
        out.Add(1, view.kept->target + ": " +
                       (view.judged != nullptr ? StepText(*view.judged)
                                               : std::string("not planned: the undo would stop")));
        if (view.kept->how != vt::KeptHow::Added)
            out.Add(2, KeptText(view));
        if (view.putBack != nullptr && view.putBack->problem != vt::FileProblem::None)
            out.Add(2, "problem: " + vt::FileProblemText(*view.putBack));
    }
}

void WriteRecord(CJsonWriter& json, const vt::CUndoPlan& plan)
{
    json.Key("record");
    if (!RecordRead(plan)) {
        json.Null();
        return;
    }
    const vt::CUndoRecord& record = plan.record;
    json.BeginObject();
    json.Member("state", record.state == vt::UndoSetState::Kept ? "kept" : "making");
    json.Member("key", vt::Sha256Hex(record.key));
    json.Member("control", record.control);
    json.Member("title", record.title);
    json.Member("letter", LetterText(record.letter));
    json.Member("time", record.time);
    json.Member("buildVersion", record.buildVersion);
    json.Member("madeFolders", record.madeFolders);
    json.EndObject();
}

void WriteTarget(CJsonWriter& json, const CTargetView& view)
{
    const vt::CKeptFile& kept = *view.kept;
    const bool added = kept.how == vt::KeptHow::Added;
    json.BeginObject();
    json.Member("target", kept.target);
    json.Member("how", HowName(kept.how));
    json.Member("kept", kept.kept);
    json.Member("oldSize", kept.oldSize);
    json.Member("oldSha256", added ? std::string() : vt::Sha256Hex(kept.oldSha));
    json.Member("newSha256", vt::Sha256Hex(kept.newSha));
    json.Member("step", view.judged != nullptr ? StepName(view.judged->step) : "none");
    json.Member("atRestart", view.judged != nullptr && view.judged->atRestart);
    json.Member("keptMatches",
                view.judged != nullptr && view.judged->step == vt::UndoFileStep::PutBack);
    json.Member("staging", view.putBack != nullptr ? view.putBack->staging : std::string());
    json.Member("problem", view.putBack != nullptr && view.putBack->problem != vt::FileProblem::None
                               ? vt::FileProblemText(*view.putBack)
                               : std::string());
    json.EndObject();
}

} // namespace

int CUndoReport::ExitCode() const
{
    if (!readable)
        return 2;
    if (plan.stop == vt::UndoStop::None)
        return 0;
    return plan.stop == vt::UndoStop::NothingKept ? 1 : 2;
}

CUndoReport BuildUndoReport(const vt::CRunContext& context)
{
    CUndoReport report;
    report.controlFile = context.controlFile;
    report.readable = true;
    report.plan = vt::PlanUndo(context);
    return report;
}

std::string RenderUndoText(const CUndoReport& report)
{
    vt::CTextLines out;
    out.Add(0, "Vtcheck: " + report.controlFile);
    if (!report.readable) {
        out.Add(0, "cannot read the control file: " + report.error);
        out.Add(0, "exit code: " + std::to_string(report.ExitCode()));
        return out.Text();
    }
    const vt::CUndoPlan& plan = report.plan;
    AddRecordText(out, plan);
    AddTargetsText(out, plan);
    if (plan.letter != '\0' && !plan.Stops())
        out.Add(0, plan.letterLast ? "letter " + LetterText(plan.letter) +
                                         " comes off the build version's end"
                                   : "letter " + LetterText(plan.letter) +
                                         ": not at the build version's end, nothing comes off it");
    if (plan.stop == vt::UndoStop::None)
        out.Add(0, "would take the update back");
    else if (plan.stop == vt::UndoStop::NothingKept)
        out.Add(0, "nothing to take back: " + plan.why);
    else
        out.Add(0, "would stop, nothing changed: " + plan.why);
    out.Add(0, "exit code: " + std::to_string(report.ExitCode()));
    return out.Text();
}

std::string RenderUndoJson(const CUndoReport& report, UINT codePage)
{
    CJsonWriter json(codePage);
    json.BeginObject();
    json.Member("format", kFormatVersion);
    json.Member("controlFile", report.controlFile);
    json.Member("readable", report.readable);
    json.Member("error", report.error);
    json.Member("exitCode", report.ExitCode());
    if (report.readable) {
        const vt::CUndoPlan& plan = report.plan;
        json.Member("takesBack", !plan.Stops());
        json.Member("stop", StopName(plan.stop));
        json.Member("why", plan.why);
        json.Member("recordPath", plan.recordPath);
        WriteRecord(json, plan);
        json.Key("files");
        json.BeginArray();
        for (const CTargetView& view : TargetsOf(plan))
            WriteTarget(json, view);
        json.EndArray();
        json.Member("letter", LetterText(plan.letter));
        json.Member("letterLast", plan.letterLast);
    }
    json.EndObject();
    return json.Text();
}

} // namespace vtcheck
