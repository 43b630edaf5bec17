#include "engine/act/carry_out.h"

#include <string>
#include <unordered_set>

#include "engine/act/replace_files.h"
#include "engine/act/staging_list.h"
#include "engine/act/undo_set.h"
#include "engine/decide/replaced_again.h"
#include "engine/decide/run_decision.h"
#include "engine/restart/pending_work.h"
#include "platform/file_ops.h"
#include "platform/files.h"

namespace vt {

namespace {

// One file of the run, where its result and its steps are kept.
struct CRunFile {
    size_t section = 0;
    size_t index = 0;  // in its section's plan
    const CSectionPlan* plan = nullptr;
    const CFilePlan* file = nullptr;
    CFileResult* result = nullptr;
    CFileSteps steps;
};

CFileResult Failure(FailedStep step, DWORD error = 0)
{
    CFileResult result;
    result.failedStep = step;
    result.error = error;
    return result;
}

// The claims of a file's copies, made before them: the staging copy takes the
// source's size and last-write time, the copy kept of the target the target's,
// as the plan saw them.
void AddClaims(const CFilePlan& file, std::vector<CStagingClaim>& claims)
{
    CStagingClaim staging;
    staging.path = file.staging;
    staging.target = file.target;
    staging.stamp = file.sourceStamp;
    claims.push_back(staging);
    if (!file.keptAs.empty()) {
        CStagingClaim kept;
        kept.path = file.keptAs;
        kept.target = file.target;
        kept.stamp = file.targetStamp;
        claims.push_back(kept);
    }
}

// The NT family's ways, whose settling withdraws delayed moves onto the target.
// (On 95, 98 and Me a later line onto a target takes the earlier line's place
// itself, and its settling removes the copy that line named.)
bool SettlesDelayedMoves(ReplaceMechanism mechanism)
{
    return mechanism == ReplaceMechanism::MoveNow || mechanism == ReplaceMechanism::MoveAtRestart;
}

// Every section that applies fails; every file that was to be tried gets step
// (the failed one keeps its own result).
void FailRun(std::vector<CRunFile>& files, CRunResult& run, const CFileResult* failed,
             FailedStep step)
{
    for (CRunFile& file : files) {
        if (file.result != failed)
            *file.result = Failure(step);
    }
    for (CSectionResult& section : run.sections) {
        if (section.outcome != SectionOutcome::Skipped)
            section.outcome = SectionOutcome::Failed;
    }
}

// Takes back every step of the run, the last first, and the claims of every
// copy that is gone.
void Undo(std::vector<CRunFile>& files, const CRunContext& context, const CStagingList& list,
          CWininit& wininit, std::vector<std::string> spent, CRunResult& run)
{
    std::vector<CPendingMovePair> withdraw;
    // What targets held that could not be put back now: the only copy of those
    // bytes, claimed so that no sweep, this updater's or an older one's, ever
    // removes it.
    std::vector<CStagingClaim> oldContent;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const bool placed = it->steps.placed;
        // A swap that could not be finished left its way back: what the target
        // held waits under the kept name, claimed, with the line that puts it
        // back at the next start, which the run must then ask for.
        if (it->steps.wayBackLeft) {
            ++run.notPutBack;
            ++run.putBackAtRestart;
            it->result->putBack = PutBack::AtRestart;
            continue;
        }
        if (PutBackFile(*it->file, it->steps, wininit, withdraw)) {
            if (placed)
                ++run.putBack;
            continue;
        }
        ++run.notPutBack;
        const bool atRestart = PutBackAtRestart(*it->file, it->steps, wininit);
        if (atRestart)
            ++run.putBackAtRestart;
        it->result->putBack = atRestart ? PutBack::AtRestart : PutBack::Failed;
        if (it->steps.kept) {
            CStagingClaim claim;
            claim.path = it->file->keptAs;
            claim.target = it->file->target;
            claim.stamp = it->file->targetStamp;
            claim.oldContent = true;
            oldContent.push_back(claim);
        }
    }
    if (!oldContent.empty()) {
        std::vector<std::string> paths;
        for (const CStagingClaim& claim : oldContent)
            paths.push_back(claim.path);
        // The copy's claim as a copy goes first, then it comes back as old
        // content; should the second write fail, the file is listed by no line,
        // which no sweep removes either.
        list.Withdraw(paths);
        static_cast<void>(list.Add(oldContent));
    }
    // The moves this run registered go in one write; every other entry stays.
    // Moves that cannot be withdrawn find their copies gone at the restart, and
    // the copies' claims stay, so that the next sweep withdraws them.
    // The moves' sources are the plans' staging names, spelt as the plans spell them.
    std::unordered_set<std::string> stillMoved;  // copies a move still names
    if (!withdraw.empty() && !WithdrawRestartWork(withdraw, context)) {
        for (const CPendingMovePair& move : withdraw)
            stillMoved.insert(move.source);
    }
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        RemoveStaged(*it->file, it->steps);
    for (const CRunFile& file : files) {
        if (!file.steps.copied && stillMoved.count(file.file->staging) == 0)
            spent.push_back(file.file->staging);
        if (!file.file->keptAs.empty() && !PathExists(file.file->keptAs.c_str()))
            spent.push_back(file.file->keptAs);
    }
    list.Withdraw(spent);
}

} // namespace

CRunResult CarryOutRun(const CSectionPlans& plans, const CRunContext& context,
                       CRunProgress* progress, const CKeptSetPlan* set)
{
    CRunResult run;
    run.sections.resize(plans.size());
    std::vector<CRunFile> files;
    bool stops = false;
    for (size_t s = 0; s < plans.size(); ++s) {
        CSectionResult& section = run.sections[s];
        // A section kept by its reason alone is skipped.
        const CSectionPlan* whole = plans.Whole(s);
        if (whole == nullptr)
            continue;
        const CSectionPlan& plan = *whole;
        section.outcome = plan.Outcome();
        if (section.outcome == SectionOutcome::Skipped)
            continue;
        stops = stops || section.outcome == SectionOutcome::Failed;
        if (!plan.FilesWillBeTried())
            continue;
        section.files.resize(plan.files.size());
        for (size_t i = 0; i < plan.files.size(); ++i) {
            const CFilePlan& file = plan.files[i];
            if (!file.WillBeTried()) {
                section.files[i].failedStep = FailedStep::PlanProblem;
                section.files[i].problem = file.problem;
                continue;
            }
            CRunFile entry;
            entry.section = s;
            entry.index = i;
            entry.plan = &plan;
            entry.file = &file;
            files.push_back(entry);
        }
    }
    // The pointers into the results are taken once the results stop moving.
    for (CRunFile& file : files)
        file.result = &run.sections[file.section].files[file.index];
    // What is known to fail now stops the run before its first copy.
    if (stops) {
        for (size_t s = 0; s < plans.size(); ++s) {
            if (const CSectionPlan* whole = plans.Whole(s); whole != nullptr)
                run.sections[s] = NothingCopied(*whole, RunStop::PlanFails);
        }
        run.undone = RunUndone::PlanFails;
        return run;
    }
    if (files.empty())
        return run;

    // A copy the list does not name could outlive a stop with nothing to remove
    // it: every name the run will make is claimed before the first is made, and
    // when the list cannot be written, no file is tried.
    std::vector<CStagingClaim> claims;
    for (const CRunFile& file : files)
        AddClaims(*file.file, claims);
    const CStagingList list(context);
    if (const CSysResult listed = list.Add(claims); !listed) {
        FailRun(files, run, nullptr, FailedStep::StagingList);
        for (CRunFile& file : files)
            file.result->error = listed.Error();
        run.undone = RunUndone::StagingList;
        return run;
    }

    // The work earlier runs left for the restart is read with this run's claims
    // listed, so that a copy of this run that a later file of it makes useless
    // is known for this updater's, and before the run adds a move of its own.
    std::vector<std::string> twice;
    for (const CRunFile& file : files) {
        if (!file.file->replacedBy.empty() &&
            file.file->mechanism == ReplaceMechanism::MoveAtRestart)
            twice.push_back(file.file->target);
    }
    CPendingMoves moves(context, twice);

    // The pauses around the run's Wininit.ini changes are paid once, after its
    // last change.
    CWininit wininit(context);

    // The undo set's record comes before the first folder or copy the run
    // makes, so that whatever a stop leaves of the run, the record names it.
    const bool keepsSet = set != nullptr && set->keeps;
    std::vector<std::string> setFolders;  // the set's folders this run made
    if (keepsSet) {
        std::vector<const CFilePlan*> planned;
        for (const CRunFile& file : files)
            planned.push_back(file.file);
        if (const CSysResult begun = BeginKeptSet(*set, planned, context, setFolders); !begun) {
            FailRun(files, run, nullptr, FailedStep::UndoRecord);
            for (CRunFile& file : files)
                file.result->error = begun.Error();
            Undo(files, context, list, wininit, {}, run);
            DropKeptSet(*set, {}, setFolders);
            run.undone = RunUndone::UndoRecord;
            return run;
        }
    }
    const CFileResult* failed = nullptr;
    for (CRunFile& file : files) {
        if (progress != nullptr)
            progress->StartFile(*file.plan, file.index);
        *file.result = StageFile(*file.file, file.steps);
        if (progress != nullptr)
            progress->FileDone(*file.file);
        if (!file.result->Ok()) {
            failed = file.result;
            break;
        }
    }
    if (failed != nullptr) {
        FailRun(files, run, failed, FailedStep::Undone);
        Undo(files, context, list, wininit, {}, run);
        if (keepsSet)
            DropKeptSet(*set, {}, setFolders);
        run.undone = failed->failedStep == FailedStep::StagingCheck ? RunUndone::HashFailed
                                                                    : RunUndone::CopyFailed;
        return run;
    }
    for (CRunFile& file : files) {
        *file.result = PlaceFile(*file.file, file.steps, wininit);
        if (!file.result->Ok()) {
            failed = file.result;
            break;
        }
    }
    for (CRunFile& file : files) {
        if (failed != nullptr)
            break;
        // Only the last file onto a target settles the restart's work for it:
        // that takes the earlier files' moves and copies out, while theirs
        // would take its move out, and the restart would put nothing there.
        if (!file.file->replacedBy.empty() && SettlesDelayedMoves(file.file->mechanism))
            continue;
        *file.result = SettleFile(*file.file, file.steps, moves);
        if (!file.result->Ok())
            failed = file.result;
    }
    if (failed != nullptr) {
        FailRun(files, run, failed, FailedStep::Undone);
        Undo(files, context, list, wininit, moves.TakeRemoved(), run);
        run.undone = RunUndone::ReplacementFailed;
        wininit.FinishChanges();
        if (keepsSet) {
            // A file of the set whose target waits for the restart is a second
            // name or a copy of the target as it is: it goes. What a target
            // replaced now held and could not get back is the only copy of
            // those bytes, and stays under its claim for the restart.
            std::vector<std::string> made;
            for (CRunFile& file : files) {
                if (file.file->undo == UndoKeep::Kept && file.steps.kept &&
                    WaitsForRestart(file.file->mechanism))
                    made.push_back(file.file->keptAs);
            }
            DropKeptSet(*set, made, setFolders);
        }
        return run;
    }

    // Through: what the targets held is no longer needed. The spent claims go in
    // one write; a stop before it leaves lines whose files are gone, which the
    // next sweep drops.
    std::vector<std::string> spent = moves.TakeRemoved();
    for (CRunFile& file : files) {
        // What the undo set keeps stays: its record claims it now, and no
        // sweep can prove it a copy of its own (it is not beside its target).
        if (file.file->undo == UndoKeep::Kept && file.steps.kept)
            spent.push_back(file.file->keptAs);
        else if (file.steps.kept && RemoveKeptCopy(*file.file, file.steps))
            spent.push_back(file.file->keptAs);
        if (!WaitsForRestart(file.file->mechanism))
            spent.push_back(file.file->staging);
    }
    list.Withdraw(spent);
    wininit.FinishChanges();
    if (keepsSet)
        FinishKeptSet(*set, context);
    return run;
}

bool ReplaceFiles(const CSectionPlan& plan, const CRunContext& context,
                  std::vector<CFileResult>* results, CRunProgress* progress)
{
    CSectionPlans plans(std::vector<CSectionPlan>{plan});
    MarkReplacedAgain(plans, context.rules);
    const CRunResult run = CarryOutRun(plans, context, progress);
    const CSectionResult& section = run.sections.front();
    if (results != nullptr)
        *results = section.files;
    return section.outcome != SectionOutcome::Failed;
}

} // namespace vt
