// What taking an update back (/undo) will do on this machine, decided before
// anything is done: the run, Vtcheck --undo and its record ask this one plan.
#pragma once

#include <string>
#include <vector>

#include "common/undo_record.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/section_plans.h"
#include "engine/decide/space_cost.h"
#include "engine/run_context.h"

namespace vt {

enum class UndoStop {
    None,
    NothingKept,     // no undo set of this update is kept here
    RecordDamaged,   // its record cannot be read, or is damaged or cut
    OtherUpdate,     // its record names another Title: it is not this update's
    RestartPending,  // the restart has work pending on a target: restart first
    TargetChanged,   // a target holds neither the update's content nor its old
    KeptDamaged,     // a kept file is missing, or holds other bytes than were kept
    LetterNotLast,   // a later update's letter follows this one's
    PlanFails,       // a target cannot be put back (no free staging name, a folder in the way)
    ShortOfSpace,    // a volume has less room than the copies beside the targets need
};

enum class UndoFileStep {
    PutBack,      // the kept content goes back over the target
    Remove,       // the update added the file: it goes
    AlreadyBack,  // the target holds its old content already (an undo stopped part-way)
};

struct CUndoFile {
    CKeptFile kept;
    UndoFileStep step = UndoFileStep::AlreadyBack;
    // Another program holds the target: it is put back, or removed, at the next restart.
    bool atRestart = false;
};

struct CUndoPlan {
    UndoStop stop = UndoStop::None;
    std::string why;  // the stop in words, naming the file or the record
    std::string recordPath;
    std::string setFolder;  // the set's folder in the Windows folder
    CUndoRecord record;
    std::vector<CUndoFile> files;
    // The put-backs as a run's plans, one section a target folder: each kept
    // file is the source of a copy staged beside its target, all or nothing.
    CSectionPlans plans;
    // What the copies need on each volume, and the run's decision on the plans
    // (ShortOfSpace, PlanFails), as an update's run decides it.
    std::vector<CVolumeCost> volumes;
    CRunDecision decision;
    // The letter the update names, and whether it comes off the build
    // version's end: it is last there, and the build version was not the same
    // before the update (then the update stamped nothing).
    char letter = '\0';
    bool letterLast = false;

    bool Stops() const { return stop != UndoStop::None; }
};

// The undo set of the update whose control file the context reads, found by
// the control file's SHA-256, its record read and checked against the Title,
// every kept file it names in the set's own folder: what removing the set
// needs. Stops NothingKept, RecordDamaged or OtherUpdate; nothing else is
// planned.
CUndoPlan FindUndoSet(const CRunContext& context);

// The undo of the update whose control file the context reads: found by the
// control file's SHA-256 and checked against its Title; every target hashed
// against the record, every kept file it needs against its SHA-256; the room
// its copies need costed.
CUndoPlan PlanUndo(const CRunContext& context);

} // namespace vt
