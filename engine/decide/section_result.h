// What carrying out a section's plan came to: the executor makes it, the run
// tally and the run record read it. Values only: the words are told in
// engine/tell/outcome_text.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/decide/plan.h"
#include "engine/run_tally.h"

namespace vt {

// Where a file's replacement stopped short.
enum class FailedStep {
    None,  // it did not: the file was replaced, or staged for the restart
    // Never tried: the plan's problem (CFileResult::problem).
    PlanProblem,
    // Never tried: a source of the run fails its check against [Hashes], so
    // the run copies nothing at all.
    AnotherSourceFailed,
    // Never tried: a section of the run that applies is known to fail, so the
    // run copies nothing at all.
    RunStopped,
    // The staging list could not be written: no file of the run is tried.
    StagingList,
    Folder,        // the target's folder, made before the copy
    Copy,          // the copy beside the target
    StagingCheck,  // the check of the copy beside the target against its source's hash
    // The undo set's record, written before the first target changes: no
    // target is changed without it.
    UndoRecord,
    // The step that puts the staging copy in place, one for each mechanism.
    MoveNow,
    MoveAtRestart,
    WininitLine,
    FolderRenames,
    // Replaced now, but the move onto the target that an earlier run registered
    // for the restart cannot be taken back.
    EarlierMove,
    // Another file of the run failed, and what this one's steps had done was
    // taken back: its target is as it was.
    Undone,
};

// What became of a file a run that failed had to take back.
enum class PutBack {
    Done,       // as it was (or nothing was changed for it)
    AtRestart,  // could not be now: the next restart puts back what it held
    Failed,     // could not be, nor left to the restart: what it held is kept beside it
};

// What became of one file of a plan.
struct CFileResult {
    FailedStep failedStep = FailedStep::None;
    PutBack putBack = PutBack::Done;
    FileProblem problem = FileProblem::None;  // PlanProblem: which
    DWORD error = 0;  // the system's error code of the failed step; 0 when there is none
    // How the step failed when the system gave no error for it; empty otherwise.
    std::string detail;

    bool Ok() const { return failedStep == FailedStep::None; }
};

// What became of a section: its outcome and each file's result, in the plan's order.
struct CSectionResult {
    SectionOutcome outcome = SectionOutcome::Skipped;
    std::vector<CFileResult> files;
};

// What a run that failed took back, so that the product is as it found it.
enum class RunUndone {
    No,
    PlanFails,          // a section that applies cannot succeed: nothing was tried
    StagingList,        // the copies could not be claimed: none was made
    CopyFailed,         // a copy failed: every copy made was removed
    ReplacementFailed,  // a replacement failed: every one made was taken back
    HashFailed,         // a staging copy failed its check against [Hashes]: every copy made was removed
    UndoRecord,         // the undo set's record could not be written: every copy made was removed
};

// What carrying out a run's plans came to.
struct CRunResult {
    std::vector<CSectionResult> sections;  // one per plan, in order
    RunUndone undone = RunUndone::No;
    int putBack = 0;     // targets given back what they held, or their restart work withdrawn
    int notPutBack = 0;  // targets that could not be: what they held is kept beside them
    // Of those, the ones the next restart puts back: the product is whole
    // again only after it.
    int putBackAtRestart = 0;
};

} // namespace vt
