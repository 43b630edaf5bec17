// Two files of one run onto one target: the later file is the one the target
// ends with, whether it is replaced now or at the restart. What "the same
// target" is, is decided here alone, for the run, Vtcheck's warnings and the
// matrix.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/decide/section_plans.h"
#include "platform/mbcs.h"

namespace vt {

// One file's write of its target: the plan (by its index among those given)
// and the file's index in it.
struct CTargetWrite {
    size_t plan = 0;
    size_t file = 0;
};

enum class Writes {
    Tried,  // the files that will be tried, of the sections whose files will be
    Named,  // every file that names a target
};

// For each target more than one of files names, those files (by their index
// among those given) in order; the targets in the order each is first named.
std::vector<std::vector<size_t>> SameTargetFiles(const std::vector<const CFilePlan*>& files,
                                                 const CCharRules& rules);

// The targets written more than once, each with its writes in the run's order,
// in the order each target is first written. Two spellings of one file are one
// target.
std::vector<std::vector<CTargetWrite>> SameTargets(const std::vector<const CSectionPlan*>& plans,
                                                   Writes which, const CCharRules& rules);

// Marks each file of the sections whose files will be tried that a later such
// file names the same target of (by any spelling): its replacedBy tells which.
// Such a file is still copied and put in place, but only the later one settles
// the restart's work for the target, so that the restart puts that one there
// and no copy of the earlier one is left.
void MarkReplacedAgain(CSectionPlans& plans, const CCharRules& rules);

} // namespace vt
