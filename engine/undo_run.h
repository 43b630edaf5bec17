// Taking an update back with its undo set (/undo), and removing the set
// without taking it back (/dropundo): each a run of the library's, read top-down.
#pragma once

#include "engine/run_context.h"
#include "engine/tell/run_progress.h"

namespace vt {

// Puts back what the update's undo set kept, all or nothing, as an update puts
// its files in place: at once, or at the next restart for a target another
// program holds (restartOut then 1). Files the update added go, and so do the
// folders it made once empty, then the set. kAllApplied when it was taken back;
// kSomethingFailed when it stopped before anything changed, or failed and was
// put back as it was; kNothingKept when no set of this update is kept here.
int UndoUpdate(CRunContext& context, CRunProgress& progress, int* restartOut);

// Removes the update's undo set, and only the files its record claims, in the
// set's own folders. kAllApplied when it is gone; kNothingKept when there is
// none; kSomethingFailed when its record is damaged (nothing is removed then)
// or a file of it stays.
int DropUndoSet(CRunContext& context);

} // namespace vt
