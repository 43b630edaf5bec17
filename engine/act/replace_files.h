// The steps of one file's replacement, each carrying out exactly what its plan
// decided, and each recording what it did so that a failure anywhere later in
// the run can take it back (engine/act/carry_out.h runs them in the run's
// order). Nothing is decided here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/act/pending_moves.h"
#include "engine/decide/plan.h"
#include "engine/decide/section_result.h"
#include "engine/restart/pending_work.h"
#include "engine/restart/wininit.h"
#include "engine/run_context.h"

namespace vt {

// What the run has done for one file so far.
struct CFileSteps {
    bool folderMade = false;
    bool copied = false;  // the staging copy is there, made by this run
    bool kept = false;    // what the target held is kept under the plan's kept name
    // A swap could not be finished (the target's name was taken between its two
    // steps, or its Wininit.ini line could not be given its value after them):
    // what the target held stays under the kept name, with the line that puts
    // it back at the next start, and must not be removed.
    bool wayBackLeft = false;
    bool placed = false;  // put in place now, or registered for the restart
    bool madeNormal = false;  // the target's attributes were cleared to replace it
    // The source that the Wininit.ini line for the target named before this run
    // changed it; empty when there was none.
    std::string earlierLine;
    bool wininitWasThere = false;
    std::string shortTarget;  // once a Wininit.ini line was written for it
};

// The copy beside the target (its folder made first, as planned: a folder
// that cannot be made fails the file there), made normal and checked against
// its source's hash. A copy that fails leaves nothing under the staging name
// that the run made, or, when that cannot go, keeps it as steps.copied for
// the undo to remove.
[[nodiscard]] CFileResult StageFile(const CFilePlan& plan, CFileSteps& steps);

// Puts the staging copy in place the way the plan says. A target replaced now
// that was there keeps what it held under the kept name first. A failure
// leaves the target as it was.
[[nodiscard]] CFileResult PlaceFile(const CFilePlan& plan, CFileSteps& steps, CWininit& wininit);

// Once every file of the run is in place: the work earlier runs left for the
// restart that this run's files make useless is taken back (an earlier move
// onto a target replaced now would put the older file back; a copy that an
// earlier [Rename] line named is named by none now). A failure leaves that work.
[[nodiscard]] CFileResult SettleFile(const CFilePlan& plan, const CFileSteps& steps, CPendingMoves& moves);

// Takes back what PlaceFile did: the target gets what it held back (or goes,
// when the run made it), a Wininit.ini line gets its earlier value back; a move
// registered for the restart is added to withdraw, which the caller takes out
// in one write. False when the target could not be given its old content: it
// is then kept under the kept name, still claimed.
[[nodiscard]] bool PutBackFile(const CFilePlan& plan, CFileSteps& steps, CWininit& wininit,
                 std::vector<CPendingMovePair>& withdraw);

// A put-back that failed left to the next restart: what the target held moves
// back over it then (a delayed move on the NT family, a [Rename] line on 95, 98
// and Me), and a target the run made goes then (on the NT family; elsewhere
// its line would share its key with every deletion, and it stays). False when that cannot be
// registered either, or the way the file was placed leaves nothing to register.
[[nodiscard]] bool PutBackAtRestart(const CFilePlan& plan, CFileSteps& steps, CWininit& wininit);

// What the target held is no longer wanted under the kept name: it goes now
// (true), or, a second name that cannot go now, at the restart. steps.kept is
// false once either is done; the claim of a name that stays is kept.
[[nodiscard]] bool RemoveKeptCopy(const CFilePlan& plan, CFileSteps& steps);

// Removes what StageFile made and no step put in place: the staging copy, and
// the folder when nothing else is in it.
void RemoveStaged(const CFilePlan& plan, CFileSteps& steps);

} // namespace vt
