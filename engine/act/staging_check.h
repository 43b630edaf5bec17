// The staging copy of a source that matched its hash, checked against the same
// hash before it is put in place or registered for the restart: a copy damaged
// on its way, or changed by another program since, is never used.
#pragma once

#include "engine/decide/plan.h"
#include "engine/decide/section_result.h"

namespace vt {

// Ok when the plan holds no hash to check, or the staging copy has it; otherwise
// the failure at FailedStep::StagingCheck (the system's error when the copy
// cannot be read, the hashes when it differs).
[[nodiscard]] CFileResult CheckStagingCopy(const CFilePlan& plan);

} // namespace vt
