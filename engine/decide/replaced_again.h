// Two files of one run onto one target: the later file is the one the target
// ends with, whether it is replaced now or at the restart.
#pragma once

#include "engine/decide/section_plans.h"
#include "platform/mbcs.h"

namespace vt {

// Marks each file of the sections whose files will be tried that a later such
// file names the same target of (by any spelling): its replacedBy tells which.
// Such a file is still copied and put in place, but only the later one settles
// the restart's work for the target, so that the restart puts that one there
// and no copy of the earlier one is left.
void MarkReplacedAgain(CSectionPlans& plans, const CCharRules& rules);

} // namespace vt
