// Whether a run keeps an undo set, and where each target's old content goes:
// decided with the rest of the plan, before the first copy, so that the room
// a kept copy takes is costed and every name of it claimed like the run's own.
#pragma once

#include <string>
#include <vector>

#include "engine/decide/section_plans.h"
#include "engine/run_context.h"
#include "platform/sha256.h"

namespace vt {

struct CKeptSetPlan {
    bool asked = false;  // [Control] Undo, or /keepundo
    bool keeps = false;  // the run keeps a set: its files' plans say what of each
    // Asked, and keeps none: why, in words for the record and Vtcheck.
    std::string why;
    Sha256Digest key{};      // the control file's SHA-256
    std::string recordPath;  // the set's record in the Windows folder
    // A run of this update stopped part-way left its set "making": this run
    // keeps what that one had not kept yet, into the set's own names, and its
    // record stays as that run wrote it.
    bool continues = false;
    // The folders the set's files go in, each after the folder it is in
    // (VtUndo, then VtUndo\NAME), on each volume that holds a target.
    std::vector<std::string> folders;
};

// The undo set folder for a target on the volume at root: in the Windows folder
// for its own volume, at the root of any other.
std::string KeptSetFolderOn(const std::string& root, const CRunContext& context,
                            const Sha256Digest& key);

// The SHA-256 of the run's control file, its undo set's key; false when the
// file cannot be read.
bool UndoKeyOf(const CRunContext& context, Sha256Digest& key);

// Decides the run's undo set and marks each file's plan (CFilePlan::undo,
// keptAs, keptBy): the first file of the run onto each target keeps what the
// target holds (a second name on Windows 2000 and later with NTFS, a copy on
// every other system and volume), or is recorded as added where nothing was.
// None is kept when a set of this update is kept already (the way back leads
// to the product as it was before the update, not before a second run of it),
// or a target is on a share. A set a stopped run left "making" is continued:
// a target still holding what its record says it held, and not kept yet, is
// kept now.
CKeptSetPlan PlanKeptSet(CSectionPlans& plans, const CRunContext& context);

} // namespace vt
