// Planning one file of a section: its paths, how it will be put in place, and
// the free names it takes, on the disk the files before it will leave.
#pragma once

#include <string>
#include <vector>

#include "engine/decide/disk_view.h"
#include "engine/decide/plan.h"
#include "engine/run_context.h"
#include "platform/file_set.h"

namespace vt {

// One item of the File list into destination. disk holds what the items planned
// before it will have done, and receives what this one will do.
// pendingCopies, unless null, are the staging copies an earlier run left for the
// next restart to move (PendingStagingCopies): a target among them fails.
CFilePlan PlanFile(const std::string& item, const std::string& destination,
                   const CRunContext& context, CDiskView& disk,
                   const CFileSet* pendingCopies = nullptr);

// The first of folder\0_base ... folder\1023_base that is free; false when none
// is, or the name would be longer than 259 characters.
bool GetStagingName(const std::string& folder, const std::string& base, CDiskView& disk,
                    std::string& name);

} // namespace vt
