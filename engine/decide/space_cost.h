// What a run's copies take on each volume, against what the volume has free:
// a run that cannot make every copy it needs makes none.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/decide/plan.h"
#include "engine/decide/section_plans.h"
#include "engine/run_context.h"
#include "platform/disk_space.h"

namespace vt {

struct CVolumeCost {
    std::string root;  // "C:\", "\\server\share\"; empty: the current drive
    ULONGLONG needed = 0;  // every copy the run makes there, in whole clusters
    int copies = 0;
    bool spaceRead = false;
    CVolumeSpace space;
    DWORD error = 0;  // why the free space could not be read

    // Known to hold less than the run needs. A volume whose free space cannot be
    // read, or only up to the old call's cap, is not known to.
    bool Short() const
    {
        return spaceRead && needed > space.freeBytes && !space.capped;
    }
};

// The bytes file's copies take: the copy beside its target, and the copy of what
// a target replaced now held, kept until the run ends. cluster: the volume's
// allocation unit, 0 when unknown.
ULONGLONG CopiesNeed(const CFilePlan& file, DWORD cluster);

// Every volume the files that will be tried make copies on, in the order first
// met, with its free space as this caller may use it.
std::vector<CVolumeCost> CostRun(const CSectionPlans& plans,
                                 const CRunContext& context);

} // namespace vt
